/** @file
  Cutting a command line into arguments (blanks, double quotes and the '^'
  escape), swapping a command's arguments in and out of the shell's own
  parameters instance, and the small routines that redirection needs: the
  UCS-2 mark of a text file and the system table's checksum.
**/

#ifndef SHELL_ARGUMENT_SPLITTING_H_
#define SHELL_ARGUMENT_SPLITTING_H_

#include <Uefi.h>
#include <Library/FileHandleLib.h>
#include <Protocol/ShellParameters.h>

/// Takes the next parameter from *Walker into *TempParameter (a buffer of
/// Length bytes) and advances *Walker past it.  A '^' keeps the character
/// after it (the caret itself is removed); double quotes group blanks and
/// are removed when StripQuotes is set.  EFI_INVALID_PARAMETER when an
/// argument is null or nothing but blanks is left, EFI_NOT_FOUND when a
/// quote is not closed; *Walker is null after either.
EFI_STATUS
SplitNextArgument (
  IN OUT CHAR16   **Walker,
  IN OUT CHAR16   **TempParameter,
  IN     UINTN    Length,
  IN     BOOLEAN  StripQuotes
  );

/// Splits CommandLine into a new array of new strings (*Argv, *Argc).  A
/// null or empty line gives Argc 0 and a null Argv.  EFI_INVALID_PARAMETER
/// for a quote that is not closed, EFI_OUT_OF_RESOURCES; on failure *Argv
/// is null and *Argc 0.
EFI_STATUS
SplitCommandLineToArgv (
  IN  CONST CHAR16  *CommandLine OPTIONAL,
  IN  BOOLEAN       StripQuotes,
  OUT CHAR16        ***Argv,
  OUT UINTN         *Argc
  );

/// Frees Argc strings of Argv (null entries are passed over) and the array;
/// a null Argv is ignored.
VOID
FreeSplitArguments (
  IN CHAR16  **Argv OPTIONAL,
  IN UINTN   Argc
  );

/// Frees the current Argv of Parameters (every string and the array) and
/// puts *OldArgv and *OldArgc back; both are cleared.
VOID
PutBackArgv (
  IN OUT EFI_SHELL_PARAMETERS_PROTOCOL  *Parameters,
  IN OUT CHAR16                         ***OldArgv,
  IN OUT UINTN                          *OldArgc
  );

/// Recomputes the CRC32 of the system table's header; called after every
/// change of its console fields.
VOID
RefreshSystemTableCrc (
  IN OUT EFI_SYSTEM_TABLE  *SystemTable
  );

/// Writes the 2-byte UCS-2 mark 0xFEFF to File through the shell protocol.
EFI_STATUS
RedirectBomWrite (
  IN SHELL_FILE_HANDLE  File
  );

/// EFI_SUCCESS when the file FileName starts with the UCS-2 mark 0xFEFF,
/// EFI_BUFFER_TOO_SMALL when it does not, else the error of its open.  The
/// file's position is left as it was.
EFI_STATUS
FileStartsWithUcs2Mark (
  IN CONST CHAR16  *FileName
  );

#endif // SHELL_ARGUMENT_SPLITTING_H_
