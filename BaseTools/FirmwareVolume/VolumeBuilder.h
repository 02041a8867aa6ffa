/** @file
  Laying out a firmware volume from its description.

  Files follow the volume header (and the extended header, which a pad file
  holds) at 8-byte boundaries; a file whose sections need a larger data
  alignment states it in its attributes and is preceded by a pad file that
  brings its data there.  The a-priori file, when the description lists
  one, comes first.  Free space holds the erased value.
**/

#ifndef FIRMWARE_VOLUME_VOLUME_BUILDER_H_
#define FIRMWARE_VOLUME_VOLUME_BUILDER_H_

#include "Description.h"
#include "SectionBuilder.h"

#include <cstdint>
#include <vector>

namespace FirmwareVolume {

/// The name of the a-priori file: 1B45CC0A-156A-428A-AF62-49864DA0E6E6.
inline constexpr GUID_BYTES  kAprioriFileName = {
  0x0A, 0xCC, 0x45, 0x1B, 0x6A, 0x15, 0x8A, 0x42, 0xAF, 0x62, 0x49, 0x86, 0x4D, 0xA0, 0xE6, 0xE6
};

/// The bytes of the volume Volume describes; Read supplies the files its
/// sections name.  Throws FvBuildError for anything it cannot lay out.
std::vector<uint8_t>
BuildVolume (
  const VOLUME_DESCRIPTION  &Volume,
  const FILE_READER         &Read
  );

} // namespace FirmwareVolume

#endif // FIRMWARE_VOLUME_VOLUME_BUILDER_H_
