/** @file
  Putting the standard streams and the system table's consoles back after
  a redirected command line.  Only what differs from the saved state is
  touched, so a second restore does nothing.
**/

#include "CommandLineExecution.h"

#include <Library/BaseLib.h>
#include <Library/DebugLib.h>
#include <Library/UefiBootServicesTableLib.h>

#include "ArgumentSplitting.h"
#include "FileConsoles.h"
#include "Shell.h"

namespace {

/// Closes Current unless it is the saved stream or one the running pipe
/// owns, and puts the saved stream back.
VOID
RestoreStream (
  IN OUT SHELL_FILE_HANDLE  *Current,
  IN     SHELL_FILE_HANDLE  Saved,
  IN     SHELL_FILE_HANDLE  PipeOwned OPTIONAL
  )
{
  if (*Current == Saved) {
    return;
  }

  if ((*Current != NULL) && (*Current != PipeOwned)) {
    ShellInfoObject.NewEfiShellProtocol->CloseFile (*Current);
  }

  *Current = Saved;
}

/// Closes the text output over a file that replaced *Console and puts the
/// saved console back.
VOID
RestoreConsoleOut (
  IN OUT EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  **Console,
  IN OUT EFI_HANDLE                       *ConsoleHandle,
  IN     EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *SavedConsole,
  IN     EFI_HANDLE                       SavedHandle
  )
{
  if (*Console == SavedConsole) {
    return;
  }

  if (*Console != NULL) {
    CloseFileConOut (BASE_CR (*Console, SHELL_FILE_CONSOLE_OUT, Protocol));
  }

  *Console       = SavedConsole;
  *ConsoleHandle = SavedHandle;
}

} // namespace

VOID
RedirectionRestore (
  IN CONST SHELL_SAVED_STREAMS  *Saved
  )
{
  EFI_SHELL_PARAMETERS_PROTOCOL  *Parameters;
  SPLIT_LIST                     *Pipe;

  Parameters = ShellInfoObject.NewShellParametersProtocol;
  Pipe       = RunningPipe ();

  RestoreStream (&Parameters->StdIn, Saved->StdIn, (Pipe == NULL) ? NULL : Pipe->SplitInput);
  RestoreStream (&Parameters->StdOut, Saved->StdOut, (Pipe == NULL) ? NULL : Pipe->SplitStdOut);
  RestoreStream (&Parameters->StdErr, Saved->StdErr, NULL);

  if (gST->ConIn != Saved->ConIn) {
    if (gST->ConIn != NULL) {
      CloseFileConIn (BASE_CR (gST->ConIn, SHELL_FILE_CONSOLE_IN, Protocol));
    }

    gST->ConIn           = Saved->ConIn;
    gST->ConsoleInHandle = Saved->ConsoleInHandle;
  }

  RestoreConsoleOut (&gST->ConOut, &gST->ConsoleOutHandle, Saved->ConOut, Saved->ConsoleOutHandle);
  RestoreConsoleOut (&gST->StdErr, &gST->StandardErrorHandle, Saved->StdErrConsole, Saved->StandardErrorHandle);
  RefreshSystemTableCrc (gST);
}
