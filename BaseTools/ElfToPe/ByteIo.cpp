/** @file
  Bounds-checked little-endian reads and writes.
**/

#include "ByteIo.h"

#include <algorithm>

namespace ElfToPe {

// Converts between integers or strings and buffer bytes, least significant byte first whatever the
// host's byte order. ByteReader and StoreUnsigned work at given offsets and check the range before
// touching a byte, while ByteWriter appends to the caller's vector. Reader, slices and writer
// refer to storage owned elsewhere, which must outlive them.
uint64_t
ByteReader::ReadUnsigned (
  uint64_t    Offset,
  unsigned    Width,
  const char  *What
  ) const
{
  if (!RangeInside (Offset, Width, mBytes.size ())) {
    throw ConversionError (std::string (What) + " at offset " + Hex (Offset) + " lies outside the file");
  }

  uint64_t  Value = 0;
  for (unsigned Index = 0; Index < Width; Index++) {
    // Bytes 34 12 give 0x34 | (0x12 << 8) = 0x1234. Widening before the shift keeps the bytes
    // beyond the fourth.
    Value |= static_cast<uint64_t> (mBytes[Offset + Index]) << (8 * Index);
  }

  return Value;
}

std::span<const uint8_t>
ByteReader::Slice (
  uint64_t          Offset,
  uint64_t          Size,
  const std::string &What
  ) const
{
  if (!RangeInside (Offset, Size, mBytes.size ())) {
    throw ConversionError (What + " (" + Hex (Size) + " bytes at offset " + Hex (Offset) + ") runs past the end of the file");
  }

  return mBytes.subspan (Offset, Size);
}

std::string
ByteReader::ReadString (
  uint64_t          Offset,
  const std::string &What
  ) const
{
  if (Offset >= mBytes.size ()) {
    throw ConversionError (What + " at offset " + Hex (Offset) + " lies outside the file");
  }

  auto  Start = mBytes.begin () + Offset;
  auto  End   = std::find (Start, mBytes.end (), 0);
  // The search stops at the end of this reader's bytes, so a reader built over one table cannot
  // return text from beyond it.
  if (End == mBytes.end ()) {
    throw ConversionError (What + " at offset " + Hex (Offset) + " has no terminator");
  }

  return std::string (Start, End);
}

void
StoreUnsigned (
  std::span<uint8_t>  Bytes,
  uint64_t            Offset,
  unsigned            Width,
  uint64_t            Value
  )
{
  if (!RangeInside (Offset, Width, Bytes.size ())) {
    throw ConversionError ("store of " + std::to_string (Width) + " bytes at " + Hex (Offset) + " lies outside the image");
  }

  for (unsigned Index = 0; Index < Width; Index++) {
    // Bytes of Value above Width are dropped: -8 stored in 4 bytes becomes F8 FF FF FF.
    Bytes[Offset + Index] = static_cast<uint8_t> (Value >> (8 * Index));
  }
}

void
ByteWriter::Put (
  uint64_t  Value,
  unsigned  Width
  )
{
  for (unsigned Index = 0; Index < Width; Index++) {
    mBytes.push_back (static_cast<uint8_t> (Value >> (8 * Index)));
  }
}

void
ByteWriter::PutFixedString (
  const std::string  &Text,
  size_t             Width
  )
{
  // Text of exactly Width bytes is accepted and then has no terminating NUL.
  if (Text.size () > Width) {
    throw ConversionError ("name '" + Text + "' does not fit in " + std::to_string (Width) + " bytes");
  }

  mBytes.insert (mBytes.end (), Text.begin (), Text.end ());
  mBytes.insert (mBytes.end (), Width - Text.size (), 0);
}

void
ByteWriter::PutBytes (
  std::span<const uint8_t>  Data
  )
{
  mBytes.insert (mBytes.end (), Data.begin (), Data.end ());
}

void
ByteWriter::PadTo (
  size_t  Alignment
  )
{
  // With Alignment 8, a size of 13 grows to 16 and a size of 16 stays.
  mBytes.resize (AlignUp (mBytes.size (), Alignment), 0);
}

} // namespace ElfToPe
