/** @file
  The two processors an image is built for, and what each means for the ELF
  input and the PE output.
**/

#ifndef ELF_TO_PE_IMAGE_TARGET_H_
#define ELF_TO_PE_IMAGE_TARGET_H_

#include "ElfFile.h"

#include <cstdint>

namespace ElfToPe {

struct IMAGE_TARGET {
  uint16_t      ElfMachine;
  bool          Is64Bit;
  uint16_t      PeMachine;
  uint16_t      Magic;                 // optional-header magic
  uint32_t      ElfNoneType;           // relocation types of the ELF machine
  uint32_t      ElfRelativeType;
  uint16_t      FixupType;             // the base relocation a relative one becomes
};

/// The target of a parsed ELF file (whose class and machine ElfFile has
/// already matched).
const IMAGE_TARGET &
FindTarget (
  const ElfFile  &Elf
  );

} // namespace ElfToPe

#endif // ELF_TO_PE_IMAGE_TARGET_H_
