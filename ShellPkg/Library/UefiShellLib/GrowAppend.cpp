/** @file
  Growing pool strings, and the copy of a text without its quotes.
**/

#include "ShellLibInternal.h"

#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/MemoryAllocationLib.h>

CHAR16 *
GrowAppend (
  IN OUT CHAR16        **Destination,
  IN OUT UINTN         *CurrentSize OPTIONAL,
  IN     CONST CHAR16  *Source OPTIONAL,
  IN     UINTN         Count
  )
{
  UINTN   DestinationStartSize;
  UINTN   Needed;
  UINTN   NewSize;
  CHAR16  *Buffer;

  ASSERT (Destination != NULL);
  if (Destination == NULL) {
    return NULL;
  }

  if (Source == NULL) {
    return *Destination;
  }

  if ((CurrentSize != NULL) && (*CurrentSize == 0)) {
    *Destination = NULL;
  }

  DestinationStartSize = 0;
  if (*Destination != NULL) {
    ASSERT (CurrentSize != 0);
    if (CurrentSize == NULL) {
      return NULL;
    }

    DestinationStartSize = StrSize (*Destination);
    ASSERT (DestinationStartSize <= *CurrentSize);
  }

  if (Count == 0) {
    Count = StrLen (Source);
    if (Count == 0) {
      return *Destination;
    }
  }

  if (CurrentSize == NULL) {
    Buffer = static_cast<CHAR16 *>(PoolAllocZeroed ((Count + 1) * sizeof (CHAR16)));
    if (Buffer == NULL) {
      return NULL;
    }

    NewSize = (Count + 1) * sizeof (CHAR16);
  } else {
    //
    // An empty start has no terminator yet, so it needs room for one.
    //
    Needed = ((DestinationStartSize != 0) ? DestinationStartSize : sizeof (CHAR16)) + Count * sizeof (CHAR16);
    Buffer = *Destination;
    if ((Buffer == NULL) || (*CurrentSize < Needed)) {
      NewSize = (Buffer == NULL) ? 0 : *CurrentSize;
      while (NewSize < Needed) {
        NewSize += 4 * Count;
      }

      Buffer = static_cast<CHAR16 *>(PoolRealloc ((*Destination == NULL) ? 0 : *CurrentSize, NewSize, *Destination));
      if (Buffer == NULL) {
        return NULL;
      }

      *CurrentSize = NewSize;
    }

    NewSize = *CurrentSize;
  }

  *Destination = Buffer;
  StrnCatS (Buffer, NewSize / sizeof (CHAR16), Source, Count);
  return Buffer;
}

EFI_STATUS
CopyWithoutQuotes (
  OUT CHAR16        **Out,
  IN  CONST CHAR16  *Text
  )
{
  CHAR16  *Copy;
  CHAR16  *Walker;

  if ((Out == NULL) || (Text == NULL)) {
    return EFI_INVALID_PARAMETER;
  }

  Copy = static_cast<CHAR16 *>(PoolAllocCopy (StrSize (Text), Text));
  if (Copy == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }

  //
  // The scan goes on after the character that moved into the quote's
  // place, so of two adjacent quotes the second stays: that is how a
  // literal quote is written.
  //
  for (Walker = Copy; *Walker != u'\0'; Walker++) {
    if (*Walker == u'"') {
      CopyBytes (Walker, Walker + 1, StrSize (Walker + 1));
      if (*Walker == u'\0') {
        break;
      }
    }
  }

  *Out = Copy;
  return EFI_SUCCESS;
}
