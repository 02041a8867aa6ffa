/** @file
  Unit tests of ZeroBytes, FillBytes and FillWords16.
**/

#include <Library/BaseMemoryLib.h>

#include <FakeMachine.h>

#include <cstring>
#include <random>
#include <vector>

#include "MemoryTestSupport.h"

namespace {

using Kov::Test::MEMORY_ASSERTION_CASE;
using Kov::Test::NearTopOfAddressSpace;

// Checks the fill routines against a reference built with memset or byte by byte. Each random
// round refills an arena, copies it, applies the fill to one and the reference to the other, and
// compares them whole, so bytes missed inside the range and bytes touched outside it both show.
// Further tests cover the empty fill, which accepts a null buffer, and the arguments that must end
// in an assertion.
constexpr size_t  kArenaSize = 2048 + 64;

struct FILL_RANGE {
  size_t    Offset;
  size_t    Length;
};

//
// A random range of the arena; with Even, offset and length are even, as
// FillWords16 requires.
//
FILL_RANGE
RandomRange (
  std::mt19937  &Random,
  bool          Even
  )
{
  // A quarter of the draws reach up to 2047 bytes and so also exercise the repeated string store,
  // which FillPattern uses from 512 bytes on; the rest stay below 80.
  size_t  Length = (Random () % 4 == 0) ? Random () % 2048 : Random () % 80;
  size_t  Offset = Random () % (kArenaSize - Length + 1);

  if (Even) {
    // Clearing the lowest bit only makes a number smaller, so the range still fits: offset 13 with
    // length 7 becomes offset 12 with length 6.
    Length &= ~(size_t)1;
    Offset &= ~(size_t)1;
  }

  return { Offset, Length };
}

//
// Each round fills a random range of an arena of random bytes and expects
// exactly that range changed, as the reference fill changes it.
//
TEST (FillTest, FillsExactlyTheRangeAtAnyOffset) {
  std::mt19937        Random (3);
  std::vector<UINT8>  Arena (kArenaSize);

  for (int Round = 0; Round < 10000; Round++) {
    for (UINT8 &Byte : Arena) {
      Byte = (UINT8)Random ();
    }

    std::vector<UINT8>  Reference = Arena;
    FILL_RANGE          Range     = RandomRange (Random, false);
    UINT8               *Start    = &Arena[Range.Offset];
    UINT8               Value     = (UINT8)Random ();

    // The two routines take turns on one random sequence, 5000 rounds each.
    if (Round % 2 == 0) {
      ASSERT_EQ (FillBytes (Start, Range.Length, Value), Start);
      std::memset (&Reference[Range.Offset], Value, Range.Length);
    } else {
      ASSERT_EQ (ZeroBytes (Start, Range.Length), Start);
      std::memset (&Reference[Range.Offset], 0, Range.Length);
    }

    ASSERT_EQ (Arena, Reference) << "offset " << Range.Offset << ", length " << Range.Length;
  }
}

TEST (FillTest, FillWords16StoresTheValueLittleEndian) {
  std::mt19937        Random (4);
  std::vector<UINT8>  Arena (kArenaSize);

  for (int Round = 0; Round < 10000; Round++) {
    for (UINT8 &Byte : Arena) {
      Byte = (UINT8)Random ();
    }

    std::vector<UINT8>  Reference = Arena;
    FILL_RANGE          Range     = RandomRange (Random, true);
    UINT8               *Start    = &Arena[Range.Offset];
    UINT16              Value     = (UINT16)Random ();

    // The expected bytes are written singly, low byte first, so 0x1234 has to appear as 0x34,
    // 0x12.
    for (size_t Index = 0; Index < Range.Length; Index += 2) {
      Reference[Range.Offset + Index]     = (UINT8)Value;
      Reference[Range.Offset + Index + 1] = (UINT8)(Value >> 8);
    }

    // The length is given in bytes, not in 16-bit elements.
    ASSERT_EQ (FillWords16 (Start, Range.Length, Value), Start);
    ASSERT_EQ (Arena, Reference) << "offset " << Range.Offset << ", length " << Range.Length << ", value " << Value;
  }
}

TEST (FillTest, NothingToFillNeedsNoBuffer) {
  EXPECT_EQ (ZeroBytes (nullptr, 0), nullptr);
  EXPECT_EQ (FillBytes (nullptr, 0, 0xAA), nullptr);
  EXPECT_EQ (FillWords16 (nullptr, 0, 0xAAAA), nullptr);
  EXPECT_EQ (Kov::Test::Machine ().DebugLog (), "");
}

TEST (FillTest, BadArgumentsAreAssertions) {
  // The alignment makes Buffer + 1 odd for certain, and lets the odd-length case get past the
  // address check to the one it is meant for.
  alignas (2) UINT8            Buffer[8] = {};
  // Each case breaks one rule and satisfies the checks that come before it. The 16-bit fill past
  // the top, for example, uses an even address and an even length of 6, so only the range check
  // fails, with 5 <= 3.
  const MEMORY_ASSERTION_CASE  Cases[]   = {
    {
      "zero of null",
      [] { ZeroBytes (nullptr, 4); },
      "Buffer != ((void *) 0)"
    },
    {
      "zero past the top",
      [] { ZeroBytes (NearTopOfAddressSpace (4), 5); },
      "Length <= (" KOV_TEST_MAX_ADDRESS_TEXT " - (UINTN)Buffer + 1)"
    },
    {
      "fill past the top",
      [] { FillBytes (NearTopOfAddressSpace (4), 5, 0xAA); },
      "(Length - 1) <= (" KOV_TEST_MAX_ADDRESS_TEXT " - (UINTN)Buffer)"
    },
    {
      "16-bit fill of null",
      [] { FillWords16 (nullptr, 4, 0xAAAA); },
      "Buffer != ((void *) 0)"
    },
    {
      "16-bit fill past the top",
      [] { FillWords16 (NearTopOfAddressSpace (4), 6, 0xAAAA); },
      "(Length - 1) <= (" KOV_TEST_MAX_ADDRESS_TEXT " - (UINTN)Buffer)"
    },
    {
      "16-bit fill at an odd address",
      [&] { FillWords16 (Buffer + 1, 4, 0xAAAA); },
      "(((UINTN)Buffer) & (sizeof (Value) - 1)) == 0"
    },
    {
      "16-bit fill of an odd length",
      [&] { FillWords16 (Buffer, 5, 0xAAAA); },
      "(Length & (sizeof (Value) - 1)) == 0"
    },
  };

  for (const MEMORY_ASSERTION_CASE &Case : Cases) {
    SCOPED_TRACE (Case.Name);
    EXPECT_ASSERTION (Case.Run (), Case.Expression);
  }

  // Only the last two cases point at Buffer; a fill that went ahead would have left 0xAA bytes in
  // it.
  EXPECT_EQ (std::vector<UINT8> (Buffer, Buffer + sizeof (Buffer)), std::vector<UINT8> (sizeof (Buffer), 0))
    << "a failed check must not write";
}

} // namespace
