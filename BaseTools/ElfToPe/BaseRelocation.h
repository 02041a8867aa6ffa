/** @file
  Building the base relocation blocks of a PE image.
**/

#ifndef ELF_TO_PE_BASE_RELOCATION_H_
#define ELF_TO_PE_BASE_RELOCATION_H_

#include <cstdint>
#include <vector>

namespace ElfToPe {

/// One slot the loader adjusts by the load delta: a 32-bit (HIGHLOW) or
/// 64-bit (DIR64) value at Rva.
struct BASE_FIXUP {
  uint32_t    Rva;
  uint16_t    Type;
};

/// Bytes of the slot a fix-up type adjusts.
unsigned
FixupWidth (
  uint16_t  Type
  );

/// The contents of the base relocation directory for Fixups (in any order):
/// one block per 4 KiB page that has fix-ups, pages ascending, entries
/// ascending within a page, each block padded with an absolute (type 0)
/// entry to a multiple of 4 bytes.  Slots that overlap are an error: the
/// loader would adjust the shared bytes twice.
///
/// Without fix-ups the result is one empty block (page 0, 8 bytes), so the
/// image still has a relocation directory and no loader takes it for one
/// that may only run at its linked address.
std::vector<uint8_t>
BuildBaseRelocationBlocks (
  std::vector<BASE_FIXUP>  Fixups
  );

} // namespace ElfToPe

#endif // ELF_TO_PE_BASE_RELOCATION_H_
