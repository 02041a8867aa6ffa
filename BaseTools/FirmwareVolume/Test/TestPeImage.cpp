/** @file
  Tiny PE images built in memory for the volume builder's tests.
**/

#include "TestPeImage.h"

#include <cstring>

namespace FirmwareVolume::FvTest {

namespace {

// Lays out a complete PE image whose file offsets equal its relative addresses: headers, then
// .text, then .reloc, with both sections on SectionAlignment boundaries. Build takes its positions
// from TextRva and ImageBaseOffset, which the tests also call, so both sides agree on where a
// field or slot lies. Peek and Poke do the little-endian access for the builder and the tests
// alike.
constexpr uint32_t  kPeOffset     = 0x40;
// The 4-byte signature and the 20-byte file header come first, so this is 0x58, a number the tests
// also use literally.
constexpr uint32_t  kOptional     = kPeOffset + 4 + 20;
// Slots must fit inside these 0x100 bytes, since a larger offset would reach into .reloc.
constexpr uint32_t  kTextSize     = 0x100;

// Sixteen 8-byte data directories follow 112 fixed bytes in PE32+ and 96 in PE32.
uint32_t
OptionalSize (
  bool  Pe32Plus
  )
{
  return Pe32Plus ? 240 : 224;
}

// Alignment must be a power of two for the mask to work: 0x188 at 0x40 gives 0x1C0.
uint32_t
AlignUp32 (
  uint32_t  Value,
  uint32_t  Alignment
  )
{
  return (Value + Alignment - 1) & ~(Alignment - 1);
}

} // namespace

// Width may be at most 8, the size of the result. Reading past the end throws std::out_of_range.
uint64_t
Peek (
  const std::vector<uint8_t>  &Bytes,
  uint64_t                    Offset,
  unsigned                    Width
  )
{
  uint64_t  Value = 0;

  for (unsigned Index = 0; Index < Width; Index++) {
    Value |= static_cast<uint64_t> (Bytes.at (Offset + Index)) << (8 * Index);
  }

  return Value;
}

// Value bits beyond Width are dropped, and at() throws when the range leaves the buffer.
void
Poke (
  std::vector<uint8_t>  &Bytes,
  uint64_t              Offset,
  unsigned              Width,
  uint64_t              Value
  )
{
  for (unsigned Index = 0; Index < Width; Index++) {
    Bytes.at (Offset + Index) = static_cast<uint8_t> (Value >> (8 * Index));
  }
}

// The headers end with two 40-byte section entries: 0x58 + 224 + 80 is 0x188, which rounds to
// 0x1C0 at the default alignment.
uint32_t
TEST_PE_IMAGE::TextRva () const
{
  return AlignUp32 (kOptional + OptionalSize (Pe32Plus) + 2 * 40, SectionAlignment);
}

// PE32 has a 4-byte BaseOfData before this field; PE32+ drops it and widens the base to eight
// bytes.
uint32_t
TEST_PE_IMAGE::ImageBaseOffset () const
{
  return kOptional + (Pe32Plus ? 24 : 28);
}

std::vector<uint8_t>
TEST_PE_IMAGE::Build () const
{
  uint32_t  Text      = TextRva ();
  uint32_t  Reloc     = AlignUp32 (Text + kTextSize, SectionAlignment);
  // An odd count gets one more entry, left zero as type 0 padding, to keep the block a multiple of
  // four bytes: five relocations give 8 + 12 = 20.
  uint32_t  RelocSize = 8 + 2 * static_cast<uint32_t> (Relocations.size () + (Relocations.size () % 2));
  uint32_t  Size      = AlignUp32 (Reloc + RelocSize, SectionAlignment);

  std::vector<uint8_t>  Image (Size, 0);

  Poke (Image, 0, 2, 0x5A4D);
  Poke (Image, 60, 4, kPeOffset);
  Poke (Image, kPeOffset, 4, 0x00004550);
  Poke (Image, kPeOffset + 4, 2, Pe32Plus ? 0x8664 : 0x014C);
  Poke (Image, kPeOffset + 6, 2, 2);
  Poke (Image, kPeOffset + 20, 2, OptionalSize (Pe32Plus));
  Poke (Image, kPeOffset + 22, 2, 0x0002 | (RelocationsStripped ? 0x0001 : 0));

  Poke (Image, kOptional, 2, Pe32Plus ? 0x020B : 0x010B);
  Poke (Image, kOptional + 16, 4, Text);
  Poke (Image, kOptional + 20, 4, Text);
  Poke (Image, ImageBaseOffset (), Pe32Plus ? 8 : 4, ImageBase);
  Poke (Image, kOptional + 32, 4, SectionAlignment);
  // File alignment equals section alignment, as needed for an image that is laid out in the file
  // as in memory.
  Poke (Image, kOptional + 36, 4, SectionAlignment);
  Poke (Image, kOptional + 56, 4, Size);
  Poke (Image, kOptional + 60, 4, Text);
  Poke (Image, kOptional + 68, 2, 11);

  uint32_t  Directories = kOptional + (Pe32Plus ? 112 : 96);
  Poke (Image, kOptional + (Pe32Plus ? 108 : 92), 4, 16);
  // A stripped image has an empty directory entry, though its .reloc section is still written.
  if (!RelocationsStripped) {
    Poke (Image, Directories + 5 * 8, 4, Reloc);
    Poke (Image, Directories + 5 * 8 + 4, 4, RelocSize);
  }

  struct {
    const char    *Name;
    uint32_t      Rva;
    uint32_t      Size;
  } const Sections[] = { { ".text", Text, kTextSize }, { ".reloc", Reloc, RelocSize } };
  uint32_t  Table = kOptional + OptionalSize (Pe32Plus);
  for (const auto &Section : Sections) {
    std::memcpy (&Image[Table], Section.Name, std::strlen (Section.Name));
    Poke (Image, Table + 8, 4, Section.Size);
    Poke (Image, Table + 12, 4, Section.Rva);
    Poke (Image, Table + 16, 4, Section.Size);
    Poke (Image, Table + 20, 4, Section.Rva);
    Table += 40;
  }

  //
  // A recognisable pattern, so that a test sees any byte the rebase should
  // not have touched.
  //
  for (uint32_t Index = 0; Index < kTextSize; Index++) {
    Image[Text + Index] = static_cast<uint8_t> (0x90 + Index);
  }

  // There is a single block for one 4 KiB page, so all slots must lie in the page where .text
  // starts.
  Poke (Image, Reloc, 4, Text & ~0xFFFu);
  Poke (Image, Reloc + 4, 4, RelocSize);
  // Slots are written after the pattern, which would otherwise overwrite them. A type 3 slot at
  // 0x1D0 gets the entry 0x31D0.
  for (size_t Index = 0; Index < Relocations.size (); Index++) {
    const TEST_RELOCATION  &Relocation = Relocations[Index];
    uint32_t               Slot        = Text + Relocation.TextOffset;

    Poke (Image, Slot, Relocation.Type == 10 ? 8 : 4, Relocation.Value);
    Poke (Image, Reloc + 8 + 2 * Index, 2, (static_cast<uint32_t> (Relocation.Type) << 12) | (Slot & 0xFFF));
  }

  return Image;
}

} // namespace FirmwareVolume::FvTest
