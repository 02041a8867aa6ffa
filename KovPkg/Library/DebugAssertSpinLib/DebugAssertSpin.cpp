/** @file
  Binds the image's assertion routine to DebugAssertToPort: a failed
  assertion is reported on the debug port and the processor then spins, so
  that a debugger can attach, look at the state and step out.  Every image
  but the shell links this binding.
**/

#include <Library/DebugLib.h>
#include <Library/IoLib.h>
#include <Library/MachineLib.h>
#include <Library/PrintLib.h>

VOID
DebugAssertToPort (
  IN CONST CHAR8  *FileName,
  IN UINTN        LineNumber,
  IN CONST CHAR8  *Description
  )
{
  CHAR8             Buffer[DEBUG_MESSAGE_SIZE];
  UINTN             Length;
  volatile BOOLEAN  Resume;

  //
  // %Lu takes a 64-bit argument on both processors.
  //
  Length = AsciiFormatToBuffer (Buffer, sizeof (Buffer), "ASSERT %a(%Lu): %a\n", FileName, (UINT64)LineNumber, Description);
  if (DebugPortPresent ()) {
    PortWriteBlock8 (DEBUG_PORT, Length, reinterpret_cast<UINT8 *>(Buffer));
  }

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

VOID
DebugAssert (
  IN CONST CHAR8  *FileName,
  IN UINTN        LineNumber,
  IN CONST CHAR8  *Description
  )
{
  DebugAssertToPort (FileName, LineNumber, Description);
}
