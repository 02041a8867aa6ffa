/** @file
  Little-endian byte helpers of the volume builder.
**/

#include "FvError.h"

#include <cstdio>

namespace FirmwareVolume {

// Moves integers between byte buffers and little-endian form, and sums bytes. Reading and storing
// test the whole range before touching the buffer, so a refused store changes nothing, while
// appending grows the vector and needs no range test.
uint64_t
ReadLittleEndian (
  std::span<const uint8_t>  Bytes,
  uint64_t                  Offset,
  unsigned                  Width,
  const char                *What
  )
{
  uint64_t  Value = 0;

  if (!RangeInside (Offset, Width, Bytes.size ())) {
    throw FvBuildError (std::string (What) + " at " + Hex (Offset) + " lies outside the file");
  }

  for (unsigned Index = 0; Index < Width; Index++) {
    // Bytes 34 12 with Width 2 give 0x34 | 0x12 << 8, which is 0x1234. The cast comes before the
    // shift because a promoted byte is too narrow for the shifts of up to 56 bits.
    Value |= static_cast<uint64_t> (Bytes[Offset + Index]) << (8 * Index);
  }

  return Value;
}

void
StoreLittleEndian (
  std::span<uint8_t>  Bytes,
  uint64_t            Offset,
  unsigned            Width,
  uint64_t            Value
  )
{
  if (!RangeInside (Offset, Width, Bytes.size ())) {
    throw FvBuildError ("internal error: store at " + Hex (Offset) + " outside the buffer");
  }

  for (unsigned Index = 0; Index < Width; Index++) {
    Bytes[Offset + Index] = static_cast<uint8_t> (Value >> (8 * Index));
  }
}

void
AppendLittleEndian (
  std::vector<uint8_t>  &Bytes,
  unsigned              Width,
  uint64_t              Value
  )
{
  for (unsigned Index = 0; Index < Width; Index++) {
    Bytes.push_back (static_cast<uint8_t> (Value >> (8 * Index)));
  }
}

uint8_t
Sum8 (
  std::span<const uint8_t>  Bytes
  )
{
  uint8_t  Sum = 0;

  for (uint8_t Byte : Bytes) {
    Sum = static_cast<uint8_t> (Sum + Byte);
  }

  return Sum;
}

} // namespace FirmwareVolume
