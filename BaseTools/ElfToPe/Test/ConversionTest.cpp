/** @file
  Converting ELF files into PE images: the layout and headers a UEFI loader
  checks, the relocations and the debug record, and the ELF files that must
  be refused.
**/

#include "ElfFile.h"
#include "PeImage.h"
#include "PeView.h"
#include "TestElf.h"

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

namespace ElfToPe {
namespace {

using Test::Peek;
using Test::PE_SECTION;
using Test::PE_VIEW;
using Test::Poke;
using Test::ReadPe;
using Test::TestElf;

constexpr const char  *kDebugName = "/build/elf/X64/Probe.elf";

// Takes a test file through the same steps as the tool: build the bytes, parse them, convert. The
// default subsystem is a valid one, so a test that does not care about it can only fail for its
// own reason.
std::vector<uint8_t>
Convert (
  const TestElf  &Elf,
  uint16_t       Subsystem = 11
  )
{
  ElfFile  File (Elf.Build ().Bytes);
  return ConvertElfToPe (File, { Subsystem, kDebugName });
}

/// The test file with two pointers in .data (one to .rdata, one to .text)
/// and one in .rdata (to .data), as relative relocations.  REL files keep
/// the target in the slot, RELA files in the addend; the slots start out
/// as 0x22 or 0x11 filler either way, so a RELA addend that is not stored
/// shows.
TestElf
ElfWithPointers (
  bool  Is64Bit
  )
{
  TestElf   Elf (Is64Bit);
  unsigned  Word = Elf.WordSize ();
  // The slots are deliberately not in address order, so the tests can see that the fix-ups get
  // sorted. With 8-byte words they are 0x2C8, 0x2C0 and 0x288.
  struct {
    uint64_t    Slot;
    uint64_t    Target;
  } const   Pointers[] = { { 0x2C0 + Word, 0x280 }, { 0x2C0, 0x250 }, { 0x288, 0x2C4 } };

  // An entry inside .text, not at its start of 0x240, so it cannot be confused with BaseOfCode.
  Elf.Entry = 0x248;
  for (const auto &Pointer : Pointers) {
    Elf.Relocations.push_back ({ Pointer.Slot, Elf.RelativeType (), 0, Elf.UseRela ? int64_t (Pointer.Target) : 0 });
    if (!Elf.UseRela) {
      std::vector<uint8_t>  &Data = (Pointer.Slot >= 0x2C0) ? Elf.Section (".data").Data : Elf.Section (".rdata").Data;
      // Poke gets an offset into the section's data, so the section address is subtracted: slot
      // 0x288 in .rdata, which starts at 0x280, is offset 8.
      Poke (Data, Pointer.Slot - (Pointer.Slot >= 0x2C0 ? 0x2C0 : 0x280), Word, Pointer.Target);
    }
  }

  return Elf;
}

struct EXPECTED_SECTION {
  const char    *Name;
  uint32_t      Characteristics;
};

// Expected values are written as literal numbers rather than the tool's constants, so a wrong
// constant in PeFormat.h makes the test fail. For example, 0x60000020 is code (0x20), execute
// (0x20000000) and read (0x40000000).
TEST (ElfToPeConversion, WritesAMemoryImageWithConsistentHeaders) {
  const EXPECTED_SECTION  Expected[] = {
    { ".text",  0x60000020 },
    { ".rdata", 0x40000040 },
    { ".data",  0xC0000040 },
    { ".dbgdir", 0x40000040 },
    { ".reloc", 0x42000040 },
  };

  for (bool Is64Bit : { false, true }) {
    SCOPED_TRACE (Is64Bit ? "x86-64" : "IA-32");
    TestElf               Elf   = ElfWithPointers (Is64Bit);
    std::vector<uint8_t>  Image = Convert (Elf, 10);
    PE_VIEW               Pe    = ReadPe (Image);

    EXPECT_EQ (Pe.Machine, Is64Bit ? 0x8664 : 0x014C);
    EXPECT_EQ (Pe.Magic, Is64Bit ? 0x20B : 0x10B);
    // Both have the executable bit 0x0002; x86-64 adds large-address-aware (0x0020), IA-32 the
    // 32-bit machine bit (0x0100).
    EXPECT_EQ (Pe.Characteristics, Is64Bit ? 0x0022 : 0x0102);
    EXPECT_EQ (Pe.Subsystem, 10);
    EXPECT_EQ (Pe.ImageBase, 0u);
    EXPECT_EQ (Pe.SectionAlignment, 0x40u);
    EXPECT_EQ (Pe.FileAlignment, 0x40u);
    EXPECT_EQ (Pe.DirectoryCount, 16u);
    EXPECT_EQ (Pe.AddressOfEntryPoint, 0x248u);
    EXPECT_EQ (Pe.SizeOfImage, Image.size ());
    // The headers must end by 0x240, where .text starts. Five sections need 0x210 bytes on x86-64,
    // which pads to exactly 0x240, and 0x200 on IA-32.
    EXPECT_LE (Pe.SizeOfHeaders, 0x240u);
    EXPECT_EQ (Pe.SizeOfHeaders % 0x40, 0u);

    ASSERT_EQ (Pe.Sections.size (), std::size (Expected));
    uint32_t  CodeSize = 0;
    uint32_t  DataSize = 0;
    // Starting from the end of the headers lets one check in the loop cover both cases: the first
    // section must not lie in the headers, nor a later one in the section before it.
    uint32_t  End      = Pe.SizeOfHeaders;
    for (size_t Index = 0; Index < Pe.Sections.size (); Index++) {
      const PE_SECTION  &Section = Pe.Sections[Index];
      SCOPED_TRACE (Section.Name);
      EXPECT_EQ (Section.Name, Expected[Index].Name);
      EXPECT_EQ (Section.Characteristics, Expected[Index].Characteristics);
      EXPECT_EQ (Section.PointerToRawData, Section.VirtualAddress);
      // Rounds up to 0x40 independently of the tool's own helper: 0x41 becomes 0x80.
      EXPECT_EQ (Section.SizeOfRawData, (Section.VirtualSize + 0x3F) & ~0x3Fu);
      EXPECT_GE (Section.VirtualAddress, End);
      End = Section.VirtualAddress + Section.SizeOfRawData;
      ((Section.Characteristics & 0x20) != 0 ? CodeSize : DataSize) += Section.SizeOfRawData;
    }

    // No bytes may follow the last section's padding.
    EXPECT_EQ (End, Pe.SizeOfImage);
    EXPECT_EQ (Pe.SizeOfCode, CodeSize);
    EXPECT_EQ (Pe.SizeOfInitializedData, DataSize);
    EXPECT_EQ (Pe.BaseOfCode, 0x240u);
    // A PE32+ header has no BaseOfData field, so 0 is expected for x86-64.
    EXPECT_EQ (Pe.BaseOfData, Is64Bit ? 0u : 0x280u);

    // The code lies at its address (the dynamic tables, after .data in
    // the ELF file, are not among the sections).
    const std::vector<uint8_t>  &Code = Elf.Section (".text").Data;
    EXPECT_TRUE (std::equal (Code.begin (), Code.end (), Image.begin () + 0x240));
  }
}

TEST (ElfToPeConversion, TurnsRelativeRelocationsIntoBaseRelocations) {
  for (bool Is64Bit : { false, true }) {
    SCOPED_TRACE (Is64Bit ? "x86-64" : "IA-32");
    TestElf               Elf   = ElfWithPointers (Is64Bit);
    unsigned              Word  = Elf.WordSize ();
    std::vector<uint8_t>  Image = Convert (Elf);
    PE_VIEW               Pe    = ReadPe (Image);
    // The fix-up type as it sits in the top four bits of an entry: type 10 gives 0xA000, type 3
    // gives 0x3000.
    const uint16_t        Type  = Is64Bit ? 0xA000 : 0x3000;

    // Slots hold their targets relative to the image (linked at 0).
    EXPECT_EQ (Peek (Image, 0x2C0, Word), 0x250u);
    EXPECT_EQ (Peek (Image, 0x2C0 + Word, Word), 0x280u);
    EXPECT_EQ (Peek (Image, 0x288, Word), 0x2C4u);
    // The first filler byte after the two slots would change if a store were wider than the
    // target's word.
    EXPECT_EQ (Image[0x2C0 + 2 * Word], 0x22) << "bytes after the slots are untouched";

    const PE_SECTION  &Reloc = Pe.Sections.back ();
    EXPECT_EQ (Pe.RelocationRva, Reloc.VirtualAddress);
    EXPECT_EQ (Pe.RelocationSize, Reloc.VirtualSize);
    // All three slots lie in page 0, so there is one block: 8 bytes of header, three entries of 2
    // bytes and one padding entry make 16.
    ASSERT_EQ (Pe.RelocationSize, 16u);
    EXPECT_EQ (Peek (Image, Pe.RelocationRva, 4), 0u);
    EXPECT_EQ (Peek (Image, Pe.RelocationRva + 4, 4), 16u);
    // Entries are expected in ascending order, although ElfWithPointers lists the slot at 0x288
    // last.
    EXPECT_EQ (Peek (Image, Pe.RelocationRva + 8, 2), Type | 0x288u);
    EXPECT_EQ (Peek (Image, Pe.RelocationRva + 10, 2), Type | 0x2C0u);
    EXPECT_EQ (Peek (Image, Pe.RelocationRva + 12, 2), Type | (0x2C0u + Word));
    EXPECT_EQ (Peek (Image, Pe.RelocationRva + 14, 2), 0u);
  }
}

TEST (ElfToPeConversion, RecordsTheElfPathInACodeViewEntry) {
  std::vector<uint8_t>  Image = Convert (ElfWithPointers (true));
  PE_VIEW               Pe    = ReadPe (Image);
  std::string           Name  = kDebugName;

  ASSERT_EQ (Pe.DebugSize, 28u);
  // Index 3 is .dbgdir, which follows the three loaded sections.
  EXPECT_EQ (Pe.DebugRva, Pe.Sections[3].VirtualAddress);
  EXPECT_EQ (Peek (Image, Pe.DebugRva + 12, 4), 2u) << "CodeView type";
  EXPECT_EQ (Peek (Image, Pe.DebugRva + 16, 4), 24 + Name.size () + 1);

  // Offsets 20 and 24 of the directory entry hold the record's address and its file offset, which
  // must be equal in a memory image.
  uint32_t  Record = uint32_t (Peek (Image, Pe.DebugRva + 20, 4));
  EXPECT_EQ (Peek (Image, Pe.DebugRva + 24, 4), Record) << "file offset equals address";
  EXPECT_EQ (std::string (Image.begin () + Record, Image.begin () + Record + 4), "RSDS");
  // The string is read up to its first zero byte, so this checks the terminator as well as the
  // name.
  EXPECT_EQ (std::string (reinterpret_cast<const char *> (&Image[Record + 24])), Name);
}

TEST (ElfToPeConversion, ZeroFilledDataTakesRoomInTheFile) {
  TestElf  Elf (true);
  // The section claims 0x1000 bytes but supplies none, so the converter must provide the zeros
  // itself.
  Elf.Section (".data") = { ".data", 8, 3, 0x2C0, 0x1000, 64, {} };    // SHT_NOBITS

  std::vector<uint8_t>  Image = Convert (Elf);
  PE_VIEW               Pe    = ReadPe (Image);

  EXPECT_EQ (Pe.Sections[2].Name, ".data");
  EXPECT_EQ (Pe.Sections[2].SizeOfRawData, 0x1000u);
  // The range is 0x1000 bytes long, so a count of 0x1000 means that each of them is zero.
  EXPECT_EQ (std::count (Image.begin () + 0x2C0, Image.begin () + 0x12C0, 0), 0x1000);
  EXPECT_EQ (Pe.SizeOfImage, Image.size ());
}

// Change turns an otherwise convertible file into one that must be refused, and Message is a part
// of the expected error text. Matching the text shows that the intended check refused the file,
// not another one.
struct REFUSAL {
  const char                        *Name;
  std::function<void (TestElf &)>   Change;
  const char                        *Message;
};

TEST (ElfToPeConversion, RefusesWhatAPeImageCannotExpress) {
  const REFUSAL  Cases[] = {
    { "absolute relocation against a symbol",
      [] (TestElf &Elf) {
        Elf.Symbols     = { { "Counter", true } };
        // The fields are slot, type, symbol index and addend. Type 1 is the absolute word
        // relocation on both machines, and index 1 is the first listed symbol because ELF reserves
        // index 0.
        Elf.Relocations = { { 0x2C0, 1, 1, 0 } };
      },
      "at 0x2C0 against 'Counter' cannot become a base relocation" },
    { "reference to an undefined symbol",
      [] (TestElf &Elf) {
        Elf.Symbols     = { { "Counter", true }, { "Missing", false } };
        // Index 2 selects 'Missing', so the message must name that symbol and not the defined one
        // before it.
        Elf.Relocations = { { 0x2C0, 6, 2, 0 } };
      },
      "undefined symbol 'Missing' at 0x2C0" },
    { "relative relocation outside every section",
      [] (TestElf &Elf) { Elf.Relocations = { { 0x1000, Elf.RelativeType (), 0, 0 } }; },
      "at 0x1000 lies outside" },
    { "relative slot running past the end of its section",
      [] (TestElf &Elf) { Elf.Relocations = { { 0x2FE, Elf.RelativeType (), 0, 0 } }; },
      "at 0x2FE lies outside" },
    { "allocated section the layout does not place",
      [] (TestElf &Elf) { Elf.Sections.push_back ({ ".init_array", 14, 3, 0x300, 8, 8, std::vector<uint8_t> (8, 0) }); },
      "'.init_array' at 0x300 is not one the image layout places" },
    { "misaligned section",
      [] (TestElf &Elf) { Elf.Section (".data").Address = 0x2D0; },
      "'.data' at 0x2D0 needs alignment" },
    { "section that needs a larger alignment",
      [] (TestElf &Elf) { Elf.Section (".rdata").Alignment = 0x1000; },
      "'.rdata' at 0x280 needs alignment 0x1000" },
    { "overlapping sections",
      [] (TestElf &Elf) { Elf.Section (".rdata").Size = 0x48; Elf.Section (".rdata").Data.resize (0x48); },
      "'.rdata' and '.data' overlap" },
    { "entry point outside .text",
      [] (TestElf &Elf) { Elf.Entry = 0x280; },
      "entry point 0x280 does not lie in .text" },
    { "no room for the PE headers",
      [] (TestElf &Elf) { Elf.Section (".text").Address = 0x100; Elf.Entry = 0x100; },
      "the PE headers need" },
    { "section beyond the largest image",
      [] (TestElf &Elf) { Elf.Section (".data") = { ".data", 8, 3, 0x40000000, 0x40, 8, {} }; },
      "beyond the largest image" },
  };

  for (bool Is64Bit : { false, true }) {
    for (const REFUSAL &Case : Cases) {
      // A fresh file for each case keeps one case's change from leaking into the next.
      TestElf  Elf (Is64Bit);
      Case.Change (Elf);
      try {
        Convert (Elf);
        // Reached only when Convert did not throw. ADD_FAILURE records the failure without ending
        // the test, so the remaining cases still run.
        ADD_FAILURE () << Case.Name << " (" << (Is64Bit ? 64 : 32) << "-bit) was accepted";
      } catch (const ConversionError &Error) {
        EXPECT_NE (std::string (Error.what ()).find (Case.Message), std::string::npos)
          << Case.Name << " (" << (Is64Bit ? 64 : 32) << "-bit): " << Error.what ();
      }
    }
  }
}

TEST (ElfToPeConversion, RefusesSubsystemsOutsideUefi) {
  // 9 and 14 are the values just outside the accepted range of 10 to 13, so an off-by-one at
  // either end shows.
  for (uint16_t Subsystem : { 0, 3, 9, 14 }) {
    EXPECT_THROW (Convert (TestElf (true), Subsystem), ConversionError) << Subsystem;
  }

  // Without this half, a check that refused every subsystem would pass the test.
  for (uint16_t Subsystem : { 10, 11, 12, 13 }) {
    EXPECT_NO_THROW (Convert (TestElf (true), Subsystem)) << Subsystem;
  }
}

} // namespace
} // namespace ElfToPe
