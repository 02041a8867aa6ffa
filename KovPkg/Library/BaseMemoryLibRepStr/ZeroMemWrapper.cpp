/** @file
  ZeroBytes: fills memory with zeros.
**/

#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>

#include "MemLibInternal.h"

VOID *
ZeroBytes (
  OUT VOID   *Buffer,
  IN  UINTN  Length
  )
{
  //
  // Nothing to clear is not a use of the buffer, so a null buffer with no
  // length passes.
  //
  if (Length == 0) {
    return Buffer;
  }

  ASSERT (Buffer != NULL);
  ASSERT (Length <= (MAX_ADDRESS - (UINTN)Buffer + 1));

  return InternalMemSetMem (Buffer, Length, 0);
}
