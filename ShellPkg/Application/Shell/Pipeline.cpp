/** @file
  Pipes: the left command of a '|' writes a memory stream, which the right
  command reads as its standard input.  Before anything of a pipeline runs,
  every segment's command word is checked, so an unknown command runs
  nothing.
**/

#include "CommandLineExecution.h"

#include <Library/BaseLib.h>
#include <Library/DebugLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/ShellCommandLib.h>
#include <Library/ShellPrintLib.h>

#include "Shell.h"
#include "ShellCoreStrings.h"
#include "ShellStreams.h"

namespace {

/// The first '|' of Text that is neither escaped by '^' nor inside double
/// quotes, or null.  A quoted '|' is an argument, also inside a pipeline.
CONST CHAR16 *
FindPipe (
  IN CONST CHAR16  *Text
  )
{
  BOOLEAN  InQuotes;

  InQuotes = FALSE;
  for ( ; *Text != u'\0'; Text++) {
    if (*Text == u'^') {
      if (Text[1] == u'\0') {
        break;
      }

      Text++;
    } else if (*Text == u'"') {
      InQuotes = (BOOLEAN) !InQuotes;
    } else if ((*Text == u'|') && !InQuotes) {
      return Text;
    }
  }

  return NULL;
}

/// Behind a '|': skips the 'a' that asks for an ASCII pipe, when it is a
/// word of its own.  *Ascii tells whether it was there.
CONST CHAR16 *
SkipAsciiMark (
  IN  CONST CHAR16  *AfterPipe,
  OUT BOOLEAN       *Ascii
  )
{
  *Ascii = (BOOLEAN)((AfterPipe[0] == u'a') && ((AfterPipe[1] == u' ') || (AfterPipe[1] == u'\0')));
  return *Ascii ? AfterPipe + 1 : AfterPipe;
}

/// A new string of Length characters of Text, trimmed; null when the pool
/// has no room.
CHAR16 *
CopyTrimmed (
  IN CONST CHAR16  *Text,
  IN UINTN         Length
  )
{
  CHAR16  *Copy;

  Copy = static_cast<CHAR16 *>(PoolAllocZeroed ((Length + 1) * sizeof (CHAR16)));
  if (Copy != NULL) {
    StrnCpyS (Copy, Length + 1, Text, Length);
    TrimBlanks (&Copy);
  }

  return Copy;
}

/// Checks the command word of the segment that starts at Segment (up to
/// its pipe): EFI_NOT_FOUND, with message 8 and "lasterror" 14, when it
/// names nothing that can run.
EFI_STATUS
CheckSegment (
  IN CONST CHAR16  *Segment
  )
{
  EFI_STATUS          Status;
  CONST CHAR16        *Pipe;
  CHAR16              *Text;
  CHAR16              *Word;
  SHELL_COMMAND_TYPE  Type;

  Pipe = FindPipe (Segment);
  Text = CopyTrimmed (Segment, (Pipe == NULL) ? StrLen (Segment) : (UINTN)(Pipe - Segment));
  if (Text == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }

  Status = ExpandCommandLine (&Text);
  if (EFI_ERROR (Status)) {
    PoolFree (Text);
    return Status;
  }

  //
  // An empty segment ("ls |") is a misused pipe, which the pipeline itself
  // reports.
  //
  if (Text[0] == u'\0') {
    PoolFree (Text);
    return EFI_SUCCESS;
  }

  Word = CommandWordOf (Text, &Type);
  if (Word == NULL) {
    PoolFree (Text);
    return EFI_OUT_OF_RESOURCES;
  }

  if (Type == CommandTypeUnknown) {
    ReportUnknownCommand (Word, NULL);
    Status = EFI_NOT_FOUND;
  }

  PoolFree (Word);
  PoolFree (Text);
  return Status;
}

} // namespace

SPLIT_LIST *
RunningPipe (
  VOID
  )
{
  if (IsListEmpty (&ShellInfoObject.SplitList)) {
    return NULL;
  }

  return BASE_CR (GetFirstNode (&ShellInfoObject.SplitList), SPLIT_LIST, Link);
}

EFI_STATUS
RunPipeline (
  IN SHELL_FILE_HANDLE  StdIn,
  IN SHELL_FILE_HANDLE  StdOut,
  IN CONST CHAR16       *CmdLine
  )
{
  EFI_STATUS         Status;
  CONST CHAR16       *Pipe;
  CONST CHAR16       *Right;
  CHAR16             *LeftPart;
  CHAR16             *RightPart;
  BOOLEAN            Ascii;
  SPLIT_LIST         *Split;
  SHELL_MEM_FILE     *Memory;
  SHELL_FILE_HANDLE  Output;

  //
  // A pipeline inside the left command of another one (a piped script that
  // holds a pipe) has nowhere to send its output.
  //
  Pipe = FindPipe (CmdLine);
  if ((Pipe == NULL) || (StdOut != NULL)) {
    return EFI_INVALID_PARAMETER;
  }

  Right     = SkipAsciiMark (Pipe + 1, &Ascii);
  LeftPart  = CopyTrimmed (CmdLine, (UINTN)(Pipe - CmdLine));
  RightPart = CopyTrimmed (Right, StrLen (Right));
  Split     = static_cast<SPLIT_LIST *>(PoolAllocZeroed (sizeof (SPLIT_LIST)));
  if ((LeftPart == NULL) || (RightPart == NULL) || (Split == NULL)) {
    Status = EFI_OUT_OF_RESOURCES;
    goto Done;
  }

  if ((LeftPart[0] == u'\0') || (RightPart[0] == u'\0')) {
    Status = EFI_INVALID_PARAMETER;
    goto Done;
  }

  Memory = CreateMemStream ((BOOLEAN) !Ascii);
  if (Memory == NULL) {
    Status = EFI_OUT_OF_RESOURCES;
    goto Done;
  }

  Split->SplitInput  = StdIn;
  Split->SplitStdOut = &Memory->File;
  ListPushFront (&ShellInfoObject.SplitList, &Split->Link);
  Status = ExecuteCommandLine (LeftPart, NULL);

  //
  // What the left command wrote is what the right command reads.  The
  // input this pipe was given belongs to the pipe around it.
  //
  Output             = Split->SplitStdOut;
  Split->SplitStdOut = (Split->SplitInput == StdIn) ? NULL : Split->SplitInput;
  Split->SplitInput  = Output;
  ShellInfoObject.NewEfiShellProtocol->SetFilePosition (Split->SplitInput, 0);
  if (!EFI_ERROR (Status)) {
    Status = ExecuteCommandLine (RightPart, NULL);
  }

  ASSERT (GetFirstNode (&ShellInfoObject.SplitList) == &Split->Link);
  ListUnlink (&Split->Link);
  if (Split->SplitStdOut != NULL) {
    ShellInfoObject.NewEfiShellProtocol->CloseFile (Split->SplitStdOut);
  }

  if (Split->SplitInput != NULL) {
    ShellInfoObject.NewEfiShellProtocol->CloseFile (Split->SplitInput);
  }

Done:
  if (LeftPart != NULL) {
    PoolFree (LeftPart);
  }

  if (RightPart != NULL) {
    PoolFree (RightPart);
  }

  if (Split != NULL) {
    PoolFree (Split);
  }

  return Status;
}

EFI_STATUS
ExecutePipePath (
  IN CONST CHAR16  *CmdLine
  )
{
  EFI_STATUS    Status;
  CONST CHAR16  *Segment;
  CONST CHAR16  *Pipe;
  BOOLEAN       Ascii;
  SPLIT_LIST    *Running;

  for (Segment = CmdLine; ; Segment = SkipAsciiMark (Pipe + 1, &Ascii)) {
    Status = CheckSegment (Segment);
    if (EFI_ERROR (Status)) {
      return Status;
    }

    Pipe = FindPipe (Segment);
    if (Pipe == NULL) {
      break;
    }
  }

  Running = RunningPipe ();
  Status  = RunPipeline (
             (Running == NULL) ? NULL : Running->SplitInput,
             (Running == NULL) ? NULL : Running->SplitStdOut,
             CmdLine
             );
  if (EFI_ERROR (Status)) {
    PrintHiiAt (SHELL_PRINT_AT_CURSOR, SHELL_PRINT_AT_CURSOR, NULL, STR_SHELL_INVALID_PIPE, ShellInfoObject.HiiHandle);
  }

  return Status;
}
