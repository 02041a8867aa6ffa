/** @file
  Placing volumes and the reset vector in a flash image: where each lands,
  the erased fill, and the placements that must be refused.
**/

#include "FlashLayout.h"

#include <FvError.h>

#include <gtest/gtest.h>

namespace FlashImage {
namespace {

// Builds flash descriptions from blobs of one repeated byte and checks the image or the refusal
// that BuildFlashImage gives. Each blob has its own fill value in the layout tests, so a byte in
// the image shows which blob, or the erased fill, landed there. The refusal cases sit in one table
// and are told apart by their message.
FLASH_PLACEMENT
Blob (
  std::optional<uint64_t>  Offset,
  const char               *Name,
  size_t                   Size,
  uint8_t                  Value
  )
{
  return { Offset, Name, std::vector<uint8_t> (Size, Value) };
}

TEST (FlashLayout, VolumesBelowTheResetVectorAndErasedElsewhere) {
  FLASH_DESCRIPTION  Flash;

  Flash.Size        = 0x10000;
  Flash.Erased      = 0xFF;
  Flash.ResetVector = Blob (std::nullopt, "Reset.bin", 16, 0xEA);
  Flash.Placements  = { Blob (std::nullopt, "Pei.fv", 0x1000, 0x11), Blob (0x2000, "Main.fv", 0x800, 0x22) };

  std::vector<uint8_t>  Image = BuildFlashImage (Flash);
  ASSERT_EQ (Image.size (), 0x10000u);
  for (size_t Offset = 0; Offset < Image.size (); Offset++) {
    // The order of the tests matters, as each relies on the ones before it having failed. The
    // reset vector takes 0xFFF0 up, Pei.fv 0xEFF0 to 0xFFEF and Main.fv 0x2000 to 0x27FF.
    uint8_t  Expected = Offset >= 0x10000 - 16                         ? 0xEA
                      : Offset >= 0x10000 - 16 - 0x1000                ? 0x11
                      : Offset >= 0x2000 && Offset < 0x2800            ? 0x22
                      : 0xFF;
    ASSERT_EQ (Image[Offset], Expected) << "offset " << std::hex << Offset;
  }
}

TEST (FlashLayout, TopWithoutResetVectorEndsAtTheImageEnd) {
  FLASH_DESCRIPTION  Flash;

  Flash.Size       = 0x2000;
  Flash.Erased     = 0x00;
  Flash.Placements = { Blob (std::nullopt, "Pei.fv", 0x1000, 0x33) };

  std::vector<uint8_t>  Image = BuildFlashImage (Flash);
  // The blob starts at 0x2000 - 0x1000 = 0x1000, so 0xFFF is the last erased byte. The fill of
  // 0x00 differs from the default 0xFF, which shows that the description's value is used.
  EXPECT_EQ (Image[0xFFF], 0x00);
  EXPECT_EQ (Image[0x1000], 0x33);
  EXPECT_EQ (Image[0x1FFF], 0x33);
}

struct REFUSAL_CASE {
  const char                        *Name;
  uint64_t                          Size;
  std::vector<FLASH_PLACEMENT>      Placements;
  std::optional<FLASH_PLACEMENT>    ResetVector;
  const char                        *Message;
};

TEST (FlashLayout, RefusesWhatDoesNotFit) {
  // OffsetWraps has an end that overflows to 1, which a plain comparison of the sum would accept.
  // TopTooLarge fits the flash but not the 0xFF0 bytes below the reset vector. In OverResetVector
  // the vector starts at 0xFF0, so it sorts first and is named first.
  const REFUSAL_CASE  kCases[] = {
    { "ZeroSize", 0, {}, std::nullopt, "the flash size must be between 1 and 0x4000000" },
    { "TooLarge", 0x8000000, {}, std::nullopt, "the flash size must be between 1 and 0x4000000" },
    { "PastTheEnd", 0x1000, { Blob (0xF00, "A.fv", 0x200, 1) }, std::nullopt, "A.fv: 0x200 bytes at 0xF00 do not fit" },
    { "OffsetWraps", 0x1000, { Blob (~0ull, "A.fv", 2, 1) }, std::nullopt, "A.fv: 0x2 bytes at 0xFFFFFFFFFFFFFFFF do not fit" },
    { "TopTooLarge", 0x1000, { Blob (std::nullopt, "A.fv", 0xFF8, 1) }, Blob (std::nullopt, "R.bin", 16, 2), "A.fv: 0xFF8 bytes at the top do not fit" },
    { "Overlap", 0x1000, { Blob (0, "A.fv", 0x200, 1), Blob (0x100, "B.fv", 0x10, 1) }, std::nullopt, "A.fv and B.fv overlap at 0x100" },
    { "OverResetVector", 0x1000, { Blob (0xFF8, "A.fv", 8, 1) }, Blob (std::nullopt, "R.bin", 16, 2), "R.bin and A.fv overlap at 0xFF8" },
    { "ShortResetVector", 0x1000, {}, Blob (std::nullopt, "R.bin", 15, 2), "R.bin: a reset vector of 0xF bytes does not fit" },
  };

  for (const REFUSAL_CASE &Case : kCases) {
    FLASH_DESCRIPTION  Flash;
    Flash.Size        = Case.Size;
    Flash.Placements  = Case.Placements;
    Flash.ResetVector = Case.ResetVector;
    try {
      BuildFlashImage (Flash);
      // Records the failure without leaving the loop, so the remaining cases still run.
      ADD_FAILURE () << Case.Name << ": accepted";
    } catch (const FirmwareVolume::FvBuildError &Error) {
      // Looks for a part of the message, since some texts go on with the flash size.
      EXPECT_NE (std::string (Error.what ()).find (Case.Message), std::string::npos) << Case.Name << ": " << Error.what ();
    }
  }
}

} // namespace
} // namespace FlashImage
