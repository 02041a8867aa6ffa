/** @file
  The error every stage of the volume builder reports, and the
  little-endian byte helpers the stages share.

  Everything the builder reads (the description, the images it rebases)
  is outside input: each read checks its range first, and a bad one becomes
  a FvBuildError naming what was being read.
**/

#ifndef FIRMWARE_VOLUME_FV_ERROR_H_
#define FIRMWARE_VOLUME_FV_ERROR_H_

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include <ToolCommon.h>

namespace FirmwareVolume {

/// A volume that cannot be built.
using FvBuildError = BaseTools::ToolError;

using BaseTools::Hex;
using BaseTools::RangeInside;

/// Value rounded up to a multiple of Alignment (a power of two).
constexpr uint64_t
AlignUp (
  uint64_t  Value,
  uint64_t  Alignment
  )
{
  return (Value + Alignment - 1) & ~(Alignment - 1);
}

/// Width bytes (1 to 8) at Offset, little-endian; What names the field in
/// the error.
uint64_t
ReadLittleEndian (
  std::span<const uint8_t>  Bytes,
  uint64_t                  Offset,
  unsigned                  Width,
  const char                *What
  );

/// Stores Value little-endian in Width bytes at Offset (range checked).
void
StoreLittleEndian (
  std::span<uint8_t>  Bytes,
  uint64_t            Offset,
  unsigned            Width,
  uint64_t            Value
  );

/// Appends Value little-endian in Width bytes.
void
AppendLittleEndian (
  std::vector<uint8_t>  &Bytes,
  unsigned              Width,
  uint64_t              Value
  );

/// The byte sum of Bytes, modulo 256.
uint8_t
Sum8 (
  std::span<const uint8_t>  Bytes
  );

} // namespace FirmwareVolume

#endif // FIRMWARE_VOLUME_FV_ERROR_H_
