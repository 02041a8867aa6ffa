/** @file
  Cache maintenance after code was written.  x86 processors keep
  instruction fetches coherent with stores, so nothing needs flushing; the
  range is still checked, as a caller's mistake there would be a mistake
  anywhere.
**/

#include <Library/BaseLib.h>
#include <Library/DebugLib.h>

VOID *
InvalidateCacheRange (
  IN VOID   *Address,
  IN UINTN  Length
  )
{
  if (Length == 0) {
    return Address;
  }

  ASSERT ((Length - 1) <= (MAX_ADDRESS - (UINTN)Address));
  return Address;
}
