/** @file
  Running a script: the record on the script stack, the line loop with its
  echo, labels and '@' lines, and the end of a run by "exit", a break or a
  failing line.
**/

#include "ScriptRunner.h"

#include "ArgumentSplitting.h"
#include "CommandLineExecution.h"
#include "Shell.h"
#include "ShellCoreStrings.h"
#include "ShellProtocolMembers.h"

#include <Library/BaseLib.h>
#include <Library/DebugLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/PrintLib.h>
#include <Library/ShellCommandLib.h>
#include <Library/ShellLib.h>
#include <Library/ShellPrintLib.h>

/// Positional parameters that the record keeps: %0 to %9.
static constexpr UINTN  kKeptArguments = 10;

/// Size of the text of "lasterror" after an "exit /b".
static constexpr UINTN  kExitCodeTextSize = 100;

/// Moves every node of From to To (which is re-initialised); From ends
/// empty.
static VOID
MoveListNodes (
  IN OUT LIST_LINK  *From,
  OUT    LIST_LINK  *To
  )
{
  ListInit (To);
  if (!IsListEmpty (From)) {
    To->ForwardLink           = From->ForwardLink;
    To->BackLink              = From->BackLink;
    To->ForwardLink->BackLink = To;
    To->BackLink->ForwardLink = To;
    ListInit (From);
  }
}

/// The buffers handed out while one line ran are freed with it; those of
/// the caller (kept aside in Saved) come back.
static VOID
EndLineBuffers (
  IN OUT LIST_LINK  *Saved
  )
{
  FreeTrackedBuffers (&ShellInfoObject.PendingFreeList);
  MoveListNodes (Saved, &ShellInfoObject.PendingFreeList);
}

/// A new record for ScriptPath with the arguments of Parameters (at most
/// %0 to %9 copied), or null when the pool has no room.
static SHELL_SCRIPT_RECORD *
CreateScriptRecord (
  IN CONST CHAR16                         *ScriptPath,
  IN CONST EFI_SHELL_PARAMETERS_PROTOCOL  *Parameters
  )
{
  SHELL_SCRIPT_RECORD  *Script = (SHELL_SCRIPT_RECORD *)PoolAllocZeroed (sizeof (SHELL_SCRIPT_RECORD));

  if (Script == NULL) {
    return NULL;
  }

  ListInit (&Script->Lines);
  ListInit (&Script->LoopVariables);
  Script->CurrentLine = BASE_CR (&Script->Lines, SHELL_SCRIPT_LINE, Link);
  Script->ScriptName  = (CHAR16 *)PoolAllocCopy (StrSize (ScriptPath), ScriptPath);
  Script->Argc        = Parameters->Argc;
  if (Script->ScriptName == NULL) {
    FreeScriptRecord (Script);
    return NULL;
  }

  if (Script->Argc == 0) {
    return Script;
  }

  Script->Argv = (CHAR16 **)PoolAllocZeroed (Script->Argc * sizeof (CHAR16 *));
  if (Script->Argv == NULL) {
    FreeScriptRecord (Script);
    return NULL;
  }

  Script->Argv[0] = (CHAR16 *)PoolAllocCopy (StrSize (Script->ScriptName), Script->ScriptName);
  if (Script->Argv[0] == NULL) {
    FreeScriptRecord (Script);
    return NULL;
  }

  for (UINTN Index = 1; Index < Script->Argc && Index < kKeptArguments; Index++) {
    ASSERT (Script->Argv[Index] == NULL);
    Script->Argv[Index] = (CHAR16 *)PoolAllocCopy (StrSize (Parameters->Argv[Index]), Parameters->Argv[Index]);
    if (Script->Argv[Index] == NULL) {
      FreeScriptRecord (Script);
      return NULL;
    }
  }

  return Script;
}

/// Prints the prompt and Text, as a script line is echoed.
static VOID
EchoScriptLine (
  IN CONST CHAR16  *Text
  )
{
  CONST CHAR16  *Cwd = GetEnv (u"cwd");

  if ((Cwd != NULL) && (StrLen (Cwd) >= 2)) {
    PrintHiiAt (SHELL_PRINT_AT_CURSOR, SHELL_PRINT_AT_CURSOR, NULL, STR_SHELL_CURDIR_PROMPT, ShellInfoObject.HiiHandle, Cwd);
  } else {
    PrintHiiAt (SHELL_PRINT_AT_CURSOR, SHELL_PRINT_AT_CURSOR, NULL, STR_SHELL_PROMPT, ShellInfoObject.HiiHandle);
  }

  PrintAtWithCodes (SHELL_PRINT_AT_CURSOR, SHELL_PRINT_AT_CURSOR, u"%s\r\n", Text);
}

/// Runs one prepared text: a label does nothing, an '@' line runs without
/// echo, any other line is echoed when echo is on.
static EFI_STATUS
RunScriptText (
  IN CONST CHAR16  *Text
  )
{
  if (Text[0] == u':') {
    return EFI_SUCCESS;
  }

  if (Text[0] == u'@') {
    BOOLEAN     EchoBefore = IsEchoOn ();
    EFI_STATUS  Status;

    SetEchoOn (FALSE);
    Status = ExecuteCommandLine (Text + 1, NULL);

    //
    // "@echo -off" and "@echo -on" change the echo state for the lines
    // after them; any other '@' line hides only itself.
    //
    if ((WideStrCompare (Text, u"@echo -off") != 0) && (WideStrCompare (Text, u"@echo -on") != 0)) {
      SetEchoOn (EchoBefore);
    }

    return Status;
  }

  if (IsEchoOn ()) {
    EchoScriptLine (Text);
  }

  return ExecuteCommandLine (Text, NULL);
}

/// An "exit /b" ends only this script: its code becomes "lasterror" and
/// the script's status, and the caller goes on.
static VOID
FinishScriptOnlyExit (
  VOID
  )
{
  CHAR16  ExitCodeText[kExitCodeTextSize / sizeof (CHAR16)];

  WideFormatToBuffer (ExitCodeText, sizeof (ExitCodeText), u"0x%Lx", GetExitCode ());
  SetShellVariable (u"debuglasterror", ExitCodeText, TRUE);
  SetShellVariable (u"lasterror", ExitCodeText, TRUE);
  EndScriptOnlyExit ();
}

/// Runs the lines of Script, which is the current script, from its first.
static EFI_STATUS
RunScriptLines (
  IN OUT SHELL_SCRIPT_RECORD  *Script
  )
{
  LIST_LINK   *Head    = &Script->Lines;
  CHAR16      *Buffer  = (CHAR16 *)PoolAlloc (SCRIPT_LINE_BUFFER_SIZE);
  CHAR16      *Scratch = (CHAR16 *)PoolAlloc (SCRIPT_LINE_BUFFER_SIZE);
  LIST_LINK   SavedBuffers;
  EFI_STATUS  Status = EFI_SUCCESS;

  if ((Buffer == NULL) || (Scratch == NULL)) {
    Status = EFI_OUT_OF_RESOURCES;
    goto Done;
  }

  Script->CurrentLine = BASE_CR (GetFirstNode (Head), SHELL_SCRIPT_LINE, Link);
  while (&Script->CurrentLine->Link != Head) {
    SHELL_SCRIPT_LINE  *Line = Script->CurrentLine;
    CHAR16             *Text = NULL;
    EFI_STATUS         LineStatus;

    MoveListNodes (&ShellInfoObject.PendingFreeList, &SavedBuffers);
    Status = ScriptPrepareLine (Line->Text, Script, Buffer, Scratch, SCRIPT_LINE_BUFFER_SIZE, &Text);
    if (EFI_ERROR (Status)) {
      //
      // A line that does not fit the buffers cannot run as written; running
      // a cut-off part of it could do something the author never wrote.
      // The script ends as after any failing line: with the message of its
      // line number, and the caller goes on.
      //
      PrintHiiAt (SHELL_PRINT_AT_CURSOR, SHELL_PRINT_AT_CURSOR, NULL, STR_SHELL_SCRIPT_ERROR, ShellInfoObject.HiiHandle, Status, (INT32)Line->LineNumber);
      EndLineBuffers (&SavedBuffers);
      Status = EFI_SUCCESS;
      break;
    }

    if (Text[0] != u'\0') {
      LineStatus = RunScriptText (Text);
      if (IsExitPending () && IsExitScriptOnly ()) {
        FinishScriptOnlyExit ();
        EndLineBuffers (&SavedBuffers);
        break;
      }

      if (EFI_ERROR (LineStatus) || LibExecutionBreakPending () || IsExitPending ()) {
        EndLineBuffers (&SavedBuffers);
        break;
      }

      if (Script->CurrentLine != Line) {
        EndLineBuffers (&SavedBuffers);
        continue;
      }
    }

    Script->CurrentLine = BASE_CR (ListNext (Head, &Line->Link), SHELL_SCRIPT_LINE, Link);
    if (&Script->CurrentLine->Link != Head) {
      Script->CurrentLine->SteppedOnto = TRUE;
    }

    EndLineBuffers (&SavedBuffers);
  }

Done:
  if (Buffer != NULL) {
    PoolFree (Buffer);
  }

  if (Scratch != NULL) {
    PoolFree (Scratch);
  }

  return Status;
}

EFI_STATUS
ScriptExecuteFromHandle (
  IN CONST CHAR16                   *ScriptPath,
  IN CONST CHAR16                   *CmdLine,
  IN EFI_SHELL_PARAMETERS_PROTOCOL  *ParamProtocol
  )
{
  CHAR16               **OldArgv = NULL;
  UINTN                OldArgc   = 0;
  SHELL_FILE_HANDLE    Handle    = NULL;
  SHELL_SCRIPT_RECORD  *Script   = NULL;
  BOOLEAN              EchoBefore;
  EFI_STATUS           Status;

  ASSERT (ParamProtocol != NULL);
  if ((ScriptPath == NULL) || (ParamProtocol == NULL) || EFI_ERROR (NameIsPlainFile (ScriptPath))) {
    return EFI_INVALID_PARAMETER;
  }

  OldArgv = ParamProtocol->Argv;
  OldArgc = ParamProtocol->Argc;
  ParamProtocol->Argv = NULL;
  ParamProtocol->Argc = 0;
  Status = SplitCommandLineToArgv (CmdLine, FALSE, &ParamProtocol->Argv, &ParamProtocol->Argc);
  if (EFI_ERROR (Status)) {
    PutBackArgv (ParamProtocol, &OldArgv, &OldArgc);
    return Status;
  }

  Status = OpenNamedFile (ScriptPath, &Handle, EFI_FILE_MODE_READ, 0);
  if (EFI_ERROR (Status)) {
    PutBackArgv (ParamProtocol, &OldArgv, &OldArgc);
    return Status;
  }

  ASSERT (!IsExitScriptOnly ());
  EchoBefore = IsEchoOn ();

  Script = CreateScriptRecord (ScriptPath, ParamProtocol);
  if (Script == NULL) {
    Status = EFI_OUT_OF_RESOURCES;
    goto Done;
  }

  Status = ScriptReadLines (Handle, &Script->Lines);
  if (EFI_ERROR (Status)) {
    FreeScriptRecord (Script);
    goto Done;
  }

  if (PushOrPopScript (Script) != Script) {
    FreeScriptRecord (Script);
    Status = EFI_OUT_OF_RESOURCES;
    goto Done;
  }

  Status = RunScriptLines (Script);
  PushOrPopScript (NULL);
  if (CurrentScript () == NULL) {
    SetEchoOn (EchoBefore);
  }

Done:
  LibFileClose (&Handle);
  PutBackArgv (ParamProtocol, &OldArgv, &OldArgc);
  return Status;
}
