/** @file
  Binds the image's assertion routine to DebugAssertToPort.  Every image but
  the shell links this binding.  It is a file of its own so that a program
  can call DebugAssertToPort while binding its assertions elsewhere.
**/

#include <Library/DebugLib.h>

VOID
DebugAssert (
  IN CONST CHAR8  *FileName,
  IN UINTN        LineNumber,
  IN CONST CHAR8  *Description
  )
{
  DebugAssertToPort (FileName, LineNumber, Description);
}
