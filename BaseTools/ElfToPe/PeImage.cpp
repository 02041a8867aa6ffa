/** @file
  Converting a linked ELF file into a PE/COFF image.
**/

#include "PeImage.h"

#include "BaseRelocation.h"
#include "ByteIo.h"
#include "DynamicRelocations.h"
#include "ImageLayout.h"
#include "ImageTarget.h"
#include "PeFormat.h"

#include <algorithm>

namespace ElfToPe {

namespace {

// CodeView age of a record whose GUID identifies nothing (zero): the ELF file
// beside the image, not a PDB, carries the symbols.
constexpr uint32_t  kCodeViewAge = 1;

// The space a section takes in the file: its memory size rounded up to kImageAlignment, so 0x41
// bytes take 0x80. The headers and the placement of the next section both use it and so agree.
uint32_t
RawSize (
  const IMAGE_SECTION  &Section
  )
{
  return static_cast<uint32_t> (AlignUp (Section.VirtualSize, kImageAlignment));
}

// The first address after the section's padding. As Rva is a multiple of kImageAlignment, so is
// the result, and another section can start there.
uint32_t
EndOf (
  const IMAGE_SECTION  &Section
  )
{
  return Section.Rva + RawSize (Section);
}

/// The debug directory (one CodeView entry) followed by its RSDS record, for
/// a section at Rva.
std::vector<uint8_t>
BuildDebugData (
  uint32_t           Rva,
  const std::string  &FileName
  )
{
  std::vector<uint8_t>  Data;
  ByteWriter            Writer (Data);
  // The record follows the 28-byte directory entry directly, which is why Rva must be the address
  // the section really gets.
  uint32_t              RecordRva = Rva + kDebugDirectoryEntrySize;

  Writer.Put32 (0);                         // Characteristics
  Writer.Put32 (0);                         // TimeDateStamp
  Writer.Put16 (0);                         // MajorVersion
  Writer.Put16 (0);                         // MinorVersion
  Writer.Put32 (kDebugTypeCodeView);
  // Counts the fixed part, the name and its terminating zero: a name of 24 characters gives 24 +
  // 24 + 1 = 49.
  Writer.Put32 (kCodeViewRsdsHeaderSize + FileName.size () + 1);
  Writer.Put32 (RecordRva);                 // AddressOfRawData
  Writer.Put32 (RecordRva);                 // PointerToRawData: the same in a memory image

  // Signature (4 bytes), GUID (16) and age (4) make up the 24 bytes of kCodeViewRsdsHeaderSize;
  // the name must start right after them.
  Writer.Put32 (kCodeViewRsdsSignature);
  Writer.PutBytes (std::vector<uint8_t> (16, 0));
  Writer.Put32 (kCodeViewAge);
  Writer.PutBytes ({ reinterpret_cast<const uint8_t *> (FileName.data ()), FileName.size () });
  Writer.Put8 (0);
  return Data;
}

// What BuildHeaders needs beyond constants. It owns nothing, and Debug and Relocations point at
// elements of Sections, so that list must not grow while this is in use.
struct HEADER_FIELDS {
  const IMAGE_TARGET                *Target;
  uint16_t                          Subsystem;
  uint32_t                          EntryPoint;
  uint32_t                          SizeOfImage;
  uint32_t                          SizeOfHeaders;
  const IMAGE_SECTION               *Debug;
  const IMAGE_SECTION               *Relocations;
  const std::vector<IMAGE_SECTION>  *Sections;
};

// The unpadded size of what BuildHeaders writes; the two must change together. Five sections on
// x86-64 give 64 + 4 + 20 + 240 + 200 = 528 (0x210) bytes, which the caller rounds up to 0x240.
uint32_t
HeadersSize (
  const IMAGE_TARGET  &Target,
  size_t              SectionCount
  )
{
  uint32_t  OptionalSize = Target.Is64Bit ? kOptionalHeader64Size : kOptionalHeader32Size;

  return static_cast<uint32_t> (kDosHeaderSize + kPeSignatureSize + kFileHeaderSize + OptionalSize +
                                kSectionHeaderSize * SectionCount);
}

std::vector<uint8_t>
BuildHeaders (
  const HEADER_FIELDS  &Fields
  )
{
  const IMAGE_TARGET                &Target   = *Fields.Target;
  const std::vector<IMAGE_SECTION>  &Sections = *Fields.Sections;
  std::vector<uint8_t>              Headers;
  ByteWriter                        Writer (Headers);
  uint32_t                          SizeOfCode = 0;
  uint32_t                          SizeOfData = 0;
  uint32_t                          BaseOfCode = 0;
  uint32_t                          BaseOfData = 0;

  // The sizes count padded sections. A base is taken while its total is still zero, so it is the
  // first section of its kind and, in an address-ordered list, the lowest.
  for (const IMAGE_SECTION &Section : Sections) {
    if ((Section.Characteristics & kScnCode) != 0) {
      BaseOfCode  = (SizeOfCode == 0) ? Section.Rva : BaseOfCode;
      SizeOfCode += RawSize (Section);
    } else {
      BaseOfData  = (SizeOfData == 0) ? Section.Rva : BaseOfData;
      SizeOfData += RawSize (Section);
    }
  }

  // DOS header: only the signature and the offset of the PE header.
  Writer.PutFixedString ("MZ", kDosNewHeaderField);
  // The PE signature comes straight after the 64-byte DOS header, with no stub program between
  // them.
  Writer.Put32 (kDosHeaderSize);

  Writer.PutFixedString ("PE", kPeSignatureSize);
  Writer.Put16 (Target.PeMachine);
  Writer.Put16 (Sections.size ());
  Writer.Put32 (0);                         // TimeDateStamp
  Writer.Put32 (0);                         // PointerToSymbolTable
  Writer.Put32 (0);                         // NumberOfSymbols
  Writer.Put16 (Target.Is64Bit ? kOptionalHeader64Size : kOptionalHeader32Size);
  Writer.Put16 (kFileExecutableImage | (Target.Is64Bit ? kFileLargeAddressAware : kFile32BitMachine));

  // ImageBase and the stack and heap sizes are 8 bytes wide in PE32+ and 4 in PE32. A wrong width
  // would shift every later field.
  auto  PutWord = [&Writer, &Target] (uint64_t Value) {
    if (Target.Is64Bit) {
      Writer.Put64 (Value);
    } else {
      Writer.Put32 (Value);
    }
  };

  Writer.Put16 (Target.Magic);
  Writer.Put8 (0);                          // MajorLinkerVersion
  Writer.Put8 (0);                          // MinorLinkerVersion
  Writer.Put32 (SizeOfCode);
  Writer.Put32 (SizeOfData);
  Writer.Put32 (0);                         // SizeOfUninitializedData: zeros lie inside .data
  Writer.Put32 (Fields.EntryPoint);
  Writer.Put32 (BaseOfCode);
  // PE32+ has no BaseOfData. Dropping its 4 bytes while five fields grow by 4 each accounts for
  // the 16 bytes between the two optional-header sizes.
  if (!Target.Is64Bit) {
    Writer.Put32 (BaseOfData);
  }

  PutWord (0);                              // ImageBase: the ELF link address
  Writer.Put32 (kImageAlignment);           // SectionAlignment
  Writer.Put32 (kImageAlignment);           // FileAlignment
  for (int Version = 0; Version < 6; Version++) {
    Writer.Put16 (0);                       // operating system, image and subsystem versions
  }

  Writer.Put32 (0);                         // Win32VersionValue
  Writer.Put32 (Fields.SizeOfImage);
  Writer.Put32 (Fields.SizeOfHeaders);
  Writer.Put32 (0);                         // CheckSum
  Writer.Put16 (Fields.Subsystem);
  Writer.Put16 (0);                         // DllCharacteristics
  for (int Size = 0; Size < 4; Size++) {
    PutWord (0);                            // stack and heap reserve and commit
  }

  Writer.Put32 (0);                         // LoaderFlags
  Writer.Put32 (kDataDirectoryCount);
  // An entry is an address and a size, 4 bytes each. The debug size covers only the directory
  // entry, not the CodeView record behind it, so it is smaller than the section's VirtualSize.
  for (uint32_t Directory = 0; Directory < kDataDirectoryCount; Directory++) {
    if (Directory == kDirectoryBaseRelocation) {
      Writer.Put32 (Fields.Relocations->Rva);
      Writer.Put32 (Fields.Relocations->VirtualSize);
    } else if (Directory == kDirectoryDebug) {
      Writer.Put32 (Fields.Debug->Rva);
      Writer.Put32 (kDebugDirectoryEntrySize);
    } else {
      Writer.Put64 (0);
    }
  }

  // The headers follow the list order, which is ascending by address because the tool's own
  // sections are appended at the end. A name has 8 bytes here; ".dbgdir" takes 7.
  for (const IMAGE_SECTION &Section : Sections) {
    Writer.PutFixedString (Section.Name, 8);
    Writer.Put32 (Section.VirtualSize);
    Writer.Put32 (Section.Rva);
    Writer.Put32 (RawSize (Section));
    Writer.Put32 (Section.Rva);             // PointerToRawData: file offset equals address
    Writer.Put32 (0);                       // PointerToRelocations
    Writer.Put32 (0);                       // PointerToLinenumbers
    Writer.Put16 (0);                       // NumberOfRelocations
    Writer.Put16 (0);                       // NumberOfLinenumbers
    Writer.Put32 (Section.Characteristics);
  }

  return Headers;
}

/// Appends a section of the tool's own after the last one, with its bytes
/// kept in Storage (which must outlive the section list).
void
AppendOwnSection (
  std::vector<IMAGE_SECTION>  &Sections,
  const char                  *Name,
  uint32_t                    Characteristics,
  const std::vector<uint8_t>  &Storage
  )
{
  // Starting at the padded end of the last section keeps the list sorted and the new section
  // aligned.
  uint32_t  Rva = Sections.empty () ? 0 : EndOf (Sections.back ());

  Sections.push_back ({ Name, Rva, static_cast<uint32_t> (Storage.size ()), Characteristics, Storage });
}

} // namespace

bool
IsEfiSubsystem (
  uint64_t  Subsystem
  )
{
  // The 64-bit parameter lets a caller test a number before narrowing it: 65546 is refused here,
  // but would become 10 once cut to 16 bits.
  return Subsystem >= kSubsystemEfiApplication && Subsystem <= kSubsystemEfiRom;
}

std::vector<uint8_t>
ConvertElfToPe (
  const ElfFile             &Elf,
  const CONVERSION_OPTIONS  &Options
  )
{
  const IMAGE_TARGET          &Target  = FindTarget (Elf);
  std::vector<IMAGE_SECTION>  Sections = PlanLoadedSections (Elf);

  if (!IsEfiSubsystem (Options.Subsystem)) {
    throw ConversionError ("subsystem " + std::to_string (Options.Subsystem) + " is not a UEFI subsystem (10 to 13)");
  }

  // The range is half open: with .text from 0x240 to 0x280, an entry of 0x280 is refused. Passing
  // this check also proves that Sections is not empty, which the calls to back () and front ()
  // below rely on.
  auto  Code = std::find_if (Sections.begin (), Sections.end (), [&Elf] (const IMAGE_SECTION &Section) {
    return (Section.Characteristics & kScnCode) != 0 && Elf.Entry () >= Section.Rva &&
           Elf.Entry () < uint64_t (Section.Rva) + Section.VirtualSize;
  });
  if (Code == Sections.end ()) {
    throw ConversionError ("entry point " + Hex (Elf.Entry ()) + " does not lie in .text");
  }

  // The loaded sections first: the relocations' addends are stored into
  // them.  The tool's own two sections follow the last of them.
  std::vector<uint8_t>  Image (EndOf (Sections.back ()), 0);
  // Grows the image to the section's padded end, never shrinking it, and copies the contents in.
  // Bytes that Contents does not cover, such as zero-filled data and padding, keep the zero they
  // were created with.
  auto                  Place = [&Image] (const IMAGE_SECTION &Section) {
    Image.resize (std::max<size_t> (Image.size (), EndOf (Section)), 0);
    std::copy (Section.Contents.begin (), Section.Contents.end (), Image.begin () + Section.Rva);
  };

  for (const IMAGE_SECTION &Section : Sections) {
    Place (Section);
  }

  // This must come after the copies above, which would otherwise overwrite the stored addends, and
  // before the tool's own sections join the list, so that only loaded sections are passed.
  std::vector<BASE_FIXUP>  Fixups    = TranslateDynamicRelocations (Elf, Target, Sections, Image);
  // The address handed over here must be the one AppendOwnSection works out on the next line.
  // Appending anything between the two would leave the record's stored addresses wrong.
  std::vector<uint8_t>     DebugData = BuildDebugData (EndOf (Sections.back ()), Options.DebugFileName);
  AppendOwnSection (Sections, ".dbgdir", kScnInitializedData | kScnRead, DebugData);
  // DebugData and RelocationBlocks are locals of this function because their sections hold only
  // spans of them, which are read when the sections are placed.
  std::vector<uint8_t>     RelocationBlocks = BuildBaseRelocationBlocks (std::move (Fixups));
  AppendOwnSection (Sections, ".reloc", kScnInitializedData | kScnDiscardable | kScnRead, RelocationBlocks);

  // The references are taken only after both sections are appended, since growing the vector may
  // move its elements and leave earlier references dangling.
  const IMAGE_SECTION  &Debug         = Sections[Sections.size () - 2];
  const IMAGE_SECTION  &Relocations   = Sections.back ();
  uint32_t             SizeOfHeaders  = static_cast<uint32_t> (AlignUp (HeadersSize (Target, Sections.size ()), kImageAlignment));
  // The header size depends on the final section count, so it can be checked only now. Headers of
  // 0x240 bytes fit a first section at 0x240, but would overwrite one at 0x100.
  if (Sections.front ().Rva < SizeOfHeaders) {
    throw ConversionError ("the PE headers need " + Hex (SizeOfHeaders) + " bytes, but the first section starts at " +
                           Hex (Sections.front ().Rva) + "; Image.lds must leave room for them");
  }

  Place (Debug);
  Place (Relocations);

  // The padded end of .reloc is SizeOfImage, and placing .reloc has just grown the image to that
  // size.
  HEADER_FIELDS  Fields = {
    &Target, Options.Subsystem, static_cast<uint32_t> (Elf.Entry ()), EndOf (Relocations), SizeOfHeaders,
    &Debug, &Relocations, &Sections
  };
  std::vector<uint8_t>  Headers = BuildHeaders (Fields);
  // The headers go into the gap before the first section; the rest of that gap stays zero.
  std::copy (Headers.begin (), Headers.end (), Image.begin ());
  return Image;
}

} // namespace ElfToPe
