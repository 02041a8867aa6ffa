/** @file
  Bounds-checked little-endian access to file bytes, and the error every
  stage of the conversion reports.

  Every offset and size ElfToPe uses comes from the input file, so each read
  checks its range first (without overflowing) and a bad one becomes a
  ConversionError naming what was being read, never an access outside the
  buffer.
**/

#ifndef ELF_TO_PE_BYTE_IO_H_
#define ELF_TO_PE_BYTE_IO_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include <ToolCommon.h>

namespace ElfToPe {

/// A conversion that cannot go on: a malformed input or an image the PE
/// format (or a UEFI loader) cannot express.
using ConversionError = BaseTools::ToolError;

using BaseTools::Hex;
using BaseTools::RangeInside;

class ByteReader {
public:
  explicit ByteReader (
    std::span<const uint8_t>  Bytes
    ) : mBytes (Bytes)
  {
  }

  uint64_t
  Size () const
  {
    return mBytes.size ();
  }

  /// Width bytes (1, 2, 4 or 8) at Offset, little-endian.
  uint64_t
  ReadUnsigned (
    uint64_t    Offset,
    unsigned    Width,
    const char  *What
    ) const;

  uint8_t  Read8 (uint64_t Offset, const char *What) const  { return static_cast<uint8_t> (ReadUnsigned (Offset, 1, What)); }
  uint16_t Read16 (uint64_t Offset, const char *What) const { return static_cast<uint16_t> (ReadUnsigned (Offset, 2, What)); }
  uint32_t Read32 (uint64_t Offset, const char *What) const { return static_cast<uint32_t> (ReadUnsigned (Offset, 4, What)); }
  uint64_t Read64 (uint64_t Offset, const char *What) const { return ReadUnsigned (Offset, 8, What); }

  /// Size bytes at Offset.
  std::span<const uint8_t>
  Slice (
    uint64_t          Offset,
    uint64_t          Size,
    const std::string &What
    ) const;

  /// The NUL-terminated string at Offset; the terminator must lie inside
  /// the buffer.
  std::string
  ReadString (
    uint64_t          Offset,
    const std::string &What
    ) const;

private:
  std::span<const uint8_t>    mBytes;
};

/// Stores Value little-endian in Width bytes at Offset of a buffer the
/// caller has sized; the range is checked all the same.
void
StoreUnsigned (
  std::span<uint8_t>  Bytes,
  uint64_t            Offset,
  unsigned            Width,
  uint64_t            Value
  );

/// Appends little-endian values to a growing buffer.
class ByteWriter {
public:
  explicit ByteWriter (
    std::vector<uint8_t>  &Bytes
    ) : mBytes (Bytes)
  {
  }

  void Put8 (uint64_t Value)  { Put (Value, 1); }
  void Put16 (uint64_t Value) { Put (Value, 2); }
  void Put32 (uint64_t Value) { Put (Value, 4); }
  void Put64 (uint64_t Value) { Put (Value, 8); }

  /// Exactly Width bytes: Text, then NUL padding (Text must fit).
  void
  PutFixedString (
    const std::string  &Text,
    size_t             Width
    );

  void
  PutBytes (
    std::span<const uint8_t>  Data
    );

  /// Zeros up to the next multiple of Alignment of the buffer's size.
  void
  PadTo (
    size_t  Alignment
    );

private:
  void
  Put (
    uint64_t  Value,
    unsigned  Width
    );

  std::vector<uint8_t>    &mBytes;
};

/// Value rounded up to a multiple of Alignment (a power of two).
constexpr uint64_t
AlignUp (
  uint64_t  Value,
  uint64_t  Alignment
  )
{
  return (Value + Alignment - 1) & ~(Alignment - 1);
}

} // namespace ElfToPe

#endif // ELF_TO_PE_BYTE_IO_H_
