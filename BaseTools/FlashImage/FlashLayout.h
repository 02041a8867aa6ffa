/** @file
  Placing firmware volumes and the reset vector in a flash image.

  The flash is mapped so that its last byte lies at 0xFFFFFFFF: the
  processor's first instruction, at 0xFFFFFFF0, is in the image's last 16
  bytes, which the reset-vector blob ends at.  Everything not placed holds
  the erased value.
**/

#ifndef FLASH_IMAGE_FLASH_LAYOUT_H_
#define FLASH_IMAGE_FLASH_LAYOUT_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace FlashImage {

/// Size of the reset vector the processor starts in.
inline constexpr uint64_t  kResetVectorSize = 16;

/// Largest flash image the tool builds.
inline constexpr uint64_t  kMaxFlashSize = 64u << 20;

struct FLASH_PLACEMENT {
  std::optional<uint64_t>    Offset;    // nothing: just below the reset vector
  std::string                Name;      // for messages
  std::vector<uint8_t>       Bytes;
};

struct FLASH_DESCRIPTION {
  uint64_t                          Size = 0;
  uint8_t                           Erased = 0xFF;
  std::vector<FLASH_PLACEMENT>      Placements;
  std::optional<FLASH_PLACEMENT>    ResetVector;   // ends at the image's end
};

/// The flash image; throws FirmwareVolume::FvBuildError for a size out of
/// range, a placement outside the image or overlapping another, or a reset
/// vector shorter than kResetVectorSize.
std::vector<uint8_t>
BuildFlashImage (
  const FLASH_DESCRIPTION  &Flash
  );

} // namespace FlashImage

#endif // FLASH_IMAGE_FLASH_LAYOUT_H_
