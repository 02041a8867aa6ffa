/** @file
  Memory comparison a word at a time.

  Whole words are compared first; only the word in which the buffers first
  differ, and the bytes after the last whole word, are compared byte by
  byte, because the result is the difference of the first unequal bytes.
**/

#include "MemLibInternal.h"

namespace {

UINTN
LoadWord (
  CONST UINT8  *Address
  )
{
  UINTN  Word;

  __builtin_memcpy (&Word, Address, sizeof (Word));
  return Word;
}

} // namespace

INTN
InternalMemCompareMem (
  IN CONST VOID  *DestinationBuffer,
  IN CONST VOID  *SourceBuffer,
  IN UINTN       Length
  )
{
  CONST UINT8  *Left  = static_cast<CONST UINT8 *>(DestinationBuffer);
  CONST UINT8  *Right = static_cast<CONST UINT8 *>(SourceBuffer);

  InternalMemCheckRange (DestinationBuffer, Length, FALSE);
  InternalMemCheckRange (SourceBuffer, Length, FALSE);

  //
  // Four words per step keep the loads in flight; a difference anywhere in
  // them drops to the word loop below, which finds the word.
  //
  while (Length >= 4 * sizeof (UINTN)) {
    UINTN  Difference = (LoadWord (Left) ^ LoadWord (Right)) |
                        (LoadWord (Left + sizeof (UINTN)) ^ LoadWord (Right + sizeof (UINTN))) |
                        (LoadWord (Left + 2 * sizeof (UINTN)) ^ LoadWord (Right + 2 * sizeof (UINTN))) |
                        (LoadWord (Left + 3 * sizeof (UINTN)) ^ LoadWord (Right + 3 * sizeof (UINTN)));
    if (Difference != 0) {
      break;
    }

    Left   += 4 * sizeof (UINTN);
    Right  += 4 * sizeof (UINTN);
    Length -= 4 * sizeof (UINTN);
  }

  while ((Length >= sizeof (UINTN)) && (LoadWord (Left) == LoadWord (Right))) {
    Left   += sizeof (UINTN);
    Right  += sizeof (UINTN);
    Length -= sizeof (UINTN);
  }

  for ( ; Length > 0; Left++, Right++, Length--) {
    if (*Left != *Right) {
      return (INTN)*Left - (INTN)*Right;
    }
  }

  return 0;
}
