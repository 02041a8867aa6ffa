/** @file
  The end of a path that must not return: the processor pauses for ever,
  where a debugger can still reach it.
**/

#include <Library/BaseLib.h>
#include <Library/MachineLib.h>

VOID
SpinForever (
  VOID
  )
{
  for ( ; ; ) {
    MachinePause ();
  }
}
