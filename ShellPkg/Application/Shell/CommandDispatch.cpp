/** @file
  Running the command a line names: a registered or dynamic command with
  the line's arguments in the shell's own parameters instance, a script
  through the script runner, or an application started as an image; and
  what each reports in "lasterror" and in the caller's command status.
**/

#include "CommandLineExecution.h"

#include <Library/BaseLib.h>
#include <Library/DebugLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/ShellCommandLib.h>
#include <Library/ShellLib.h>
#include <Library/ShellPrintLib.h>
#include <Library/UefiBootServicesTableLib.h>

#include "ArgumentSplitting.h"
#include "ScriptRunner.h"
#include "Shell.h"
#include "ShellCoreStrings.h"
#include "ShellProtocolMembers.h"

namespace {

/// Removes the caret of every "^#": the comment escape has done its work
/// once the comment is cut.
VOID
UnescapeHash (
  IN OUT CHAR16  *Line
  )
{
  CHAR16  *Read;
  CHAR16  *Write;

  for (Read = Line, Write = Line; *Read != u'\0'; Read++) {
    if ((Read[0] == u'^') && (Read[1] == u'#')) {
      continue;
    }

    *Write++ = *Read;
  }

  *Write = u'\0';
}

EFI_STATUS
RunInternalCommand (
  IN  CONST CHAR16  *Word,
  IN  CONST CHAR16  *Line,
  OUT UINT64        *CommandStatus OPTIONAL
  )
{
  EFI_STATUS                          Status;
  CHAR16                              *Copy;
  EFI_SHELL_PARAMETERS_PROTOCOL       *Parameters;
  CHAR16                              **OldArgv;
  UINTN                               OldArgc;
  SHELL_COMMAND_RECORD                *Record;
  EFI_SHELL_DYNAMIC_COMMAND_PROTOCOL  *Dynamic;
  SHELL_STATUS                        CommandResult;
  BOOLEAN                             AffectsLastError;

  Copy = static_cast<CHAR16 *>(PoolAllocCopy (StrSize (Line), Line));
  if (Copy == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }

  UnescapeHash (Copy);
  Parameters = ShellInfoObject.NewShellParametersProtocol;
  OldArgv    = Parameters->Argv;
  OldArgc    = Parameters->Argc;
  Status     = SplitCommandLineToArgv (Copy, TRUE, &Parameters->Argv, &Parameters->Argc);
  PoolFree (Copy);
  if (EFI_ERROR (Status)) {
    Parameters->Argv = OldArgv;
    Parameters->Argc = OldArgc;
    return Status;
  }

  Record  = FindCommandRecord (Word);
  Dynamic = (Record == NULL) ? LookupDynamicCommand (Word) : NULL;
  if ((Record == NULL) && (Dynamic == NULL)) {
    Status = EFI_NOT_FOUND;
  } else {
    if (Record != NULL) {
      AffectsLastError = Record->AffectsLastError;
      CommandResult    = Record->Handler (NULL, gST);
    } else {
      //
      // A dynamic command has no record to say otherwise, so it reports
      // its status like the registered commands that do.
      //
      AffectsLastError = TRUE;
      CommandResult    = Dynamic->Handler (Dynamic, gST, gEfiShellParametersProtocol, gEfiShellProtocol);
    }

    SetCommandStatus (CommandStatus, ShellStatusToStatus (CommandResult));
    if (AffectsLastError) {
      ShellRecordLastError (CommandResult);
    }

    if (IsExitPending ()) {
      Status = (EFI_STATUS)CommandResult;
    } else if (((CommandResult != SHELL_SUCCESS) && IsFlowControlCommand (Word)) ||
               ((CommandResult == SHELL_ABORTED) && (CurrentScript () != NULL)))
    {
      Status = EFI_ABORTED;
    } else {
      Status = EFI_SUCCESS;
    }
  }

  PutBackArgv (Parameters, &OldArgv, &OldArgc);

  //
  // Inside a script only a failing flow-control command (or an abort)
  // stops the script; every other failure was the command's to report.
  //
  if ((CurrentScript () != NULL) && !IsFlowControlCommand (Word) && (Status != EFI_ABORTED)) {
    Status = EFI_SUCCESS;
  }

  return Status;
}

EFI_STATUS
RunApplication (
  IN  CONST CHAR16  *Path,
  IN  CONST CHAR16  *Line,
  OUT UINT64        *CommandStatus OPTIONAL
  )
{
  EFI_STATUS                Status;
  EFI_STATUS                ImageStatus;
  EFI_DEVICE_PATH_PROTOCOL  *DevicePath;

  DevicePath = ShellInfoObject.NewEfiShellProtocol->GetDevicePathFromFilePath (Path);
  if (DevicePath == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }

  ImageStatus = EFI_SUCCESS;
  Status      = StartImageWithCommandLine (&gImageHandle, DevicePath, Line, NULL, &ImageStatus);
  PoolFree (DevicePath);
  if (EFI_ERROR (Status)) {
    ImageStatus = Status;
  }

  //
  // The caller gets the whole status, so that an error stays an error;
  // "lasterror" holds its number as a command status.
  //
  SetCommandStatus (CommandStatus, ImageStatus);
  ShellRecordLastError ((SHELL_STATUS)(UINT32)(ImageStatus & ~MAX_BIT));
  return Status;
}

EFI_STATUS
RunScript (
  IN  CONST CHAR16  *Path,
  IN  CONST CHAR16  *Line,
  OUT UINT64        *CommandStatus OPTIONAL
  )
{
  EFI_STATUS  Status;
  CHAR16      *Absolute;

  Absolute = PathMakeAbsolute (Path);
  Status   = ScriptExecuteFromHandle ((Absolute != NULL) ? Absolute : Path, Line, ShellInfoObject.NewShellParametersProtocol);
  if (Absolute != NULL) {
    PoolFree (Absolute);
  }

  SetCommandStatus (CommandStatus, ScriptCommandStatus ());
  return Status;
}

EFI_STATUS
RunFileCommand (
  IN  SHELL_COMMAND_TYPE  Type,
  IN  CONST CHAR16        *Word,
  IN  CONST CHAR16        *Line,
  OUT UINT64              *CommandStatus OPTIONAL
  )
{
  EFI_STATUS  Status;
  CHAR16      *Path;

  if ((StrStr (Word, u":") != NULL) && !EFI_ERROR (NameIsPlainFile (Word))) {
    Path = static_cast<CHAR16 *>(PoolAllocCopy (StrSize (Word), Word));
    if (Path == NULL) {
      return EFI_OUT_OF_RESOURCES;
    }
  } else {
    Path = LibFindCommandFile (Word);
  }

  //
  // The file may be gone since the word was classified (the line's own
  // redirection can delete it), and a directory is nothing to run.
  //
  if ((Path == NULL) || !EFI_ERROR (NameIsDirectory (Path))) {
    ReportUnknownCommand (Word, CommandStatus);
    if (Path != NULL) {
      PoolFree (Path);
    }

    return EFI_SUCCESS;
  }

  if (Type == CommandTypeApplication) {
    Status = RunApplication (Path, Line, CommandStatus);
  } else {
    Status = RunScript (Path, Line, CommandStatus);
  }

  PoolFree (Path);
  return Status;
}

} // namespace

VOID
SetCommandStatus (
  OUT UINT64  *CommandStatus OPTIONAL,
  IN  UINT64  Value
  )
{
  if (CommandStatus != NULL) {
    *CommandStatus = Value;
  }
}

VOID
ReportUnknownCommand (
  IN  CONST CHAR16  *Word,
  OUT UINT64        *CommandStatus OPTIONAL
  )
{
  PrintHiiAt (SHELL_PRINT_AT_CURSOR, SHELL_PRINT_AT_CURSOR, NULL, STR_SHELL_NOT_RECOGNIZED, ShellInfoObject.HiiHandle, Word);
  ShellRecordLastError (SHELL_NOT_FOUND);
  SetCommandStatus (CommandStatus, EFI_NOT_FOUND);
}

EFI_STATUS
DispatchCommandLine (
  IN  SHELL_COMMAND_TYPE  Type,
  IN  CONST CHAR16        *Word,
  IN  CONST CHAR16        *Line,
  OUT UINT64              *CommandStatus OPTIONAL
  )
{
  switch (Type) {
    case CommandTypeInternal:
      return RunInternalCommand (Word, Line, CommandStatus);
    case CommandTypeScript:
    case CommandTypeApplication:
      return RunFileCommand (Type, Word, Line, CommandStatus);
    default:
      ReportUnknownCommand (Word, CommandStatus);
      return EFI_SUCCESS;
  }
}
