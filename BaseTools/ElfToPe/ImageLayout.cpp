/** @file
  Which ELF sections become PE sections, and where.
**/

#include "ImageLayout.h"

#include "ElfFormat.h"
#include "PeFormat.h"

#include <algorithm>

namespace ElfToPe {

namespace {

// Chooses which ELF sections a PE image carries and checks that they can lie in it. One walk over
// the section list drops what is not loaded, looks up the role of the rest by name, and throws
// ConversionError for an unknown name or an unusable placement. The accepted sections are then
// sorted by address, because the overlap check compares only neighbours. The result refers to
// section bytes through spans, so the storage behind them must outlive it.
struct SECTION_ROLE {
  const char    *Name;
  uint32_t      Characteristics;
};

// The output sections of Image.lds.  The role follows the name rather than
// the ELF flags: the linker marks .rdata writable because the GOT lives
// there, yet only the loader's relocations write to it.
constexpr SECTION_ROLE  kSectionRoles[] = {
  { ".text",  kScnCode | kScnExecute | kScnRead },
  { ".rdata", kScnInitializedData | kScnRead },
  { ".data",  kScnInitializedData | kScnRead | kScnWrite },
};

// Section types that only a dynamic loader reads.
constexpr uint32_t  kDynamicLinkTypes[] = {
  kShtDynamic, kShtDynsym, kShtStrtab, kShtHash, kShtGnuHash, kShtRel, kShtRela,
};

const SECTION_ROLE *
FindRole (
  const std::string  &Name
  )
{
  for (const SECTION_ROLE &Role : kSectionRoles) {
    if (Name == Role.Name) {
      return &Role;
    }
  }

  return nullptr;
}

bool
IsDynamicLinkSection (
  const ELF_SECTION  &Section
  )
{
  return std::find (std::begin (kDynamicLinkTypes), std::end (kDynamicLinkTypes), Section.Type) !=
         std::end (kDynamicLinkTypes);
}

} // namespace

std::vector<IMAGE_SECTION>
PlanLoadedSections (
  const ElfFile  &Elf
  )
{
  std::vector<IMAGE_SECTION>  Sections;

  for (const ELF_SECTION &Section : Elf.Sections ()) {
    // This runs before the role lookup, so a section skipped here may have any name: an empty
    // .init_array passes unnoticed, one of 8 bytes is refused.
    if ((Section.Flags & kShfAlloc) == 0 || Section.Size == 0 || IsDynamicLinkSection (Section)) {
      continue;
    }

    const SECTION_ROLE  *Role = FindRole (Section.Name);
    if (Role == nullptr) {
      throw ConversionError ("section '" + Section.Name + "' at " + Hex (Section.Address) +
                             " is not one the image layout places (.text, .rdata, .data); see Image.lds");
    }

    // With an alignment of 0x40, address 0x2C0 passes and 0x2D0 leaves a remainder of 0x10. A
    // stricter section is refused even if its address happens to suit it.
    if (Section.Address % kImageAlignment != 0 || Section.Alignment > kImageAlignment) {
      throw ConversionError ("section '" + Section.Name + "' at " + Hex (Section.Address) + " needs alignment " +
                             Hex (Section.Alignment) + "; images are aligned to " + Hex (kImageAlignment));
    }

    if (Section.Address + Section.Size > kMaxImageSize) {
      throw ConversionError ("section '" + Section.Name + "' ends at " + Hex (Section.Address + Section.Size) +
                             ", beyond the largest image this tool writes (" + Hex (kMaxImageSize) + ")");
    }

    Sections.push_back ({ Section.Name, static_cast<uint32_t> (Section.Address), static_cast<uint32_t> (Section.Size),
                          Role->Characteristics, Elf.Contents (Section) });
  }

  std::sort (Sections.begin (), Sections.end (), [] (const IMAGE_SECTION &Left, const IMAGE_SECTION &Right) {
    return Left.Rva < Right.Rva;
  });

  // Ends are exclusive, so a section ending at 0x280 may touch one starting there. The sum is
  // widened to 64 bits so that it cannot wrap.
  for (size_t Index = 1; Index < Sections.size (); Index++) {
    const IMAGE_SECTION  &Previous = Sections[Index - 1];
    if (uint64_t (Previous.Rva) + Previous.VirtualSize > Sections[Index].Rva) {
      throw ConversionError ("sections '" + Previous.Name + "' and '" + Sections[Index].Name + "' overlap");
    }
  }

  return Sections;
}

} // namespace ElfToPe
