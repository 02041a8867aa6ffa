/** @file
  What the files of the files and mappings command set share: the string
  ids of its package, its handlers and the routines that several of its
  commands use (cp copies for mv, rm deletes for mv, paths for all).
**/

#ifndef UEFI_SHELL_LEVEL2_COMMANDS_LIB_H_
#define UEFI_SHELL_LEVEL2_COMMANDS_LIB_H_

#include <Uefi.h>
#include <Uefi/HiiPackage.h>

#include <Guid/FileInfo.h>
#include <Library/BaseLib.h>
#include <Library/DebugLib.h>
#include <Guid/FileSystemInfo.h>
#include <Library/UefiBootServicesTableLib.h>

#include <Library/ShellCommandLib.h>
#include <Library/ShellLib.h>
#include <Library/ShellPrintLib.h>

/// String ids of the set's package.  The manual pages carry the ids that
/// the command registry gives them; the messages follow them, grouped by
/// the command that prints them, so that a command added later appends its
/// group at the end.
enum : EFI_STRING_ID {
  STR_LEVEL2_LANGUAGE = 1,

  STR_HELP_ATTRIB   = 0x87,
  STR_HELP_CD       = 0x88,
  STR_HELP_CP       = 0x89,
  STR_HELP_MAP      = 0x8A,
  STR_HELP_MKDIR    = 0x8B,
  STR_HELP_MV       = 0x8C,
  STR_HELP_PARSE    = 0x8D,
  STR_HELP_RESET    = 0x8E,
  STR_HELP_RM       = 0x8F,
  STR_HELP_SET      = 0x90,
  STR_HELP_DATE     = 0x91,
  STR_HELP_TIME     = 0x92,
  STR_HELP_TIMEZONE = 0x93,
  STR_HELP_LS       = 0x94,
  STR_HELP_LOAD     = 0x95,
  STR_HELP_VOL      = 0x96,

  // Shared by several commands; the first %s is the command's name.
  STR_LEVEL2_UNKNOWN_FLAG,
  STR_LEVEL2_TOO_MANY,
  STR_LEVEL2_TOO_FEW,
  STR_LEVEL2_INVALID_ARGUMENT,
  STR_LEVEL2_NO_CWD,
  STR_LEVEL2_FILE_NOT_FOUND,
  STR_LEVEL2_NO_MEMORY,
  STR_LEVEL2_NOT_A_DIRECTORY,
  STR_LEVEL2_DIRECTORY_NOT_FOUND,
  STR_LEVEL2_CANNOT_OPEN,
  STR_LEVEL2_FILE_ACCESS_ERROR,
  STR_LEVEL2_UEFI_FUNCTION_ERROR,
  STR_LEVEL2_NO_MAPPING,
  STR_LEVEL2_DESTINATION_AMBIGUOUS,
  STR_LEVEL2_FILE_ERROR,
  STR_LEVEL2_OVERWRITE_PROMPT,
  STR_LEVEL2_OK,
  STR_LEVEL2_SFO_HEADER,

  // ls
  STR_LS_FILE_NOT_FOUND,
  STR_LS_INVALID_ATTRIBUTES,
  STR_LS_DIRECTORY_HEADER,
  STR_LS_ENTRY_COLUMNS,
  STR_LS_DIRECTORY_NAME,
  STR_LS_EXECUTABLE_NAME,
  STR_LS_FILE_NAME,
  STR_LS_TOTALS,
  STR_LS_SFO_VOLUME_INFO,
  STR_LS_SFO_FILE_INFO,

  // cd
  STR_CD_CURRENT_DIRECTORY,

  // mkdir
  STR_MKDIR_ALREADY_EXISTS,
  STR_MKDIR_CREATE_FAILED,

  // attrib
  STR_ATTRIB_ENTRY,
  STR_ATTRIB_CANNOT_CLOSE,
  STR_ATTRIB_CONFLICT,

  // vol
  STR_VOL_FLAG_CONFLICT,
  STR_VOL_MISSING_VALUE,
  STR_VOL_BAD_VALUE,
  STR_VOL_INFORMATION,

  // cp
  STR_CP_DESTINATION_READ_ONLY,
  STR_CP_DIRECTORY_NEEDS_R,
  STR_CP_PATH_DOES_NOT_EXIST,
  STR_CP_DESTINATION_IS_PARENT,
  STR_CP_SAME_SOURCE_AND_DESTINATION,
  STR_CP_COPYING,
  STR_CP_DIRECTORY_CREATE_FAILED,
  STR_CP_DESTINATION_CREATE_FAILED,
  STR_CP_SOURCE_OPEN_FAILED,
  STR_CP_VOLUME_FULL,
  STR_CP_READ_ERROR,
  STR_CP_WRITE_ERROR,

  // mv
  STR_MV_MOVING,
  STR_MV_DESTINATION_IS_FILE,
  STR_MV_CURRENT_DIRECTORY,
  STR_MV_READ_ONLY,
  STR_MV_INTO_ITSELF,
  STR_MV_NO_MEMORY,
  STR_MV_STATUS,

  // rm
  STR_RM_OPEN_ERROR,
  STR_RM_INVALID_TARGET,
  STR_RM_READ_ONLY,
  STR_RM_SUBTREE_PROMPT,
  STR_RM_DELETING,
  STR_RM_DELETE_ERROR,
  STR_RM_DELETE_OK,

  // parse, set, map, date, time, timezone, reset, load
  STR_LEVEL2_MISSING_ARGUMENT,
  STR_LEVEL2_ACCESS_DENIED,
  STR_LEVEL2_STATUS,
  STR_PARSE_NOT_A_FILE,
  STR_PARSE_VALUE,
  STR_SET_ENTRY,
  STR_SET_NOT_DEFINED,
  STR_SET_CANNOT_DELETE,
  STR_SET_CANNOT_SET,
  STR_MAP_HEADER,
  STR_MAP_ENTRY,
  STR_MAP_VERBOSE,
  STR_MAP_SFO,
  STR_MAP_CANNOT_FIND,
  STR_MAP_CONFLICT,
  STR_MAP_NO_TARGET,
  STR_MAP_MEDIA_FLOPPY,
  STR_MAP_MEDIA_UNKNOWN,
  STR_MAP_MEDIA_HARD_DISK,
  STR_MAP_MEDIA_CD_ROM,
  STR_MAP_REMOVABLE_YES,
  STR_MAP_REMOVABLE_NO,
  STR_DATE_SHOW,
  STR_DATE_SFO,
  STR_TIME_LOCAL,
  STR_TIME_UTC,
  STR_TIME_END_OF_LINE,
  STR_TIME_DST_NOT_AFFECTED,
  STR_TIME_DST_AFFECTED,
  STR_TIME_DST_ADJUSTED,
  STR_TIME_DST_AFFECTED_AND_ADJUSTED,
  STR_TIME_BAD_DAYLIGHT,
  STR_TIME_BAD_VALUE,
  STR_TIMEZONE_UTC,
  STR_TIMEZONE_LOCAL,
  STR_TIMEZONE_NO_INFORMATION,
  STR_TIMEZONE_ROW_FIRST,
  STR_TIMEZONE_ROW_LAST = STR_TIMEZONE_ROW_FIRST + 35,
  STR_RESET_SHUTDOWN,
  STR_LOAD_NOT_AN_IMAGE,
  STR_LOAD_NOT_A_DRIVER,
  STR_LOAD_LOADED,
  STR_LOAD_START_ERROR
};

/// The set's string package blob, for HiiRegisterPackages.
extern const UINT8 *const  gShellLevel2StringsBlob;

/// The registered package, null while the set is not registered.
extern EFI_HII_HANDLE  gShellLevel2HiiHandle;

/// Prints string Id of the set's package at the cursor.
#define LEVEL2_PRINT(Id, ...) \
  PrintHiiAt (SHELL_PRINT_AT_CURSOR, SHELL_PRINT_AT_CURSOR, NULL, (Id), gShellLevel2HiiHandle, ##__VA_ARGS__)

/// Prints string Id of the set's package from column 0 of the cursor's row.
#define LEVEL2_PRINT_AT_ROW_START(Id, ...) \
  PrintHiiAt (0, gST->ConOut->Mode->CursorRow, NULL, (Id), gShellLevel2HiiHandle, ##__VA_ARGS__)

/// Parses the running command's arguments against Table; an unknown flag
/// is reported with the set's message and CommandName.
inline SHELL_STATUS
Level2ParseArguments (
  IN  CONST SHELL_OPTION_SPEC  *Table,
  IN  CONST CHAR16             *CommandName,
  OUT LIST_LINK                **List
  )
{
  return CommandParseArguments (Table, FALSE, CommandName, gShellLevel2HiiHandle, STR_LEVEL2_UNKNOWN_FLAG, List);
}

/// The manual name of every command of the set.
CONST CHAR16 *
EFIAPI
Level2ManualName (
  VOID
  );

//
// Handlers.
//
SHELL_STATUS EFIAPI RunCommandLs (IN EFI_HANDLE ImageHandle, IN EFI_SYSTEM_TABLE *SystemTable);
SHELL_STATUS EFIAPI RunCommandCd (IN EFI_HANDLE ImageHandle, IN EFI_SYSTEM_TABLE *SystemTable);
SHELL_STATUS EFIAPI RunCommandMkdir (IN EFI_HANDLE ImageHandle, IN EFI_SYSTEM_TABLE *SystemTable);
SHELL_STATUS EFIAPI RunCommandAttrib (IN EFI_HANDLE ImageHandle, IN EFI_SYSTEM_TABLE *SystemTable);
SHELL_STATUS EFIAPI RunCommandVol (IN EFI_HANDLE ImageHandle, IN EFI_SYSTEM_TABLE *SystemTable);
SHELL_STATUS EFIAPI RunCommandCp (IN EFI_HANDLE ImageHandle, IN EFI_SYSTEM_TABLE *SystemTable);
SHELL_STATUS EFIAPI RunCommandMv (IN EFI_HANDLE ImageHandle, IN EFI_SYSTEM_TABLE *SystemTable);
SHELL_STATUS EFIAPI RunCommandRm (IN EFI_HANDLE ImageHandle, IN EFI_SYSTEM_TABLE *SystemTable);
// parse, set, map, date, time, timezone, reset, load
SHELL_STATUS EFIAPI RunCommandParse (IN EFI_HANDLE ImageHandle, IN EFI_SYSTEM_TABLE *SystemTable);
SHELL_STATUS EFIAPI RunCommandSet (IN EFI_HANDLE ImageHandle, IN EFI_SYSTEM_TABLE *SystemTable);
SHELL_STATUS EFIAPI RunCommandMap (IN EFI_HANDLE ImageHandle, IN EFI_SYSTEM_TABLE *SystemTable);
SHELL_STATUS EFIAPI RunCommandDate (IN EFI_HANDLE ImageHandle, IN EFI_SYSTEM_TABLE *SystemTable);
SHELL_STATUS EFIAPI RunCommandTime (IN EFI_HANDLE ImageHandle, IN EFI_SYSTEM_TABLE *SystemTable);
SHELL_STATUS EFIAPI RunCommandTimezone (IN EFI_HANDLE ImageHandle, IN EFI_SYSTEM_TABLE *SystemTable);
SHELL_STATUS EFIAPI RunCommandReset (IN EFI_HANDLE ImageHandle, IN EFI_SYSTEM_TABLE *SystemTable);
SHELL_STATUS EFIAPI RunCommandLoad (IN EFI_HANDLE ImageHandle, IN EFI_SYSTEM_TABLE *SystemTable);

//
// Attribute bits that the file commands know.
//
inline constexpr UINT64  kLevel2KnownAttributes = EFI_FILE_READ_ONLY | EFI_FILE_HIDDEN | EFI_FILE_SYSTEM |
                                                  EFI_FILE_DIRECTORY | EFI_FILE_ARCHIVE;

//
// Paths (Level2Paths.cpp).
//

/// Compares at most the first N characters of both strings without regard
/// to case: 0 when equal, the collation's difference otherwise, -1 when a
/// copy cannot be allocated.
INTN
StrnCompareNoCase (
  IN CONST CHAR16  *First,
  IN CONST CHAR16  *Second,
  IN UINTN         N
  );

/// A new string: Left, exactly one '\', Right (Right's leading '\'
/// characters and Left's trailing ones are dropped at the join).  Null
/// when the pool is exhausted.
CHAR16 *
Level2JoinPath (
  IN CONST CHAR16  *Left,
  IN CONST CHAR16  *Right
  );

/// The root of the current directory's file system ("FS0:"), a new string;
/// null without a current directory or when the pool is exhausted.
CHAR16 *
Level2CurrentRoot (
  VOID
  );

/// The number of characters before the first ':' of Path, or MAX_UINTN
/// when Path holds none.
UINTN
Level2MapNameLength (
  IN CONST CHAR16  *Path
  );

/// Reads Handle's EFI_FILE_SYSTEM_INFO into a new record (the size is asked
/// for first); null when it cannot be read.
EFI_FILE_SYSTEM_INFO *
Level2ReadFileSystemInfo (
  IN SHELL_FILE_HANDLE  Handle
  );

/// TRUE when the file or directory Name (a path without wildcards)
/// exists.
BOOLEAN
Level2NameExists (
  IN CONST CHAR16  *Name
  );

/// The number of entries of a file list (0 for none).
UINTN
Level2ListLength (
  IN EFI_SHELL_FILE_INFO  *List OPTIONAL
  );

/// Adds the matches of Argument (opened with OpenMode) to *List (a new
/// list when it is null); TRUE when Argument matched anything.
BOOLEAN
Level2AddMatches (
  IN     CONST CHAR16         *Argument,
  IN     UINT64               OpenMode,
  IN OUT EFI_SHELL_FILE_INFO  **List
  );

//
// ls (Ls.cpp, LsListing.cpp, LsTime.cpp).
//

/// Moves Time in place from its own zone to LocalTimeZone (both in
/// -1440..1440 minutes, the month in 1..12).
VOID
LsShiftTimeToLocalZone (
  IN OUT EFI_TIME  *Time,
  IN     INT16     LocalTimeZone
  );

SHELL_STATUS
LsListDirectory (
  IN     BOOLEAN       Recursive,
  IN     UINT64        Attributes,
  IN     BOOLEAN       Sfo,
  IN     CONST CHAR16  *RootPath,
  IN     CONST CHAR16  *SearchString,
  IN OUT BOOLEAN       *Found OPTIONAL,
  IN     UINTN         AttributeLetterCount,
  IN     BOOLEAN       WholeDirectory
  );

VOID
LsPrintDirectoryHeader (
  IN CONST CHAR16  *Path
  );

CHAR16 *
LsFullDirectoryName (
  IN CONST CHAR16  *Path
  );

//
// cp (Cp.cpp, CpCopyItem.cpp).
//

SHELL_STATUS
CpCopyToDestination (
  IN EFI_SHELL_FILE_INFO  *FileList,
  IN CONST CHAR16         *Destination,
  IN BOOLEAN              SilentMode,
  IN BOOLEAN              RecursiveMode
  );

SHELL_STATUS
CpCopyFileList (
  IN     EFI_SHELL_FILE_INFO  *FileList,
  IN     CONST CHAR16         *Destination,
  IN     BOOLEAN              SilentMode,
  IN     BOOLEAN              RecursiveMode,
  IN OUT SHELL_PROMPT_ANSWER  **Answer OPTIONAL
  );

/// Copies Source to Destination (a file, or a directory with its contents)
/// asking before an existing destination is overwritten unless SilentMode.
/// *Answer holds an All or Cancel answer given earlier in the walk, and
/// receives one given here.  CommandName is the first %s of the messages.
SHELL_STATUS
CpCopyOneItem (
  IN     CONST CHAR16         *Source,
  IN     CONST CHAR16         *Destination,
  IN OUT SHELL_PROMPT_ANSWER  **Answer,
  IN     CONST CHAR16         *CommandName,
  IN     BOOLEAN              SilentMode
  );

EFI_STATUS
CpCheckAncestorsExist (
  IN CONST CHAR16  *Path
  );

//
// mv and rm (Mv.cpp, Rm.cpp).
//

SHELL_STATUS
MvMoveFileList (
  IN     EFI_SHELL_FILE_INFO  *FileList,
  IN OUT SHELL_PROMPT_ANSWER  **Answer,
  IN     CONST CHAR16         *Destination
  );

/// Deletes Entry (a directory with all its contents); Quiet asks nothing
/// and prints no progress, only errors.
SHELL_STATUS
RmCascadeDelete (
  IN EFI_SHELL_FILE_INFO  *Entry,
  IN BOOLEAN              Quiet
  );

#endif // UEFI_SHELL_LEVEL2_COMMANDS_LIB_H_
