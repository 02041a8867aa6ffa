/** @file
  Unit tests of the unaligned loads and stores and the byte swap.
**/

#include <Library/BaseLib.h>

#include <FakeMachine.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <random>

namespace {

//
// Bytes 0x10, 0x11, ... so that a value read at any offset shows which
// bytes it came from and in which order.
//
std::array<UINT8, 24>
NumberedBytes ()
{
  // The furthest access below ends at byte 17 (offset 7, plus 9, plus a two-byte store), so 24
  // bytes leave an untouched tail that would reveal an overrun.
  std::array<UINT8, 24>  Bytes;

  for (size_t Index = 0; Index < Bytes.size (); Index++) {
    Bytes[Index] = (UINT8)(0x10 + Index);
  }

  return Bytes;
}

// A reference built by shifts alone, independent of the host's byte order. It starts at the
// highest byte: 0x10, 0x11 with Width 2 gives 0x11, then 0x1110. Width may be at most 8.
UINT64
LittleEndianAt (
  const UINT8  *Bytes,
  size_t       Width
  )
{
  UINT64  Value = 0;

  for (size_t Index = Width; Index > 0; Index--) {
    Value = (Value << 8) | Bytes[Index - 1];
  }

  return Value;
}

TEST (UnalignedTest, LoadsReadLittleEndianAtEveryOffset) {
  const std::array<UINT8, 24>  Bytes = NumberedBytes ();

  // Eight consecutive offsets cover every alignment of an eight-byte access, wherever the array
  // itself happens to lie.
  for (size_t Offset = 0; Offset < 8; Offset++) {
    SCOPED_TRACE (::testing::Message () << "offset " << Offset);
    EXPECT_EQ (LoadU16 (&Bytes[Offset]), LittleEndianAt (&Bytes[Offset], 2));
    EXPECT_EQ (LoadU32 (&Bytes[Offset]), LittleEndianAt (&Bytes[Offset], 4));
    EXPECT_EQ (LoadU64 (&Bytes[Offset]), LittleEndianAt (&Bytes[Offset], 8));
  }

  // A literal value guards against a mistake shared by the loads and the reference helper.
  EXPECT_EQ (LoadU32 (&Bytes[1]), 0x14131211u);
}

TEST (UnalignedTest, StoresWriteOnlyTheirBytesAtEveryOffset) {
  for (size_t Offset = 0; Offset < 8; Offset++) {
    SCOPED_TRACE (::testing::Message () << "offset " << Offset);
    std::array<UINT8, 24>  Bytes    = NumberedBytes ();
    std::array<UINT8, 24>  Expected = NumberedBytes ();

    EXPECT_EQ (StoreU64 (&Bytes[Offset], 0x8877665544332211ull), 0x8877665544332211ull);
    // Starting at 9 leaves the byte at Offset + 8 between the two stores, where a write too far
    // from either side would show.
    EXPECT_EQ (StoreU16 (&Bytes[Offset + 9], 0xBBAA), 0xBBAA);
    for (size_t Index = 0; Index < 8; Index++) {
      // The lowest byte comes first: index 0 expects 0x11 and index 7 expects 0x88.
      Expected[Offset + Index] = (UINT8)(0x11 * (Index + 1));
    }

    Expected[Offset + 9]  = 0xAA;
    Expected[Offset + 10] = 0xBB;
    EXPECT_EQ (Bytes, Expected);
  }
}

TEST (UnalignedTest, NullAddressIsAssertion) {
  const std::function<void (void)>  Cases[] = {
    [] { LoadU16 (nullptr); },
    [] { LoadU32 (nullptr); },
    [] { LoadU64 (nullptr); },
    [] { StoreU16 (nullptr, 1); },
    [] { StoreU64 (nullptr, 1); },
  };

  for (size_t Index = 0; Index < ARRAY_SIZE (Cases); Index++) {
    SCOPED_TRACE (::testing::Message () << "case " << Index);
    EXPECT_ASSERTION (Cases[Index] (), "Buffer != ((void *) 0)");
  }
}

TEST (ByteSwapTest, ReversesTheFourBytes) {
  std::mt19937  Random (32);

  EXPECT_EQ (ByteSwap32 (0x12345678), 0x78563412u);
  EXPECT_EQ (ByteSwap32 (0x000000FF), 0xFF000000u);
  for (int Round = 0; Round < 1000; Round++) {
    UINT32                Value = (UINT32)Random ();
    std::array<UINT8, 4>  Bytes;
    UINT32                Reversed;

    // Reversing the bytes in memory gives the swapped value on a host of either byte order.
    std::memcpy (Bytes.data (), &Value, sizeof (Value));
    std::reverse (Bytes.begin (), Bytes.end ());
    std::memcpy (&Reversed, Bytes.data (), sizeof (Reversed));
    EXPECT_EQ (ByteSwap32 (Value), Reversed);
  }
}

} // namespace
