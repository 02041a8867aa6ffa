/** @file
  Fuzzes the volume description parser and, for what it accepts, the
  layout, with every named file served as the same small bytes.
**/

#include "Description.h"
#include "FvError.h"
#include "VolumeBuilder.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int
LLVMFuzzerTestOneInput (
  const uint8_t  *Data,
  size_t         Size
  )
{
  if (Size > 16384) {
    return 0;
  }

  try {
    std::string_view                    Text (reinterpret_cast<const char *> (Data), Size);
    FirmwareVolume::VOLUME_DESCRIPTION  Volume = FirmwareVolume::ParseVolumeDescription (Text, "fuzz.fv");

    //
    // Large volumes only cost time: their layout is the same code.
    //
    if (Volume.Size > (1u << 20)) {
      return 0;
    }

    FirmwareVolume::BuildVolume (Volume, [] (const std::string &Path) {
                                   return std::vector<uint8_t> (Path.begin (), Path.end ());
                                 });
  } catch (const FirmwareVolume::FvBuildError &) {
  }

  return 0;
}
