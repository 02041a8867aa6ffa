/** @file
  Memory copy in inline assembly.

  Assembly rather than loops in C: the compiler would turn a copy loop into
  a call of memcpy, which in the firmware images is this very routine.

  Long forward copies use the processor's repeated string move into a
  destination aligned on a cache line, which is as fast as anything once it
  has started.  Two cases are left to a plain loop of register moves: short
  copies, where the start-up of the string move costs more than the copy,
  and a destination that lies a few bytes after the source counted within a
  page, for which processors run the string move several times slower.
**/

#include "MemLibInternal.h"

#if defined (MDE_CPU_X64)
#define MEM_LIB_MOVS_WORD  "rep movsq"
#else
#define MEM_LIB_MOVS_WORD  "rep movsl"
#endif

namespace {

constexpr UINTN  kWordSize  = sizeof (UINTN);
constexpr UINTN  kBlockSize = 4 * kWordSize;

//
// Shortest copy for which the repeated string move pays off.
//
constexpr UINTN  kRepeatedMoveMinimum = 512;

//
// A destination less than this many bytes after the source, counted within
// a page, makes the repeated string move several times slower.
//
constexpr UINTN  kPageOffsetMask      = 0xFFF;
constexpr UINTN  kShortStringDistance = 64;

//
// The repeated string move runs at full speed only into a destination
// aligned on a cache line.
//
constexpr UINTN  kCacheLineSize = 64;

//
// The loops below move forwards, each element loaded before it is stored,
// and advance both pointers past what they moved.
//

VOID
MoveBlocksForward (
  UINT8        *&Destination,
  CONST UINT8  *&Source,
  UINTN        Count
  )
{
  UINTN  First;
  UINTN  Second;

  if (Count == 0) {
    return;
  }

  __asm__ __volatile__ (
    "1:\n\t"
    "mov (%[Source]), %[First]\n\t"
    "mov %c[Word](%[Source]), %[Second]\n\t"
    "mov %[First], (%[Destination])\n\t"
    "mov %[Second], %c[Word](%[Destination])\n\t"
    "mov %c[TwoWords](%[Source]), %[First]\n\t"
    "mov %c[ThreeWords](%[Source]), %[Second]\n\t"
    "mov %[First], %c[TwoWords](%[Destination])\n\t"
    "mov %[Second], %c[ThreeWords](%[Destination])\n\t"
    "add %[Block], %[Source]\n\t"
    "add %[Block], %[Destination]\n\t"
    "dec %[Count]\n\t"
    "jnz 1b"
    : [Destination] "+r" (Destination), [Source] "+r" (Source), [Count] "+r" (Count),
      [First] "=&r" (First), [Second] "=&r" (Second)
    : [Word] "i" (kWordSize), [TwoWords] "i" (2 * kWordSize), [ThreeWords] "i" (3 * kWordSize),
      [Block] "i" (kBlockSize)
    : "memory", "cc"
    );
}

VOID
MoveWordsForward (
  UINT8        *&Destination,
  CONST UINT8  *&Source,
  UINTN        Count
  )
{
  UINTN  Word;

  if (Count == 0) {
    return;
  }

  __asm__ __volatile__ (
    "1:\n\t"
    "mov (%[Source]), %[Word]\n\t"
    "mov %[Word], (%[Destination])\n\t"
    "add %[Size], %[Source]\n\t"
    "add %[Size], %[Destination]\n\t"
    "dec %[Count]\n\t"
    "jnz 1b"
    : [Destination] "+r" (Destination), [Source] "+r" (Source), [Count] "+r" (Count), [Word] "=&r" (Word)
    : [Size] "i" (kWordSize)
    : "memory", "cc"
    );
}

VOID
MoveBytesForward (
  UINT8        *&Destination,
  CONST UINT8  *&Source,
  UINTN        Count
  )
{
  UINT8  Byte;

  if (Count == 0) {
    return;
  }

  __asm__ __volatile__ (
    "1:\n\t"
    "movb (%[Source]), %[Byte]\n\t"
    "movb %[Byte], (%[Destination])\n\t"
    "inc %[Source]\n\t"
    "inc %[Destination]\n\t"
    "dec %[Count]\n\t"
    "jnz 1b"
    : [Destination] "+r" (Destination), [Source] "+r" (Source), [Count] "+r" (Count), [Byte] "=&q" (Byte)
    :
    : "memory", "cc"
    );
}

VOID
RepeatMoveForward (
  UINT8        *&Destination,
  CONST UINT8  *&Source,
  UINTN        Length
  )
{
  UINTN  Count;
  UINTN  Head = (0 - (UINTN)Destination) & (kCacheLineSize - 1);

  MoveBytesForward (Destination, Source, Head % kWordSize);
  MoveWordsForward (Destination, Source, Head / kWordSize);
  Length -= Head;

  Count = Length / kWordSize;

  __asm__ __volatile__ (MEM_LIB_MOVS_WORD : "+D" (Destination), "+S" (Source), "+c" (Count) : : "memory");
  Count = Length % kWordSize;
  __asm__ __volatile__ ("rep movsb" : "+D" (Destination), "+S" (Source), "+c" (Count) : : "memory");
}

} // namespace

VOID *
InternalMemCopyMem (
  OUT VOID        *DestinationBuffer,
  IN  CONST VOID  *SourceBuffer,
  IN  UINTN       Length
  )
{
  UINT8        *Destination = static_cast<UINT8 *>(DestinationBuffer);
  CONST UINT8  *Source      = static_cast<CONST UINT8 *>(SourceBuffer);
  UINTN        Count;

  InternalMemCheckRange (SourceBuffer, Length, FALSE);
  InternalMemCheckRange (DestinationBuffer, Length, TRUE);

  if (((UINTN)Source < (UINTN)Destination) && ((UINTN)Source + Length - 1 >= (UINTN)Destination)) {
    //
    // The destination starts inside the source: copy from the last byte
    // down, so that no source byte is overwritten before it has been read.
    // The direction flag is cleared again at once, as all code expects it
    // clear.
    //
    Destination += Length - 1;
    Source      += Length - 1;
    Count        = Length;
    __asm__ __volatile__ ("std\n\trep movsb\n\tcld" : "+D" (Destination), "+S" (Source), "+c" (Count) : : "memory");
    return DestinationBuffer;
  }

  //
  // Forwards.  This is safe whenever the destination starts below the
  // source, overlapping or not: every element is read before anything at or
  // above it is written.
  //
  if ((Length >= kRepeatedMoveMinimum) &&
      ((((UINTN)Destination - (UINTN)Source) & kPageOffsetMask) >= kShortStringDistance))
  {
    RepeatMoveForward (Destination, Source, Length);
    return DestinationBuffer;
  }

  MoveBlocksForward (Destination, Source, Length / kBlockSize);
  MoveWordsForward (Destination, Source, (Length % kBlockSize) / kWordSize);
  MoveBytesForward (Destination, Source, Length % kWordSize);
  return DestinationBuffer;
}
