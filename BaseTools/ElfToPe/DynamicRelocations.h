/** @file
  Turning the relocations a dynamic loader would apply into PE base
  relocations.
**/

#ifndef ELF_TO_PE_DYNAMIC_RELOCATIONS_H_
#define ELF_TO_PE_DYNAMIC_RELOCATIONS_H_

#include "BaseRelocation.h"
#include "ElfFile.h"
#include "ImageLayout.h"
#include "ImageTarget.h"

#include <cstdint>
#include <span>
#include <vector>

namespace ElfToPe {

/// Checks every dynamic relocation of Elf and returns the fix-ups the PE
/// loader must apply.  Only relative relocations (a pointer into the image
/// itself) can be expressed; a reference to an undefined symbol or any other
/// relocation type is an error naming the symbol and the offset.  Image
/// holds the loaded sections at their relative addresses (linked at 0); the
/// explicit addend of each relative RELA record is stored into its slot, so
/// the image is right at address 0 whether or not the linker applied it.
std::vector<BASE_FIXUP>
TranslateDynamicRelocations (
  const ElfFile                     &Elf,
  const IMAGE_TARGET                &Target,
  const std::vector<IMAGE_SECTION>  &Sections,
  std::span<uint8_t>                Image
  );

} // namespace ElfToPe

#endif // ELF_TO_PE_DYNAMIC_RELOCATIONS_H_
