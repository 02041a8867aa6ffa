/** @file
  The spinning assertion: a failed assertion is reported on the debug port
  and the processor then spins, so that a debugger can attach, look at the
  state and step out.
**/

#include <Library/DebugLib.h>
#include <Library/MachineLib.h>

VOID
DebugAssertToPort (
  IN CONST CHAR8  *FileName,
  IN UINTN        LineNumber,
  IN CONST CHAR8  *Description
  )
{
  volatile BOOLEAN  Resume;

  DebugWriteAssertion (FileName, LineNumber, Description);

  //
  // Nothing in the image sets the flag; a debugger does, to step out of the
  // failed check.  volatile keeps the compiler from turning the loop into
  // an endless one without a load.
  //
  Resume = FALSE;
  while (!Resume) {
    MachinePause ();
  }
}
