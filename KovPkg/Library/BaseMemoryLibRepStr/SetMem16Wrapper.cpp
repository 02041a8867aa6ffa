/** @file
  FillWords16: fills memory with one 16-bit value.
**/

#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>

#include "MemLibInternal.h"

// Checks a byte range and passes it on as a count of 16-bit elements, so a Length of 6 fills 3 of
// them.
VOID *
FillWords16 (
  OUT VOID    *Buffer,
  IN  UINTN   Length,
  IN  UINT16  Value
  )
{
  if (Length == 0) {
    return Buffer;
  }

  ASSERT (Buffer != NULL);
  // Length is at least 1 here, so the subtraction cannot wrap.
  ASSERT ((Length - 1) <= (MAX_ADDRESS - (UINTN)Buffer));
  ASSERT ((((UINTN)Buffer) & (sizeof (Value) - 1)) == 0);
  ASSERT ((Length & (sizeof (Value) - 1)) == 0);

  return InternalMemSetMem16 (Buffer, Length / sizeof (Value), Value);
}
