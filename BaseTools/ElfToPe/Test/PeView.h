/** @file
  Reads back the fields of a PE image that the conversion tests check,
  with its own offsets rather than the writer's.
**/

#ifndef ELF_TO_PE_TEST_PE_VIEW_H_
#define ELF_TO_PE_TEST_PE_VIEW_H_

#include <cstdint>
#include <string>
#include <vector>

namespace ElfToPe::Test {

struct PE_SECTION {
  std::string    Name;
  uint32_t       VirtualSize;
  uint32_t       VirtualAddress;
  uint32_t       SizeOfRawData;
  uint32_t       PointerToRawData;
  uint32_t       Characteristics;
};

struct PE_VIEW {
  uint16_t                   Machine;
  uint16_t                   Characteristics;
  uint16_t                   Magic;
  uint32_t                   SizeOfCode;
  uint32_t                   SizeOfInitializedData;
  uint32_t                   AddressOfEntryPoint;
  uint32_t                   BaseOfCode;
  uint32_t                   BaseOfData;      // PE32 only
  uint64_t                   ImageBase;
  uint32_t                   SectionAlignment;
  uint32_t                   FileAlignment;
  uint32_t                   SizeOfImage;
  uint32_t                   SizeOfHeaders;
  uint16_t                   Subsystem;
  uint32_t                   DirectoryCount;
  uint32_t                   RelocationRva;
  uint32_t                   RelocationSize;
  uint32_t                   DebugRva;
  uint32_t                   DebugSize;
  std::vector<PE_SECTION>    Sections;
};

/// Throws std::out_of_range when a header lies outside Image.
PE_VIEW
ReadPe (
  const std::vector<uint8_t>  &Image
  );

uint64_t
Peek (
  const std::vector<uint8_t>  &Bytes,
  uint64_t                    Offset,
  unsigned                    Width
  );

} // namespace ElfToPe::Test

#endif // ELF_TO_PE_TEST_PE_VIEW_H_
