/** @file
  Reading and checking the headers of a PE/COFF or TE image.

  Every field that says where something lies or how long it is gets
  checked against the image before a later step relies on it: the later
  steps copy and patch memory with these values.
**/

#include "PeCoffInternal.h"

#include <Library/BaseMemoryLib.h>

namespace {

// Validates an image through the context's read function and records its machine, base, sizes and
// debug entry in the context. ImageInfoRead drives the sequence: it finds the header, lets
// ReadTeHeaders or ReadPeHeaders check it, then has ImageLayoutOf reduce either form to one
// IMAGE_LAYOUT that the section and debug checks share. Those checks rely on SizeOfHeaders and
// ImageExtent set by earlier steps, so the order matters. Failed reads end in ImageFail, which
// leaves the reason in LoadError.
BOOLEAN
MachineIsAccepted (
  IN UINT16  Machine
  )
{
  return (Machine == IMAGE_FILE_MACHINE_I386) || (Machine == IMAGE_FILE_MACHINE_EBC) ||
         (Machine == IMAGE_FILE_MACHINE_X64) || (Machine == IMAGE_FILE_MACHINE_ARM64);
}

// One readable byte at the end of [Offset, Offset + Size) proves the whole
// range readable from a file or memory the read function serves.
RETURN_STATUS
CheckLastByteReadable (
  IN OUT IMAGE_LOAD_CONTEXT  *Context,
  IN     UINT64              Offset,
  IN     UINT64              Size
  )
{
  UINT8  Byte;

  // An empty range has no last byte; without this exit, Offset + Size - 1 would name the byte
  // before the range.
  if (Size == 0) {
    return RETURN_SUCCESS;
  }

  // The first test catches a sum that wraps in 64 bits, the second an offset that would be cut
  // short by the cast to a 32-bit UINTN.
  if ((Offset + Size < Offset) || (Offset + Size - 1 > MAX_UINTN)) {
    return ImageFail (Context, IMAGE_ERROR_UNSUPPORTED, RETURN_UNSUPPORTED);
  }

  return ImageReadBytes (Context, (UINTN)(Offset + Size - 1), 1, &Byte);
}

RETURN_STATUS
ReadTeHeaders (
  IN OUT IMAGE_LOAD_CONTEXT         *Context,
  IN     CONST EFI_TE_IMAGE_HEADER  *Te
  )
{
  Context->TeImage       = TRUE;
  Context->Machine       = Te->Machine;
  Context->SubsystemType = Te->Subsystem;
  // Both subtractions below depend on this: StrippedSize must exceed the TE header's size and
  // BaseOfCode must exceed StrippedSize, or the unsigned results could wrap.
  if ((Te->StrippedSize <= sizeof (EFI_TE_IMAGE_HEADER)) || (Te->BaseOfCode <= Te->StrippedSize)) {
    return ImageFail (Context, IMAGE_ERROR_UNSUPPORTED, RETURN_UNSUPPORTED);
  }

  // The headers run up to the first code byte, measured in the stripped image. BaseOfCode 4096 and
  // StrippedSize 440 give 40 + 4096 - 440 = 3696.
  Context->SizeOfHeaders = sizeof (EFI_TE_IMAGE_HEADER) + Te->BaseOfCode - Te->StrippedSize;
  // ImageBase belongs to the unstripped image, so the TE header's own linked address lies
  // StrippedSize - 40 bytes above it.
  Context->ImageAddress  = Te->ImageBase + Te->StrippedSize - sizeof (EFI_TE_IMAGE_HEADER);
  for (UINTN Index = 0; Index < 2; Index++) {
    // A directory with a size but no address contradicts itself. One with both fields zero is
    // simply absent and passes.
    if ((Te->DataDirectory[Index].Size != 0) && (Te->DataDirectory[Index].VirtualAddress == 0)) {
      return ImageFail (Context, IMAGE_ERROR_UNSUPPORTED, RETURN_UNSUPPORTED);
    }
  }

  return CheckLastByteReadable (Context, 0, Context->SizeOfHeaders);
}

// What the checks need of an optional header; the two forms differ only
// in the width of their base and reserve fields.
struct OPTIONAL_HEADER_FIELDS {
  UINT32                          Directories;
  // Bytes of the optional header before its directory array; ReadPeHeaders uses it to check
  // SizeOfOptionalHeader.
  UINTN                           FixedPart;
  UINT32                          SizeOfImage;
  UINT32                          SizeOfHeaders;
  // Null when the header has too few directories to include this one. Otherwise it points into the
  // caller's headers and must not outlive them.
  CONST EFI_IMAGE_DATA_DIRECTORY  *Security;
};

// Stores the base, alignment and subsystem in Context before anything is checked; ReadPeHeaders
// judges the returned sizes and count afterwards.
template <typename OPTIONAL_HEADER>
OPTIONAL_HEADER_FIELDS
TakeOptionalHeader (
  IN OUT IMAGE_LOAD_CONTEXT     *Context,
  IN     CONST OPTIONAL_HEADER  *Optional
  )
{
  OPTIONAL_HEADER_FIELDS  Fields = {
    Optional->NumberOfRvaAndSizes, OFFSET_OF (OPTIONAL_HEADER, DataDirectory), Optional->SizeOfImage,
    Optional->SizeOfHeaders, NULL
  };

  Context->ImageAddress     = Optional->ImageBase;
  Context->SectionAlignment = Optional->SectionAlignment;
  Context->SubsystemType    = Optional->Subsystem;
  if (Fields.Directories > EFI_IMAGE_DIRECTORY_ENTRY_SECURITY) {
    Fields.Security = &Optional->DataDirectory[EFI_IMAGE_DIRECTORY_ENTRY_SECURITY];
  }

  return Fields;
}

RETURN_STATUS
ReadPeHeaders (
  IN OUT IMAGE_LOAD_CONTEXT   *Context,
  IN     CONST IMAGE_HEADERS  *Headers
  )
{
  CONST EFI_IMAGE_FILE_HEADER     *File = &Headers->Pe32.FileHeader;
  // The signature, file header and magic lie at the same offsets in both PE forms, so the 32-bit
  // view can be used before the form is known.
  UINT16                          Magic = Headers->Pe32.OptionalHeader.Magic;
  UINT32                          Directories;
  UINTN                           FixedPart;
  UINT32                          SizeOfImage;
  UINT32                          SizeOfHeaders;
  CONST EFI_IMAGE_DATA_DIRECTORY  *Security;
  OPTIONAL_HEADER_FIELDS          Fields;
  UINT64                          SectionTableEnd;
  RETURN_STATUS                   Status;

  if (Headers->Pe32.Signature != EFI_IMAGE_NT_SIGNATURE) {
    return ImageFail (Context, IMAGE_ERROR_INVALID_PE_HEADER_SIGNATURE, RETURN_UNSUPPORTED);
  }

  if (Magic == EFI_IMAGE_NT_OPTIONAL_HDR32_MAGIC) {
    Fields = TakeOptionalHeader (Context, &Headers->Pe32.OptionalHeader);
  } else if (Magic == EFI_IMAGE_NT_OPTIONAL_HDR64_MAGIC) {
    Fields = TakeOptionalHeader (Context, &Headers->Pe32Plus.OptionalHeader);
  } else {
    return ImageFail (Context, IMAGE_ERROR_INVALID_PE_HEADER_SIGNATURE, RETURN_UNSUPPORTED);
  }

  Directories   = Fields.Directories;
  FixedPart     = Fields.FixedPart;
  SizeOfImage   = Fields.SizeOfImage;
  SizeOfHeaders = Fields.SizeOfHeaders;
  Security      = Fields.Security;

  Context->Machine       = File->Machine;
  Context->ImageExtent   = SizeOfImage;
  Context->SizeOfHeaders = SizeOfHeaders;

  // Summed in 64 bits, so that large header fields cannot wrap the end back into the accepted
  // range.
  SectionTableEnd = (UINT64)Context->PeHeaderOffset + sizeof (UINT32) + sizeof (EFI_IMAGE_FILE_HEADER) +
                    File->SizeOfOptionalHeader + (UINT64)File->NumberOfSections * sizeof (EFI_IMAGE_SECTION_HEADER);
  // The optional header must be exactly its fixed part plus its directories: for PE32+ with 16 of
  // them, 112 + 16 * 8 = 240. The section table must then end within both the headers and the
  // image, and the headers must be smaller than the image.
  if ((Directories > EFI_IMAGE_NUMBER_OF_DIRECTORY_ENTRIES) ||
      (File->SizeOfOptionalHeader != FixedPart + Directories * sizeof (EFI_IMAGE_DATA_DIRECTORY)) ||
      (SectionTableEnd > SizeOfImage) || (SectionTableEnd > SizeOfHeaders) ||
      (SizeOfHeaders >= SizeOfImage))
  {
    return ImageFail (Context, IMAGE_ERROR_UNSUPPORTED, RETURN_UNSUPPORTED);
  }

  Status = CheckLastByteReadable (Context, 0, SizeOfHeaders);
  if (RETURN_ERROR (Status)) {
    return Status;
  }

  // Unlike the other directories, this one's VirtualAddress is a file offset, so it goes to the
  // read check without any translation through the sections.
  if ((Security != NULL) && (Security->Size != 0)) {
    if ((UINT64)Security->VirtualAddress + Security->Size > MAX_UINT32) {
      return ImageFail (Context, IMAGE_ERROR_UNSUPPORTED, RETURN_UNSUPPORTED);
    }

    return CheckLastByteReadable (Context, Security->VirtualAddress, Security->Size);
  }

  return RETURN_SUCCESS;
}

// The section headers: readable, and a section with raw data lying after
// the headers in the image and in the file.  A TE image's extent ends with
// its last section.
RETURN_STATUS
CheckSections (
  IN OUT IMAGE_LOAD_CONTEXT  *Context,
  IN     CONST IMAGE_LAYOUT  *Layout
  )
{
  EFI_IMAGE_SECTION_HEADER  Section;
  RETURN_STATUS             Status;

  for (UINTN Index = 0; Index < Layout->NumberOfSections; Index++) {
    Status = ImageReadBytes (Context, Layout->SectionTableOffset + Index * sizeof (Section), sizeof (Section), &Section);
    if (RETURN_ERROR (Status)) {
      return Status;
    }

    if (Section.SizeOfRawData != 0) {
      // The first two comparisons must stay ahead of the next two, whose subtractions would wrap
      // for a value below Adjustment. The sums are widened to 64 bits so that the limit test sees
      // the true end.
      if ((Section.VirtualAddress < Layout->Adjustment) || (Section.PointerToRawData < Layout->Adjustment) ||
          (Section.VirtualAddress - Layout->Adjustment < Context->SizeOfHeaders) ||
          (Section.PointerToRawData - Layout->Adjustment < Context->SizeOfHeaders) ||
          ((UINT64)Section.PointerToRawData + Section.SizeOfRawData > MAX_UINT32) ||
          ((UINT64)Section.VirtualAddress + Section.SizeOfRawData > MAX_UINT32))
      {
        return ImageFail (Context, IMAGE_ERROR_UNSUPPORTED, RETURN_UNSUPPORTED);
      }

      Status = CheckLastByteReadable (Context, Section.PointerToRawData - Layout->Adjustment, Section.SizeOfRawData);
      if (RETURN_ERROR (Status)) {
        return Status;
      }
    }

    // Last means last in table order. With VirtualAddress 12288, VirtualSize 1280 and Adjustment
    // 400, the extent becomes 13168.
    if (Context->TeImage && (Index + 1 == Layout->NumberOfSections)) {
      UINT64  End = (UINT64)Section.VirtualAddress + Section.VirtualSize;

      if (End < Layout->Adjustment) {
        return ImageFail (Context, IMAGE_ERROR_UNSUPPORTED, RETURN_UNSUPPORTED);
      }

      Context->ImageExtent = End - Layout->Adjustment;
    }
  }

  return RETURN_SUCCESS;
}

// Finds the CodeView entry among the debug entries; debug data that the
// image does not map is placed after the image and counts to its extent.
RETURN_STATUS
FindCodeViewEntry (
  IN OUT IMAGE_LOAD_CONTEXT  *Context,
  IN     CONST IMAGE_LAYOUT  *Layout
  )
{
  EFI_IMAGE_SECTION_HEADER         Section;
  EFI_IMAGE_DEBUG_DIRECTORY_ENTRY  Entry;
  // Stays at this value when no section holds the directory, and so fails the 32-bit limit test
  // after the loop.
  UINT64                           DirectoryFileOffset = MAX_UINT64;
  RETURN_STATUS                    Status;

  if ((Layout->Debug.Size == 0) || (Layout->Debug.VirtualAddress == 0)) {
    return RETURN_SUCCESS;
  }

  //
  // The directory lies in a section; its file offset follows from that
  // section's place in the file.
  //
  for (UINTN Index = 0; Index < Layout->NumberOfSections; Index++) {
    Status = ImageReadBytes (Context, Layout->SectionTableOffset + Index * sizeof (Section), sizeof (Section), &Section);
    if (RETURN_ERROR (Status)) {
      return Status;
    }

    if ((Layout->Debug.VirtualAddress >= Section.VirtualAddress) &&
        ((UINT64)Layout->Debug.VirtualAddress + Layout->Debug.Size <= (UINT64)Section.VirtualAddress + MAX (Section.VirtualSize, Section.SizeOfRawData)))
    {
      // Distance into the section plus the section's file position: a directory at 0x2100 in a
      // section at 0x2000 with raw data at 0x600 lies at 0x700 when Adjustment is 0. A negative
      // result wraps to a huge value and is rejected below.
      DirectoryFileOffset = (UINT64)Layout->Debug.VirtualAddress - Section.VirtualAddress + Section.PointerToRawData - Layout->Adjustment;
      break;
    }
  }

  if (DirectoryFileOffset > MAX_UINT32) {
    return ImageFail (Context, IMAGE_ERROR_UNSUPPORTED, RETURN_UNSUPPORTED);
  }

  for (UINTN Index = 0; Index < Layout->Debug.Size / sizeof (Entry); Index++) {
    Status = ImageReadBytes (Context, (UINTN)DirectoryFileOffset + Index * sizeof (Entry), sizeof (Entry), &Entry);
    if (RETURN_ERROR (Status)) {
      return Status;
    }

    if (Entry.Type != EFI_IMAGE_DEBUG_TYPE_CODEVIEW) {
      continue;
    }

    // This is the address of the directory entry, not of the CodeView data it describes.
    Context->CodeViewEntryRva = (UINT32)(Layout->Debug.VirtualAddress + Index * sizeof (Entry));
    if ((Entry.RVA == 0) && (Entry.FileOffset != 0)) {
      Context->ImageExtent += Entry.SizeOfData;
    }

    // Only the first CodeView entry counts, so the extent grows at most once.
    break;
  }

  return RETURN_SUCCESS;
}

} // namespace

// Returns Status unchanged, so that a caller can record the error and leave in one statement.
RETURN_STATUS
ImageFail (
  IN OUT IMAGE_LOAD_CONTEXT  *Context,
  IN     UINT32              Error,
  IN     RETURN_STATUS       Status
  )
{
  Context->LoadError = Error;
  return Status;
}

RETURN_STATUS
ImageReadBytes (
  IN OUT IMAGE_LOAD_CONTEXT  *Context,
  IN     UINTN               Offset,
  IN     UINTN               Size,
  OUT    VOID                *Buffer
  )
{
  UINTN          ReadSize = Size;
  RETURN_STATUS  Status;

  // ReadSize goes in as the wanted length and is compared with Size afterwards. A short read that
  // reports success is still a failure here, since part of Buffer might not have been filled.
  Status = Context->ReadFunction (Context->ReadHandle, Offset, &ReadSize, Buffer);
  if (RETURN_ERROR (Status)) {
    return ImageFail (Context, IMAGE_ERROR_IMAGE_READ, Status);
  }

  if (ReadSize != Size) {
    return ImageFail (Context, IMAGE_ERROR_IMAGE_READ, RETURN_UNSUPPORTED);
  }

  return RETURN_SUCCESS;
}

// PeHeaderOffset must already be set in Context. Layout is written only when the read succeeds.
RETURN_STATUS
ImageReadLayout (
  IN OUT IMAGE_LOAD_CONTEXT  *Context,
  OUT    IMAGE_HEADERS       *Headers,
  OUT    IMAGE_LAYOUT        *Layout
  )
{
  RETURN_STATUS  Status;

  Status = ImageReadBytes (Context, Context->PeHeaderOffset, sizeof (*Headers), Headers);
  if (RETURN_ERROR (Status)) {
    return Status;
  }

  ImageLayoutOf (Context, Headers, Layout);
  return RETURN_SUCCESS;
}

// Serves both PE forms, whose fields differ in offset and width. Directory receives a pointer into
// Nt, so it is valid only while those headers are.
template <typename NT_HEADERS>
static
VOID
LayoutOfOptionalHeader (
  IN  CONST NT_HEADERS              *Nt,
  OUT IMAGE_LAYOUT                  *Layout,
  OUT UINT32                        *Directories,
  OUT CONST EFI_IMAGE_DATA_DIRECTORY  **Directory
  )
{
  Layout->LinkedBase           = Nt->OptionalHeader.ImageBase;
  Layout->AddressOfEntryPoint  = Nt->OptionalHeader.AddressOfEntryPoint;
  // Counted from the PE signature, not from the start of the image: 52 with a 4-byte field for
  // PE32, 48 with an 8-byte field for PE32+.
  Layout->ImageBaseFieldOffset = OFFSET_OF (NT_HEADERS, OptionalHeader.ImageBase);
  Layout->ImageBaseFieldSize   = sizeof (Nt->OptionalHeader.ImageBase);
  *Directories                 = Nt->OptionalHeader.NumberOfRvaAndSizes;
  *Directory                   = Nt->OptionalHeader.DataDirectory;
}

// Translates without validating, so the headers should have passed the checks in ReadTeHeaders or
// ReadPeHeaders first.
VOID
ImageLayoutOf (
  IN  CONST IMAGE_LOAD_CONTEXT  *Context,
  IN  CONST IMAGE_HEADERS       *Headers,
  OUT IMAGE_LAYOUT              *Layout
  )
{
  // Zero is meaningful in what stays unset: a missing directory reads as address and size 0, and a
  // PE image keeps Adjustment 0, so the same subtractions work for both forms.
  ZeroBytes (Layout, sizeof (*Layout));
  if (Headers->Te.Signature == EFI_TE_IMAGE_HEADER_SIGNATURE) {
    CONST EFI_TE_IMAGE_HEADER  *Te = &Headers->Te;

    Layout->LinkedBase           = Te->ImageBase;
    // What to subtract from a linked address or file position to get the place in the stripped
    // image. ReadTeHeaders has refused a StrippedSize that would make this wrap.
    Layout->Adjustment           = Te->StrippedSize - (UINT32)sizeof (EFI_TE_IMAGE_HEADER);
    Layout->AddressOfEntryPoint  = Te->AddressOfEntryPoint;
    Layout->NumberOfSections     = Te->NumberOfSections;
    Layout->SectionTableOffset   = Context->PeHeaderOffset + sizeof (EFI_TE_IMAGE_HEADER);
    Layout->Relocations          = Te->DataDirectory[EFI_TE_IMAGE_DIRECTORY_ENTRY_BASERELOC];
    Layout->Debug                = Te->DataDirectory[EFI_TE_IMAGE_DIRECTORY_ENTRY_DEBUG];
    Layout->ImageBaseFieldOffset = OFFSET_OF (EFI_TE_IMAGE_HEADER, ImageBase);
    Layout->ImageBaseFieldSize   = sizeof (UINT64);
    return;
  }

  UINT32                          Directories;
  CONST EFI_IMAGE_DATA_DIRECTORY  *Directory;

  if (Headers->Pe32.OptionalHeader.Magic == EFI_IMAGE_NT_OPTIONAL_HDR32_MAGIC) {
    LayoutOfOptionalHeader<EFI_IMAGE_NT_HEADERS32> (&Headers->Pe32, Layout, &Directories, &Directory);
  } else {
    LayoutOfOptionalHeader<EFI_IMAGE_NT_HEADERS64> (&Headers->Pe32Plus, Layout, &Directories, &Directory);
  }

  Directories                = MIN (Directories, (UINT32)EFI_IMAGE_NUMBER_OF_DIRECTORY_ENTRIES);
  Layout->NumberOfSections   = Headers->Pe32.FileHeader.NumberOfSections;
  Layout->SectionTableOffset = Context->PeHeaderOffset + sizeof (UINT32) + sizeof (EFI_IMAGE_FILE_HEADER) +
                               Headers->Pe32.FileHeader.SizeOfOptionalHeader;
  if (Directories > EFI_IMAGE_DIRECTORY_ENTRY_BASERELOC) {
    Layout->Relocations = Directory[EFI_IMAGE_DIRECTORY_ENTRY_BASERELOC];
  }

  if (Directories > EFI_IMAGE_DIRECTORY_ENTRY_DEBUG) {
    Layout->Debug = Directory[EFI_IMAGE_DIRECTORY_ENTRY_DEBUG];
  }

  if (Directories > EFI_IMAGE_DIRECTORY_ENTRY_RESOURCE) {
    Layout->Resources = Directory[EFI_IMAGE_DIRECTORY_ENTRY_RESOURCE];
  }
}

// Accepts a range only if it lies wholly within ImageExtent; on FALSE, Offset is left untouched.
BOOLEAN
ImageRvaToOffset (
  IN  CONST IMAGE_LOAD_CONTEXT  *Context,
  IN  CONST IMAGE_LAYOUT        *Layout,
  IN  UINT64                    Rva,
  IN  UINT64                    Size,
  OUT UINTN                     *Offset
  )
{
  UINT64  ImageOffset;

  if (Rva < Layout->Adjustment) {
    return FALSE;
  }

  ImageOffset = Rva - Layout->Adjustment;
  // Comparing Size with the room that is left avoids a sum that could overflow. With extent
  // 0x3000, offset 0x2FF0 leaves 0x10 bytes, so a Size of 0x20 fails. An empty range right at the
  // end passes.
  if ((ImageOffset > Context->ImageExtent) || (Size > Context->ImageExtent - ImageOffset)) {
    return FALSE;
  }

  *Offset = (UINTN)ImageOffset;
  return TRUE;
}

// The caller must set ReadFunction and ReadHandle first. The first failing step ends the work, and
// fields filled before it keep their values.
RETURN_STATUS
ImageInfoRead (
  IN OUT IMAGE_LOAD_CONTEXT  *Context
  )
{
  EFI_IMAGE_DOS_HEADER  Dos;
  IMAGE_HEADERS         Headers;
  IMAGE_LAYOUT          Layout;
  RETURN_STATUS         Status;

  Context->LoadError = IMAGE_ERROR_SUCCESS;
  Status             = ImageReadBytes (Context, 0, sizeof (Dos), &Dos);
  if (RETURN_ERROR (Status)) {
    return Status;
  }

  Context->PeHeaderOffset = (Dos.e_magic == EFI_IMAGE_DOS_SIGNATURE) ? Dos.e_lfanew : 0;
  // The full size of IMAGE_HEADERS is read whichever form follows, so an image that ends sooner is
  // refused as a read error.
  Status                  = ImageReadBytes (Context, Context->PeHeaderOffset, sizeof (Headers), &Headers);
  if (RETURN_ERROR (Status)) {
    return Status;
  }

  //
  // A TE image has no DOS header: its header starts the image, where the
  // loaded copy and everything that reads it in memory expect it.
  //
  if ((Headers.Te.Signature == EFI_TE_IMAGE_HEADER_SIGNATURE) && (Context->PeHeaderOffset != 0)) {
    return ImageFail (Context, IMAGE_ERROR_INVALID_PE_HEADER_SIGNATURE, RETURN_UNSUPPORTED);
  }

  Status = (Headers.Te.Signature == EFI_TE_IMAGE_HEADER_SIGNATURE)
           ? ReadTeHeaders (Context, &Headers.Te)
           : ReadPeHeaders (Context, &Headers);
  if (RETURN_ERROR (Status)) {
    return Status;
  }

  // Can only be tested here, because Machine is filled in by the two header readers above.
  if (!MachineIsAccepted (Context->Machine)) {
    return RETURN_UNSUPPORTED;
  }

  Status = ImageReadLayout (Context, &Headers, &Layout);
  if (RETURN_ERROR (Status)) {
    return Status;
  }

  // Must precede FindCodeViewEntry: for a TE image this sets ImageExtent, which that function may
  // enlarge, and the later assignment would discard the addition.
  Status = CheckSections (Context, &Layout);
  if (RETURN_ERROR (Status)) {
    return Status;
  }

  // A TE header has no characteristics field to carry the stripped flag, so an entirely zero
  // relocation directory stands for it. An address with size 0 does not count as stripped.
  Context->NoRelocations = Context->TeImage
                           ? (BOOLEAN)((Layout.Relocations.VirtualAddress == 0) && (Layout.Relocations.Size == 0))
                           : (BOOLEAN)((Headers.Pe32.FileHeader.Characteristics & EFI_IMAGE_FILE_RELOCS_STRIPPED) != 0);

  return FindCodeViewEntry (Context, &Layout);
}
