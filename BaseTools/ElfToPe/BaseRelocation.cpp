/** @file
  Building the base relocation blocks of a PE image.
**/

#include "BaseRelocation.h"

#include "ByteIo.h"
#include "PeFormat.h"

#include <algorithm>

namespace ElfToPe {

namespace {

// Turns a list of fix-ups into the bytes of a PE base relocation directory. The fix-ups are sorted
// by address, checked for overlap, then cut into runs that share a page, each written as one
// block. Sorting has to come first, because both the overlap check and the grouping look only at
// neighbours.
constexpr uint32_t  kBlockHeaderSize = 8;

uint32_t
PageOf (
  uint32_t  Rva
  )
{
  return Rva & ~(kRelocationPageSize - 1);
}

/// Appends the block of one page: header, entries, padding.
void
AppendBlock (
  ByteWriter                               &Writer,
  uint32_t                                 Page,
  std::vector<BASE_FIXUP>::const_iterator  First,
  std::vector<BASE_FIXUP>::const_iterator  Last
  )
{
  size_t  EntryCount = static_cast<size_t> (Last - First);
  size_t  Padding    = EntryCount % 2;

  Writer.Put32 (Page);
  // The size covers header and padding too: 3 entries give 8 + 2 * (3 + 1) = 16 bytes.
  Writer.Put32 (kBlockHeaderSize + 2 * (EntryCount + Padding));
  for (auto Fixup = First; Fixup != Last; ++Fixup) {
    // The type fills the top 4 bits and the offset within the page the low 12: type 10 at 0x2345
    // in page 0x2000 becomes 0xA345.
    Writer.Put16 ((uint32_t (Fixup->Type) << 12) | (Fixup->Rva - Page));
  }

  if (Padding != 0) {
    Writer.Put16 (kRelBasedAbsolute);
  }
}

} // namespace

unsigned
FixupWidth (
  uint16_t  Type
  )
{
  switch (Type) {
    case kRelBasedHighLow:
      return 4;
    case kRelBasedDir64:
      return 8;
    default:
      throw ConversionError ("base relocation type " + std::to_string (Type) + " is not one ElfToPe writes");
  }
}

std::vector<uint8_t>
BuildBaseRelocationBlocks (
  std::vector<BASE_FIXUP>  Fixups
  )
{
  std::sort (Fixups.begin (), Fixups.end (), [] (const BASE_FIXUP &Left, const BASE_FIXUP &Right) {
    return Left.Rva < Right.Rva;
  });

  for (size_t Index = 0; Index < Fixups.size (); Index++) {
    // Computed in 64 bits so a slot near 4 GiB does not wrap. A DIR64 slot at 0x1000 may be
    // followed by one at 0x1008, but one at 0x1004, or a duplicate, throws.
    uint64_t  End = uint64_t (Fixups[Index].Rva) + FixupWidth (Fixups[Index].Type);
    if (Index + 1 < Fixups.size () && End > Fixups[Index + 1].Rva) {
      throw ConversionError ("fix-ups at " + Hex (Fixups[Index].Rva) + " and " + Hex (Fixups[Index + 1].Rva) + " overlap");
    }
  }

  std::vector<uint8_t>  Blocks;
  ByteWriter            Writer (Blocks);

  if (Fixups.empty ()) {
    AppendBlock (Writer, 0, Fixups.cbegin (), Fixups.cend ());
    return Blocks;
  }

  auto  First = Fixups.cbegin ();
  while (First != Fixups.cend ()) {
    uint32_t  Page = PageOf (First->Rva);
    auto      Last = std::find_if (First, Fixups.cend (), [Page] (const BASE_FIXUP &Fixup) {
      return PageOf (Fixup.Rva) != Page;
    });
    AppendBlock (Writer, Page, First, Last);
    First = Last;
  }

  return Blocks;
}

} // namespace ElfToPe
