/** @file
  Small ELF files for the conversion tests.
**/

#include "TestElf.h"

#include <stdexcept>

namespace ElfToPe::Test {

namespace {

// Turns the description held in a TestElf into the bytes of an ELF file. Build places the
// described sections at offsets equal to their addresses, appends the relocation, symbol and name
// tables, then writes the section headers and finally the file header. Every table also leaves a
// HEADER in one list, whose order fixes the section indices that links and BUILT_ELF refer to.
// Build changes nothing in the description, so one TestElf can be built repeatedly.
constexpr uint32_t  kProgbits = 1;
constexpr uint32_t  kStrtab   = 3;
constexpr uint32_t  kRela     = 4;
constexpr uint32_t  kRel      = 9;
constexpr uint32_t  kDynsym   = 11;
constexpr uint64_t  kWrite    = 1;
constexpr uint64_t  kAlloc    = 2;
constexpr uint64_t  kExec     = 4;

uint64_t
Align (
  uint64_t  Value,
  uint64_t  Alignment
  )
{
  // Rounds up and leaves multiples alone: with alignment 0x40, 0x300 stays 0x300 and 0x301 becomes
  // 0x340. Alignment must not be zero.
  return (Value + Alignment - 1) / Alignment * Alignment;
}

/// A string table under construction; offset 0 is the empty name.
struct STRING_TABLE {
  std::vector<uint8_t>    Bytes { 0 };

  uint32_t
  Add (
    const std::string  &Text
    )
  {
    // The offset is taken before the text is appended. The first name gets 1; after ".text" and
    // its terminator the next gets 7. Equal names are stored again, not shared.
    uint32_t  Offset = static_cast<uint32_t> (Bytes.size ());
    Bytes.insert (Bytes.end (), Text.begin (), Text.end ());
    Bytes.push_back (0);
    return Offset;
  }
};

// A section header independent of the class: Build narrows the 64-bit fields to the word size when
// it writes them. Address and Offset are separate because the section name table has a file offset
// but no address.
struct HEADER {
  uint32_t    Name;
  uint32_t    Type;
  uint64_t    Flags;
  uint64_t    Address;
  uint64_t    Offset;
  uint64_t    Size;
  uint32_t    Link;
  uint64_t    Alignment;
  uint64_t    EntrySize;
};

} // namespace

void
Poke (
  std::vector<uint8_t>  &Bytes,
  uint64_t              Offset,
  unsigned              Width,
  uint64_t              Value
  )
{
  // The check precedes the first store, so a refused write leaves the bytes unchanged.
  if (Offset + Width > Bytes.size ()) {
    throw std::out_of_range ("poke outside the test file");
  }

  for (unsigned Index = 0; Index < Width; Index++) {
    // Bits of Value above Width bytes are dropped: 0x1234 with Width 1 stores only 0x34.
    Bytes[Offset + Index] = static_cast<uint8_t> (Value >> (8 * Index));
  }
}

TestElf::TestElf (
  bool  Is64Bit
  ) : Is64Bit (Is64Bit), Machine (Is64Bit ? 62 : 3), UseRela (Is64Bit)
{
  // The order matters: these become sections 1 to 3, and Build attaches defined symbols to section
  // 1. Each section has its own fill byte, so a test can tell where a byte came from; the gaps
  // between them, such as 0x270 to 0x280, are zero.
  Sections = {
    { ".text",  kProgbits, kAlloc | kExec,  0x240, 0x30, 16, std::vector<uint8_t> (0x30, 0xCC) },
    { ".rdata", kProgbits, kAlloc | kWrite, 0x280, 0x20, 8,  std::vector<uint8_t> (0x20, 0x11) },
    { ".data",  kProgbits, kAlloc | kWrite, 0x2C0, 0x40, 8,  std::vector<uint8_t> (0x40, 0x22) },
  };
}

// The reference points into Sections, so adding or removing sections can invalidate it. With
// duplicate names the first one is returned.
TEST_SECTION &
TestElf::Section (
  const std::string  &Name
  )
{
  for (TEST_SECTION &Candidate : Sections) {
    if (Candidate.Name == Name) {
      return Candidate;
    }
  }

  throw std::out_of_range ("no test section " + Name);
}

BUILT_ELF
TestElf::Build () const
{
  const unsigned        Word       = WordSize ();
  const uint64_t        HeaderSize = Is64Bit ? 64 : 52;
  const uint32_t        SymbolSize = Is64Bit ? 24 : 16;
  // REL records hold an offset and an info word, and RELA adds an addend word: 8 or 12 bytes in
  // the 32-bit class, 16 or 24 in the 64-bit one.
  const uint32_t        RecordSize = (Is64Bit ? 16 : 8) + (UseRela ? Word : 0);
  BUILT_ELF             Built {};
  std::vector<uint8_t>  &Bytes = Built.Bytes;
  STRING_TABLE          Names;
  STRING_TABLE          SymbolNames;
  // ELF reserves section index 0 for a header of zeros, so the list starts with one.
  std::vector<HEADER>   Headers (1, HEADER {});

  auto  PlaceAt = [&Bytes] (uint64_t Offset, const std::vector<uint8_t> &Data) {
    // The file only ever grows here, and any gap is filled with zeros.
    if (!Data.empty () && Bytes.size () < Offset + Data.size ()) {
      Bytes.resize (Offset + Data.size (), 0);
    }

    std::copy (Data.begin (), Data.end (), Bytes.begin () + Offset);
  };

  // Reserves the file header's bytes, which are filled in at the very end.
  Bytes.resize (HeaderSize, 0);
  for (const TEST_SECTION &Section : Sections) {
    PlaceAt (Section.Address, Section.Data);
    // The header takes Size from the description, not from the data, so a section can occupy
    // memory without file bytes; its offset is then 0.
    Headers.push_back ({ Names.Add (Section.Name), Section.Type, Section.Flags, Section.Address,
                         Section.Data.empty () ? 0 : Section.Address, Section.Size, 0, Section.Alignment, 0 });
  }

  // Dynamic tables, each at an offset equal to its address, as the linker
  // lays them out after .data.
  std::vector<uint8_t>  Records;
  for (const TEST_RELOCATION &Relocation : Relocations) {
    std::vector<uint8_t>  Record (RecordSize, 0);
    // The class decides how symbol and type share the info word. Symbol 2 with type 1 gives
    // 0x200000001 in 64 bits and 0x201 in 32 bits.
    uint64_t              Info = Is64Bit ? (uint64_t (Relocation.Symbol) << 32) | Relocation.Type
                                         : (uint64_t (Relocation.Symbol) << 8) | Relocation.Type;
    Poke (Record, 0, Word, Relocation.Offset);
    Poke (Record, Word, Word, Info);
    if (UseRela) {
      Poke (Record, 2 * Word, Word, static_cast<uint64_t> (Relocation.Addend));
    }

    Records.insert (Records.end (), Record.begin (), Record.end ());
  }

  // The table begins with the zeroed null symbol, which is why relocations count from Symbols + 1.
  std::vector<uint8_t>  SymbolTable (SymbolSize, 0);
  for (const TEST_SYMBOL &Symbol : Symbols) {
    std::vector<uint8_t>  Entry (SymbolSize, 0);
    Poke (Entry, 0, 4, SymbolNames.Add (Symbol.Name));
    // The two classes order symbol fields differently: value and size come before the info byte in
    // the 32-bit entry and after the section index in the 64-bit one. Both stay zero.
    Poke (Entry, Is64Bit ? 4 : 12, 1, 0x10);                   // global, no type
    Poke (Entry, Is64Bit ? 6 : 14, 2, Symbol.Defined ? 1 : 0);  // section index
    SymbolTable.insert (SymbolTable.end (), Entry.begin (), Entry.end ());
  }

  uint64_t  Offset = Align (Bytes.size (), 0x40);
  // The list's length before the push is the index the next header will get. The relocation header
  // links to the symbol table and that one to its string table before either target is in the
  // list, so these three pushes must stay adjacent and in this order.
  Built.RelocationSection = static_cast<uint32_t> (Headers.size ());
  Built.SymbolSection     = Built.RelocationSection + 1;
  Built.RelocationData    = Offset;
  Headers.push_back ({ Names.Add (UseRela ? ".rela.dyn" : ".rel.dyn"), UseRela ? kRela : kRel, kAlloc, Offset, Offset,
                       Records.size (), Built.SymbolSection, Word, RecordSize });
  PlaceAt (Offset, Records);

  Offset            = Align (Bytes.size (), 8);
  // Skips the null entry, so that tests patch symbol 1.
  Built.SymbolData  = Offset + SymbolSize;
  Headers.push_back ({ Names.Add (".dynsym"), kDynsym, kAlloc, Offset, Offset, SymbolTable.size (),
                       Built.SymbolSection + 1, Word, SymbolSize });
  PlaceAt (Offset, SymbolTable);

  Offset = Bytes.size ();
  Headers.push_back ({ Names.Add (".dynstr"), kStrtab, kAlloc, Offset, Offset, SymbolNames.Bytes.size (), 0, 1, 0 });
  PlaceAt (Offset, SymbolNames.Bytes);

  Built.NameSection = static_cast<uint32_t> (Headers.size ());
  // The name table contains its own name, so this Add has to come before its size is recorded and
  // its bytes are placed. A name added later would be missing from the file.
  uint32_t  NameOfNames = Names.Add (".shstrtab");
  Offset = Bytes.size ();
  Headers.push_back ({ NameOfNames, kStrtab, 0, 0, Offset, Names.Bytes.size (), 0, 1, 0 });
  PlaceAt (Offset, Names.Bytes);

  Built.SectionHeaderSize = Is64Bit ? 64 : 40;
  Built.SectionTable      = Align (Bytes.size (), 8);
  // The section table ends the file with no padding after it; the truncation test depends on that.
  // Zero filling also supplies the header fields not written below.
  Bytes.resize (Built.SectionTable + Headers.size () * Built.SectionHeaderSize, 0);
  for (size_t Index = 0; Index < Headers.size (); Index++) {
    const HEADER  &Header = Headers[Index];
    uint64_t      At      = Built.SectionHeader (static_cast<uint32_t> (Index));
    unsigned      Step    = Word;

    Poke (Bytes, At, 4, Header.Name);
    Poke (Bytes, At + 4, 4, Header.Type);
    Poke (Bytes, At + 8, Step, Header.Flags);
    Poke (Bytes, At + 8 + Step, Step, Header.Address);
    Poke (Bytes, At + 8 + 2 * Step, Step, Header.Offset);
    Poke (Bytes, At + 8 + 3 * Step, Step, Header.Size);
    Poke (Bytes, At + 8 + 4 * Step, 4, Header.Link);
    // Skips the 4-byte info field after the link: with a Step of 4 the link is at 24, info at 28
    // and the alignment at 32.
    Poke (Bytes, At + 16 + 4 * Step, Step, Header.Alignment);
    Poke (Bytes, At + 16 + 5 * Step, Step, Header.EntrySize);
  }

  // The file header last: it needs the section table's place.
  const uint8_t  Ident[] = { 0x7F, 'E', 'L', 'F', uint8_t (Is64Bit ? 2 : 1), 1, 1 };
  // Only 7 of the 16 identification bytes are given; the rest stay zero.
  std::copy (std::begin (Ident), std::end (Ident), Bytes.begin ());
  Poke (Bytes, 16, 2, FileType);
  Poke (Bytes, 18, 2, Machine);
  Poke (Bytes, 20, 4, 1);
  Poke (Bytes, 24, Word, Entry);
  Poke (Bytes, Is64Bit ? 40 : 32, Word, Built.SectionTable);
  Poke (Bytes, Is64Bit ? 52 : 40, 2, HeaderSize);
  Poke (Bytes, Is64Bit ? 58 : 46, 2, Built.SectionHeaderSize);
  // The count includes the null header. The default description gives 8: the null entry, three
  // sections, and the relocation, symbol, string and name tables.
  Poke (Bytes, Is64Bit ? 60 : 48, 2, Headers.size ());
  Poke (Bytes, Is64Bit ? 62 : 50, 2, Built.NameSection);
  return Built;
}

} // namespace ElfToPe::Test
