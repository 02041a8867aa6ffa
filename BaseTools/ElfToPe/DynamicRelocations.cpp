/** @file
  Turning the relocations a dynamic loader would apply into PE base
  relocations.
**/

#include "DynamicRelocations.h"

#include "ElfFormat.h"

namespace ElfToPe {

namespace {

// Decides which dynamic relocations a PE loader can carry out and turns those into fix-ups.
// TranslateDynamicRelocations walks them in file order, skips the none type, throws on the first
// it cannot express, and stores explicit addends into the image as it goes. Its result is not
// sorted by address. The name table and its lookup serve error messages only and do not decide
// what is accepted.
struct RELOCATION_NAME {
  uint16_t      Machine;
  uint32_t      Type;
  const char    *Name;
};

// Names of the dynamic relocation types a mislinked image tends to carry,
// for messages.
constexpr RELOCATION_NAME  kRelocationNames[] = {
  { kElfMachine386,    1,  "R_386_32" },
  { kElfMachine386,    2,  "R_386_PC32" },
  { kElfMachine386,    5,  "R_386_COPY" },
  { kElfMachine386,    6,  "R_386_GLOB_DAT" },
  { kElfMachine386,    7,  "R_386_JMP_SLOT" },
  { kElfMachine386,    14, "R_386_TLS_TPOFF" },
  { kElfMachine386,    35, "R_386_TLS_DTPMOD32" },
  { kElfMachine386,    42, "R_386_IRELATIVE" },
  { kElfMachineX86_64, 1,  "R_X86_64_64" },
  { kElfMachineX86_64, 2,  "R_X86_64_PC32" },
  { kElfMachineX86_64, 5,  "R_X86_64_COPY" },
  { kElfMachineX86_64, 6,  "R_X86_64_GLOB_DAT" },
  { kElfMachineX86_64, 7,  "R_X86_64_JUMP_SLOT" },
  { kElfMachineX86_64, 10, "R_X86_64_32" },
  { kElfMachineX86_64, 16, "R_X86_64_DTPMOD64" },
  { kElfMachineX86_64, 18, "R_X86_64_TPOFF64" },
  { kElfMachineX86_64, 37, "R_X86_64_IRELATIVE" },
};

// Keyed by machine as well as type, since the same number differs between machines: 10 is
// R_X86_64_32 on x86-64 but prints as "type 10" on IA-32.
std::string
RelocationName (
  uint16_t  Machine,
  uint32_t  Type
  )
{
  for (const RELOCATION_NAME &Entry : kRelocationNames) {
    if (Entry.Machine == Machine && Entry.Type == Type) {
      return Entry.Name;
    }
  }

  return "type " + std::to_string (Type);
}

std::string
AgainstSymbol (
  const ELF_RELOCATION  &Relocation
  )
{
  return Relocation.SymbolName.empty () ? std::string () : " against '" + Relocation.SymbolName + "'";
}

/// Whether the slot [Rva, Rva + Width) lies inside one loaded section.
bool
SlotInsideSection (
  const std::vector<IMAGE_SECTION>  &Sections,
  uint64_t                          Rva,
  unsigned                          Width
  )
{
  for (const IMAGE_SECTION &Section : Sections) {
    // The first comparison keeps the subtraction from wrapping. In a section at 0x1000 of size
    // 0x10, an 8-byte slot fits at 0x1008 but not at 0x100C, even if another section follows
    // directly.
    if (Rva >= Section.Rva && RangeInside (Rva - Section.Rva, Width, Section.VirtualSize)) {
      return true;
    }
  }

  return false;
}

} // namespace

std::vector<BASE_FIXUP>
TranslateDynamicRelocations (
  const ElfFile                     &Elf,
  const IMAGE_TARGET                &Target,
  const std::vector<IMAGE_SECTION>  &Sections,
  std::span<uint8_t>                Image
  )
{
  std::vector<BASE_FIXUP>  Fixups;
  unsigned                 Width = FixupWidth (Target.FixupType);

  for (const ELF_RELOCATION &Relocation : Elf.DynamicRelocations ()) {
    if (Relocation.Type == Target.ElfNoneType) {
      continue;
    }

    std::string  Where = " at " + Hex (Relocation.Offset);
    // Tested before the type, so a GLOB_DAT against a missing symbol is reported as an undefined
    // reference instead of an unsupported type.
    if (Relocation.SymbolUndefined) {
      throw ConversionError ("reference to undefined symbol '" + Relocation.SymbolName + "'" + Where +
                             " (" + RelocationName (Target.ElfMachine, Relocation.Type) +
                             "): an image has no dynamic loader to bind it");
    }

    if (Relocation.Type != Target.ElfRelativeType) {
      throw ConversionError ("relocation " + RelocationName (Target.ElfMachine, Relocation.Type) + Where +
                             AgainstSymbol (Relocation) + " cannot become a base relocation: "
                             "only relative relocations can");
    }

    // StoreUnsigned would catch only slots beyond the buffer; this also refuses gaps between
    // sections, and it is the only range check for REL records, which store nothing.
    if (!SlotInsideSection (Sections, Relocation.Offset, Width)) {
      throw ConversionError ("relative relocation" + Where + " lies outside the image's sections");
    }

    // A REL record's addend already sits in its slot, so the slot is left as it is.
    if (Relocation.HasAddend) {
      // Stored modulo the slot width: the loader adds the delta modulo the
      // same width, so even an address below the image comes out right.
      StoreUnsigned (Image, Relocation.Offset, Width, static_cast<uint64_t> (Relocation.Addend));
    }

    Fixups.push_back ({ static_cast<uint32_t> (Relocation.Offset), Target.FixupType });
  }

  return Fixups;
}

} // namespace ElfToPe
