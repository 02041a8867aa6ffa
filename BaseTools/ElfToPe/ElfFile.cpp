/** @file
  Reading and checking a linked ELF file.
**/

#include "ElfFile.h"

#include "ElfFormat.h"

#include <algorithm>
#include <utility>

namespace ElfToPe {

namespace {

// Field offsets that differ between the classes; the rest are shared.
struct ELF_CLASS_OFFSETS {
  uint8_t    Entry;
  uint8_t    SectionTableOffset;
  uint8_t    SectionEntrySize;
  uint8_t    SectionCount;
  uint8_t    NameTableIndex;
  // Section header.
  uint8_t    SectionFlags;
  uint8_t    SectionAddress;
  uint8_t    SectionOffset;
  uint8_t    SectionSize;
  uint8_t    SectionLink;
  uint8_t    SectionAlignment;
  // The size of one record inside the section, such as a symbol; SectionEntrySize above is the
  // size of a section header itself.
  uint8_t    SectionEntrySizeField;
  // Symbol.
  uint8_t    SymbolSectionIndex;
};

// The values are matched to the members by position, so a member that is added or moved needs the
// same change in both tables.
constexpr ELF_CLASS_OFFSETS  kElf32Offsets = { 24, 32, 46, 48, 50, 8, 12, 16, 20, 24, 32, 36, 14 };
constexpr ELF_CLASS_OFFSETS  kElf64Offsets = { 24, 40, 58, 60, 62, 8, 16, 24, 32, 40, 48, 56, 6 };

const ELF_CLASS_OFFSETS &
Offsets (
  bool  Is64Bit
  )
{
  return Is64Bit ? kElf64Offsets : kElf32Offsets;
}

const ELF_CLASS_LAYOUT &
Layout (
  bool  Is64Bit
  )
{
  return Is64Bit ? kElf64Layout : kElf32Layout;
}

std::string
SectionLabel (
  const ELF_SECTION  &Section
  )
{
  return "section '" + Section.Name + "'";
}

} // namespace

// The order matters: the header fixes the class, which sets the width and offset of later fields,
// and all sections must be listed before a relocation table can follow its link to a symbol table
// that may come after it.
ElfFile::ElfFile (
  std::vector<uint8_t>  Bytes
  ) : mBytes (std::move (Bytes))
{
  ReadHeader ();
  ReadSections ();
  for (const ELF_SECTION &Section : mSections) {
    if ((Section.Flags & kShfAlloc) == 0) {
      // Relocations kept for the debugger (--emit-relocs) are not the
      // image's business.
      continue;
    }

    // Rejected, not skipped: leaving these out would silently lose pointers the loader has to
    // adjust.
    if (Section.Type == kShtRelr) {
      throw ConversionError (SectionLabel (Section) + " holds packed relative relocations, which this tool does not read; "
                             "link without -z pack-relative-relocs");
    }

    if (Section.Type == kShtRel || Section.Type == kShtRela) {
      ReadRelocations (Section);
    }
  }
}

// Reads a field that is 4 bytes in the 32-bit class and 8 in the 64-bit class. It depends on
// mIs64Bit, so it must not be used before ReadHeader has set that.
uint64_t
ElfFile::ReadWord (
  uint64_t    Offset,
  const char  *What
  ) const
{
  return Reader ().ReadUnsigned (Offset, mIs64Bit ? 8 : 4, What);
}

void
ElfFile::ReadHeader ()
{
  ByteReader  File = Reader ();

  // The size test comes first because the comparison reads from mBytes unchecked; it also covers
  // the class, encoding and version bytes read next.
  if (File.Size () < 16 || !std::equal (std::begin (kElfMagic), std::end (kElfMagic), mBytes.begin ())) {
    throw ConversionError ("not an ELF file");
  }

  uint8_t  Class = File.Read8 (4, "ELF class");
  if (Class != kElfClass32 && Class != kElfClass64) {
    throw ConversionError ("unknown ELF class " + std::to_string (Class));
  }

  mIs64Bit = (Class == kElfClass64);
  if (File.Read8 (5, "ELF data encoding") != kElfDataLsb) {
    throw ConversionError ("not a little-endian ELF file");
  }

  if (File.Read8 (6, "ELF version") != kElfVersion) {
    throw ConversionError ("unknown ELF version");
  }

  // The header is 52 or 64 bytes, so this can be tested only once the class is known. After it,
  // the fixed-offset header reads below stay in range.
  if (File.Size () < Layout (mIs64Bit).FileHeaderSize) {
    throw ConversionError ("ELF file header is truncated");
  }

  const ELF_CLASS_OFFSETS  &Field = Offsets (mIs64Bit);
  uint16_t                 Type   = File.Read16 (16, "ELF type");
  mMachine = File.Read16 (18, "ELF machine");
  // Class and machine must agree: a 32-bit file for x86-64 is refused just like a 64-bit file for
  // IA-32.
  if (mIs64Bit ? mMachine != kElfMachineX86_64 : mMachine != kElfMachine386) {
    throw ConversionError ("ELF machine " + std::to_string (mMachine) + " does not match the class: "
                           "images are 32-bit IA-32 or 64-bit x86-64");
  }

  if (Type == kElfTypeExec) {
    throw ConversionError ("the ELF file is not position independent (link it with -pie)");
  }

  if (Type != kElfTypeDyn) {
    throw ConversionError ("ELF type " + std::to_string (Type) + " is not a linked position-independent executable");
  }

  mEntry              = ReadWord (Field.Entry, "entry point");
  mSectionTableOffset = ReadWord (Field.SectionTableOffset, "section table offset");
  mSectionEntrySize   = File.Read16 (Field.SectionEntrySize, "section header size");
  mSectionCount       = File.Read16 (Field.SectionCount, "section count");
  mNameTableIndex     = File.Read16 (Field.NameTableIndex, "section name table index");

  if (mSectionCount == 0 || mNameTableIndex >= kShnLoReserve) {
    // Counts that overflow the header are kept in section 0 (extended
    // numbering); an image never has that many sections.
    throw ConversionError ("the ELF file has no section table (or uses extended section numbering)");
  }

  // Larger headers are accepted, because ReadSections steps by the stated size and reads just the
  // fields it knows.
  if (mSectionEntrySize < Layout (mIs64Bit).SectionHeaderSize) {
    throw ConversionError ("section header size " + std::to_string (mSectionEntrySize) + " is too small");
  }

  // The count is widened first, since the product of two 16-bit values can exceed an int. Passing
  // this check also means the header offsets computed in ReadSections cannot wrap.
  if (!RangeInside (mSectionTableOffset, uint64_t (mSectionCount) * mSectionEntrySize, File.Size ())) {
    throw ConversionError ("the section table runs past the end of the file");
  }

  // Section 0 is the reserved null entry, so it cannot hold the names.
  if (mNameTableIndex == 0 || mNameTableIndex >= mSectionCount) {
    throw ConversionError ("section name table index " + std::to_string (mNameTableIndex) + " is not a section");
  }
}

void
ElfFile::ReadSections ()
{
  ByteReader               File  = Reader ();
  const ELF_CLASS_OFFSETS  &Field = Offsets (mIs64Bit);

  // Names come last: the name table is itself one of the sections.
  std::vector<uint32_t>  NameOffsets;
  for (uint16_t Index = 0; Index < mSectionCount; Index++) {
    // With a table at 0x200 and 64-byte headers, section 3 starts at 0x200 + 3 * 64 = 0x2C0.
    uint64_t     Header = mSectionTableOffset + uint64_t (Index) * mSectionEntrySize;
    ELF_SECTION  Section;

    NameOffsets.push_back (File.Read32 (Header, "section name"));
    Section.Type      = File.Read32 (Header + 4, "section type");
    Section.Flags     = ReadWord (Header + Field.SectionFlags, "section flags");
    Section.Address   = ReadWord (Header + Field.SectionAddress, "section address");
    Section.Offset    = ReadWord (Header + Field.SectionOffset, "section offset");
    Section.Size      = ReadWord (Header + Field.SectionSize, "section size");
    Section.Link      = File.Read32 (Header + Field.SectionLink, "section link");
    Section.Alignment = ReadWord (Header + Field.SectionAlignment, "section alignment");
    Section.EntrySize = ReadWord (Header + Field.SectionEntrySizeField, "section entry size");
    mSections.push_back (std::move (Section));
  }

  // This reference stays valid because mSections does not grow after the loop above.
  const ELF_SECTION  &NameTable = mSections[mNameTableIndex];
  if (NameTable.Type != kShtStrtab) {
    throw ConversionError ("the section name table is not a string table");
  }

  // Offsets in this reader count from the start of the name table, and a name must end inside that
  // table.
  ByteReader  Names (File.Slice (NameTable.Offset, NameTable.Size, "section name table"));
  for (uint16_t Index = 0; Index < mSectionCount; Index++) {
    ELF_SECTION  &Section = mSections[Index];

    Section.Name = Names.ReadString (NameOffsets[Index], "name of section " + std::to_string (Index));
    if (Section.Type != kShtNobits && Section.Type != kShtNull) {
      // Called for its range check alone; the slice is dropped. SHT_NOBITS sections are exempt
      // because their size describes memory, not file bytes.
      File.Slice (Section.Offset, Section.Size, SectionLabel (Section));
    }

    uint64_t  AddressLimit = mIs64Bit ? UINT64_MAX : UINT32_MAX;
    // Subtracting from the limit avoids a sum that could itself wrap. In a 32-bit file, a section
    // at 0xFFFFF000 may be up to 0xFFF bytes long; 0x1000 throws.
    if (Section.Size > AddressLimit - Section.Address) {
      throw ConversionError (SectionLabel (Section) + " wraps around the address space");
    }
  }
}

// The result is a view into mBytes, so it must not outlive this object.
std::span<const uint8_t>
ElfFile::Contents (
  const ELF_SECTION  &Section
  ) const
{
  if (Section.Type == kShtNobits || Section.Type == kShtNull) {
    return {};
  }

  return Reader ().Slice (Section.Offset, Section.Size, SectionLabel (Section));
}

// Appends one entry to mDynamicRelocations per record. The constructor calls it for each allocated
// REL or RELA section, so several tables add up in section order.
void
ElfFile::ReadRelocations (
  const ELF_SECTION  &Table
  )
{
  const ELF_CLASS_LAYOUT   &Sizes   = Layout (mIs64Bit);
  const ELF_CLASS_OFFSETS  &Field   = Offsets (mIs64Bit);
  bool                     HasAddend = (Table.Type == kShtRela);
  uint64_t                 RecordSize = HasAddend ? Sizes.RelaSize : Sizes.RelSize;

  // The record size comes from the class, not the file, so a stated size of 0 is refused and the
  // loop below ends exactly on the last record.
  if (Table.EntrySize != RecordSize || Table.Size % RecordSize != 0) {
    throw ConversionError (SectionLabel (Table) + " has records of " + std::to_string (Table.EntrySize) +
                           " bytes where " + std::to_string (RecordSize) + " are expected");
  }

  // The symbol table the relocations refer to, and its string table; both
  // are needed only when a record names a symbol.
  const ELF_SECTION  *Symbols = nullptr;
  const ELF_SECTION  *Strings = nullptr;
  // A table without a link is accepted as long as its records use symbol index 0, as relative
  // relocations normally do.
  if (Table.Link != 0) {
    if (Table.Link >= mSections.size () ||
        (mSections[Table.Link].Type != kShtDynsym && mSections[Table.Link].Type != kShtSymtab))
    {
      throw ConversionError (SectionLabel (Table) + " links to section " + std::to_string (Table.Link) +
                             ", which is not a symbol table");
    }

    Symbols = &mSections[Table.Link];
    if (Symbols->EntrySize != Sizes.SymbolSize || Symbols->Link >= mSections.size () ||
        mSections[Symbols->Link].Type != kShtStrtab)
    {
      throw ConversionError ("symbol table " + SectionLabel (*Symbols) + " is malformed");
    }

    Strings = &mSections[Symbols->Link];
  }

  for (uint64_t Record = 0; Record < Table.Size; Record += RecordSize) {
    // Zeroing the record leaves a REL entry with addend 0, and one for symbol 0 with an empty name
    // and not undefined.
    ELF_RELOCATION  Relocation {};
    uint64_t        Info = ReadWord (Table.Offset + Record + (mIs64Bit ? 8 : 4), "relocation info");
    uint64_t        SymbolIndex;

    Relocation.Offset    = ReadWord (Table.Offset + Record, "relocation offset");
    // The 64-bit class splits the info word at bit 32, the 32-bit class at bit 8:
    // 0x0000000500000006 and 0x00000506 both mean symbol 5, type 6.
    Relocation.Type      = static_cast<uint32_t> (mIs64Bit ? (Info & 0xFFFFFFFF) : (Info & 0xFF));
    SymbolIndex          = mIs64Bit ? (Info >> 32) : (Info >> 8);
    Relocation.HasAddend = HasAddend;
    if (HasAddend) {
      uint64_t  Addend = ReadWord (Table.Offset + Record + (mIs64Bit ? 16 : 8), "relocation addend");
      // A 32-bit addend passes through int32_t to keep its sign: 0xFFFFFFF0 becomes -16, not
      // 4294967280.
      Relocation.Addend = mIs64Bit ? static_cast<int64_t> (Addend)
                                   : static_cast<int64_t> (static_cast<int32_t> (Addend));
    }

    if (SymbolIndex != 0) {
      // The division counts whole symbols only, so an index that passes has its full record inside
      // the table. Strings is set together with Symbols, so it needs no test of its own.
      if (Symbols == nullptr || SymbolIndex >= Symbols->Size / Sizes.SymbolSize) {
        throw ConversionError ("relocation at " + Hex (Relocation.Offset) + " refers to symbol " +
                               std::to_string (SymbolIndex) + ", which " + SectionLabel (Table) + " does not have");
      }

      ByteReader  SymbolTable (Contents (*Symbols));
      ByteReader  StringTable (Contents (*Strings));
      uint64_t    Symbol = SymbolIndex * Sizes.SymbolSize;
      uint32_t    NameOffset = SymbolTable.Read32 (Symbol, "symbol name");

      Relocation.SymbolName      = StringTable.ReadString (NameOffset, "name of symbol " + std::to_string (SymbolIndex));
      // Only the section index is looked at, not the binding, so a weak symbol without a
      // definition counts as undefined too.
      Relocation.SymbolUndefined = SymbolTable.Read16 (Symbol + Field.SymbolSectionIndex, "symbol section") == kShnUndef;
    }

    mDynamicRelocations.push_back (std::move (Relocation));
  }
}

} // namespace ElfToPe
