/** @file
  Reading and writing whole files for the volume and flash tools.
**/

#ifndef FIRMWARE_VOLUME_HOST_FILE_H_
#define FIRMWARE_VOLUME_HOST_FILE_H_

#include <cstdint>
#include <string>
#include <vector>

namespace FirmwareVolume {

/// The bytes of the file at Path; throws FvBuildError when it cannot be
/// read or is larger than MaxSize.
std::vector<uint8_t>
ReadHostFile (
  const std::string  &Path,
  uint64_t           MaxSize
  );

/// Writes beside the destination first and renames, so the output appears
/// whole or not at all; throws FvBuildError on failure.
void
WriteHostFile (
  const std::string           &Path,
  const std::vector<uint8_t>  &Bytes
  );

} // namespace FirmwareVolume

#endif // FIRMWARE_VOLUME_HOST_FILE_H_
