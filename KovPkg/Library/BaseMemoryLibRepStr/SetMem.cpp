/** @file
  Memory fills in inline assembly.

  Assembly rather than loops in C: the compiler would turn a fill loop into
  a call of memset, which in the firmware images is this very routine.

  Long fills use the processor's repeated string store into a destination
  aligned on a cache line, where it runs at full speed; short fills use a
  plain loop of register stores, since the string store's start-up would
  cost more than the fill.
**/

#include "MemLibInternal.h"

#if defined (MDE_CPU_X64)
#define MEM_LIB_STOS_WORD  "rep stosq"
#else
#define MEM_LIB_STOS_WORD  "rep stosl"
#endif

namespace {

constexpr UINTN  kWordSize              = sizeof (UINTN);
constexpr UINTN  kBlockSize             = 4 * kWordSize;
constexpr UINTN  kRepeatedStoreMinimum  = 512;
constexpr UINTN  kCacheLineSize         = 64;

//
// A word with every byte set to 0x01 (or every 16-bit half to 0x0001):
// multiplying a value by it repeats the value across the word.
//
constexpr UINTN  kEveryByte = MAX_UINTN / 0xFF;
constexpr UINTN  kEveryHalf = MAX_UINTN / 0xFFFF;

//
// The store loops advance the destination past what they stored.
//

VOID
StoreBlocks (
  UINT8  *&Destination,
  UINTN  Count,
  UINTN  Pattern
  )
{
  if (Count == 0) {
    return;
  }

  __asm__ __volatile__ (
    "1:\n\t"
    "mov %[Pattern], (%[Destination])\n\t"
    "mov %[Pattern], %c[Word](%[Destination])\n\t"
    "mov %[Pattern], %c[TwoWords](%[Destination])\n\t"
    "mov %[Pattern], %c[ThreeWords](%[Destination])\n\t"
    "add %[Block], %[Destination]\n\t"
    "dec %[Count]\n\t"
    "jnz 1b"
    : [Destination] "+r" (Destination), [Count] "+r" (Count)
    : [Pattern] "r" (Pattern), [Word] "i" (kWordSize), [TwoWords] "i" (2 * kWordSize),
      [ThreeWords] "i" (3 * kWordSize), [Block] "i" (kBlockSize)
    : "memory", "cc"
    );
}

VOID
StoreWords (
  UINT8  *&Destination,
  UINTN  Count,
  UINTN  Pattern
  )
{
  if (Count == 0) {
    return;
  }

  __asm__ __volatile__ (
    "1:\n\t"
    "mov %[Pattern], (%[Destination])\n\t"
    "add %[Size], %[Destination]\n\t"
    "dec %[Count]\n\t"
    "jnz 1b"
    : [Destination] "+r" (Destination), [Count] "+r" (Count)
    : [Pattern] "r" (Pattern), [Size] "i" (kWordSize)
    : "memory", "cc"
    );
}

VOID
RepeatStoreWords (
  UINT8  *&Destination,
  UINTN  Count,
  UINTN  Pattern
  )
{
  __asm__ __volatile__ (MEM_LIB_STOS_WORD : "+D" (Destination), "+c" (Count) : "a" (Pattern) : "memory");
}

//
// Fewer bytes than a word: single bytes for a byte fill, 16-bit halves for a
// 16-bit fill (Length is then even).
//
VOID
StoreElements (
  UINT8  *&Destination,
  UINTN  Length,
  UINTN  Pattern,
  UINTN  ElementSize
  )
{
  UINTN  Count = Length / ElementSize;

  if (Count == 0) {
    return;
  }

  if (ElementSize == sizeof (UINT8)) {
    __asm__ __volatile__ (
      "1:\n\t"
      "movb %b[Pattern], (%[Destination])\n\t"
      "inc %[Destination]\n\t"
      "dec %[Count]\n\t"
      "jnz 1b"
      : [Destination] "+r" (Destination), [Count] "+r" (Count)
      : [Pattern] "q" (Pattern)
      : "memory", "cc"
      );
  } else {
    __asm__ __volatile__ (
      "1:\n\t"
      "movw %w[Pattern], (%[Destination])\n\t"
      "add $2, %[Destination]\n\t"
      "dec %[Count]\n\t"
      "jnz 1b"
      : [Destination] "+r" (Destination), [Count] "+r" (Count)
      : [Pattern] "r" (Pattern)
      : "memory", "cc"
      );
  }
}

//
// Stores Length bytes of Pattern, a word of repeated elements of
// ElementSize bytes; Destination and Length are multiples of ElementSize.
// Every step starts on an element boundary, so whole words of the pattern
// always line up with the elements.
//
VOID
FillPattern (
  UINT8  *Destination,
  UINTN  Length,
  UINTN  Pattern,
  UINTN  ElementSize
  )
{
  if (Length >= kRepeatedStoreMinimum) {
    UINTN  Head = (0 - (UINTN)Destination) & (kCacheLineSize - 1);

    StoreElements (Destination, Head % kWordSize, Pattern, ElementSize);
    StoreWords (Destination, Head / kWordSize, Pattern);
    Length -= Head;
    RepeatStoreWords (Destination, Length / kWordSize, Pattern);
  } else {
    StoreBlocks (Destination, Length / kBlockSize, Pattern);
    StoreWords (Destination, (Length % kBlockSize) / kWordSize, Pattern);
  }

  StoreElements (Destination, Length % kWordSize, Pattern, ElementSize);
}

} // namespace

VOID *
InternalMemSetMem (
  OUT VOID   *Buffer,
  IN  UINTN  Length,
  IN  UINT8  Value
  )
{
  InternalMemCheckRange (Buffer, Length, TRUE);
  FillPattern (static_cast<UINT8 *>(Buffer), Length, kEveryByte * Value, sizeof (UINT8));
  return Buffer;
}

VOID *
InternalMemSetMem16 (
  OUT VOID    *Buffer,
  IN  UINTN   Count,
  IN  UINT16  Value
  )
{
  InternalMemCheckRange (Buffer, Count * sizeof (UINT16), TRUE);
  FillPattern (static_cast<UINT8 *>(Buffer), Count * sizeof (UINT16), kEveryHalf * Value, sizeof (UINT16));
  return Buffer;
}
