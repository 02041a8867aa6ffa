/** @file
  Small ELF files for the conversion tests, written independently of the
  reader under test.

  The default file looks like what Image.lds makes of an image: .text at
  0x240, .rdata at 0x280, .data at 0x2C0, each at the file offset equal to its
  address, then the dynamic relocation table (RELA on x86-64, REL on IA-32),
  the dynamic symbol and string tables and the section name table.  Tests
  change the description before Build () or patch the built bytes.
**/

#ifndef ELF_TO_PE_TEST_TEST_ELF_H_
#define ELF_TO_PE_TEST_TEST_ELF_H_

#include <cstdint>
#include <string>
#include <vector>

namespace ElfToPe::Test {

struct TEST_SECTION {
  std::string             Name;
  uint32_t                Type;
  uint64_t                Flags;
  uint64_t                Address;
  uint64_t                Size;
  uint64_t                Alignment;
  std::vector<uint8_t>    Data;          // file bytes (none for SHT_NOBITS)
};

struct TEST_RELOCATION {
  uint64_t    Offset;
  uint32_t    Type;
  uint32_t    Symbol;                    // index into Symbols + 1 (0: none)
  int64_t     Addend;                    // RELA only
};

struct TEST_SYMBOL {
  std::string    Name;
  bool           Defined;
};

/// A built file and where its parts lie, for tests that corrupt it.
struct BUILT_ELF {
  std::vector<uint8_t>    Bytes;
  uint64_t                SectionTable;
  uint32_t                SectionHeaderSize;
  uint32_t                RelocationSection;   // section indices
  uint32_t                SymbolSection;
  uint32_t                NameSection;
  uint64_t                RelocationData;      // file offset of the first record
  uint64_t                SymbolData;          // file offset of symbol 1

  uint64_t
  SectionHeader (
    uint32_t  Index
    ) const
  {
    return SectionTable + uint64_t (Index) * SectionHeaderSize;
  }
};

/// Little-endian store into a built file.
void
Poke (
  std::vector<uint8_t>  &Bytes,
  uint64_t              Offset,
  unsigned              Width,
  uint64_t              Value
  );

class TestElf {
public:
  explicit TestElf (
    bool  Is64Bit
    );

  bool                             Is64Bit;
  uint16_t                         Machine;
  uint16_t                         FileType = 3;    // ET_DYN
  uint64_t                         Entry    = 0x240;
  bool                             UseRela;
  std::vector<TEST_SECTION>        Sections;        // the loaded sections
  std::vector<TEST_RELOCATION>     Relocations;
  std::vector<TEST_SYMBOL>         Symbols;

  TEST_SECTION &
  Section (
    const std::string  &Name
    );

  uint32_t
  RelativeType () const
  {
    return 8;     // R_386_RELATIVE and R_X86_64_RELATIVE alike
  }

  unsigned
  WordSize () const
  {
    return Is64Bit ? 8 : 4;
  }

  BUILT_ELF
  Build () const;
};

} // namespace ElfToPe::Test

#endif // ELF_TO_PE_TEST_TEST_ELF_H_
