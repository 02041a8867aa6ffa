/** @file
  Applying the base relocations of a loaded image.
**/

#include <Core/PeCoffLoader.h>

#include "PeCoffFormat.h"
#include "StringFormat.h"

#include <cstring>
#include <vector>

namespace Kov::Host {

namespace {

// Adapts an image to the address it was loaded at by adding the same difference to each 64-bit
// value its relocation table names. PeCoffRelocateImage copies the table out of the image and
// sends one walk over that copy twice, first to check and then to apply. A malformed table is
// therefore refused before any byte of the image has changed.
enum class RELOCATION_PASS {
  Check,
  Apply
};

/// Walks the blocks of Table.  The check pass refuses anything malformed;
/// the apply pass, run only after a clean check, writes the fix-ups.
EFI_STATUS
WalkRelocations (
  const std::vector<UINT8>  &Table,
  UINT8                     *Image,
  UINT32                    SizeOfImage,
  UINT64                    Delta,
  RELOCATION_PASS           Pass,
  std::string               &Reason
  )
{
  UINT64  Offset = 0;

  while (Offset < Table.size ()) {
    IMAGE_BASE_RELOCATION  Block;

    if (Table.size () - Offset < sizeof (Block)) {
      Reason = "the relocation block at " + Hex (Offset) + " of the table has no room for its header";
      return EFI_LOAD_ERROR;
    }

    std::memcpy (&Block, Table.data () + Offset, sizeof (Block));
    // SizeOfBlock counts the header too. A smaller value, zero above all, could keep Offset from
    // moving on properly, and an odd one would make the last two-byte entry reach past the block.
    if (Block.SizeOfBlock < sizeof (Block) || Block.SizeOfBlock > Table.size () - Offset || Block.SizeOfBlock % 2 != 0) {
      Reason = "the relocation block at " + Hex (Offset) + " of the table has a bad size " + Hex (Block.SizeOfBlock);
      return EFI_LOAD_ERROR;
    }

    for (UINT64 Entry = Offset + sizeof (Block); Entry < Offset + Block.SizeOfBlock; Entry += 2) {
      UINT16  Value;
      std::memcpy (&Value, Table.data () + Entry, sizeof (Value));

      // The top four bits are the type and the low twelve the offset from the block's address:
      // 0xA123 in a block at 0x2000 is type 10 at 0x2123.
      UINT16  Type   = Value >> 12;
      UINT64  Target = UINT64 (Block.VirtualAddress) + (Value & 0xFFF);

      // These entries are padding and change nothing, so their target is not checked.
      if (Type == kImageRelBasedAbsolute) {
        continue;
      }

      if (Type != kImageRelBasedDir64) {
        Reason = "relocation type " + std::to_string (Type) + " at " + Hex (Target) + " is not supported (only 0 and 10 are)";
        return EFI_UNSUPPORTED;
      }

      if (Target + sizeof (UINT64) > SizeOfImage) {
        Reason = "a relocation at " + Hex (Target) + " points outside the image (" + Hex (SizeOfImage) + " bytes)";
        return EFI_LOAD_ERROR;
      }

      if (Pass == RELOCATION_PASS::Apply) {
        UINT64  Fixup;
        // The target need not be aligned to eight bytes, hence the copies instead of a direct
        // access.
        std::memcpy (&Fixup, Image + Target, sizeof (Fixup));
        // For a preferred base of 0x140000000 and an actual one of 0x6000000, the value
        // 0x140001000 becomes 0x6001000; the unsigned sum wraps back into range.
        Fixup += Delta;
        std::memcpy (Image + Target, &Fixup, sizeof (Fixup));
      }
    }

    Offset += Block.SizeOfBlock;
  }

  return EFI_SUCCESS;
}

} // namespace

EFI_STATUS
PeCoffRelocateImage (
  IN OUT UINT8        *Image,
  IN     UINT32       SizeOfImage,
  IN     UINT32       DirectoryRva,
  IN     UINT32       DirectorySize,
  IN     UINT64       Delta,
  OUT    std::string  &Reason
  )
{
  if (UINT64 (DirectoryRva) + DirectorySize > SizeOfImage) {
    Reason = "the relocation table [" + Hex (DirectoryRva) + ", " + Hex (UINT64 (DirectoryRva) + DirectorySize) +
             ") lies outside the image";
    return EFI_LOAD_ERROR;
  }

  //
  // A fix-up may land inside the table itself; working from a copy keeps
  // the walk independent of what it writes.
  //
  std::vector<UINT8>  Table (Image + DirectoryRva, Image + DirectoryRva + DirectorySize);

  EFI_STATUS  Status = WalkRelocations (Table, Image, SizeOfImage, Delta, RELOCATION_PASS::Check, Reason);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  return WalkRelocations (Table, Image, SizeOfImage, Delta, RELOCATION_PASS::Apply, Reason);
}

} // namespace Kov::Host
