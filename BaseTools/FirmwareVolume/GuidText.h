/** @file
  GUIDs in their registry text form (8C8CE578-8A3D-4F1C-9935-896185C32DD3)
  and their byte form in a volume.
**/

#ifndef FIRMWARE_VOLUME_GUID_TEXT_H_
#define FIRMWARE_VOLUME_GUID_TEXT_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace FirmwareVolume {

/// The 16 bytes of a GUID as they lie in memory: Data1, Data2 and Data3
/// little-endian, then the 8 bytes of Data4.
using GUID_BYTES = std::array<uint8_t, 16>;

/// The GUID written in Text, or nothing when Text is not exactly the
/// 36-character registry form.
std::optional<GUID_BYTES>
ParseGuidText (
  std::string_view  Text
  );

/// The registry form, upper case.
std::string
FormatGuid (
  const GUID_BYTES  &Guid
  );

} // namespace FirmwareVolume

#endif // FIRMWARE_VOLUME_GUID_TEXT_H_
