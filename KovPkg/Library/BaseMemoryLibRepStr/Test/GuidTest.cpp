/** @file
  Unit tests of CompareGuid and GuidAssign at unaligned addresses.
**/

#include <Library/BaseMemoryLib.h>

#include <FakeMachine.h>

#include <array>
#include <cstring>

namespace {

// Places a sample GUID at chosen offsets of a byte array and tests comparison and assignment
// through the resulting pointers. One test alters each byte in turn and expects inequality in both
// argument orders; the other compares the whole array after an assignment, so a write beyond the
// 16 bytes is noticed.
constexpr GUID  kSample = {
  0x8BE4DF61, 0x93CA, 0x11D2, { 0xAA, 0x0D, 0x00, 0xE0, 0x98, 0x03, 0x2B, 0x8C }
};

//
// Two GUIDs placed at odd offsets of one byte array, so that no access
// through them is aligned.
//
struct GUID_PAIR {
  std::array<UINT8, 48>    Bytes{};

  GUID *
  At (
    size_t  Offset
    )
  {
    return reinterpret_cast<GUID *>(&Bytes[Offset]);
  }

  void
  Place (
    size_t      Offset,
    const GUID  &Guid
    )
  {
    std::memcpy (&Bytes[Offset], &Guid, sizeof (Guid));
  }
};

TEST (GuidTest, CompareLooksAtEveryByte) {
  for (size_t Byte = 0; Byte < sizeof (GUID); Byte++) {
    SCOPED_TRACE (::testing::Message () << "byte " << Byte);
    GUID_PAIR  Pair;

    // The copies occupy bytes 1 to 16 and 23 to 38, so changing one leaves the other intact.
    Pair.Place (1, kSample);
    Pair.Place (23, kSample);
    EXPECT_TRUE (CompareGuid (Pair.At (1), Pair.At (23)));

    Pair.Bytes[23 + Byte] ^= 0x01;
    EXPECT_FALSE (CompareGuid (Pair.At (1), Pair.At (23)));
    EXPECT_FALSE (CompareGuid (Pair.At (23), Pair.At (1)));
  }
}

TEST (GuidTest, AssignCopiesSixteenBytesAndNothingElse) {
  for (size_t Destination : { 0, 1, 7, 13 }) {
    SCOPED_TRACE (::testing::Message () << "destination offset " << Destination);
    GUID_PAIR  Pair;

    // A nonzero filler makes stray zero bytes visible as well.
    Pair.Bytes.fill (0x5A);
    Pair.Place (31, kSample);
    std::array<UINT8, 48>  Expected = Pair.Bytes;
    std::memcpy (&Expected[Destination], &kSample, sizeof (kSample));

    EXPECT_EQ (GuidAssign (Pair.At (Destination), Pair.At (31)), Pair.At (Destination));
    EXPECT_EQ (Pair.Bytes, Expected);
  }
}

} // namespace
