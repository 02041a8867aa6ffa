/** @file
  Converting a linked ELF file into a PE/COFF image.

  The PE file is a memory image: every section lies in the file at its
  relative address, file and section alignment are both kImageAlignment and
  the file is exactly SizeOfImage bytes, so a firmware volume can hold it and
  run it in place once rebased.  ImageBase is 0 (the ELF link address); the
  relative relocations become base relocations.  After the ELF's .text,
  .rdata and .data come two sections of the tool's own:

    .dbgdir  the debug directory and its CodeView record, whose name is the
             ELF file's path (loaders print the module name from it); read
             at run time, so it is not discardable, and not named .debug,
             which strip tools take for removable debug information.
    .reloc   the base relocation blocks.

  Nothing depends on the time or the host: the same ELF file gives the same
  bytes.
**/

#ifndef ELF_TO_PE_PE_IMAGE_H_
#define ELF_TO_PE_PE_IMAGE_H_

#include "ElfFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ElfToPe {

struct CONVERSION_OPTIONS {
  uint16_t       Subsystem;
  std::string    DebugFileName;       // the name the CodeView record carries
};

/// Whether Subsystem is one of the UEFI subsystems (10 to 13).
bool
IsEfiSubsystem (
  uint64_t  Subsystem
  );

/// The PE image of Elf; throws ConversionError when the ELF file cannot be
/// expressed as one.
std::vector<uint8_t>
ConvertElfToPe (
  const ElfFile             &Elf,
  const CONVERSION_OPTIONS  &Options
  );

} // namespace ElfToPe

#endif // ELF_TO_PE_PE_IMAGE_H_
