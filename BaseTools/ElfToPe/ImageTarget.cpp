/** @file
  The two processors an image is built for.
**/

#include "ImageTarget.h"

#include "ElfFormat.h"
#include "PeFormat.h"

namespace ElfToPe {

namespace {

// Ties the machine and class of an ELF file to the PE values of its image. FindTarget returns a
// reference into this constant table, so it stays valid for the whole run, and throws when no row
// matches both.
constexpr IMAGE_TARGET  kTargets[] = {
  { kElfMachine386,    false, kMachineI386,  kMagicPe32,     kR386None,    kR386Relative,    kRelBasedHighLow },
  { kElfMachineX86_64, true,  kMachineAmd64, kMagicPe32Plus, kRX86_64None, kRX86_64Relative, kRelBasedDir64 },
};

} // namespace

const IMAGE_TARGET &
FindTarget (
  const ElfFile  &Elf
  )
{
  for (const IMAGE_TARGET &Target : kTargets) {
    if (Target.ElfMachine == Elf.Machine () && Target.Is64Bit == Elf.Is64Bit ()) {
      return Target;
    }
  }

  throw ConversionError ("ELF machine " + std::to_string (Elf.Machine ()) + " is not IA-32 or x86-64");
}

} // namespace ElfToPe
