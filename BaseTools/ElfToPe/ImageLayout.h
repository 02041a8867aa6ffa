/** @file
  Which ELF sections become PE sections, and where.

  The image is a memory image: each PE section lies in the file at its
  relative address, which is the section's ELF address (the ELF file is
  linked at 0).  Sections and the image are aligned to kImageAlignment.
**/

#ifndef ELF_TO_PE_IMAGE_LAYOUT_H_
#define ELF_TO_PE_IMAGE_LAYOUT_H_

#include "ElfFile.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace ElfToPe {

/// Section and file alignment of every image.  An image linked for a larger
/// alignment would need a loader that honours it, so a section asking for
/// more is refused.
inline constexpr uint32_t  kImageAlignment = 0x40;

/// Largest relative address a loaded section may reach.  Firmware images
/// are a few MiB; the bound keeps a section claiming gigabytes of zeros
/// from making the tool build a file that size.
inline constexpr uint32_t  kMaxImageSize = 256u << 20;

struct IMAGE_SECTION {
  std::string                 Name;
  uint32_t                    Rva;
  uint32_t                    VirtualSize;
  uint32_t                    Characteristics;
  std::span<const uint8_t>    Contents;       // shorter than VirtualSize only for zero-filled memory
};

/// The loaded sections of Elf in address order: the linker script's .text,
/// .rdata and .data, whichever are not empty.  The sections a dynamic
/// loader would use are left out; any other allocated section is an error
/// (the linker script does not place it), as are misaligned, overlapping or
/// too large sections.
std::vector<IMAGE_SECTION>
PlanLoadedSections (
  const ElfFile  &Elf
  );

} // namespace ElfToPe

#endif // ELF_TO_PE_IMAGE_LAYOUT_H_
