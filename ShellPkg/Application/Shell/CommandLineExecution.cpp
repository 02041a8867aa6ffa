/** @file
  ExecuteCommandLine: one command line from the prompt, a script, the
  start-up file, the shell protocol's Execute or one half of a pipe, from
  its comment to the restore of the streams.
**/

#include "CommandLineExecution.h"

#include <Library/BaseLib.h>
#include <Library/DebugLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/ShellCommandLib.h>
#include <Library/ShellLib.h>
#include <Library/ShellPrintLib.h>

#include "Shell.h"
#include "ShellCoreStrings.h"
#include "ShellProtocolMembers.h"

namespace {

/// Ends the line at its first '#' that no '^' escapes.
VOID
CutComment (
  IN OUT CHAR16  *Line
  )
{
  for ( ; *Line != u'\0'; Line++) {
    if ((Line[0] == u'^') && (Line[1] == u'#')) {
      Line++;
    } else if (*Line == u'#') {
      *Line = u'\0';
      return;
    }
  }
}

/// Message 11 inside a script that has a current line, message 10
/// otherwise.
VOID
ReportCommandError (
  IN EFI_STATUS  Status
  )
{
  SHELL_SCRIPT_RECORD  *Script;

  Script = CurrentScript ();
  if ((Script != NULL) && (Script->CurrentLine != NULL)) {
    PrintHiiAt (
      SHELL_PRINT_AT_CURSOR,
      SHELL_PRINT_AT_CURSOR,
      NULL,
      STR_SHELL_SCRIPT_ERROR,
      ShellInfoObject.HiiHandle,
      Status,
      (INT32)Script->CurrentLine->LineNumber
      );
  } else {
    PrintHiiAt (SHELL_PRINT_AT_CURSOR, SHELL_PRINT_AT_CURSOR, NULL, STR_SHELL_COMMAND_ERROR, ShellInfoObject.HiiHandle, Status);
  }
}

/// A command may have removed the current directory; the shell then has
/// none rather than one that does not exist.
VOID
ForgetVanishedDirectory (
  VOID
  )
{
  CONST CHAR16  *Directory;

  Directory = ShellInfoObject.NewEfiShellProtocol->GetCurDir (NULL);
  if ((Directory != NULL) && EFI_ERROR (NameIsDirectory (Directory))) {
    SetShellVariable (u"cwd", NULL, TRUE);
    SetCurrentMap (NULL);
  }
}

/// Changes the current file system to the one the word names.
EFI_STATUS
ChangeMap (
  IN CONST CHAR16  *Word
  )
{
  EFI_STATUS  Status;

  ASSERT ((Word[0] != u'\0') && (Word[StrLen (Word) - 1] == u':') && (StrStr (Word, u" ") == NULL));
  Status = ShellInfoObject.NewEfiShellProtocol->SetCurDir (NULL, Word);
  if (EFI_ERROR (Status)) {
    PrintHiiAt (SHELL_PRINT_AT_CURSOR, SHELL_PRINT_AT_CURSOR, NULL, STR_SHELL_INVALID_MAPPING, ShellInfoObject.HiiHandle, Word);
  }

  return Status;
}

/// Redirects the streams, runs the line and reports an error status.
EFI_STATUS
RunRedirected (
  IN     SHELL_COMMAND_TYPE  Type,
  IN     CONST CHAR16        *Word,
  IN OUT CHAR16              *Line,
  OUT    UINT64              *CommandStatus OPTIONAL
  )
{
  EFI_STATUS           Status;
  SHELL_SAVED_STREAMS  Saved;

  Status = RedirectionApply (Line, &Saved);
  if (!EFI_ERROR (Status)) {
    TrimBlanks (&Line);
    Status = DispatchCommandLine (Type, Word, Line, CommandStatus);
  } else {
    SetCommandStatus (CommandStatus, Status);
  }

  if (EFI_ERROR (Status)) {
    ReportCommandError (Status);
  }

  RedirectionRestore (&Saved);
  return Status;
}

/// Runs the expanded Line, which holds no pipe, by the class of its first
/// word.
EFI_STATUS
RunCommandWord (
  IN OUT CHAR16  *Line,
  OUT    UINT64  *CommandStatus OPTIONAL
  )
{
  EFI_STATUS          Status;
  CHAR16              *Word;
  SHELL_COMMAND_TYPE  Type;

  Word = CommandWordOf (Line, &Type);
  if (Word == NULL) {
    SetCommandStatus (CommandStatus, EFI_OUT_OF_RESOURCES);
    return EFI_OUT_OF_RESOURCES;
  }

  Status = EFI_SUCCESS;
  switch (Type) {
    case CommandTypeUnknown:
      ReportUnknownCommand (Word, CommandStatus);
      break;
    case CommandTypeMapChange:
      Status = ChangeMap (Word);
      SetCommandStatus (CommandStatus, Status);
      break;
    default:
      Status = RunRedirected (Type, Word, Line, CommandStatus);
      break;
  }

  ForgetVanishedDirectory ();
  PoolFree (Word);
  return Status;
}

} // namespace

EFI_STATUS
ExecuteCommandLine (
  IN CONST CHAR16  *CmdLine,
  OUT UINT64       *CommandStatus OPTIONAL
  )
{
  EFI_STATUS  Status;
  CHAR16      *Line;

  ASSERT (CmdLine != NULL);
  if (*CmdLine == u'\0') {
    return EFI_SUCCESS;
  }

  Line = static_cast<CHAR16 *>(PoolAllocCopy (StrSize (CmdLine), CmdLine));
  if (Line == NULL) {
    SetCommandStatus (CommandStatus, EFI_OUT_OF_RESOURCES);
    return EFI_OUT_OF_RESOURCES;
  }

  TrimBlanks (&Line);
  CutComment (Line);
  TrimBlanks (&Line);
  if (Line[0] == u'\0') {
    PoolFree (Line);
    return EFI_SUCCESS;
  }

  Status = ExpandCommandLine (&Line);
  if (EFI_ERROR (Status)) {
    SetCommandStatus (CommandStatus, Status);
  } else if (LineHasUnquotedPipe (Line)) {
    Status = ExecutePipePath (Line);
    SetCommandStatus (CommandStatus, Status);
  } else {
    Status = RunCommandWord (Line, CommandStatus);
  }

  PoolFree (Line);
  return Status;
}
