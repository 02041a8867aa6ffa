/** @file
  Rebasing PE images to where they run: every relocated slot, the image
  base, the bytes that must not change, and the images that cannot move.
**/

#include "FvError.h"
#include "PeRebase.h"
#include "TestPeImage.h"

#include <gtest/gtest.h>

namespace FirmwareVolume {
namespace {

using FvTest::Peek;
using FvTest::TEST_PE_IMAGE;

// Builds small PE images in memory, passes them to RebasePeImage and checks either the moved bytes
// or the text of the refusal. The moving cases keep the untouched image beside the rebased one:
// expected slot values are worked out from the relocation list, the bytes of those slots and of
// the base field are marked, and the unmarked rest must equal the original. The refusal cases
// start from an empty buffer that a callback fills with a damaged or unsuitable image, and then
// expect an FvBuildError holding a given phrase. Both tables feed parameterized tests, so a
// failure names its row.
struct REBASE_CASE {
  const char    *Name;
  bool          Pe32Plus;
  uint64_t      LinkedBase;
  uint64_t      NewBase;
};

// Pe32WrapsSlot moves the slot value 0xFFFFFFF0 by 0xFFFFF000, giving 0x1FFFFEFF0, of which the
// 32-bit slot keeps 0xFFFFEFF0. The downward cases cover a new base below the linked one.
constexpr REBASE_CASE  kRebaseCases[] = {
  { "Pe32FromZero",        false, 0,          0x820000            },
  { "Pe32Downwards",       false, 0x10000000, 0x820240            },
  { "Pe32WrapsSlot",       false, 0,          0xFFFFF000          },
  { "Pe32PlusAbove4GiB",   true,  0,          0x100000000ull      },
  { "Pe32PlusDownwards",   true,  0x40000000, 0x900000            },
};

// GoogleTest finds this overload through the namespace of the argument. Without it a failing case
// would be printed as the raw bytes of the struct.
void
PrintTo (
  const REBASE_CASE  &Case,
  std::ostream       *Stream
  )
{
  *Stream << Case.Name;
}

class PeRebaseTest : public ::testing::TestWithParam<REBASE_CASE> {};

TEST_P (PeRebaseTest, MovesEverySlotAndNothingElse) {
  const REBASE_CASE  &Case = GetParam ();
  TEST_PE_IMAGE      Pe;

  Pe.Pe32Plus  = Case.Pe32Plus;
  Pe.ImageBase = Case.LinkedBase;
  // Slots must not overlap, or the value check of one would see the bytes of another. The longest
  // here is eight bytes, so 0x20 and 0x30 leave room.
  Pe.Relocations = {
    { 0x10, 3, Case.LinkedBase + 0x1C0 },
    { 0x15, 3, Case.LinkedBase + 0x200 },   // unaligned slot
    { 0x40, 0, 0 },                         // padding entry, must stay untouched
  };
  if (Case.Pe32Plus) {
    Pe.Relocations.push_back ({ 0x20, 10, Case.LinkedBase + 0x1234 });
    Pe.Relocations.push_back ({ 0x30, 10, 0xFFFFFFFFFFFFFFF0ull });
  } else {
    // The top slot wraps in 32 bits like the loader's addition.
    Pe.Relocations.push_back ({ 0x20, 3, 0xFFFFFFF0u });
  }

  std::vector<uint8_t>  Original = Pe.Build ();
  std::vector<uint8_t>  Image    = Original;
  RebasePeImage (Image, Case.NewBase, "Test.efi");

  // The subtraction may wrap below zero, which is harmless modulo 2^64. Going from 0x10000000 to
  // 0x820240, the slot 0x100001C0 becomes 0x820400 once the sum is cut to 32 bits.
  uint64_t  Delta = Case.NewBase - Case.LinkedBase;
  std::vector<bool>  Expected (Image.size (), false);
  for (const FvTest::TEST_RELOCATION &Relocation : Pe.Relocations) {
    // A type 0 entry marks nothing as expected to change, so the byte comparison at the end proves
    // that its slot was left alone.
    if (Relocation.Type == 0) {
      continue;
    }

    unsigned  Width = Relocation.Type == 10 ? 8 : 4;
    uint64_t  Mask  = Width == 8 ? ~0ull : 0xFFFFFFFFull;
    uint64_t  Slot  = Pe.TextRva () + Relocation.TextOffset;
    EXPECT_EQ (Peek (Image, Slot, Width), (Relocation.Value + Delta) & Mask) << "slot at " << Slot;
    for (unsigned Index = 0; Index < Width; Index++) {
      Expected[Slot + Index] = true;
    }
  }

  unsigned  BaseWidth = Case.Pe32Plus ? 8 : 4;
  EXPECT_EQ (Peek (Image, Pe.ImageBaseOffset (), BaseWidth), Case.NewBase);
  for (unsigned Index = 0; Index < BaseWidth; Index++) {
    Expected[Pe.ImageBaseOffset () + Index] = true;
  }

  // The assertion ends the test at the first stray byte, so a wrongly moved image does not report
  // thousands of differences.
  for (size_t Offset = 0; Offset < Image.size (); Offset++) {
    if (!Expected[Offset]) {
      ASSERT_EQ (Image[Offset], Original[Offset]) << "byte " << Offset << " changed";
    }
  }
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P (
  Cases,
  PeRebaseTest,
  ::testing::ValuesIn (kRebaseCases),
  [] (const ::testing::TestParamInfo<REBASE_CASE> &Info) { return std::string (Info.param.Name); }
  );

// With a distance of zero there is nothing to adjust, so even an image without relocations has to
// be accepted, and left byte for byte as it was.
TEST (PeRebase, ImageAtItsBaseNeedsNoRelocations) {
  TEST_PE_IMAGE  Pe;

  Pe.ImageBase           = 0x820240;
  Pe.RelocationsStripped = true;
  std::vector<uint8_t>  Original = Pe.Build ();
  std::vector<uint8_t>  Image    = Original;
  RebasePeImage (Image, 0x820240, "Fixed.efi");
  EXPECT_EQ (Image, Original);
}

// Spoil must assign Image, which arrives empty. It either changes Pe before building or damages
// the bytes after building. Message need only be a part of the error text.
struct REFUSAL_CASE {
  const char    *Name;
  void          (*Spoil) (TEST_PE_IMAGE &Pe, std::vector<uint8_t> &Image);
  uint64_t      NewBase;
  const char    *Message;
};

// The literal offsets follow the PE32 layout of the test image: the optional header starts at
// 0x58, its data directories 96 bytes later, and the relocation directory is entry 5, hence 40
// more. The section table follows the 224-byte optional header. A changed header layout in Build
// would make these pokes hit other fields.
const REFUSAL_CASE  kRefusalCases[] = {
  { "Stripped", [] (TEST_PE_IMAGE &Pe, std::vector<uint8_t> &Image) {
      Pe.RelocationsStripped = true; Image = Pe.Build ();
    }, 0x820000, "Test.efi: its relocations are stripped, so it cannot move from 0x0 to 0x820000 where it lies" },
  { "HighAdjustType", [] (TEST_PE_IMAGE &Pe, std::vector<uint8_t> &Image) {
      Pe.Relocations = { { 0x10, 1, 0 } }; Image = Pe.Build ();
    }, 0x820000, "is not supported" },
  { "SlotOutsideImage", [] (TEST_PE_IMAGE &Pe, std::vector<uint8_t> &Image) {
      Pe.Relocations = { { 0x10, 3, 0 } }; Image = Pe.Build ();
      // Point the block's page far past the image.
      FvTest::Poke (Image, Peek (Image, 0x58 + 96 + 40, 4), 4, 0x7FFFF000);
    }, 0x820000, "lies outside the image" },
  { "BlockSizeZero", [] (TEST_PE_IMAGE &Pe, std::vector<uint8_t> &Image) {
      Pe.Relocations = { { 0x10, 3, 0 } }; Image = Pe.Build ();
      // The block size follows the page address by four bytes. A walk that steps by a block size
      // of zero would never get past this block.
      FvTest::Poke (Image, Peek (Image, 0x58 + 96 + 40, 4) + 4, 4, 0);
    }, 0x820000, "has a bad size 0x0" },
  { "Pe32AboveFourGiB", [] (TEST_PE_IMAGE &Pe, std::vector<uint8_t> &Image) {
      Image = Pe.Build ();
    }, 0x100000000ull, "a PE32 image cannot run at 0x100000000" },
  { "NotAMemoryImage", [] (TEST_PE_IMAGE &Pe, std::vector<uint8_t> &Image) {
      Image = Pe.Build ();
      // The first section's raw data offset moves away from its address.
      FvTest::Poke (Image, 0x58 + 224 + 20, 4, Peek (Image, 0x58 + 224 + 20, 4) + 0x40);
    }, 0x820000, "cannot run in place" },
  { "Truncated", [] (TEST_PE_IMAGE &Pe, std::vector<uint8_t> &Image) {
      // The default image is 0x300 bytes long with .reloc at 0x2C0, so the cut removes that whole
      // section while the headers still declare it.
      Image = Pe.Build (); Image.resize (Image.size () - 0x40);
    }, 0x820000, "cannot run in place" },
  { "NoPeSignature", [] (TEST_PE_IMAGE &Pe, std::vector<uint8_t> &Image) {
      Image = Pe.Build (); Image[0x40] = 'X';
    }, 0x820000, "Test.efi: no PE signature" },
  { "ShortFile", [] (TEST_PE_IMAGE &Pe, std::vector<uint8_t> &Image) {
      Image = { 'M', 'Z' };
    }, 0x820000, "lies outside the file" },
};

void
PrintTo (
  const REFUSAL_CASE  &Case,
  std::ostream        *Stream
  )
{
  *Stream << Case.Name;
}

class PeRebaseRefusalTest : public ::testing::TestWithParam<REFUSAL_CASE> {};

TEST_P (PeRebaseRefusalTest, RefusesWithReason) {
  const REFUSAL_CASE    &Case = GetParam ();
  TEST_PE_IMAGE         Pe;
  std::vector<uint8_t>  Image;

  Case.Spoil (Pe, Image);
  // Only FvBuildError counts as a refusal. Another exception type leaves the test body and fails
  // the test.
  try {
    RebasePeImage (Image, Case.NewBase, "Test.efi");
    FAIL () << "the image was accepted";
  } catch (const FvBuildError &Error) {
    EXPECT_NE (std::string (Error.what ()).find (Case.Message), std::string::npos) << Error.what ();
  }
}

INSTANTIATE_TEST_SUITE_P (
  Cases,
  PeRebaseRefusalTest,
  ::testing::ValuesIn (kRefusalCases),
  [] (const ::testing::TestParamInfo<REFUSAL_CASE> &Info) { return std::string (Info.param.Name); }
  );

} // namespace
} // namespace FirmwareVolume
