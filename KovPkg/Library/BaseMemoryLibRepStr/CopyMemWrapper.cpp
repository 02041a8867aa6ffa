/** @file
  CopyBytes: the overlap-safe memory copy.
**/

#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>

#include "MemLibInternal.h"

// Settles an empty copy and asserts that neither range wraps before InternalMemCopyMem picks the
// direction.
VOID *
CopyBytes (
  OUT VOID       *DestinationBuffer,
  IN  CONST VOID *SourceBuffer,
  IN  UINTN      Length
  )
{
  if (Length == 0) {
    return DestinationBuffer;
  }

  ASSERT ((Length - 1) <= (MAX_ADDRESS - (UINTN)DestinationBuffer));
  ASSERT ((Length - 1) <= (MAX_ADDRESS - (UINTN)SourceBuffer));

  // Tested after the asserts, so a wrapping range is caught even for equal pointers.
  if (DestinationBuffer == SourceBuffer) {
    return DestinationBuffer;
  }

  return InternalMemCopyMem (DestinationBuffer, SourceBuffer, Length);
}
