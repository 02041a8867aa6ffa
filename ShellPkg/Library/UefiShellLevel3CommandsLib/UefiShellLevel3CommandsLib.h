/** @file
  What the files of the console and utility command set share: the string
  ids of its package and its handlers.
**/

#ifndef UEFI_SHELL_LEVEL3_COMMANDS_LIB_H_
#define UEFI_SHELL_LEVEL3_COMMANDS_LIB_H_

#include <Uefi.h>
#include <Uefi/HiiPackage.h>

#include <Library/DebugLib.h>
#include <Library/ShellCommandLib.h>
#include <Library/ShellLib.h>
#include <Library/ShellPrintLib.h>

/// String ids of the set's package.  The manual pages carry the ids that
/// the command registry gives them.
enum : EFI_STRING_ID {
  STR_LEVEL3_LANGUAGE = 1,
  STR_LEVEL3_UNKNOWN_FLAG,
  STR_LEVEL3_TOO_MANY,
  STR_LEVEL3_INVALID_ARGUMENT,
  STR_LEVEL3_NOT_ALLOWED_OUTSIDE_SCRIPT,
  STR_LEVEL3_ECHO_ON,
  STR_LEVEL3_ECHO_OFF,
  STR_LEVEL3_ECHO_TEXT,
  STR_LEVEL3_PAUSE_PROMPT,
  STR_LEVEL3_SFO_HEADER,
  STR_LEVEL3_CLS_SFO_ATTRIBUTES,
  STR_LEVEL3_GETMTC_COUNT,

  STR_HELP_HELP   = 0x20,
  STR_HELP_ALIAS  = 0x21,
  STR_HELP_CLS    = 0x22,
  STR_HELP_ECHO   = 0x23,
  STR_HELP_GETMTC = 0x24,
  STR_HELP_PAUSE  = 0x25,
  STR_HELP_TOUCH  = 0x26,
  STR_HELP_TYPE   = 0x27,
  STR_HELP_VER    = 0x28,

  STR_LEVEL3_TOO_FEW,
  STR_LEVEL3_CANNOT_OPEN,
  STR_LEVEL3_FILE_NOT_FOUND,
  STR_LEVEL3_IS_DIRECTORY,
  STR_LEVEL3_OPERATION_FAILED,
  STR_LEVEL3_GET_TIME_FAILED,
  STR_LEVEL3_FLAGS_CONFLICT,
  STR_LEVEL3_VER_SHORT,
  STR_LEVEL3_VER_SHELL,
  STR_LEVEL3_VER_SUPPLIER,
  STR_LEVEL3_VER_UEFI,
  STR_LEVEL3_VER_PA,
  STR_LEVEL3_ALIAS_LINE,
  STR_LEVEL3_ACCESS_DENIED,
  STR_LEVEL3_DOES_NOT_EXIST,
  STR_LEVEL3_STATUS,
  STR_LEVEL3_PARAMETERS_CONFLICT,
  STR_LEVEL3_HELP_BAD_FORMAT,
  STR_LEVEL3_HELP_NOT_FOUND,
  STR_LEVEL3_HELP_SPECIAL_HEADING,
  STR_LEVEL3_HELP_SPECIAL_TEXT,
  STR_LEVEL3_HELP_USAGE
};

/// The set's string package blob, for HiiRegisterPackages.
extern const UINT8 *const  gShellLevel3StringsBlob;

/// The registered package, null while the set is not registered.
extern EFI_HII_HANDLE  gShellLevel3HiiHandle;

/// Prints string Id of the set's package at the cursor.
#define LEVEL3_PRINT(Id, ...) \
  PrintHiiAt (SHELL_PRINT_AT_CURSOR, SHELL_PRINT_AT_CURSOR, NULL, (Id), gShellLevel3HiiHandle, ##__VA_ARGS__)

/// Parses the running command's arguments against Table; an unknown flag
/// is reported with the set's message and CommandName.
inline SHELL_STATUS
Level3ParseArguments (
  IN  CONST SHELL_OPTION_SPEC  *Table,
  IN  BOOLEAN                  AllowNumbers,
  IN  CONST CHAR16             *CommandName,
  OUT LIST_LINK                **List
  )
{
  return CommandParseArguments (Table, AllowNumbers, CommandName, gShellLevel3HiiHandle, STR_LEVEL3_UNKNOWN_FLAG, List);
}

/// The manual name of every command of the set.
CONST CHAR16 *
EFIAPI
Level3ManualName (
  VOID
  );

//
// Handlers.
//
SHELL_STATUS
EFIAPI
RunCommandEcho (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  );

SHELL_STATUS
EFIAPI
RunCommandPause (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  );

SHELL_STATUS
EFIAPI
RunCommandCls (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  );

SHELL_STATUS
EFIAPI
RunCommandGetMtc (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  );

SHELL_STATUS
EFIAPI
RunCommandType (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  );

SHELL_STATUS
EFIAPI
RunCommandTouch (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  );

SHELL_STATUS
EFIAPI
RunCommandVer (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  );

SHELL_STATUS
EFIAPI
RunCommandHelp (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  );

SHELL_STATUS
EFIAPI
RunCommandAlias (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  );

/// Sets the times of the open file Handle (named FileName) to now, and with
/// Recursive those of everything below a directory.  MapPrefix is the map
/// of the names below (null on the first call: FileName's, up to its first
/// backslash).  EFI_ACCESS_DENIED for a read-only file.
EFI_STATUS
TouchHandleTimes (
  IN CONST CHAR16       *FileName,
  IN CONST CHAR16       *MapPrefix OPTIONAL,
  IN SHELL_FILE_HANDLE  Handle,
  IN BOOLEAN            Recursive
  );

/// Opens the files that Pattern (wildcards allowed) names into *Files, a
/// list that is not empty.  EFI_NOT_FOUND when nothing matches, after the
/// set's "File not found" message; any other failure prints FailureId
/// with CommandName and Pattern.  *Files is null after a failure.
EFI_STATUS
Level3OpenPattern (
  IN  CONST CHAR16         *CommandName,
  IN  CONST CHAR16         *Pattern,
  IN  UINT64               OpenMode,
  IN  EFI_STRING_ID        FailureId,
  OUT EFI_SHELL_FILE_INFO  **Files
  );

/// Prints the alias Name with its mark ('*' for a volatile one).
SHELL_STATUS
PrintOneAlias (
  IN CONST CHAR16  *Name
  );

/// Sets (Alias given) or deletes (Alias null, Command naming it) an alias,
/// printing the failure.
SHELL_STATUS
SetAliasChecked (
  IN CONST CHAR16  *Command,
  IN CONST CHAR16  *Alias OPTIONAL,
  IN BOOLEAN       Replace,
  IN BOOLEAN       Volatile
  );

/// Inserts Name (a copy) into the sorted name list *Buffer of *BufferSize
/// bytes: NUL-terminated names in collation order, an empty name at the
/// end.  An empty or null Name is ignored.  EFI_OUT_OF_RESOURCES when the
/// list cannot grow (it is then unchanged).
EFI_STATUS
InsertSortedName (
  IN OUT UINTN         *BufferSize,
  IN     CONST CHAR16  *Name OPTIONAL,
  IN OUT CHAR16        **Buffer
  );

//
// The text of "type".
//

/// How "type" reads a file.
enum TYPE_ENCODING : UINT32 {
  TypeEncodingAscii,
  TypeEncodingUcs2
};

/// The byte-order mark that makes a file UCS-2 text.
inline constexpr CHAR16  kTypeByteOrderMark = 0xFEFF;

/// The encoding of a file whose first chunk is Chunk (Size bytes): UCS-2
/// when it starts with the byte-order mark.
TYPE_ENCODING
TypeDetectEncoding (
  IN CONST VOID  *Chunk,
  IN UINTN       Size
  );

/// The printable text of one chunk (Size bytes of Chunk, read as
/// Encoding) into Text, which holds 2 * Size + 1 characters: line feeds
/// become line ends, other control characters (and, in ASCII, bytes above
/// 0x7E) dots; a leading byte-order mark of a UCS-2 chunk is dropped.
VOID
TypeRenderChunk (
  IN  CONST VOID     *Chunk,
  IN  UINTN          Size,
  IN  TYPE_ENCODING  Encoding,
  OUT CHAR16         *Text
  );

#endif // UEFI_SHELL_LEVEL3_COMMANDS_LIB_H_
