/** @file
  Reading linked ELF files: what the reader takes from a sound file, and
  that every malformed field is refused with a message instead of a read
  outside the buffer (the host build runs this under AddressSanitizer).
**/

#include "ElfFile.h"
#include "TestElf.h"

#include <functional>

#include <gtest/gtest.h>

namespace ElfToPe {
namespace {

using Test::BUILT_ELF;
using Test::Poke;
using Test::TestElf;

// Builds small ELF files from a TestElf description, hands their bytes to ElfFile and checks the
// outcome, for the 32-bit and the 64-bit class in turn. One test reads back the values it
// described, another cuts the file at every length, and the last damages one field at a time.
// Damage is patched into the built bytes through Poke, at offsets that the small helper functions
// compute from the word size and BUILT_ELF supplies for the variable parts. A refusal has to
// arrive as a ConversionError thrown while the ElfFile is constructed.
TEST (ElfFileRead, TakesSectionsAndDynamicRelocations) {
  for (bool Is64Bit : { false, true }) {
    TestElf  Elf (Is64Bit);
    // Symbol 0 is the null entry that Build adds, so "Defined" is symbol 1 and "Missing" symbol 2.
    // The two relocations below cover both forms: one without a symbol, one against an undefined
    // symbol.
    Elf.Symbols     = { { "Defined", true }, { "Missing", false } };
    Elf.Relocations = {
      { 0x2C0, Elf.RelativeType (), 0, 0x284 },
      { 0x2C8, 1, 2, 0 },
    };

    ElfFile  File (Elf.Build ().Bytes);
    EXPECT_EQ (File.Is64Bit (), Is64Bit);
    EXPECT_EQ (File.Machine (), Is64Bit ? 62 : 3);
    EXPECT_EQ (File.Entry (), 0x240u);

    // Index 0 is the null section header, so the first described section is number 1.
    const ELF_SECTION  &Text = File.Sections ()[1];
    EXPECT_EQ (Text.Name, ".text");
    EXPECT_EQ (Text.Address, 0x240u);
    EXPECT_EQ (Text.Size, 0x30u);
    EXPECT_EQ (File.Contents (Text)[0], 0xCC);

    const std::vector<ELF_RELOCATION>  &Relocations = File.DynamicRelocations ();
    ASSERT_EQ (Relocations.size (), 2u);
    EXPECT_EQ (Relocations[0].Offset, 0x2C0u);
    EXPECT_EQ (Relocations[0].Type, 8u);
    EXPECT_EQ (Relocations[0].HasAddend, Is64Bit);
    // The description gives 0x284 in both classes, but Build stores an addend only in RELA
    // records. The IA-32 file uses REL, so there the reader has to report 0 and HasAddend false.
    EXPECT_EQ (Relocations[0].Addend, Is64Bit ? 0x284 : 0);
    EXPECT_TRUE (Relocations[0].SymbolName.empty ());
    EXPECT_EQ (Relocations[1].Type, 1u);
    EXPECT_EQ (Relocations[1].SymbolName, "Missing");
    EXPECT_TRUE (Relocations[1].SymbolUndefined);
  }
}

TEST (ElfFileRead, RefusesEveryTruncation) {
  for (bool Is64Bit : { false, true }) {
    TestElf               Elf (Is64Bit);
    Elf.Symbols     = { { "Defined", true } };
    Elf.Relocations = { { 0x2C0, 1, 1, 0 } };
    std::vector<uint8_t>  Bytes = Elf.Build ().Bytes;

    // Length stops one short of the full size, so the complete file is not tried. Build puts the
    // section header table last; even a cut of a single byte therefore damages a header, and no
    // prefix is a sound file.
    for (size_t Length = 0; Length < Bytes.size (); Length++) {
      // A separate vector of just Length bytes lets AddressSanitizer catch a read past the cut,
      // which would go unnoticed inside the full buffer.
      std::vector<uint8_t>  Prefix (Bytes.begin (), Bytes.begin () + Length);
      EXPECT_THROW (ElfFile File (Prefix), ConversionError) << "length " << Length;
    }
  }
}

// Field offsets of the test file, per class (Word is 4 or 8).
uint64_t ShOff (unsigned Word)      { return Word == 8 ? 40 : 32; }
uint64_t ShEntSize (unsigned Word)  { return Word == 8 ? 58 : 46; }
uint64_t ShNum (unsigned Word)      { return Word == 8 ? 60 : 48; }
uint64_t ShStrNdx (unsigned Word)   { return Word == 8 ? 62 : 50; }
uint64_t SecType ()                 { return 4; }
// Section header fields follow two 4-byte fields and then grow with Word: the address is at 12 in
// a 32-bit header and at 16 in a 64-bit one.
uint64_t SecAddress (unsigned Word) { return 8 + Word; }
uint64_t SecOffset (unsigned Word)  { return 8 + 2 * Word; }
uint64_t SecSize (unsigned Word)    { return 8 + 3 * Word; }
uint64_t SecLink (unsigned Word)    { return 8 + 4 * Word; }
// The constant is 16 rather than 8 because two 4-byte fields, link and info, precede the alignment
// word. This gives 36 for Word 4 and 56 for Word 8.
uint64_t SecEntSize (unsigned Word) { return 16 + 5 * Word; }

// One way to damage a file. Name labels a failure report, Corrupt patches a freshly built file in
// place, and Message is a part of the error text that identifies the check expected to fire.
struct CORRUPTION {
  const char                                         *Name;
  std::function<void (BUILT_ELF &, unsigned Word)>   Corrupt;
  const char                                         *Message;
};

TEST (ElfFileRead, RefusesMalformedFields) {
  // ~uint64_t (0) >> (64 - 8 * Word) is the largest value a field of Word bytes holds: 0xFFFFFFFF
  // for 4, all 64 bits for 8. NameSection + 1 equals the number of headers, since the name table
  // is the last section, and so tests the first index out of range. An offset of size - 8 leaves
  // room for 8 bytes where a header takes 40 or 64.
  const CORRUPTION  Cases[] = {
    { "magic", [] (BUILT_ELF &Elf, unsigned) { Elf.Bytes[1] = 'X'; }, "not an ELF file" },
    { "class", [] (BUILT_ELF &Elf, unsigned) { Elf.Bytes[4] = 3; }, "unknown ELF class 3" },
    { "byte order", [] (BUILT_ELF &Elf, unsigned) { Elf.Bytes[5] = 2; }, "not a little-endian" },
    { "machine of the other class",
      [] (BUILT_ELF &Elf, unsigned Word) { Poke (Elf.Bytes, 18, 2, Word == 8 ? 3 : 62); }, "does not match the class" },
    { "fixed-address executable",
      [] (BUILT_ELF &Elf, unsigned) { Poke (Elf.Bytes, 16, 2, 2); }, "not position independent" },
    { "relocatable object", [] (BUILT_ELF &Elf, unsigned) { Poke (Elf.Bytes, 16, 2, 1); }, "ELF type 1" },
    { "section table past the end",
      [] (BUILT_ELF &Elf, unsigned Word) { Poke (Elf.Bytes, ShOff (Word), Word, Elf.Bytes.size () - 8); },
      "section table runs past" },
    { "section table offset that wraps",
      [] (BUILT_ELF &Elf, unsigned Word) { Poke (Elf.Bytes, ShOff (Word), Word, ~uint64_t (0) >> (64 - 8 * Word)); },
      "section table runs past" },
    { "section header size", [] (BUILT_ELF &Elf, unsigned Word) { Poke (Elf.Bytes, ShEntSize (Word), 2, 8); },
      "is too small" },
    { "no sections", [] (BUILT_ELF &Elf, unsigned Word) { Poke (Elf.Bytes, ShNum (Word), 2, 0); }, "no section table" },
    { "name table index beyond the table",
      [] (BUILT_ELF &Elf, unsigned Word) { Poke (Elf.Bytes, ShStrNdx (Word), 2, Elf.NameSection + 1); },
      "is not a section" },
    { "name table that is not a string table",
      [] (BUILT_ELF &Elf, unsigned Word) { Poke (Elf.Bytes, ShStrNdx (Word), 2, 1); }, "not a string table" },
    { "section name outside the name table",
      [] (BUILT_ELF &Elf, unsigned) { Poke (Elf.Bytes, Elf.SectionHeader (1), 4, 0xFFFF); }, "name of section 1" },
    { "section data past the end",
      [] (BUILT_ELF &Elf, unsigned Word) { Poke (Elf.Bytes, Elf.SectionHeader (2) + SecOffset (Word), Word, Elf.Bytes.size ()); },
      "section '.rdata'" },
    { "section size past the end",
      [] (BUILT_ELF &Elf, unsigned Word) { Poke (Elf.Bytes, Elf.SectionHeader (3) + SecSize (Word), Word, ~uint64_t (0) >> (64 - 8 * Word)); },
      "section '.data'" },
    { "section addresses that wrap",
      [] (BUILT_ELF &Elf, unsigned Word) {
        // .text is 0x30 bytes long, so starting it 0x10 below the highest address carries its end
        // past the top of the class's address space: 0xFFFFFFEF + 0x30 = 0x10000001F in the 32-bit
        // file.
        Poke (Elf.Bytes, Elf.SectionHeader (1) + SecAddress (Word), Word, (~uint64_t (0) >> (64 - 8 * Word)) - 0x10);
      },
      "wraps around" },
    { "relocation record size",
      [] (BUILT_ELF &Elf, unsigned Word) { Poke (Elf.Bytes, Elf.SectionHeader (Elf.RelocationSection) + SecEntSize (Word), Word, 5); },
      "has records of 5 bytes" },
    { "relocations linked to a section that is not a symbol table",
      [] (BUILT_ELF &Elf, unsigned Word) { Poke (Elf.Bytes, Elf.SectionHeader (Elf.RelocationSection) + SecLink (Word), 4, 1); },
      "not a symbol table" },
    { "symbol index beyond the symbol table",
      [] (BUILT_ELF &Elf, unsigned Word) {
        // The info word follows the offset word of the first record. The symbol index sits above
        // bit 32 in the 64-bit class and above bit 8 in the 32-bit one, where symbol 9 with type 1
        // becomes 0x901. The table holds only the null symbol and "Defined".
        uint64_t  Info = Elf.RelocationData + Word;
        Poke (Elf.Bytes, Info, Word, Word == 8 ? (uint64_t (9) << 32) | 1 : (9 << 8) | 1);
      },
      "refers to symbol 9" },
    { "symbol name outside the string table",
      [] (BUILT_ELF &Elf, unsigned) { Poke (Elf.Bytes, Elf.SymbolData, 4, 0xFFFF); }, "name of symbol 1" },
    { "packed relative relocations",
      [] (BUILT_ELF &Elf, unsigned) { Poke (Elf.Bytes, Elf.SectionHeader (Elf.RelocationSection) + SecType (), 4, 19); },
      "packed relative relocations" },
  };

  for (bool Is64Bit : { false, true }) {
    TestElf  Elf (Is64Bit);
    // The relocation and symbol cases need a record to damage, so the description has one
    // relocation that refers to symbol 1.
    Elf.Symbols     = { { "Defined", true } };
    Elf.Relocations = { { 0x2C0, 1, 1, 0 } };

    for (const CORRUPTION &Case : Cases) {
      // Each case starts from a new build; otherwise an earlier case's damage could trigger the
      // error expected of a later one.
      BUILT_ELF  Built = Elf.Build ();
      Case.Corrupt (Built, Elf.WordSize ());
      try {
        ElfFile  File (Built.Bytes);
        // Reached only when the constructor accepted the damaged file. The failure is not fatal,
        // so the remaining cases still run.
        ADD_FAILURE () << Case.Name << " (" << (Is64Bit ? 64 : 32) << "-bit) was accepted";
      } catch (const ConversionError &Error) {
        // Matching the text, not just the exception type, shows that the intended check refused
        // the file and not another one that happened to fail first.
        EXPECT_NE (std::string (Error.what ()).find (Case.Message), std::string::npos)
          << Case.Name << " (" << (Is64Bit ? 64 : 32) << "-bit): " << Error.what ();
      }
    }
  }
}

} // namespace
} // namespace ElfToPe
