/** @file
  The "parse" command: prints one column of the matching records of a
  command's standard-format output, read from a file or from standard
  input.
**/

#include <Library/MemoryAllocationLib.h>

#include "UefiShellLevel2CommandsLib.h"

namespace {

constexpr SHELL_OPTION_SPEC  kParseOptions[] = {
  { u"-i", OptionKindValue },
  { u"-s", OptionKindValue },
  { NULL,  OptionKindEnd   }
};

/// Where a command's output starts.
constexpr CHAR16  kParseHeader[] = u"ShellCommand,";

/// What separates two columns of a record.
constexpr CHAR16  kParseSeparator[] = u",\"";

/// The standard-input stream of the running command.
constexpr CHAR16  kParseStdIn[] = u">i";

/// TRUE when Line begins with Prefix.
BOOLEAN
ParseStartsWith (
  IN CONST CHAR16  *Line,
  IN CONST CHAR16  *Prefix
  )
{
  return WideStrCompareN (Line, Prefix, StrLen (Prefix)) == 0;
}

/// TRUE when standard input carries data: two bytes can be read from it
/// (and are then put back).  *StdIn receives the stream.
BOOLEAN
ParseStdInHasData (
  OUT SHELL_FILE_HANDLE  *StdIn
  )
{
  UINT64  Position;
  UINT16  Probe;
  UINTN   Size;

  *StdIn = NULL;
  if (EFI_ERROR (gEfiShellProtocol->OpenFileByName (kParseStdIn, StdIn, EFI_FILE_MODE_READ))) {
    *StdIn = NULL;
    return FALSE;
  }

  Size = sizeof (Probe);
  if (EFI_ERROR (gEfiShellProtocol->GetFilePosition (*StdIn, &Position)) ||
      EFI_ERROR (gEfiShellProtocol->ReadFile (*StdIn, &Size, &Probe)) || (Size != sizeof (Probe)))
  {
    return FALSE;
  }

  gEfiShellProtocol->SetFilePosition (*StdIn, Position);
  return TRUE;
}

/// Removes the caret escapes of Value in place: a caret before a caret or
/// a double quote stands for that character.
VOID
ParseUnescape (
  IN OUT CHAR16  *Value
  )
{
  CHAR16  *Write;

  for (Write = Value; *Value != u'\0'; Value++) {
    if ((Value[0] == u'^') && ((Value[1] == u'^') || (Value[1] == u'"'))) {
      Value++;
    }

    *Write++ = *Value;
  }

  *Write = u'\0';
}

/// Prints column ColumnIndex of Record (column 1 is the table name);
/// SHELL_INVALID_PARAMETER when the record ends right before the column.
SHELL_STATUS
ParsePrintColumn (
  IN CHAR16  *Record,
  IN UINTN   ColumnIndex
  )
{
  CHAR16  *Walk;
  CHAR16  *End;
  UINTN   Column;

  if (ColumnIndex == 0) {
    return SHELL_SUCCESS;
  }

  Walk = Record;
  for (Column = 1; Column < ColumnIndex; Column++) {
    if (Walk == NULL) {
      return SHELL_SUCCESS;
    }

    Walk = StrStr (Walk, kParseSeparator);
    if (Walk != NULL) {
      Walk++;
    }
  }

  if (Walk == NULL) {
    LEVEL2_PRINT (STR_LEVEL2_MISSING_ARGUMENT, u"parse", u"Column Index");
    return SHELL_INVALID_PARAMETER;
  }

  End = StrStr (Walk, kParseSeparator);
  if (End != NULL) {
    *End = u'\0';
  }

  while (*Walk == u' ') {
    Walk++;
  }

  if (*Walk == u'"') {
    Walk++;
  }

  if ((*Walk != u'\0') && (Walk[StrLen (Walk) - 1] == u'"')) {
    Walk[StrLen (Walk) - 1] = u'\0';
  }

  ParseUnescape (Walk);
  LEVEL2_PRINT (STR_PARSE_VALUE, Walk);
  return SHELL_SUCCESS;
}

/// Reads Handle up to output number CommandInstance and prints column
/// ColumnIndex of its records that begin with TableName (only the
/// Instance-th of them unless Instance is all ones).  In StdInMode an
/// empty line ends the input.
SHELL_STATUS
ParseRecords (
  IN SHELL_FILE_HANDLE  Handle,
  IN CONST CHAR16       *TableName,
  IN UINTN              ColumnIndex,
  IN UINTN              Instance,
  IN UINTN              CommandInstance,
  IN BOOLEAN            StdInMode
  )
{
  CHAR16        *Line;
  BOOLEAN       Ascii;
  UINTN         Headers;
  UINTN         Matches;
  SHELL_STATUS  Status;
  SHELL_STATUS  Printed;

  Ascii   = FALSE;
  Headers = 0;
  while (Headers != CommandInstance) {
    Line = ReadLineAlloc (Handle, &Ascii);
    if (Line == NULL) {
      return SHELL_SUCCESS;
    }

    if (StdInMode && (*Line == u'\0')) {
      PoolFree (Line);
      return SHELL_SUCCESS;
    }

    if (ParseStartsWith (Line, kParseHeader)) {
      Headers++;
    }

    PoolFree (Line);
  }

  Status  = SHELL_SUCCESS;
  Matches = 0;
  while ((Line = ReadLineAlloc (Handle, &Ascii)) != NULL) {
    if ((*Line == u'\0') || ParseStartsWith (Line, kParseHeader)) {
      PoolFree (Line);
      break;
    }

    if (ParseStartsWith (Line, TableName)) {
      Matches++;
      if ((Instance == MAX_UINTN) || (Matches == Instance)) {
        Printed = ParsePrintColumn (Line, ColumnIndex);
        if (Printed != SHELL_SUCCESS) {
          Status = Printed;
        }
      }
    }

    PoolFree (Line);
  }

  return Status;
}

} // namespace

SHELL_STATUS
EFIAPI
RunCommandParse (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
  LIST_LINK          *Arguments;
  SHELL_FILE_HANDLE  StdIn;
  SHELL_FILE_HANDLE  Handle;
  BOOLEAN            StdInMode;
  UINTN              First;
  UINTN              Count;
  CONST CHAR16       *FileName;
  EFI_FILE_INFO      *Info;
  BOOLEAN            IsDirectory;
  SHELL_STATUS       Status;

  CommandHandlerSetUp ();
  Arguments = NULL;
  Handle    = NULL;
  Status    = Level2ParseArguments (kParseOptions, u"parse", &Arguments);
  if (Status != SHELL_SUCCESS) {
    goto Done;
  }

  //
  // The standard-input stream belongs to the shell: it is read, never
  // closed here.
  //
  StdInMode = ParseStdInHasData (&StdIn);
  Count     = ParamListCountPositional (Arguments);
  First     = StdInMode ? 0 : 1;
  if (Count < 3 + First) {
    LEVEL2_PRINT (STR_LEVEL2_TOO_FEW, u"parse");
    Status = SHELL_INVALID_PARAMETER;
    goto Done;
  }

  if (Count > 4 + First) {
    LEVEL2_PRINT (STR_LEVEL2_TOO_MANY, u"parse");
    Status = SHELL_INVALID_PARAMETER;
    goto Done;
  }

  if (StdInMode) {
    FileName = kParseStdIn;
    Handle   = StdIn;
  } else {
    FileName = ParamListGetPositional (Arguments, 1);
    if (EFI_ERROR (gEfiShellProtocol->OpenFileByName (FileName, &Handle, EFI_FILE_MODE_READ))) {
      Handle = NULL;
      LEVEL2_PRINT (STR_LEVEL2_CANNOT_OPEN, u"parse", FileName);
      Status = SHELL_NOT_FOUND;
      goto Done;
    }

    Info        = LibFileGetInfo (Handle);
    IsDirectory = (Info != NULL) && ((Info->Attribute & EFI_FILE_DIRECTORY) != 0);
    if (Info != NULL) {
      PoolFree (Info);
    }

    if (IsDirectory) {
      LEVEL2_PRINT (STR_PARSE_NOT_A_FILE, u"parse", FileName);
      Status = SHELL_NOT_FOUND;
      goto Done;
    }
  }

  Status = ParseRecords (
             Handle,
             ParamListGetPositional (Arguments, First + 1),
             TextToUintn (ParamListGetPositional (Arguments, First + 2)),
             ParamListHasFlag (Arguments, u"-i") ? TextToUintn (ParamListGetValue (Arguments, u"-i")) : MAX_UINTN,
             ParamListHasFlag (Arguments, u"-s") ? TextToUintn (ParamListGetValue (Arguments, u"-s")) : 1,
             StdInMode
             );

Done:
  if ((Handle != NULL) && !StdInMode) {
    gEfiShellProtocol->CloseFile (Handle);
  }

  ParamListFree (Arguments);
  return Status;
}
