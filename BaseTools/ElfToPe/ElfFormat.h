/** @file
  The ELF constants and record sizes ElfToPe reads.

  Records are read field by field at their offsets (see ElfFile.cpp), never
  cast from the file, so only sizes and values live here.
**/

#ifndef ELF_TO_PE_ELF_FORMAT_H_
#define ELF_TO_PE_ELF_FORMAT_H_

#include <cstdint>

namespace ElfToPe {

inline constexpr uint8_t   kElfMagic[4]    = { 0x7F, 'E', 'L', 'F' };
inline constexpr uint8_t   kElfClass32     = 1;
inline constexpr uint8_t   kElfClass64     = 2;
inline constexpr uint8_t   kElfDataLsb     = 1;
inline constexpr uint8_t   kElfVersion     = 1;

inline constexpr uint16_t  kElfTypeExec    = 2;
inline constexpr uint16_t  kElfTypeDyn     = 3;

inline constexpr uint16_t  kElfMachine386    = 3;
inline constexpr uint16_t  kElfMachineX86_64 = 62;

// Section types.
inline constexpr uint32_t  kShtNull     = 0;
inline constexpr uint32_t  kShtSymtab   = 2;
inline constexpr uint32_t  kShtStrtab   = 3;
inline constexpr uint32_t  kShtRela     = 4;
inline constexpr uint32_t  kShtHash     = 5;
inline constexpr uint32_t  kShtDynamic  = 6;
inline constexpr uint32_t  kShtNobits   = 8;
inline constexpr uint32_t  kShtRel      = 9;
inline constexpr uint32_t  kShtDynsym   = 11;
inline constexpr uint32_t  kShtRelr     = 19;
inline constexpr uint32_t  kShtGnuHash  = 0x6FFFFFF6;

// Section flags.
inline constexpr uint64_t  kShfWrite     = 0x1;
inline constexpr uint64_t  kShfAlloc     = 0x2;
inline constexpr uint64_t  kShfExecInstr = 0x4;

inline constexpr uint16_t  kShnUndef     = 0;
inline constexpr uint16_t  kShnLoReserve = 0xFF00;


// Relocation types that matter to an image linked at address 0.
inline constexpr uint32_t  kR386None        = 0;
inline constexpr uint32_t  kR386Relative    = 8;
inline constexpr uint32_t  kRX86_64None     = 0;
inline constexpr uint32_t  kRX86_64Relative = 8;

// Record sizes per class: file header, section header, symbol, REL, RELA.
struct ELF_CLASS_LAYOUT {
  uint16_t    FileHeaderSize;
  uint16_t    SectionHeaderSize;
  uint16_t    SymbolSize;
  uint16_t    RelSize;
  uint16_t    RelaSize;
};

inline constexpr ELF_CLASS_LAYOUT  kElf32Layout = { 52, 40, 16, 8, 12 };
inline constexpr ELF_CLASS_LAYOUT  kElf64Layout = { 64, 64, 24, 16, 24 };

} // namespace ElfToPe

#endif // ELF_TO_PE_ELF_FORMAT_H_
