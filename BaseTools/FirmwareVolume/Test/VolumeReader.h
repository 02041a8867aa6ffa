/** @file
  Reads a built volume back the way the early phase walks it, so that the
  tests check what the foundation will find rather than restate the
  builder.
**/

#ifndef FIRMWARE_VOLUME_TEST_VOLUME_READER_H_
#define FIRMWARE_VOLUME_TEST_VOLUME_READER_H_

#include "GuidText.h"

#include <cstdint>
#include <string>
#include <vector>

namespace FirmwareVolume::FvTest {

struct READ_SECTION {
  uint64_t    Offset;       // of the section header in the volume
  uint8_t     Type;
  uint64_t    Size;
  uint64_t    HeaderSize;
};

struct READ_FILE {
  uint64_t                     Offset;       // of the file header in the volume
  GUID_BYTES                   Name;
  uint8_t                      Type;
  uint8_t                      Attributes;
  uint64_t                     Size;
  uint64_t                     HeaderSize;
  std::vector<READ_SECTION>    Sections;     // the top-level sections
};

/// Checks the volume header (signature, checksum, block map covering the
/// volume) and walks the files from the end of the (extended) header:
/// each must have a valid state, a zero header sum and the right data
/// checksum; free space ends the walk.  Failures are reported through
/// GoogleTest assertions.
std::vector<READ_FILE>
ReadVolume (
  const std::vector<uint8_t>  &Volume
  );

/// The sections of Count bytes at Offset, 4-byte aligned.
std::vector<READ_SECTION>
ReadSections (
  const std::vector<uint8_t>  &Volume,
  uint64_t                    Offset,
  uint64_t                    Count
  );

} // namespace FirmwareVolume::FvTest

#endif // FIRMWARE_VOLUME_TEST_VOLUME_READER_H_
