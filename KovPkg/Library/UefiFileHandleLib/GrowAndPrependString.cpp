/** @file
  Prepending text to a growing pool string.
**/

#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/FileHandleLib.h>
#include <Library/MemoryAllocationLib.h>

CHAR16 *
GrowAndPrependString (
  IN OUT CHAR16        **Destination,
  IN OUT UINTN         *CurrentSize,
  IN     CONST CHAR16  *Source
  )
{
  UINTN   DestinationStartSize;
  UINTN   SourceSize;
  UINTN   NewSize;
  CHAR16  *Grown;

  ASSERT (Destination != NULL);
  ASSERT (CurrentSize != NULL);
  ASSERT (Source != NULL);

  DestinationStartSize = 0;
  if (*Destination != NULL) {
    DestinationStartSize = StrSize (*Destination);
    ASSERT (DestinationStartSize <= *CurrentSize);
  }

  SourceSize = StrSize (Source);
  NewSize    = *CurrentSize;
  while (NewSize < DestinationStartSize + SourceSize) {
    NewSize += 2 * SourceSize;
  }

  Grown = static_cast<CHAR16 *>(PoolRealloc (*CurrentSize, NewSize, *Destination));
  if (Grown == NULL) {
    return NULL;
  }

  *Destination = Grown;
  *CurrentSize = NewSize;

  //
  // The old text, terminator included, moves right by Source's length;
  // Source's characters (without its terminator) go in front.  Without an
  // old string the zeroed buffer supplies the terminator.
  //
  CopyBytes (reinterpret_cast<UINT8 *>(Grown) + SourceSize - sizeof (CHAR16), Grown, DestinationStartSize);
  CopyBytes (Grown, Source, SourceSize - sizeof (CHAR16));
  return Grown;
}
