/** @file
  The in-memory PE32+ builder of the tests.
**/

#include "TestPeImage.h"

#include <algorithm>
#include <map>

namespace Kov::Host::Test {

namespace {

// Lays out a PE32+ file from the fields of a TestPeImage and encodes the few x64 instruction
// pieces that tests place in its sections. SectionRva alone decides where sections go in memory,
// and Build uses it for its headers, so a test can assemble code against an address before the
// file exists. Build turns the relocations into a table, appends that as the last section,
// computes all headers and only then writes the bytes, because the file size and SizeOfImage are
// known only after the last section.
UINT32
AlignUp (
  UINT64  Value,
  UINT32  Alignment
  )
{
  // Dividing works for any nonzero alignment, not just powers of two. With 0x200, 0x201 becomes
  // 0x400 and 0 stays 0.
  return static_cast<UINT32> ((Value + Alignment - 1) / Alignment * Alignment);
}

std::vector<UINT8>
RelocationBlocks (
  const std::vector<TEST_RELOCATION>  &Relocations
  )
{
  // The ordered map emits the blocks by ascending page whatever order the relocations were given
  // in.
  std::map<UINT32, std::vector<UINT16>>  Pages;
  std::vector<UINT8>                     Table;

  for (const TEST_RELOCATION &Relocation : Relocations) {
    // The type takes the top four bits and the offset in the page the low twelve: type 10 at RVA
    // 0x2008 becomes entry 0xA008 under page 0x2000.
    Pages[Relocation.Rva & ~0xFFFU].push_back (static_cast<UINT16> ((Relocation.Type << 12) | (Relocation.Rva & 0xFFF)));
  }

  for (auto &[Page, Entries] : Pages) {
    if (Entries.size () % 2 != 0) {
      // A zero entry is of the type that loaders skip. It keeps the next block on a 4-byte
      // boundary: one entry makes 8 + 2 = 10 bytes, padded to 12.
      Entries.push_back (0);
    }

    IMAGE_BASE_RELOCATION  Block = { Page, static_cast<UINT32> (sizeof (Block) + 2 * Entries.size ()) };
    const UINT8            *Raw  = reinterpret_cast<const UINT8 *> (&Block);

    Table.insert (Table.end (), Raw, Raw + sizeof (Block));
    for (UINT16 Entry : Entries) {
      Table.push_back (Entry & 0xFF);
      Table.push_back (Entry >> 8);
    }
  }

  return Table;
}

} // namespace

// Walks the preceding sections, giving each at least one alignment unit. With the default
// alignment and a first section of up to 4 KiB, sections 0 and 1 land at 0x1000 and 0x2000. An
// Index equal to the section count gives the place after the last one, where Build puts the
// relocation section.
UINT32
TestPeImage::SectionRva (
  UINTN  Index
  ) const
{
  UINTN   Count = Sections.size () + 1;
  UINT32  Rva   = AlignUp (kTestSectionTableOffset + Count * sizeof (IMAGE_SECTION_HEADER), SectionAlignment);

  for (UINTN Scan = 0; Scan < Index && Scan < Sections.size (); Scan++) {
    UINT64  Extent = std::max<UINT64> (Sections[Scan].Data.size (), Sections[Scan].VirtualSize);
    Rva = AlignUp (Rva + std::max<UINT64> (Extent, 1), SectionAlignment);
  }

  return Rva;
}

std::vector<UINT8>
TestPeImage::Build () const
{
  std::vector<TEST_SECTION>  All        = Sections;
  // Raw bytes win over the generated table and are used unchanged, so a test can supply a
  // malformed one.
  std::vector<UINT8>         Relocation = RawRelocations.empty () ? RelocationBlocks (Relocations) : RawRelocations;

  if (!Relocation.empty ()) {
    All.push_back ({ ".reloc", 0x42000040, Relocation });
  }

  //
  // The headers leave room for one more section header than there are
  // sections, so SectionRva gives the same answers with or without the
  // relocation section.
  //
  UINT32  SizeOfHeaders = AlignUp (kTestSectionTableOffset + (Sections.size () + 1) * sizeof (IMAGE_SECTION_HEADER),
                                   FileAlignment);
  std::vector<IMAGE_SECTION_HEADER>  Headers;
  UINT32                             FileOffset = SizeOfHeaders;
  UINT32                             ImageEnd   = SectionRva (0);

  for (UINTN Index = 0; Index < All.size (); Index++) {
    IMAGE_SECTION_HEADER  Header = {};
    // A VirtualSize below the data size is raised to it, matching the extent SectionRva steps
    // over.
    UINT32                Extent = std::max<UINT32> (static_cast<UINT32> (All[Index].Data.size ()), All[Index].VirtualSize);

    // A name of eight or more characters fills the field without a terminator; shorter ones are
    // padded by the zeroed header.
    std::memcpy (Header.Name, All[Index].Name.data (), std::min<UINTN> (All[Index].Name.size (), sizeof (Header.Name)));
    Header.VirtualSize      = Extent;
    Header.VirtualAddress   = SectionRva (Index);
    Header.SizeOfRawData    = AlignUp (All[Index].Data.size (), FileAlignment);
    // A section with only a VirtualSize takes no file space and has no file position.
    Header.PointerToRawData = (Header.SizeOfRawData != 0) ? FileOffset : 0;
    Header.Characteristics  = All[Index].Characteristics;
    FileOffset             += Header.SizeOfRawData;
    ImageEnd                = AlignUp (Header.VirtualAddress + std::max<UINT32> (Extent, 1), SectionAlignment);
    Headers.push_back (Header);
  }

  IMAGE_DOS_HEADER  Dos = {};
  Dos.e_magic  = kImageDosSignature;
  Dos.e_lfanew = kTestNtOffset;

  IMAGE_FILE_HEADER  FileHeader = {};
  FileHeader.Machine              = Machine;
  FileHeader.NumberOfSections     = static_cast<UINT16> (All.size ());
  FileHeader.SizeOfOptionalHeader = sizeof (IMAGE_OPTIONAL_HEADER64);
  FileHeader.Characteristics      = Characteristics;

  IMAGE_OPTIONAL_HEADER64  Optional = {};
  Optional.Magic               = kImageNtOptionalHdr64Magic;
  Optional.AddressOfEntryPoint = SectionRva (0) + EntryOffset;
  Optional.ImageBase           = ImageBase;
  Optional.SectionAlignment    = SectionAlignment;
  Optional.FileAlignment       = FileAlignment;
  Optional.SizeOfImage         = ImageEnd;
  Optional.SizeOfHeaders       = SizeOfHeaders;
  Optional.Subsystem           = Subsystem;
  Optional.NumberOfRvaAndSizes = kImageNumberOfDirectoryEntries;
  if (!Relocation.empty ()) {
    // The relocation section was added last, so the last header is its own. The size is that of
    // the table without file padding.
    Optional.DataDirectory[kImageDirectoryEntryBaseReloc] = { Headers.back ().VirtualAddress,
                                                              static_cast<UINT32> (Relocation.size ()) };
  }

  std::vector<UINT8>  File (FileOffset, 0);
  PutValue (File, 0, Dos);
  PutValue (File, kTestNtOffset, kImageNtSignature);
  PutValue (File, kTestFileHeaderOffset, FileHeader);
  PutValue (File, kTestOptionalOffset, Optional);
  for (UINTN Index = 0; Index < All.size (); Index++) {
    PutValue (File, kTestSectionTableOffset + Index * sizeof (IMAGE_SECTION_HEADER), Headers[Index]);
    std::copy (All[Index].Data.begin (), All[Index].Data.end (), File.begin () + Headers[Index].PointerToRawData);
  }

  return File;
}

void
AppendBytes (
  std::vector<UINT8>            &Code,
  std::initializer_list<UINT8>  Bytes
  )
{
  Code.insert (Code.end (), Bytes);
}

void
Append32 (
  std::vector<UINT8>  &Code,
  UINT32              Value
  )
{
  for (int Shift = 0; Shift < 32; Shift += 8) {
    Code.push_back (static_cast<UINT8> (Value >> Shift));
  }
}

// The processor counts the displacement from the end of the instruction, hence the 4 for the
// displacement itself. With empty Code at 0x1000, a three-byte opcode and target 0x2000, Next is
// 0x1007 and the displacement 0xFF9. A target further back wraps to a negative value. Code must
// hold everything from CodeRva on, since its size gives the position.
void
AppendRipRelative (
  std::vector<UINT8>            &Code,
  std::initializer_list<UINT8>  Opcode,
  UINT32                        CodeRva,
  UINT32                        TargetRva
  )
{
  AppendBytes (Code, Opcode);
  UINT32  Next = CodeRva + static_cast<UINT32> (Code.size ()) + 4;
  Append32 (Code, TargetRva - Next);
}

} // namespace Kov::Host::Test
