/** @file
  Placing firmware volumes and the reset vector in a flash image.
**/

#include "FlashLayout.h"

#include <FvError.h>

#include <algorithm>

namespace FlashImage {

using FirmwareVolume::FvBuildError;
using FirmwareVolume::Hex;
using FirmwareVolume::RangeInside;

namespace {

// Checks where the reset vector and each placement would land, then copies them into an image
// filled with the erased value. The reset vector is settled first, since its start is the limit
// that placements without an offset end at. Ranges gather in one list for the overlap check, and
// copying begins after all of them have passed. A range's name points into the caller's
// description, which outlives the list.
struct PLACED_RANGE {
  uint64_t             Offset;
  uint64_t             Size;
  const std::string    *Name;
};

} // namespace

std::vector<uint8_t>
BuildFlashImage (
  const FLASH_DESCRIPTION  &Flash
  )
{
  std::vector<PLACED_RANGE>  Ranges;
  uint64_t                   Top = Flash.Size;

  if (Flash.Size == 0 || Flash.Size > kMaxFlashSize) {
    throw FvBuildError ("the flash size must be between 1 and " + Hex (kMaxFlashSize));
  }

  std::vector<uint8_t>  Image (Flash.Size, Flash.Erased);

  if (Flash.ResetVector) {
    uint64_t  Size = Flash.ResetVector->Bytes.size ();

    if (Size < kResetVectorSize || Size > Flash.Size) {
      throw FvBuildError (
              Flash.ResetVector->Name + ": a reset vector of " + Hex (Size) + " bytes does not fit between " +
              Hex (kResetVectorSize) + " bytes and the flash"
              );
    }

    Top = Flash.Size - Size;
    Ranges.push_back ({ Top, Size, &Flash.ResetVector->Name });
  }

  for (const FLASH_PLACEMENT &Placement : Flash.Placements) {
    uint64_t  Size   = Placement.Bytes.size ();
    // The clamp keeps the subtraction from wrapping when the blob is larger than the room below
    // Top. With Top at 0xFF0 and 0xFF8 bytes the offset becomes 0, which lies inside a 0x1000-byte
    // flash, so the size test below is needed to refuse it.
    uint64_t  Offset = Placement.Offset.value_or (Top - std::min (Size, Top));

    if (!RangeInside (Offset, Size, Flash.Size) || (!Placement.Offset && Size > Top)) {
      std::string  Where = Placement.Offset ? "at " + Hex (Offset) : std::string ("at the top");
      throw FvBuildError (Placement.Name + ": " + Hex (Size) + " bytes " + Where + " do not fit in the flash of " + Hex (Flash.Size) + " bytes");
    }

    Ranges.push_back ({ Offset, Size, &Placement.Name });
  }

  std::sort (Ranges.begin (), Ranges.end (), [] (const PLACED_RANGE &Left, const PLACED_RANGE &Right) {
    return Left.Offset < Right.Offset;
  });
  // In sorted order, comparing neighbours is enough: if each range ends by the next one's start,
  // no later range can reach back. Two placements at the top both end at Top, so non-empty ones
  // are refused here.
  for (size_t Index = 1; Index < Ranges.size (); Index++) {
    const PLACED_RANGE  &Previous = Ranges[Index - 1];

    if (Previous.Offset + Previous.Size > Ranges[Index].Offset) {
      throw FvBuildError (*Previous.Name + " and " + *Ranges[Index].Name + " overlap at " + Hex (Ranges[Index].Offset));
    }
  }

  auto  Copy = [&Image] (const std::vector<uint8_t> &Bytes, uint64_t Offset) {
                 std::copy (Bytes.begin (), Bytes.end (), Image.begin () + static_cast<ptrdiff_t> (Offset));
               };
  for (const FLASH_PLACEMENT &Placement : Flash.Placements) {
    Copy (Placement.Bytes, Placement.Offset.value_or (Top - Placement.Bytes.size ()));
  }

  if (Flash.ResetVector) {
    Copy (Flash.ResetVector->Bytes, Top);
  }

  return Image;
}

} // namespace FlashImage
