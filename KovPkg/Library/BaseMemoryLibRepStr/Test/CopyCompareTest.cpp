/** @file
  Unit tests of CopyBytes and CompareBytes against the C library's memmove
  and memcmp.
**/

#include <Library/BaseMemoryLib.h>

#include <FakeMachine.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "MemoryTestSupport.h"

namespace {

using Kov::Test::MEMORY_ASSERTION_CASE;
using Kov::Test::NearTopOfAddressSpace;

// Runs the copy and compare routines next to memmove and memcmp on seeded random data and expects
// the same outcome. The copy tests work inside one arena, so source and destination can overlap
// either way, and compare the whole arena afterwards to expose a stray write outside the
// destination. The compare tests plant known differences and work out the exact result beforehand.
// Fixed cases then cover empty and identical buffers, overruns under the address sanitizer, and
// the assertions on null or wrapping ranges.
constexpr size_t  kArenaSize = 4096 + 64;

//
// Mostly short lengths, where word and byte steps mix, and now and then a
// long one.
//
size_t
RandomLength (
  std::mt19937  &Random,
  size_t        Limit
  )
{
  size_t  Length = (Random () % 4 == 0) ? Random () % 2048 : Random () % 80;

  return (Length < Limit) ? Length : Limit;
}

// The model copy is made on a duplicate of the arena taken before the call under test, because an
// overlapping copy destroys part of its own source. The fatal checks return only from this helper,
// so the random loop has to ask HasFatalFailure itself.
void
ExpectCopyLikeMemmove (
  std::vector<UINT8>  &Arena,
  size_t              Destination,
  size_t              Source,
  size_t              Length
  )
{
  std::vector<UINT8>  Reference = Arena;

  std::memmove (&Reference[Destination], &Reference[Source], Length);
  ASSERT_EQ (CopyBytes (&Arena[Destination], &Arena[Source], Length), &Arena[Destination]);
  ASSERT_EQ (Arena, Reference) << "copy of " << Length << " bytes from " << Source << " to " << Destination;
}

TEST (CopyBytesTest, MatchesMemmoveOverRandomOverlapsInBothDirections) {
  std::mt19937        Random (1);
  std::vector<UINT8>  Arena (kArenaSize);

  for (int Round = 0; Round < 20000; Round++) {
    for (UINT8 &Byte : Arena) {
      Byte = (UINT8)Random ();
    }

    size_t     Length = RandomLength (Random, kArenaSize);
    // With a Length of 80 the source starts between 0 and 4080, so the range can end on the
    // arena's last byte.
    size_t     Source = Random () % (kArenaSize - Length + 1);
    ptrdiff_t  Destination;

    if (Random () % 2 == 0) {
      //
      // Close to the source: overlapping from below or from above, or
      // just touching it.
      //
      ptrdiff_t  Shift = (ptrdiff_t)(Random () % (2 * Length + 17)) - (ptrdiff_t)(Length + 8);
      // Shift runs from -(Length + 8) to Length + 8. For a Length of 16 that is -24 to 24, which
      // covers every overlap in both directions and gaps of up to 8 bytes.
      Destination = (ptrdiff_t)Source + Shift;
      // Near either end of the arena the shifted range could stick out, so it is pushed back
      // inside; the signed type keeps a negative start recognisable until then.
      Destination = std::max<ptrdiff_t> (0, std::min<ptrdiff_t> (Destination, (ptrdiff_t)(kArenaSize - Length)));
    } else {
      Destination = (ptrdiff_t)(Random () % (kArenaSize - Length + 1));
    }

    ExpectCopyLikeMemmove (Arena, (size_t)Destination, Source, Length);
    if (HasFatalFailure ()) {
      return;
    }
  }
}

TEST (CopyBytesTest, ShiftsByOneByteWithoutDamage) {
  std::vector<UINT8>  Arena (64);

  for (size_t Index = 0; Index < Arena.size (); Index++) {
    Arena[Index] = (UINT8)(Index + 1);
  }

  // The first copy moves up by one byte and would smear the value 1 over the range if it ran
  // forwards byte by byte; the second moves down by one and has the same trouble running
  // backwards.
  ExpectCopyLikeMemmove (Arena, 1, 0, 16);
  ExpectCopyLikeMemmove (Arena, 20, 21, 16);
}

TEST (CopyBytesTest, NothingToCopyLeavesMemoryAlone) {
  UINT8  Buffer[4] = { 1, 2, 3, 4 };

  EXPECT_EQ (CopyBytes (Buffer, Buffer + 2, 0), Buffer);
  EXPECT_EQ (CopyBytes (Buffer, Buffer, sizeof (Buffer)), Buffer);
  EXPECT_EQ (CopyBytes (nullptr, nullptr, 0), nullptr);
  EXPECT_EQ (Buffer[0], 1);
}

TEST (CompareBytesTest, MatchesMemcmpOnRandomDifferences) {
  std::mt19937        Random (2);
  std::vector<UINT8>  LeftArena (kArenaSize);
  std::vector<UINT8>  RightArena (kArenaSize);

  for (int Round = 0; Round < 20000; Round++) {
    size_t  Length = RandomLength (Random, kArenaSize - 16) + 1;
    // The two starts are drawn separately, so the buffers are usually misaligned against each
    // other. The limit passed to RandomLength leaves room for these offsets.
    UINT8   *Left  = &LeftArena[Random () % 16];
    UINT8   *Right = &RightArena[Random () % 16];

    for (size_t Index = 0; Index < Length; Index++) {
      Left[Index] = Right[Index] = (UINT8)Random ();
    }

    //
    // Up to two differences: the result must come from the first one, so
    // the second is given the opposite sign.
    //
    INTN  Expected = 0;
    if (Random () % 4 != 0) {
      size_t  First = Random () % Length;
      // The amount added is 1 to 255, which modulo 256 never comes back to the old value, so the
      // bytes are certain to differ.
      Right[First] = (UINT8)(Left[First] + 1 + Random () % 255);
      Expected     = (INTN)Left[First] - (INTN)Right[First];
      // A first difference on the last byte leaves no place for a second, and the remainder below
      // would divide by zero.
      if (First + 1 < Length) {
        size_t  Second = First + 1 + Random () % (Length - First - 1);
        Right[Second] = (Expected > 0) ? 0xFF : 0x00;
        Left[Second]  = (Expected > 0) ? 0x00 : 0xFF;
      }
    }

    INTN  Result = CompareBytes (Left, Right, Length);
    int   Native = std::memcmp (Left, Right, Length);
    ASSERT_EQ (Result, Expected) << "length " << Length;
    // The C standard promises only the sign of memcmp's result, so the two are reduced to -1, 0 or
    // 1 before they are compared.
    ASSERT_EQ ((Result > 0) - (Result < 0), (Native > 0) - (Native < 0));
  }
}

TEST (CompareBytesTest, DifferenceIsTakenUnsigned) {
  const UINT8  High[] = { 7, 0x80 };
  const UINT8  Low[]  = { 7, 0x01 };

  // 0x80 - 0x01 is 127 for unsigned bytes; read as signed, the first byte would be -128 and the
  // result negative.
  EXPECT_EQ (CompareBytes (High, Low, 2), 0x7F);
  EXPECT_EQ (CompareBytes (Low, High, 2), -0x7F);
  EXPECT_EQ (CompareBytes (High, Low, 1), 0);
}

TEST (CompareBytesTest, SameBufferOrNoLengthIsEqualWithoutChecks) {
  // Identical pointers have to give 0 before the null and range checks, since this length would
  // fail them.
  EXPECT_EQ (CompareBytes (nullptr, nullptr, 5), 0);
  EXPECT_EQ (CompareBytes (nullptr, NearTopOfAddressSpace (1), 0), 0);
  EXPECT_EQ (CompareBytes (NearTopOfAddressSpace (1), NearTopOfAddressSpace (1), 5), 0);
}

#if defined (__has_feature)
#if __has_feature (address_sanitizer)

//
// The routines move memory in assembly, which the sanitizer cannot see;
// they check their ranges themselves, so that a caller's overrun is still
// reported.
//
TEST (CopyCompareDeathTest, OverrunIsReportedBySanitizer) {
  // The vectors live on the heap, where the sanitizer guards the bytes behind each block; 17 is
  // one byte more than the smaller vector holds.
  std::vector<UINT8>  Source (32);
  std::vector<UINT8>  Destination (16);

  EXPECT_DEATH (CopyBytes (Destination.data (), Source.data (), 17), "heap-buffer-overflow");
  EXPECT_DEATH (FillBytes (Destination.data (), 17, 0), "heap-buffer-overflow");
  EXPECT_DEATH (CompareBytes (Source.data (), Destination.data (), 17), "heap-buffer-overflow");
}

#endif
#endif

TEST (CopyCompareTest, BadRangesAreAssertions) {
  // NearTopOfAddressSpace (4) leaves room for 4 bytes. A length of 5 therefore tests 4 <= 3 and
  // fails by the smallest possible margin.
  UINT8                        Buffer[8] = {};
  const MEMORY_ASSERTION_CASE  Cases[]   = {
    {
      "copy to a wrapping destination",
      [&] { CopyBytes (NearTopOfAddressSpace (4), Buffer, 5); },
      "(Length - 1) <= (" KOV_TEST_MAX_ADDRESS_TEXT " - (UINTN)DestinationBuffer)"
    },
    {
      "copy from a wrapping source",
      [&] { CopyBytes (Buffer, NearTopOfAddressSpace (4), 5); },
      "(Length - 1) <= (" KOV_TEST_MAX_ADDRESS_TEXT " - (UINTN)SourceBuffer)"
    },
    {
      "compare with a null destination",
      [&] { CompareBytes (nullptr, Buffer, 1); },
      "DestinationBuffer != ((void *) 0)"
    },
    {
      "compare with a null source",
      [&] { CompareBytes (Buffer, nullptr, 1); },
      "SourceBuffer != ((void *) 0)"
    },
    {
      "compare with a wrapping destination",
      [&] { CompareBytes (NearTopOfAddressSpace (4), Buffer, 5); },
      "(Length - 1) <= (" KOV_TEST_MAX_ADDRESS_TEXT " - (UINTN)DestinationBuffer)"
    },
    {
      "compare with a wrapping source",
      [&] { CompareBytes (Buffer, NearTopOfAddressSpace (4), 5); },
      "(Length - 1) <= (" KOV_TEST_MAX_ADDRESS_TEXT " - (UINTN)SourceBuffer)"
    },
  };

  for (const MEMORY_ASSERTION_CASE &Case : Cases) {
    SCOPED_TRACE (Case.Name);
    EXPECT_ASSERTION (Case.Run (), Case.Expression);
  }
}

} // namespace
