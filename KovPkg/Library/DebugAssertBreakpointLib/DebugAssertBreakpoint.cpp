/** @file
  Binds the image's assertion routine to AssertionStop: a failed assertion
  is reported on the debug port and stops at a breakpoint.  The shell and the
  host unit tests link this binding.
**/

#include <Library/DebugLib.h>

VOID
DebugAssert (
  IN CONST CHAR8  *FileName,
  IN UINTN        LineNumber,
  IN CONST CHAR8  *Description
  )
{
  AssertionStop (FileName, LineNumber, Description);
}
