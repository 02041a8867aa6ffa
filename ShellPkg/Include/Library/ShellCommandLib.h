/** @file
  The state that the shell core and every command share: the registered
  commands and built-in aliases, the profile list, the device mappings, the
  script stack, the list of open files with their paths, the exit request,
  the echo flag and the collation protocol that makes every name comparison
  case-insensitive.  Also the utility routines many commands use: a hex
  dump, an end-of-file test, a sorted duplicate-aware file list, and the
  consistent mapping names that stay the same for a disk from boot to boot.

  Every name comparison here (commands, aliases, maps) is the StriColl of
  the collation protocol that PickCollationForLanguage chose.  Strings kept
  in the records are the library's own copies.
**/

#ifndef SHELL_COMMAND_LIB_H_
#define SHELL_COMMAND_LIB_H_

#include <Uefi.h>
#include <Uefi/HiiPackage.h>

#include <ShellBase.h>
#include <Library/FileHandleLib.h>
#include <Library/ShellLib.h>
#include <Protocol/DevicePath.h>
#include <Protocol/Shell.h>
#include <Protocol/ShellDynamicCommand.h>
#include <Protocol/UnicodeCollation.h>

//
// Command registry.
//

/// Gives the base name of a command's manual file.
typedef
CONST CHAR16 *
(EFIAPI *SHELL_GET_MAN_FILENAME)(
  VOID
  );

/// A built-in command.  The shell passes a null image handle.
typedef
SHELL_STATUS
(EFIAPI *SHELL_RUN_COMMAND)(
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  );

#define SHELL_COMMAND_RECORD_SIGNATURE  SIGNATURE_32 ('s', 'c', 'm', 'd')

/// One registered command, kept in the registry sorted ascending by name.
typedef struct {
  UINT32                    Signature;
  LIST_LINK                 Link;
  CHAR16                    *CommandString;
  SHELL_GET_MAN_FILENAME    ManualNameCallback;
  SHELL_RUN_COMMAND         Handler;
  BOOLEAN                   AffectsLastError;
  EFI_HII_HANDLE            StringPackage;
  EFI_STRING_ID             HelpStringId;
} SHELL_COMMAND_RECORD;

/// A built-in alias (sorted ascending by Alias), and the shape of a
/// script's loop variables too: Alias is the variable as written ("%a"),
/// CommandString its current value.
typedef struct {
  LIST_LINK    Link;
  CHAR16       *CommandString;
  CHAR16       *Alias;
} SHELL_ALIAS_RECORD;

/// Registers a command.  EFI_ALREADY_STARTED when IsKnownCommand knows the
/// name (the first registration stays); EFI_OUT_OF_RESOURCES when the
/// record or a copy cannot be allocated.  SupportLevel is not kept; a
/// non-empty ProfileName joins the profile list once.
EFI_STATUS
AddCommandEntry (
  IN CONST CHAR16            *CommandString,
  IN SHELL_RUN_COMMAND       Handler,
  IN SHELL_GET_MAN_FILENAME  ManualNameCallback,
  IN UINT32                  SupportLevel,
  IN CONST CHAR16            *ProfileName,
  IN BOOLEAN                 AffectsLastError,
  IN EFI_HII_HANDLE          StringPackage,
  IN EFI_STRING_ID           HelpStringId
  );

/// Adds a built-in alias: Alias stands for CommandString.
EFI_STATUS
AddAliasEntry (
  IN CONST CHAR16  *CommandString,
  IN CONST CHAR16  *Alias
  );

/// TRUE when Name is a registered or a dynamic command.
BOOLEAN
IsKnownCommand (
  IN CONST CHAR16  *Name
  );

/// The first dynamic command (on any handle) named Name, or null.
EFI_SHELL_DYNAMIC_COMMAND_PROTOCOL *
LookupDynamicCommand (
  IN CONST CHAR16  *Name
  );

/// TRUE when Name is the alias or the command of a built-in alias.
BOOLEAN
IsBuiltInAlias (
  IN CONST CHAR16  *Name
  );

/// The record of the registered command Name, or null.
SHELL_COMMAND_RECORD *
FindCommandRecord (
  IN CONST CHAR16  *Name
  );

/// The registry: a list of SHELL_COMMAND_RECORD, sorted by name.
CONST LIST_LINK *
CommandRegistryList (
  VOID
  );

/// The built-in aliases: a list of SHELL_ALIAS_RECORD, sorted by alias.
CONST LIST_LINK *
BuiltInAliasList (
  VOID
  );

/// ";Driver1;Debug1;network1;" after start-up, or null when no profile was
/// registered.
CONST CHAR16 *
GetProfileList (
  VOID
  );

//
// Collation.
//

/// Chooses the collation protocol for "PlatformLang" (the first instance
/// when no instance supports that language or the variable is absent).
/// EFI_UNSUPPORTED when there is none.  Once chosen it is kept.
EFI_STATUS
PickCollationForLanguage (
  VOID
  );

/// The chosen collation protocol, null until PickCollationForLanguage
/// found one.
EFI_UNICODE_COLLATION_PROTOCOL *
CommandLibCollation (
  VOID
  );

/// StriColl of the chosen collation protocol.
INTN
CommandLibNameCompare (
  IN CONST CHAR16  *Name1,
  IN CONST CHAR16  *Name2
  );

//
// Exit and echo state.
//

/// Asks for the end of the current script (ScriptOnly) or of the shell,
/// with ErrorCode.  A second request cancels a pending one, which is how
/// the script runner clears an "exit /b" it has handled.
VOID
RequestExit (
  IN BOOLEAN  ScriptOnly,
  IN UINT64   ErrorCode
  );

/// TRUE while an exit request is pending.  Whoever requests an exit on its
/// own account (start-up under -exit) asks this first, because a second
/// RequestExit would cancel the exit that a script already asked for.
BOOLEAN
IsExitPending (
  VOID
  );

/// The code of the last exit request.
UINT64
GetExitCode (
  VOID
  );

/// TRUE when the pending request ends only the current script.
BOOLEAN
IsExitScriptOnly (
  VOID
  );

/// Ends a pending "exit /b": the script it ended keeps its code as the
/// status it reports, and nothing is pending any more.
VOID
EndScriptOnlyExit (
  VOID
  );

/// The command status a finished script reports to the one that ran it:
/// the exit code while an exit is pending (an "exit 5" inside it), else the
/// code of the "exit /b" that ended it, else 0.
UINT64
ScriptCommandStatus (
  VOID
  );

/// Whether scripts echo their lines (TRUE at start).
BOOLEAN
IsEchoOn (
  VOID
  );

VOID
SetEchoOn (
  IN BOOLEAN  State
  );

//
// Script stack.
//

/// One line of a script.
typedef struct {
  LIST_LINK    Link;
  UINTN        LineNumber;
  CHAR16       *Text;
  VOID         *State;
  BOOLEAN      SteppedOnto;
} SHELL_SCRIPT_LINE;

/// A running script.  Only Argv[0] to Argv[9] are filled; entries from
/// index 10 on stay null while Argc keeps the full count.
typedef struct {
  CHAR16               *ScriptName;
  CHAR16               **Argv;
  UINTN                Argc;
  LIST_LINK            Lines;
  SHELL_SCRIPT_LINE    *CurrentLine;
  LIST_LINK            LoopVariables;
} SHELL_SCRIPT_RECORD;

/// The script on top of the stack, null when none runs.
SHELL_SCRIPT_RECORD *
CurrentScript (
  VOID
  );

/// With a script: pushes it (null when no stack node can be allocated).
/// With null: pops the top script and frees it.  Returns CurrentScript.
SHELL_SCRIPT_RECORD *
PushOrPopScript (
  IN SHELL_SCRIPT_RECORD  *Script OPTIONAL
  );

/// Frees a script record with its arguments, lines, loop variables and
/// name.  Null is accepted.
VOID
FreeScriptRecord (
  IN SHELL_SCRIPT_RECORD  *Script OPTIONAL
  );

//
// Mappings.
//

#define SHELL_MAP_NODE_SIGNATURE  SIGNATURE_32 ('s', 'm', 'a', 'p')

/// One mapping, kept in creation order.
typedef struct {
  UINT32                      Signature;
  LIST_LINK                   Link;
  EFI_DEVICE_PATH_PROTOCOL    *TargetPath;
  CHAR16                      *Name;
  CHAR16                      *CurrentDirectory;
  UINT64                      MapFlags;
} SHELL_MAP_NODE;

/// A new 100-byte string "BLK%d:" or "FS%d:" with the next number of that
/// kind.  Null when the pool has no room.
CHAR16 *
NextDefaultMapName (
  IN BOOLEAN  BlockDevice
  );

/// Appends a mapping (Flags is not stored).  With AddToPath, the map's
/// "\efi\tools\", "\efi\boot\" and root folders are appended to the "path"
/// shell variable.
EFI_STATUS
MapListAdd (
  IN CONST CHAR16                    *Name,
  IN CONST EFI_DEVICE_PATH_PROTOCOL  *DevicePath,
  IN UINT64                          Flags,
  IN BOOLEAN                         AddToPath
  );

/// The first mapping named Name, or null.
SHELL_MAP_NODE *
FindMapByName (
  IN CONST CHAR16  *Name
  );

/// The mappings: a list of SHELL_MAP_NODE.
LIST_LINK *
MapListHead (
  VOID
  );

/// The map of the current file system, or null.
SHELL_MAP_NODE *
GetCurrentMap (
  VOID
  );

VOID
SetCurrentMap (
  IN SHELL_MAP_NODE  *Map OPTIONAL
  );

/// Rebuilds every mapping: default names for file systems (also added to
/// "path") and block devices, and consistent names for file systems.
/// EFI_NOT_FOUND when there is neither.
EFI_STATUS
BuildInitialMappings (
  VOID
  );

//
// Open files.
//

/// Remembers Handle's full path.  Returns Handle, or null when memory is
/// short.
SHELL_FILE_HANDLE
OpenFileListAdd (
  IN SHELL_FILE_HANDLE  Handle,
  IN CONST CHAR16       *Path
  );

/// The path remembered for Handle, or null.
CONST CHAR16 *
OpenFileListPath (
  IN SHELL_FILE_HANDLE  Handle
  );

/// Forgets Handle; TRUE when it was known.
BOOLEAN
OpenFileListRemove (
  IN SHELL_FILE_HANDLE  Handle
  );

/// TRUE when the file's position is at its end (FALSE when its information
/// cannot be read).
BOOLEAN
FileAtEnd (
  IN SHELL_FILE_HANDLE  Handle
  );

//
// Buffers the shell frees after each command line.
//

typedef struct {
  LIST_LINK    Link;
  VOID         *Buffer;
} SHELL_PENDING_FREE_NODE;

/// Unlinks and frees every SHELL_PENDING_FREE_NODE of List with its buffer.
VOID
FreeTrackedBuffers (
  IN OUT LIST_LINK  *List
  );

//
// Utilities.
//

/// Prints DataSize bytes of Data, 16 per line, each line starting with
/// Indent blanks and its offset (Offset, then 16 more per line).
VOID
HexDumpLines (
  IN UINTN       Indent,
  IN UINTN       Offset,
  IN UINTN       DataSize,
  IN CONST VOID  *Data
  );

/// Sorts a file list by FileName (Order 0) or FullName (other values), case
/// insensitively.  Entries whose name is already in the list move to
/// *Duplicates (a new list, null when there is none) or, without
/// Duplicates, stay right after the first of their name.
EFI_STATUS
SortFileListUnique (
  IN OUT EFI_SHELL_FILE_INFO  **FileList,
  OUT    EFI_SHELL_FILE_INFO  **Duplicates OPTIONAL,
  IN     UINT32               Order
  );

/// Frees every command, alias, script, mapping and the profile list, and
/// forgets the collation protocol and the current mapping: what the shell
/// image's destructor does with this library's state.
VOID
FreeCommandLibState (
  VOID
  );

//
// Consistent mapping names.
//

/// Builds the sorted table of hardware paths of the block devices and file
/// systems: a null-terminated array whose positions are hardware numbers.
EFI_STATUS
BuildHardwarePathTable (
  OUT EFI_DEVICE_PATH_PROTOCOL  ***Table
  );

/// Frees every path of the table and the table.
VOID
FreeHardwarePathTable (
  IN EFI_DEVICE_PATH_PROTOCOL  **Table
  );

/// The consistent name of DevicePath (such as "HD0a65535a1:") as a new pool
/// string, or null when its hardware path is not in Table, a node cannot
/// be serialised or memory is short.
CHAR16 *
MakeConsistentName (
  IN CONST EFI_DEVICE_PATH_PROTOCOL  *DevicePath,
  IN EFI_DEVICE_PATH_PROTOCOL        **Table
  );

/// DevicePath reduced to its hardware-describing nodes, as a new path.
EFI_DEVICE_PATH_PROTOCOL *
GetHardwarePath (
  IN CONST EFI_DEVICE_PATH_PROTOCOL  *DevicePath
  );

//
// What the command sets share.
//

/// One command of a command set's registration table.
typedef struct {
  CONST CHAR16         *Name;
  SHELL_RUN_COMMAND    Handler;
  BOOLEAN              AffectsLastError;
  EFI_STRING_ID        HelpStringId;
} SHELL_COMMAND_SET_ENTRY;

/// A command set: its string package and its commands with what they
/// share.
typedef struct {
  CONST EFI_GUID                   *PackageListGuid;
  CONST SHELL_COMMAND_SET_ENTRY    *Commands;
  UINTN                            CommandCount;
  UINT32                           SupportLevel;
  CONST CHAR16                     *ProfileName;      ///< "" for none
  SHELL_GET_MAN_FILENAME           ManualNameCallback;
} SHELL_COMMAND_SET;

/// Registers the set's string package StringsBlob (a blob for
/// HiiRegisterPackages, ImageHandle its device handle) into *HiiHandle and
/// then its commands.  EFI_DEVICE_ERROR, with nothing registered, when the
/// package is refused; else the first failure of AddCommandEntry, or
/// EFI_SUCCESS.
EFI_STATUS
RegisterCommandSet (
  IN  CONST SHELL_COMMAND_SET  *Set,
  IN  CONST UINT8              *StringsBlob,
  IN  EFI_HANDLE               ImageHandle,
  OUT EFI_HII_HANDLE           *HiiHandle
  );

/// Removes the string package of a registered set and clears *HiiHandle;
/// nothing happens when it is null.
VOID
UnregisterCommandSet (
  IN OUT EFI_HII_HANDLE  *HiiHandle
  );

/// Re-binds the shell library to the running shell and chooses the
/// collation; a failure of either is an assertion.  Every handler calls it
/// first.
VOID
CommandHandlerSetUp (
  VOID
  );

/// Parses the running command's arguments against Table into *List (null
/// when there are none); with AllowNumbers a signed number is a positional,
/// not a flag.  An unknown flag prints string UnknownFlagId of HiiHandle
/// (the set's "%H%s%N: Unknown flag - '%H%s%N'\r\n") with CommandName and
/// the flag and gives SHELL_INVALID_PARAMETER; an exhausted pool is an
/// assertion and SHELL_OUT_OF_RESOURCES.
SHELL_STATUS
CommandParseArguments (
  IN  CONST SHELL_OPTION_SPEC  *Table,
  IN  BOOLEAN                  AllowNumbers,
  IN  CONST CHAR16             *CommandName,
  IN  EFI_HII_HANDLE           HiiHandle,
  IN  EFI_STRING_ID            UnknownFlagId,
  OUT LIST_LINK                **List
  );

//
// Removing one mapping.
//

/// Unlinks Map from the mapping list and frees it with its path, name and
/// current directory.  When it is the current map, there is no current map
/// afterwards.
VOID
MapListRemove (
  IN SHELL_MAP_NODE  *Map
  );

#endif // SHELL_COMMAND_LIB_H_
