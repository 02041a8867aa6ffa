/** @file
  Reads back the fields of a PE image that the conversion tests check.
**/

#include "PeView.h"

#include <stdexcept>

namespace ElfToPe::Test {

// Decodes a PE image held in memory into a PE_VIEW, with Peek doing the bounds-checked
// little-endian reads. ReadPe follows the file's own links: the offset at byte 60 leads to the PE
// signature, fixed distances lead to the file and optional headers, and the stored optional header
// size leads to the section table. A field outside the image ends the read with std::out_of_range,
// so no partly filled view is returned. Width may be at most 8, the size of the result.
uint64_t
Peek (
  const std::vector<uint8_t>  &Bytes,
  uint64_t                    Offset,
  unsigned                    Width
  )
{
  if (Offset + Width > Bytes.size ()) {
    throw std::out_of_range ("peek outside the image");
  }

  uint64_t  Value = 0;
  for (unsigned Index = 0; Index < Width; Index++) {
    // The byte is widened before the shift; as an int it could not be shifted by 32 or more.
    Value |= uint64_t (Bytes[Offset + Index]) << (8 * Index);
  }

  return Value;
}

PE_VIEW
ReadPe (
  const std::vector<uint8_t>  &Image
  )
{
  PE_VIEW   View {};
  uint64_t  Pe       = Peek (Image, 60, 4);
  uint64_t  File     = Pe + 4;
  // The signature takes 4 bytes and the file header 20. With Pe at 0x80, File is 0x84 and Optional
  // 0x98.
  uint64_t  Optional = File + 20;

  if (Peek (Image, 0, 2) != 0x5A4D || Peek (Image, Pe, 4) != 0x4550) {
    throw std::out_of_range ("no MZ or PE signature");
  }

  View.Machine         = uint16_t (Peek (Image, File, 2));
  uint16_t  Count      = uint16_t (Peek (Image, File + 2, 2));
  uint16_t  OptionalSize = uint16_t (Peek (Image, File + 16, 2));
  View.Characteristics = uint16_t (Peek (Image, File + 18, 2));
  View.Magic           = uint16_t (Peek (Image, Optional, 2));

  // Any magic other than 0x20B is read with the PE32 layout.
  bool      Plus = (View.Magic == 0x20B);
  View.SizeOfCode            = uint32_t (Peek (Image, Optional + 4, 4));
  View.SizeOfInitializedData = uint32_t (Peek (Image, Optional + 8, 4));
  View.AddressOfEntryPoint   = uint32_t (Peek (Image, Optional + 16, 4));
  View.BaseOfCode            = uint32_t (Peek (Image, Optional + 20, 4));
  View.BaseOfData            = Plus ? 0 : uint32_t (Peek (Image, Optional + 24, 4));
  // PE32+ has no BaseOfData: its 8-byte ImageBase covers bytes 24 to 31, which PE32 splits between
  // BaseOfData and a 4-byte ImageBase. From byte 32 the two layouts agree again.
  View.ImageBase             = Plus ? Peek (Image, Optional + 24, 8) : Peek (Image, Optional + 28, 4);
  View.SectionAlignment      = uint32_t (Peek (Image, Optional + 32, 4));
  View.FileAlignment         = uint32_t (Peek (Image, Optional + 36, 4));
  View.SizeOfImage           = uint32_t (Peek (Image, Optional + 56, 4));
  View.SizeOfHeaders         = uint32_t (Peek (Image, Optional + 60, 4));
  View.Subsystem             = uint16_t (Peek (Image, Optional + 68, 2));

  // Four stack and heap sizes before this point are 8 bytes wide in PE32+ instead of 4, hence the
  // 16 bytes of difference. The directory count is the 4-byte field just before the first entry.
  uint64_t  Directories = Optional + (Plus ? 112 : 96);
  View.DirectoryCount = uint32_t (Peek (Image, Directories - 4, 4));
  // Each directory entry is an address and a size of 4 bytes each. Base relocations are entry 5
  // and debug data entry 6.
  View.RelocationRva  = uint32_t (Peek (Image, Directories + 5 * 8, 4));
  View.RelocationSize = uint32_t (Peek (Image, Directories + 5 * 8 + 4, 4));
  View.DebugRva       = uint32_t (Peek (Image, Directories + 6 * 8, 4));
  View.DebugSize      = uint32_t (Peek (Image, Directories + 6 * 8 + 4, 4));

  uint64_t  Table = Optional + OptionalSize;
  for (uint16_t Index = 0; Index < Count; Index++) {
    uint64_t    Header = Table + Index * 40u;
    PE_SECTION  Section;

    // The name is copied through iterators, not Peek, so the whole 40-byte header has to be
    // checked first.
    if (Header + 40 > Image.size ()) {
      throw std::out_of_range ("section table outside the image");
    }

    Section.Name = std::string (Image.begin () + Header, Image.begin () + Header + 8);
    // Names are padded with NULs to 8 bytes, and a full 8-character name has no terminator. For
    // ".text" the last other character is at 4, so erasing starts at 5. An all-NUL name gives
    // npos, and npos + 1 wraps to 0, which empties the string.
    Section.Name.erase (Section.Name.find_last_not_of ('\0') + 1);
    Section.VirtualSize      = uint32_t (Peek (Image, Header + 8, 4));
    Section.VirtualAddress   = uint32_t (Peek (Image, Header + 12, 4));
    Section.SizeOfRawData    = uint32_t (Peek (Image, Header + 16, 4));
    Section.PointerToRawData = uint32_t (Peek (Image, Header + 20, 4));
    Section.Characteristics  = uint32_t (Peek (Image, Header + 36, 4));
    View.Sections.push_back (Section);
  }

  return View;
}

} // namespace ElfToPe::Test
