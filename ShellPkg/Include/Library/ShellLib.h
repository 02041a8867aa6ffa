/** @file
  Shell library: the layer through which commands reach the running shell.

  It binds to the shell protocol and the shell-parameters protocol of the
  command's image (or to the older shell environment and interface when
  those are absent), parses command arguments against option tables,
  converts numbers, reads lines from text files, opens files by name and
  offers a few text routines that several parts of the shell share.
  Colour printing and prompts are declared in Library/ShellPrintLib.h.

  Strings returned by the shell (LibGetVariable, CurrentDirOfMap) stay the
  shell's; every other string and list returned here is pool memory that
  the caller frees.
**/

#ifndef SHELL_LIB_H_
#define SHELL_LIB_H_

#include <Uefi.h>

#include <ShellBase.h>
#include <Guid/FileInfo.h>
#include <Library/FileHandleLib.h>
#include <Protocol/EfiShellEnvironment2.h>
#include <Protocol/EfiShellInterface.h>
#include <Protocol/Shell.h>
#include <Protocol/ShellParameters.h>

//
// Bound interfaces, set by ShellLibBind and cleared by ShellLibRelease.
//
extern EFI_SHELL_PROTOCOL             *gEfiShellProtocol;
extern EFI_SHELL_PARAMETERS_PROTOCOL  *gEfiShellParametersProtocol;

// ---------------------------------------------------------------------------
// Text routines.
// ---------------------------------------------------------------------------

/// Appends a hex dump of DataSize bytes of Data to Text (which may be null),
/// 16 bytes a row, each row indented by four blanks, with an eight-digit
/// offset, the bytes in hexadecimal and the printable characters between
/// asterisks.  Text is freed; the new string is returned (null when the
/// pool has no room, Text being freed all the same).  The two unnamed
/// arguments are not used.
CHAR16 *
HexDumpAppendToString (
  IN CHAR16      *Text OPTIONAL,
  IN UINTN       Unused1,
  IN UINTN       Unused2,
  IN UINTN       DataSize,
  IN CONST VOID  *Data
  );

/// Copies Source into Destination (DestinationSize bytes) with every
/// occurrence of Find replaced by Replace; with SkipAfterCaret an
/// occurrence right after a '^' is copied as it is.  EFI_BUFFER_TOO_SMALL
/// when the result does not fit (Destination then holds the part built so
/// far), EFI_INVALID_PARAMETER for null arguments or an empty Source or
/// Find.
EFI_STATUS
TextSearchReplaceCopy (
  IN CONST CHAR16  *Source,
  OUT CHAR16       *Destination,
  IN UINTN         DestinationSize,
  IN CONST CHAR16  *Find,
  IN CONST CHAR16  *Replace,
  IN BOOLEAN       SkipAfterCaret
  );

/// The best language of SupportedLanguages (an RFC 4646 list) for
/// Language, else for the platform language, else the list's first one;
/// a new ASCII string or null.
CHAR8 *
BestLanguageWithPlatformDefault (
  IN CONST CHAR8  *SupportedLanguages,
  IN CONST CHAR8  *Language OPTIONAL
  );

// ---------------------------------------------------------------------------
// Argument parser and option tables.
// ---------------------------------------------------------------------------

/// What an option of a command's table takes.  The numbers are stored in
/// the command tables and never change.
enum SHELL_OPTION_KIND : UINT32 {
  /// Present or absent, no value.
  OptionKindFlag        = 0,
  /// The next argument is the value.
  OptionKindValue       = 1,
  /// Every argument that is neither a flag nor a value; tables never use it.
  OptionKindPositional  = 2,
  /// The table text is a prefix of the argument; the rest is the value.
  OptionKindJoinedValue = 3,
  /// The next two arguments, joined by one blank, are the value.
  OptionKindTwoValues   = 4,
  /// Every argument up to the next flag is appended, blank-separated.
  OptionKindRestOfLine  = 5,
  /// The next argument is the value; it may be signed and hold ':'.
  OptionKindTimeOffset  = 6,
  /// Ends a table.
  OptionKindEnd         = 7
};

/// One row of a command's option table; a row with a null Flag and kind
/// OptionKindEnd ends the table.
typedef struct {
  CONST CHAR16    *Flag;
  UINT32          Kind;
} SHELL_OPTION_SPEC;

/// Position of every flag node.
#define SHELL_ARG_NO_POSITION  MAX_UINTN

/// One parsed argument.  The list runs from the last argument to the first,
/// so the last of repeated flags is found first.
typedef struct {
  LIST_LINK    Link;
  /// The argument as typed (the joined value included); null for
  /// positionals.
  CHAR16       *FlagText;
  UINT32       Kind;
  /// The value; null for a flag without one.
  CHAR16       *ValueText;
  /// 0 for the command name, 1, 2, ... for the positionals; all ones for
  /// flags.
  UINTN        Position;
} SHELL_PARSED_ARG;

/// Parses the running command's arguments (from the bound shell-parameters
/// protocol, or from the older shell interface) against Table.  A command
/// without arguments gives a null list and EFI_SUCCESS.  Page break is
/// turned on when "-b" is given; AutoPageBreak is not consulted.
EFI_STATUS
ShellLibParseArguments (
  IN  CONST SHELL_OPTION_SPEC  *Table,
  OUT LIST_LINK                **List,
  OUT CHAR16                   **Problem OPTIONAL,
  IN  BOOLEAN                  AutoPageBreak,
  IN  BOOLEAN                  AllowNumbers
  );

/// Parses Argc entries of Argv against Table into a new list (*List).
/// EFI_VOLUME_CORRUPTED for an unknown flag, with a copy of it in
/// *Problem; EFI_OUT_OF_RESOURCES.  On failure *List is null.
EFI_STATUS
ParseArgvToParamList (
  IN  CONST SHELL_OPTION_SPEC  *Table,
  OUT LIST_LINK                **List,
  OUT CHAR16                   **Problem OPTIONAL,
  IN  BOOLEAN                  AutoPageBreak,
  IN  CONST CHAR16             **Argv,
  IN  UINTN                    Argc,
  IN  BOOLEAN                  AllowNumbers
  );

/// TRUE when Name begins with '-', '+' or '/', except a signed number when
/// AllowNumbers is set (with ':' allowed in it when TimeNumbers is set).
BOOLEAN
ArgLooksLikeFlag (
  IN CONST CHAR16  *Name,
  IN BOOLEAN       TimeNumbers,
  IN BOOLEAN       AllowNumbers
  );

/// TRUE when Text is a number: an optional '-', then decimal digits, or
/// hexadecimal ones after "0x" or with ForceHex; with StopAtSpace a blank
/// ends it, with TimeNumbers ':' may stand anywhere.
BOOLEAN
TextIsNumber (
  IN CONST CHAR16  *Text,
  IN BOOLEAN       ForceHex,
  IN BOOLEAN       StopAtSpace,
  IN BOOLEAN       TimeNumbers
  );

/// '0'..'9', 'A'..'F', 'a'..'f'.
BOOLEAN
IsHexDigitWide (
  IN CHAR16  Character
  );

/// Frees every node, its texts and the head; a null list is ignored.
VOID
ParamListFree (
  IN LIST_LINK  *List OPTIONAL
  );

/// TRUE when the flag Key was given (compared without regard to case).
BOOLEAN
ParamListHasFlag (
  IN CONST LIST_LINK  *List OPTIONAL,
  IN CONST CHAR16     *Key OPTIONAL
  );

/// The value of the flag Key (a pointer into the list), or null.
CONST CHAR16 *
ParamListGetValue (
  IN CONST LIST_LINK  *List OPTIONAL,
  IN CONST CHAR16     *Key OPTIONAL
  );

/// The positional argument numbered Position (0 is the command name), or
/// null.
CONST CHAR16 *
ParamListGetPositional (
  IN CONST LIST_LINK  *List OPTIONAL,
  IN UINTN            Position
  );

/// The number of positional arguments, the command name included.
UINTN
ParamListCountPositional (
  IN CONST LIST_LINK  *List OPTIONAL
  );

// ---------------------------------------------------------------------------
// Binding.
// ---------------------------------------------------------------------------

/// Binds every interface not yet bound.  EFI_SUCCESS when the shell
/// protocol, or both older protocols, are bound; else EFI_NOT_FOUND.
EFI_STATUS
ShellLibBind (
  IN EFI_HANDLE  ImageHandle
  );

/// Closes every bound interface and clears those whose close worked.
EFI_STATUS
ShellLibRelease (
  IN EFI_HANDLE  ImageHandle
  );

/// Release, then bind again, for the running image.  Command handlers call
/// it before anything else.
EFI_STATUS
ShellLibReinitialize (
  VOID
  );

// ---------------------------------------------------------------------------
// File functions: through the shell protocol when it is bound, else the
// plain file-handle routines.
// ---------------------------------------------------------------------------

/// A new information record that the caller frees, or null.
EFI_FILE_INFO *
LibFileGetInfo (
  IN SHELL_FILE_HANDLE  Handle
  );

EFI_STATUS
LibFileRead (
  IN     SHELL_FILE_HANDLE  Handle,
  IN OUT UINTN              *Size,
  OUT    VOID               *Buffer
  );

EFI_STATUS
LibFileWrite (
  IN     SHELL_FILE_HANDLE  Handle,
  IN OUT UINTN              *Size,
  IN     VOID               *Buffer
  );

EFI_STATUS
LibFileClose (
  IN SHELL_FILE_HANDLE  *Handle
  );

EFI_STATUS
LibFileDelete (
  IN SHELL_FILE_HANDLE  *Handle
  );

EFI_STATUS
LibFileGetSize (
  IN  SHELL_FILE_HANDLE  Handle,
  OUT UINT64             *Size
  );

EFI_STATUS
LibFileGetPosition (
  IN  SHELL_FILE_HANDLE  Handle,
  OUT UINT64             *Position
  );

EFI_STATUS
LibFileSetPosition (
  IN SHELL_FILE_HANDLE  Handle,
  IN UINT64             Position
  );

/// Moves the position back to the start of the file.
EFI_STATUS
ShellFileSeekStart (
  IN SHELL_FILE_HANDLE  Handle
  );

// ---------------------------------------------------------------------------
// Files by name, paths and file lists.
// ---------------------------------------------------------------------------

/// Opens (or, with the create bit, creates) FileName.  A created file gets
/// Attributes (except the NUL device); with the directory attribute a
/// directory is made; a created file's parent directory is made first.
EFI_STATUS
OpenNamedFile (
  IN  CONST CHAR16       *FileName,
  OUT SHELL_FILE_HANDLE  *Handle,
  IN  UINT64             OpenMode,
  IN  UINT64             Attributes
  );

/// Creates (or opens) the directory DirectoryName.
EFI_STATUS
MakeDirectory (
  IN  CONST CHAR16       *DirectoryName,
  OUT SHELL_FILE_HANDLE  *Handle
  );

/// Deletes Name when it names an existing file; nothing is reported.
VOID
RemoveNamedFile (
  IN CONST CHAR16  *Name
  );

/// EFI_SUCCESS when Name opens and is no directory, EFI_NOT_FOUND for a
/// directory, else the open's error.
EFI_STATUS
NameIsPlainFile (
  IN CONST CHAR16  *Name
  );

/// EFI_SUCCESS when DirName is a directory (a known map's root counts),
/// EFI_NOT_FOUND for a file, else the open's error.
EFI_STATUS
NameIsDirectory (
  IN CONST CHAR16  *DirName
  );

/// EFI_SUCCESS when the name or wildcard matches at least one file.
EFI_STATUS
NameMatchesFile (
  IN CONST CHAR16  *Name
  );

/// Name itself, else in the current directory, else along the "path"
/// variable: a new string naming the first file found, or null.
CHAR16 *
LibFindInPath (
  IN CONST CHAR16  *Name
  );

/// As LibFindInPath, then with ".NSH" and then ".EFI" appended.
CHAR16 *
LibFindCommandFile (
  IN CONST CHAR16  *FileName
  );

/// Path made absolute against the current directory (of its map, when it
/// names one) and normalised; a new string.
CHAR16 *
PathMakeAbsolute (
  IN CONST CHAR16  *Path
  );

/// The files that Arg (quotes removed, wildcards allowed) names, added to
/// *ListHead (a new list when it is null).  EFI_NOT_FOUND, with *ListHead
/// freed and null, when nothing matched.
EFI_STATUS
LibOpenFileList (
  IN     CONST CHAR16         *Arg,
  IN     UINT64               OpenMode,
  IN OUT EFI_SHELL_FILE_INFO  **ListHead
  );

/// Closes every file of the list, frees it and clears *ListHead.
EFI_STATUS
LibFreeFileList (
  IN OUT EFI_SHELL_FILE_INFO  **ListHead
  );

/// Prints Sections of Command's manual, after the command's name when
/// WithCommandName is set.  EFI_NOT_FOUND for an empty text.
EFI_STATUS
PrintCommandHelp (
  IN CONST CHAR16  *Command,
  IN CONST CHAR16  *Sections OPTIONAL,
  IN BOOLEAN       WithCommandName
  );

// ---------------------------------------------------------------------------
// Shell state.
// ---------------------------------------------------------------------------

/// TRUE while the user's break (Ctrl-C) is pending.
BOOLEAN
LibExecutionBreakPending (
  VOID
  );

/// The shell variable Name (the shell's string), or null.
CONST CHAR16 *
LibGetVariable (
  IN CONST CHAR16  *Name
  );

/// The current directory of MapName, or of the current map when MapName is
/// null (the shell's string), or null.
CONST CHAR16 *
CurrentDirOfMap (
  IN CONST CHAR16  *MapName OPTIONAL
  );

// ---------------------------------------------------------------------------
// Strings, numbers and lines.
// ---------------------------------------------------------------------------

/// Appends at most Count characters of Source (all of it when Count is 0)
/// to the pool string *Destination, growing it; *CurrentSize (when given)
/// is the buffer's size in bytes and follows the growth.  Returns the
/// buffer, or null when it cannot be allocated.
CHAR16 *
GrowAppend (
  IN OUT CHAR16        **Destination,
  IN OUT UINTN         *CurrentSize OPTIONAL,
  IN     CONST CHAR16  *Source OPTIONAL,
  IN     UINTN         Count
  );

/// A pool copy of Text without its double quotes (of two adjacent quotes
/// the second stays).  EFI_INVALID_PARAMETER for a null Text,
/// EFI_OUT_OF_RESOURCES.
EFI_STATUS
CopyWithoutQuotes (
  OUT CHAR16        **Out,
  IN  CONST CHAR16  *Text
  );

/// Converts Text (decimal, or hexadecimal with "0x" or ForceHex) into
/// *Value.  EFI_INVALID_PARAMETER for a text that is no number,
/// EFI_DEVICE_ERROR for a number above 64 bits; with a null Value,
/// EFI_NOT_FOUND for a number.  With StopAtSpace a blank ends the number.
EFI_STATUS
TextToUint64 (
  IN  CONST CHAR16  *Text,
  OUT UINT64        *Value OPTIONAL,
  IN  BOOLEAN       ForceHex,
  IN  BOOLEAN       StopAtSpace
  );

/// Text as a number (decimal when it reads as one, else hexadecimal), or
/// all ones on any error.
UINTN
TextToUintn (
  IN CONST CHAR16  *Text
  );

/// TRUE when Text converts as a number.
BOOLEAN
ShellTextIsNumber (
  IN CONST CHAR16  *Text,
  IN BOOLEAN       ForceHex
  );

/// Reads one line (up to a line feed, which is dropped with the carriage
/// returns before it) into Buffer of *Size bytes.  At the start of the file
/// the byte-order mark decides *Ascii; elsewhere *Ascii says how the file
/// is encoded.  EFI_BUFFER_TOO_SMALL with the needed size in *Size when the
/// line does not fit; without Truncate the position then goes back to the
/// line's start so that the next call reads it again.
EFI_STATUS
ShellFileHandleReadLine (
  IN     SHELL_FILE_HANDLE  Handle,
  OUT    CHAR16             *Buffer OPTIONAL,
  IN OUT UINTN              *Size,
  IN     BOOLEAN            Truncate,
  IN OUT BOOLEAN            *Ascii
  );

/// The next line in a new pool string, or null at the end of the file or
/// on any error.
CHAR16 *
ReadLineAlloc (
  IN     SHELL_FILE_HANDLE  Handle,
  IN OUT BOOLEAN            *Ascii
  );

#endif // SHELL_LIB_H_
