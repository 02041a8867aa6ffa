/** @file
  The interactive prompt: shows the current directory, reads a line from
  standard input (the line editor on the console, or a redirected file)
  and runs it, until a command asks for the exit.
**/

#include <Library/BaseLib.h>
#include <Library/DebugLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/ShellCommandLib.h>
#include <Library/ShellPrintLib.h>
#include <Library/UefiBootServicesTableLib.h>

#include "CommandLineExecution.h"
#include "ConsoleLogger.h"
#include "ShellCoreStrings.h"
#include "ShellStartup.h"
#include "ShellStreams.h"

namespace {

constexpr CHAR16  kUcs2ByteOrderMark = 0xFEFF;

constexpr UINTN  kModeZeroColumns = 80;
constexpr UINTN  kModeZeroRows    = 25;

} // namespace

/// Prints the prompt at the start of the cursor's row: the current
/// directory when there is one, else the plain prompt.
static VOID
PrintPrompt (
  VOID
  )
{
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *ConOut;
  CONST CHAR16                     *CurrentDirectory;

  ConOut           = gST->ConOut;
  CurrentDirectory = ShellInfoObject.NewEfiShellProtocol->GetEnv (u"cwd");
  ConOut->SetCursorPosition (ConOut, 0, (UINTN)ConOut->Mode->CursorRow);
  if ((CurrentDirectory != NULL) && (StrLen (CurrentDirectory) >= 2)) {
    PrintHiiAt (SHELL_PRINT_AT_CURSOR, SHELL_PRINT_AT_CURSOR, NULL, STR_SHELL_CURDIR_PROMPT, ShellInfoObject.HiiHandle, CurrentDirectory);
  } else {
    PrintHiiAt (SHELL_PRINT_AT_CURSOR, SHELL_PRINT_AT_CURSOR, NULL, STR_SHELL_PROMPT, ShellInfoObject.HiiHandle);
  }
}

/// One round of the prompt: prompt, read, run.
static EFI_STATUS
PromptReadAndRun (
  VOID
  )
{
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *ConOut;
  EFI_SHELL_PROTOCOL               *Shell;
  EFI_STATUS                       Status;
  CHAR16                           *Line;
  UINTN                            Columns;
  UINTN                            Rows;
  UINTN                            BufferSize;
  UINTN                            ReadSize;
  SHELL_FILE_HANDLE                StdIn;

  FreeTrackedBuffers (&ShellInfoObject.PendingFreeList);
  ShellInfoObject.PageBreakEnabled = FALSE;
  ASSERT (ShellInfoObject.ConsoleInfo != NULL);
  ShellInfoObject.ConsoleInfo->Enabled    = TRUE;
  ShellInfoObject.ConsoleInfo->RowCounter = 0;

  ConOut = gST->ConOut;
  Shell  = ShellInfoObject.NewEfiShellProtocol;

  //
  // Every console offers mode 0 with 80 x 25 cells; that size serves when
  // the current mode cannot be asked, so the prompt never goes without a
  // line buffer.
  //
  Columns = 0;
  Rows    = 0;
  if (EFI_ERROR (ConOut->QueryMode (ConOut, (UINTN)ConOut->Mode->Mode, &Columns, &Rows)) || (Columns * Rows == 0)) {
    Columns = kModeZeroColumns;
    Rows    = kModeZeroRows;
  }

  BufferSize = Columns * Rows * sizeof (CHAR16);
  Line       = static_cast<CHAR16 *>(PoolAllocZeroed (BufferSize));
  if (Line == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }

  PrintPrompt ();

  //
  // A file on standard input fills whatever room it is given, so the
  // terminator must be kept out of that room.
  //
  ReadSize = BufferSize - sizeof (CHAR16);
  StdIn    = ShellInfoObject.NewShellParametersProtocol->StdIn;
  Status   = Shell->ReadFile (StdIn, &ReadSize, Line);

  //
  // An empty line from the console is just Enter; nothing at all from a
  // file (a nested shell reading its parent's redirected input) is its end.
  //
  if (!EFI_ERROR (Status) && (ReadSize == 0) && (StdIn != (SHELL_FILE_HANDLE)&ShellStdInFile)) {
    Status = EFI_END_OF_FILE;
  }

  if (!EFI_ERROR (Status)) {
    gBS->CheckEvent (Shell->ExecutionBreak);
    ReadSize                         = MIN (ReadSize, BufferSize - sizeof (CHAR16));
    Line[ReadSize / sizeof (CHAR16)] = u'\0';

    //
    // Text read from a file starts with the byte-order mark.
    //
    ExecuteCommandLine ((Line[0] == kUcs2ByteOrderMark) ? Line + 1 : Line, NULL);
  }

  FreeTrackedBuffers (&ShellInfoObject.PendingFreeList);
  PoolFree (Line);
  return Status;
}

VOID
RunPromptLoop (
  VOID
  )
{
  if (((ShellInfoObject.ShellInitSettings.Options & (SHELL_OPTION_EXIT | SHELL_OPTION_NOCONSOLEIN)) != 0) ||
      IsExitPending ())
  {
    return;
  }

  //
  // Input that has ended (a file as standard input) ends the loop as an
  // "exit" would: reading on would only meet the end again.
  //
  do {
    if (PromptReadAndRun () == EFI_END_OF_FILE) {
      break;
    }
  } while (!IsExitPending ());
}
