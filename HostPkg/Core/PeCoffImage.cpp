/** @file
  Checking the headers of a PE/COFF image.

  Every offset, size and address read from the file is checked against the
  file, the headers or SizeOfImage before it is used, in 64-bit arithmetic
  so that no sum of 32-bit fields can wrap.
**/

#include <Core/PeCoffLoader.h>

#include "PeCoffFormat.h"
#include "StringFormat.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace Kov::Host {

namespace {

//
// Sections aligned more coarsely than this are not images any UEFI tool
// produces; the bound keeps the placement of the image simple.
//
constexpr UINT32  kMaxSectionAlignment = SIZE_64KB;

// Stores the text for the caller and hands the status back, so that a failed check is a single
// return statement.
EFI_STATUS
Reject (
  std::string  &Reason,
  EFI_STATUS   Status,
  std::string  Text
  )
{
  Reason = std::move (Text);
  return Status;
}

/// Copies a record out of the file; false when it does not fit.
template <typename RECORD>
bool
ReadRecord (
  std::span<const UINT8>  File,
  UINT64                  Offset,
  RECORD                  &Record,
  UINT64                  Size = sizeof (RECORD)
  )
{
  // Size is compared with what remains after Offset, so no sum is formed that could wrap. In a
  // file of 100 bytes, 8 bytes at offset 96 are refused because only 4 remain.
  if (Offset > File.size () || Size > File.size () - Offset) {
    return false;
  }

  // A caller may ask for fewer bytes than the record has; the rest then reads as zero. Size must
  // not exceed sizeof (RECORD), or the copy would run past Record.
  std::memset (&Record, 0, sizeof (Record));
  std::memcpy (&Record, File.data () + Offset, Size);
  return true;
}

// Ties a subsystem to the memory types reported for its images. The loader allocates all pages of
// an image, data sections included, under the code type.
struct SUBSYSTEM_MEMORY {
  UINT16             Subsystem;
  EFI_MEMORY_TYPE    CodeType;
  EFI_MEMORY_TYPE    DataType;
};

// This table is also the list of accepted subsystems: an image whose subsystem has no row here is
// refused.
constexpr SUBSYSTEM_MEMORY  kSubsystemMemory[] = {
  { kImageSubsystemEfiApplication,       EfiLoaderCode,          EfiLoaderData          },
  { kImageSubsystemEfiBootServiceDriver, EfiBootServicesCode,    EfiBootServicesData    },
  { kImageSubsystemEfiRuntimeDriver,     EfiRuntimeServicesCode, EfiRuntimeServicesData },
};

// A name that fills the whole field has no terminating zero, so the length is bounded by the size
// of the field.
std::string
SectionName (
  const IMAGE_SECTION_HEADER  &Header
  )
{
  return std::string (reinterpret_cast<const char *> (Header.Name), strnlen (reinterpret_cast<const char *> (Header.Name),
                                                                              sizeof (Header.Name)));
}

// Sets up what the later checks divide by and compare with, so it has to run before the
// SizeOfHeaders test and CheckSections.
EFI_STATUS
CheckAlignment (
  const IMAGE_OPTIONAL_HEADER64  &Optional,
  std::string                    &Reason
  )
{
  // Zero does not have a single bit set either, so this also rules out a division by zero in the
  // remainders taken later.
  if (!std::has_single_bit (Optional.SectionAlignment) || !std::has_single_bit (Optional.FileAlignment)) {
    return Reject (Reason, EFI_LOAD_ERROR, "the section alignment " + Hex (Optional.SectionAlignment) + " and file alignment " +
                                           Hex (Optional.FileAlignment) + " must be powers of two");
  }

  if (Optional.FileAlignment > Optional.SectionAlignment || Optional.SectionAlignment > kMaxSectionAlignment) {
    return Reject (Reason, EFI_LOAD_ERROR, "the file alignment " + Hex (Optional.FileAlignment) + " and section alignment " +
                                           Hex (Optional.SectionAlignment) + " are out of order or too large");
  }

  // With a section alignment of 0x1000, a SizeOfImage of 0x5000 passes and 0x5200 is refused.
  if (Optional.SizeOfImage == 0 || Optional.SizeOfImage % Optional.SectionAlignment != 0) {
    return Reject (Reason, EFI_LOAD_ERROR, "SizeOfImage " + Hex (Optional.SizeOfImage) + " is not a nonzero multiple of the section alignment");
  }

  // Such an image may be well formed, hence EFI_UNSUPPORTED rather than EFI_LOAD_ERROR.
  if (Optional.SizeOfImage > kPeCoffMaxImageSize) {
    return Reject (Reason, EFI_UNSUPPORTED, "SizeOfImage " + Hex (Optional.SizeOfImage) + " is larger than this platform loads");
  }

  return EFI_SUCCESS;
}

// Walks the section table once, requiring ascending addresses without overlap, and appends each
// section to Info as soon as it passes. After a failure Info.Sections therefore holds the sections
// before the bad one and must not be used.
EFI_STATUS
CheckSections (
  std::span<const UINT8>         File,
  UINT64                         TableOffset,
  UINT32                         Count,
  const IMAGE_OPTIONAL_HEADER64  &Optional,
  PE_COFF_IMAGE_INFO             &Info,
  std::string                    &Reason
  )
{
  // The headers occupy the start of the image, so the first section may not begin below their end.
  UINT64  PreviousEnd = Optional.SizeOfHeaders;

  for (UINT32 Index = 0; Index < Count; Index++) {
    IMAGE_SECTION_HEADER  Header;
    // The result needs no test: the caller has already checked that the whole table ends within
    // SizeOfHeaders, and that SizeOfHeaders lies within the file.
    ReadRecord (File, TableOffset + UINT64 (Index) * sizeof (Header), Header);

    std::string  Name   = SectionName (Header);
    // A VirtualSize of zero means that the size of the file data stands for the size in memory.
    UINT64       Extent = (Header.VirtualSize != 0) ? Header.VirtualSize : Header.SizeOfRawData;
    std::string  Which  = "section " + std::to_string (Index) + " (" + Name + ")";

    if (Header.VirtualAddress % Optional.SectionAlignment != 0) {
      return Reject (Reason, EFI_LOAD_ERROR, Which + " at " + Hex (Header.VirtualAddress) + " is not aligned to " +
                                             Hex (Optional.SectionAlignment));
    }

    if (Header.VirtualAddress < PreviousEnd) {
      return Reject (Reason, EFI_LOAD_ERROR, Which + " at " + Hex (Header.VirtualAddress) + " overlaps the headers or the section before it");
    }

    // Extent is 64 bits wide, so the sum cannot wrap. Passing this test also proves that Extent
    // fits the 32-bit fields it is narrowed to below.
    if (Header.VirtualAddress + Extent > Optional.SizeOfImage) {
      return Reject (Reason, EFI_LOAD_ERROR, Which + " [" + Hex (Header.VirtualAddress) + ", " + Hex (Header.VirtualAddress + Extent) +
                                             ") runs past SizeOfImage " + Hex (Optional.SizeOfImage));
    }

    // A section without file data, such as one of zero-initialised variables, may carry any file
    // pointer, since nothing is read through it.
    if (Header.SizeOfRawData != 0) {
      if (Header.PointerToRawData % Optional.FileAlignment != 0) {
        return Reject (Reason, EFI_LOAD_ERROR, Which + ": its file data at " + Hex (Header.PointerToRawData) + " is not aligned to " +
                                               Hex (Optional.FileAlignment));
      }

      if (UINT64 (Header.PointerToRawData) + Header.SizeOfRawData > File.size ()) {
        return Reject (Reason, EFI_LOAD_ERROR, Which + ": its file data [" + Hex (Header.PointerToRawData) + ", " +
                                               Hex (UINT64 (Header.PointerToRawData) + Header.SizeOfRawData) +
                                               ") lies outside the file (" + Hex (File.size ()) + " bytes)");
      }
    }

    // The end is kept unrounded, and the alignment test does the rest: with an alignment of
    // 0x1000, a section at 0x1000 of 0x1234 bytes ends at 0x2234, so the next can start no lower
    // than 0x3000.
    PreviousEnd = Header.VirtualAddress + Extent;
    // The copied size is the smaller of file data and extent. File data of 0x1400 bytes for a
    // VirtualSize of 0x1234 is cut to 0x1234, while 0x200 bytes for a VirtualSize of 0x3000 are
    // copied whole and the remainder stays zero in the loaded image.
    Info.Sections.push_back ({ Name, Header.VirtualAddress, static_cast<UINT32> (Extent), Header.PointerToRawData,
                               static_cast<UINT32> (std::min<UINT64> (Header.SizeOfRawData, Extent)), Header.Characteristics });
  }

  return EFI_SUCCESS;
}

/// The section whose memory holds [Rva, Rva + Size), with Size bytes of
/// file data when Initialised; null when none does.
const PE_COFF_SECTION *
SectionHolding (
  const PE_COFF_IMAGE_INFO  &Info,
  UINT64                    Rva,
  UINT64                    Size,
  bool                      Initialised
  )
{
  for (const PE_COFF_SECTION &Section : Info.Sections) {
    UINT64  Length = Initialised ? Section.CopySize : Section.VirtualSize;
    // The whole range must fit in one section; a range that crosses into a neighbour is not found,
    // even if the two touch. The headers belong to no section, so addresses in them are not found
    // either.
    if (Rva >= Section.VirtualAddress && Rva + Size <= Section.VirtualAddress + UINT64 (Length)) {
      return &Section;
    }
  }

  return nullptr;
}

EFI_STATUS
CheckDirectoriesAndEntry (
  const IMAGE_FILE_HEADER        &FileHeader,
  const IMAGE_OPTIONAL_HEADER64  &Optional,
  PE_COFF_IMAGE_INFO             &Info,
  std::string                    &Reason
  )
{
  const IMAGE_DATA_DIRECTORY  &Import = Optional.DataDirectory[kImageDirectoryEntryImport];
  // A directory that is present but has size zero counts as no imports.
  if (Optional.NumberOfRvaAndSizes > kImageDirectoryEntryImport && Import.Size != 0) {
    return Reject (Reason, EFI_UNSUPPORTED, "the image imports from other images, which nothing here resolves");
  }

  const IMAGE_DATA_DIRECTORY  &Relocations = Optional.DataDirectory[kImageDirectoryEntryBaseReloc];
  if (Optional.NumberOfRvaAndSizes > kImageDirectoryEntryBaseReloc && Relocations.Size != 0) {
    //
    // The table is read from the loaded image, so it must lie in file data
    // that the load copies.
    //
    if (SectionHolding (Info, Relocations.VirtualAddress, Relocations.Size, true) == nullptr) {
      return Reject (Reason, EFI_LOAD_ERROR, "the base relocation table [" + Hex (Relocations.VirtualAddress) + ", " +
                                             Hex (UINT64 (Relocations.VirtualAddress) + Relocations.Size) +
                                             ") does not lie in a section's data");
    }

    // Without a relocation table these fields keep the zero they got when Info was reset, and the
    // loader takes a zero size as nothing to relocate.
    Info.RelocationRva  = Relocations.VirtualAddress;
    Info.RelocationSize = Relocations.Size;
  }

  // The entry point is looked up by memory size, not by file data. An entry point of 0 fails here,
  // because sections start at or above the end of the headers.
  const PE_COFF_SECTION  *EntrySection = SectionHolding (Info, Optional.AddressOfEntryPoint, 1, false);
  // Either characteristic is enough to count as code; the section need not carry both.
  if (EntrySection == nullptr || (EntrySection->Characteristics & (kImageScnCntCode | kImageScnMemExecute)) == 0) {
    return Reject (Reason, EFI_LOAD_ERROR, "the entry point " + Hex (Optional.AddressOfEntryPoint) + " does not lie in a code section");
  }

  Info.AddressOfEntryPoint = Optional.AddressOfEntryPoint;
  Info.RelocationsStripped = (FileHeader.Characteristics & kImageFileRelocsStripped) != 0;
  return EFI_SUCCESS;
}

} // namespace

// Follows the file from the DOS header to the PE signature, file header, optional header and
// section table, finding each through fields checked before it, so the order of the steps matters.
// Info is filled along the way and is complete only when EFI_SUCCESS is returned.
EFI_STATUS
PeCoffInspectImage (
  IN  std::span<const UINT8>  File,
  OUT PE_COFF_IMAGE_INFO      &Info,
  OUT std::string             &Reason
  )
{
  IMAGE_DOS_HEADER  Dos;

  Info = {};
  if (!ReadRecord (File, 0, Dos)) {
    return Reject (Reason, EFI_LOAD_ERROR, "the file (" + std::to_string (File.size ()) + " bytes) is too small for a DOS header");
  }

  if (Dos.e_magic != kImageDosSignature) {
    return Reject (Reason, EFI_LOAD_ERROR, "the file does not start with the DOS signature \"MZ\"");
  }

  UINT64             NtOffset = Dos.e_lfanew;
  UINT32             Signature;
  IMAGE_FILE_HEADER  FileHeader;

  // The first test keeps the PE header from overlapping the DOS header. The signature takes four
  // bytes, so the file header is read right after it.
  if (NtOffset < sizeof (Dos) || !ReadRecord (File, NtOffset, Signature) || !ReadRecord (File, NtOffset + 4, FileHeader)) {
    return Reject (Reason, EFI_LOAD_ERROR, "the PE header offset " + Hex (NtOffset) + " lies outside the file");
  }

  if (Signature != kImageNtSignature) {
    return Reject (Reason, EFI_LOAD_ERROR, "the PE signature is missing");
  }

  if (FileHeader.Machine != kImageFileMachineX64) {
    return Reject (Reason, EFI_UNSUPPORTED, "the image is for machine 0x" + HexDigits (FileHeader.Machine, 4) + ", not x86-64 (0x8664)");
  }

  if (FileHeader.NumberOfSections == 0 || FileHeader.NumberOfSections > kImageMaxSections) {
    return Reject (Reason, EFI_LOAD_ERROR, "the image has " + std::to_string (FileHeader.NumberOfSections) + " sections");
  }

  UINT64                   OptionalOffset = NtOffset + kImageNtHeadersSize;
  IMAGE_OPTIONAL_HEADER64  Optional;

  // The header may be shorter than the full record when it has fewer directories: the fixed part
  // takes 112 bytes and each directory 8, so six directories need 160. The minimum keeps a header
  // declared longer than the record from overrunning Optional.
  if (FileHeader.SizeOfOptionalHeader < kImageOptionalHeader64FixedSize ||
      !ReadRecord (File, OptionalOffset, Optional, std::min<UINT64> (FileHeader.SizeOfOptionalHeader, sizeof (Optional))))
  {
    return Reject (Reason, EFI_LOAD_ERROR, "the optional header (" + std::to_string (FileHeader.SizeOfOptionalHeader) +
                                           " bytes) is too small or lies outside the file");
  }

  // The 32-bit form of the header lays its fields out differently, so the fields below have a
  // meaning only once this magic is confirmed.
  if (Optional.Magic != kImageNtOptionalHdr64Magic) {
    return Reject (Reason, EFI_LOAD_ERROR, "the optional header magic is " + Hex (Optional.Magic) + ", not PE32+ (0x20b)");
  }

  // The count is capped first, so the multiplication cannot wrap. All 16 directories need 112 +
  // 128 = 240 bytes.
  if (Optional.NumberOfRvaAndSizes > kImageNumberOfDirectoryEntries ||
      kImageOptionalHeader64FixedSize + 8 * Optional.NumberOfRvaAndSizes > FileHeader.SizeOfOptionalHeader)
  {
    return Reject (Reason, EFI_LOAD_ERROR, std::to_string (Optional.NumberOfRvaAndSizes) + " data directories do not fit the optional header");
  }

  //
  // Directories past NumberOfRvaAndSizes are not the image's; the read may
  // have picked up bytes that follow them.
  //
  for (UINT32 Index = Optional.NumberOfRvaAndSizes; Index < kImageNumberOfDirectoryEntries; Index++) {
    Optional.DataDirectory[Index] = {};
  }

  if ((FileHeader.Characteristics & kImageFileExecutableImage) == 0) {
    return Reject (Reason, EFI_LOAD_ERROR, "the image is not marked executable");
  }

  const SUBSYSTEM_MEMORY  *Memory = nullptr;
  for (const SUBSYSTEM_MEMORY &Entry : kSubsystemMemory) {
    // The loop runs through the whole table, so a match found earlier has to be carried past the
    // rows that differ.
    Memory = (Entry.Subsystem == Optional.Subsystem) ? &Entry : Memory;
  }

  if (Memory == nullptr) {
    return Reject (Reason, EFI_UNSUPPORTED, "subsystem " + std::to_string (Optional.Subsystem) + " is not a UEFI application or driver");
  }

  // This must come before the SizeOfHeaders test below, which takes a remainder by FileAlignment.
  EFI_STATUS  Status = CheckAlignment (Optional, Reason);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  // The table starts where the declared size of the optional header ends, not at the end of the
  // record. With the PE header at 0x80 and 240 bytes of optional header it starts at 0x188, and
  // three sections of 40 bytes end at 0x200.
  UINT64  TableOffset = OptionalOffset + FileHeader.SizeOfOptionalHeader;
  UINT64  TableEnd    = TableOffset + UINT64 (FileHeader.NumberOfSections) * sizeof (IMAGE_SECTION_HEADER);

  // These bounds let the loader copy SizeOfHeaders bytes from the file into the image without
  // checking either size again.
  if (TableEnd > Optional.SizeOfHeaders || Optional.SizeOfHeaders > File.size () ||
      Optional.SizeOfHeaders > Optional.SizeOfImage || Optional.SizeOfHeaders % Optional.FileAlignment != 0)
  {
    return Reject (Reason, EFI_LOAD_ERROR, "SizeOfHeaders " + Hex (Optional.SizeOfHeaders) + " does not hold the section table (ending at " +
                                           Hex (TableEnd) + ") within the file and the image, on a file alignment boundary");
  }

  Status = CheckSections (File, TableOffset, FileHeader.NumberOfSections, Optional, Info, Reason);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  Info.Machine          = FileHeader.Machine;
  Info.Subsystem        = Optional.Subsystem;
  Info.ImageBase        = Optional.ImageBase;
  Info.SizeOfImage      = Optional.SizeOfImage;
  Info.SizeOfHeaders    = Optional.SizeOfHeaders;
  Info.SectionAlignment = Optional.SectionAlignment;
  Info.ImageCodeType    = Memory->CodeType;
  Info.ImageDataType    = Memory->DataType;
  // The directories and the entry point are looked up in Info.Sections, so this has to follow
  // CheckSections.
  return CheckDirectoriesAndEntry (FileHeader, Optional, Info, Reason);
}

} // namespace Kov::Host
