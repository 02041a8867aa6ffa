/** @file
  Copying an image's headers and sections to where it runs, and finding
  its entry point, its debug file name and its HII resource there.
**/

#include "PeCoffInternal.h"

#include <Library/BaseMemoryLib.h>

namespace {

// Brings an image from its source into the caller's buffer. ImageLoad checks the headers on a copy
// of the context, commits the results, then copies headers and sections before anything is looked
// up in them. LoadCodeView and FindHiiResource work on the loaded bytes, so they must run after
// LoadSections. The steps share the context and one IMAGE_LAYOUT, and an RVA taken from the image
// goes through ImageRvaToOffset before LoadedAt makes a pointer of it.
constexpr CHAR16  kHiiResourceName[] = { u'H', u'I', u'I' };

// Does no range check: the caller must already know that the bytes it will touch at Offset lie
// inside the image.
UINT8 *
LoadedAt (
  IN CONST IMAGE_LOAD_CONTEXT  *Context,
  IN UINTN                     Offset
  )
{
  return (UINT8 *)(UINTN)Context->ImageAddress + Offset;
}

RETURN_STATUS
LoadSections (
  IN OUT IMAGE_LOAD_CONTEXT  *Context,
  IN     CONST IMAGE_LAYOUT  *Layout
  )
{
  EFI_IMAGE_SECTION_HEADER  Section;
  RETURN_STATUS             Status;

  for (UINTN Index = 0; Index < Layout->NumberOfSections; Index++) {
    UINTN  Amount;
    UINTN  Span;
    UINTN  Offset;

    // The table is read from the source, one header at a time, so the walk does not depend on what
    // earlier sections wrote to the image.
    Status = ImageReadBytes (Context, Layout->SectionTableOffset + Index * sizeof (Section), sizeof (Section), &Section);
    if (RETURN_ERROR (Status)) {
      return ImageFail (Context, IMAGE_ERROR_IMAGE_READ, RETURN_LOAD_ERROR);
    }

    // With a VirtualSize of 0 the raw size counts alone; otherwise raw data beyond VirtualSize is
    // not copied. VirtualSize 0x1200 with SizeOfRawData 0x1000 reads 0x1000 bytes and zeroes the
    // last 0x200; 0x500 with 0x600 reads 0x500 and zeroes nothing.
    Amount = (Section.VirtualSize == 0) ? Section.SizeOfRawData : MIN (Section.VirtualSize, Section.SizeOfRawData);

    //
    // Whatever the section writes, raw data and zero fill alike, must land
    // inside the image.
    //
    Span = MAX ((UINTN)Section.VirtualSize, Amount);
    // Skipped before the address check, so an empty section cannot fail the load by its address.
    if (Span == 0) {
      continue;
    }

    if (!ImageRvaToOffset (Context, Layout, Section.VirtualAddress, Span, &Offset)) {
      Context->LoadError = IMAGE_ERROR_INVALID_IMAGE_ADDRESS;
      return ImageFail (Context, IMAGE_ERROR_SECTION_NOT_LOADED, RETURN_LOAD_ERROR);
    }

    if (Amount != 0) {
      // A TE image keeps the file offsets it had before stripping. With StrippedSize 0x200,
      // Adjustment is 0x1D8, and data recorded at 0x400 is read at 0x228.
      Status = ImageReadBytes (Context, Section.PointerToRawData - Layout->Adjustment, Amount, LoadedAt (Context, Offset));
      if (RETURN_ERROR (Status)) {
        return ImageFail (Context, IMAGE_ERROR_IMAGE_READ, RETURN_LOAD_ERROR);
      }
    }

    if (Section.VirtualSize > Amount) {
      ZeroBytes (LoadedAt (Context, Offset + Amount), Section.VirtualSize - Amount);
    }
  }

  return RETURN_SUCCESS;
}

// The CodeView record names the debug file; data the image does not map
// is read from the file to just after the image.
RETURN_STATUS
LoadCodeView (
  IN OUT IMAGE_LOAD_CONTEXT  *Context,
  IN     CONST IMAGE_LAYOUT  *Layout
  )
{
  EFI_IMAGE_DEBUG_DIRECTORY_ENTRY  *Entry;
  UINTN                            Offset;
  UINT8                            *Data;
  UINT32                           Signature;
  UINTN                            NameOffset;

  if (Context->CodeViewEntryRva == 0) {
    return RETURN_SUCCESS;
  }

  if (!ImageRvaToOffset (Context, Layout, Context->CodeViewEntryRva, sizeof (*Entry), &Offset)) {
    return ImageFail (Context, IMAGE_ERROR_UNSUPPORTED, RETURN_UNSUPPORTED);
  }

  Entry = (EFI_IMAGE_DEBUG_DIRECTORY_ENTRY *)LoadedAt (Context, Offset);
  if (Entry->RVA == 0) {
    // Debug data with no file offset, or larger than the image extent, counts as absent: the load
    // goes on without CodeViewData.
    if ((Entry->FileOffset == 0) || (Entry->SizeOfData > Context->ImageExtent)) {
      return RETURN_SUCCESS;
    }

    // The data goes into the last SizeOfData bytes of the extent. Entry points into the loaded
    // image, so the new RVA is stored there too. A PE image with extent 0x5000 and 0x60 bytes of
    // data gets RVA 0x4FA0.
    Entry->RVA = (UINT32)(Context->ImageExtent - Entry->SizeOfData + Layout->Adjustment);
    if (RETURN_ERROR (ImageReadBytes (Context, Entry->FileOffset, Entry->SizeOfData, LoadedAt (Context, (UINTN)(Context->ImageExtent - Entry->SizeOfData))))) {
      return ImageFail (Context, IMAGE_ERROR_IMAGE_READ, RETURN_LOAD_ERROR);
    }
  }

  if ((Entry->SizeOfData < sizeof (UINT32)) ||
      !ImageRvaToOffset (Context, Layout, Entry->RVA, Entry->SizeOfData, &Offset))
  {
    return ImageFail (Context, IMAGE_ERROR_UNSUPPORTED, RETURN_UNSUPPORTED);
  }

  Data                  = LoadedAt (Context, Offset);
  // Set before the signature is recognised: a record of another kind still succeeds, with
  // CodeViewData but no PdbName.
  Context->CodeViewData = Data;
  CopyBytes (&Signature, Data, sizeof (Signature));
  switch (Signature) {
    case CODEVIEW_SIGNATURE_NB10: NameOffset = 16; break;
    case CODEVIEW_SIGNATURE_RSDS: NameOffset = 24; break;
    case CODEVIEW_SIGNATURE_MTOC: NameOffset = 20; break;
    default:                      return RETURN_SUCCESS;
  }

  if (Entry->SizeOfData < NameOffset) {
    return ImageFail (Context, IMAGE_ERROR_UNSUPPORTED, RETURN_UNSUPPORTED);
  }

  Context->PdbName = (CHAR8 *)Data + NameOffset;
  return RETURN_SUCCESS;
}

// Whether the Size bytes at Offset of the resource directory lie inside it.
BOOLEAN
InResources (
  IN UINT64  Offset,
  IN UINT64  Size,
  IN UINT64  DirectorySize
  )
{
  // Subtracting after the first test avoids a sum that could wrap. With DirectorySize 100 and
  // Offset 90, a Size of 20 fails against the 10 bytes left.
  return (Offset <= DirectorySize) && (Size <= DirectorySize - Offset);
}

// The "HII" resource: the top-level entry of that name, followed down its
// first entries to the data.
RETURN_STATUS
FindHiiResource (
  IN OUT IMAGE_LOAD_CONTEXT  *Context,
  IN     CONST IMAGE_LAYOUT  *Layout
  )
{
  UINTN                                Offset;
  UINT8                                *Root;
  UINT64                               Size = Layout->Resources.Size;
  EFI_IMAGE_RESOURCE_DIRECTORY         Directory;
  EFI_IMAGE_RESOURCE_DIRECTORY_ENTRY   Entry;

  if ((Size == 0) || (Layout->Resources.VirtualAddress == 0)) {
    return RETURN_SUCCESS;
  }

  // Once the whole directory is known to lie in the image, offsets relative to Root need only
  // InResources.
  if (!ImageRvaToOffset (Context, Layout, Layout->Resources.VirtualAddress, Size, &Offset) ||
      !InResources (0, sizeof (Directory), Size))
  {
    return ImageFail (Context, IMAGE_ERROR_UNSUPPORTED, RETURN_UNSUPPORTED);
  }

  Root = LoadedAt (Context, Offset);
  CopyBytes (&Directory, Root, sizeof (Directory));
  // Named entries come before those with numeric IDs, so the others are never visited. The count
  // comes from the image, hence the range check on each entry.
  for (UINTN Index = 0; Index < Directory.NumberOfNamedEntries; Index++) {
    UINT64  EntryOffset = sizeof (Directory) + Index * sizeof (Entry);
    UINT64  NameOffset;
    UINT16  NameLength;
    UINTN   Depth;

    if (!InResources (EntryOffset, sizeof (Entry), Size)) {
      return ImageFail (Context, IMAGE_ERROR_UNSUPPORTED, RETURN_UNSUPPORTED);
    }

    CopyBytes (&Entry, Root + EntryOffset, sizeof (Entry));
    NameOffset = Entry.Name & ~BIT31;
    // BIT31 marks Name as the offset of a string rather than an ID. A name too near the
    // directory's end to be "HII" is passed over, not treated as an error.
    if (((Entry.Name & BIT31) == 0) || !InResources (NameOffset, sizeof (UINT16) + sizeof (kHiiResourceName), Size)) {
      continue;
    }

    CopyBytes (&NameLength, Root + NameOffset, sizeof (NameLength));
    // The stored length counts UTF-16 units and there is no terminator, so 3 units mean a
    // comparison of 6 bytes.
    if ((NameLength != 3) || (CompareBytes (Root + NameOffset + sizeof (UINT16), kHiiResourceName, sizeof (kHiiResourceName)) != 0)) {
      continue;
    }

    //
    // Down the first entry of each level to a data entry; the depth bound
    // keeps a directory that names itself from looping.
    //
    for (Depth = 0; (Entry.OffsetToData & BIT31) != 0; Depth++) {
      UINT64  Subdirectory = Entry.OffsetToData & ~BIT31;

      // Eight levels may be followed; a ninth is refused.
      if ((Depth == 8) || !InResources (Subdirectory, sizeof (Directory) + sizeof (Entry), Size)) {
        return ImageFail (Context, IMAGE_ERROR_UNSUPPORTED, RETURN_UNSUPPORTED);
      }

      CopyBytes (&Entry, Root + Subdirectory + sizeof (Directory), sizeof (Entry));
    }

    EFI_IMAGE_RESOURCE_DATA_ENTRY  Data;

    if (!InResources (Entry.OffsetToData, sizeof (Data), Size)) {
      return ImageFail (Context, IMAGE_ERROR_UNSUPPORTED, RETURN_UNSUPPORTED);
    }

    CopyBytes (&Data, Root + Entry.OffsetToData, sizeof (Data));
    // Unlike the offsets before it, this one is an RVA, so it is checked against the image and not
    // the directory.
    if (!ImageRvaToOffset (Context, Layout, Data.OffsetToData, Data.Size, &Offset)) {
      return ImageFail (Context, IMAGE_ERROR_UNSUPPORTED, RETURN_UNSUPPORTED);
    }

    Context->HiiResource = (UINTN)LoadedAt (Context, Offset);
    return RETURN_SUCCESS;
  }

  return RETURN_SUCCESS;
}

} // namespace

// On entry ImageAddress and ImageExtent describe the caller's buffer. A failure once copying has
// begun can leave that buffer partly written.
RETURN_STATUS
ImageLoad (
  IN OUT IMAGE_LOAD_CONTEXT  *Context
  )
{
  IMAGE_LOAD_CONTEXT  Image;
  IMAGE_HEADERS       Headers;
  IMAGE_LAYOUT        Layout;
  UINTN               Offset;
  RETURN_STATUS       Status;

  // ImageInfoRead works on a copy so that the caller's address and buffer size survive for the
  // comparisons below.
  CopyBytes (&Image, Context, sizeof (Image));
  Status = ImageInfoRead (&Image);
  if (RETURN_ERROR (Status)) {
    Context->LoadError = Image.LoadError;
    return Status;
  }

  if (Context->ImageExtent < Image.ImageExtent) {
    return ImageFail (Context, IMAGE_ERROR_INVALID_IMAGE_SIZE, RETURN_BUFFER_TOO_SMALL);
  }

  //
  // The image is written through a pointer: an address the processor
  // cannot reach is refused like no address at all.
  //
  if ((Context->ImageAddress == 0) || (Context->ImageAddress > MAX_ADDRESS) ||
      (Image.ImageExtent > (UINT64)MAX_ADDRESS - Context->ImageAddress + 1))
  {
    // Testing for address 0 first also keeps the + 1 from wrapping when MAX_ADDRESS is the largest
    // 64-bit value.
    return ImageFail (Context, IMAGE_ERROR_INVALID_IMAGE_ADDRESS, RETURN_INVALID_PARAMETER);
  }

  if (Image.NoRelocations) {
    // A runtime driver must be movable to virtual addresses later, which it cannot be without
    // relocations.
    if (Image.SubsystemType == EFI_IMAGE_SUBSYSTEM_EFI_RUNTIME_DRIVER) {
      return ImageFail (Context, IMAGE_ERROR_INVALID_MACHINE_TYPE, RETURN_LOAD_ERROR);
    }

    if (Context->ImageAddress != Image.ImageAddress) {
      return ImageFail (Context, IMAGE_ERROR_INVALID_IMAGE_ADDRESS, RETURN_INVALID_PARAMETER);
    }
  }

  // The test for 0 guards the remainder against division by zero.
  if (!Image.TeImage && (Image.SectionAlignment != 0) && ((Context->ImageAddress % Image.SectionAlignment) != 0)) {
    return ImageFail (Context, IMAGE_ERROR_INVALID_SECTION_ALIGNMENT, RETURN_INVALID_PARAMETER);
  }

  // Up to here a failure has changed nothing in the context but LoadError. ImageExtent now shrinks
  // from the buffer's size to the image's, while ImageAddress stays the caller's.
  Context->ImageExtent      = Image.ImageExtent;
  Context->SizeOfHeaders    = Image.SizeOfHeaders;
  Context->PeHeaderOffset   = Image.PeHeaderOffset;
  Context->CodeViewEntryRva = Image.CodeViewEntryRva;
  Context->TeImage          = Image.TeImage;
  Context->NoRelocations    = Image.NoRelocations;
  Context->Machine          = Image.Machine;
  Context->SubsystemType    = Image.SubsystemType;
  Context->SectionAlignment = Image.SectionAlignment;

  // The size is compared first, so oversized headers are refused before a byte is written.
  if ((Context->SizeOfHeaders > Context->ImageExtent) ||
      RETURN_ERROR (ImageReadBytes (Context, 0, Context->SizeOfHeaders, LoadedAt (Context, 0))))
  {
    return ImageFail (Context, IMAGE_ERROR_IMAGE_READ, RETURN_LOAD_ERROR);
  }

  Status = ImageReadLayout (Context, &Headers, &Layout);
  if (RETURN_ERROR (Status)) {
    return Status;
  }

  Status = LoadSections (Context, &Layout);
  if (RETURN_ERROR (Status)) {
    return Status;
  }

  // A size of 0 checks the address alone, since the length of the entry code is not known.
  if (!ImageRvaToOffset (Context, &Layout, Layout.AddressOfEntryPoint, 0, &Offset)) {
    return ImageFail (Context, IMAGE_ERROR_INVALID_IMAGE_ADDRESS, RETURN_LOAD_ERROR);
  }

  Context->EntryPoint    = (UINTN)LoadedAt (Context, Offset);
  // An upper bound for the fix-up record: each 2-byte relocation entry may record up to 8 bytes.
  // 32 bytes of relocations give 16 * 8 = 128. Block headers are counted as entries too, which
  // only adds room.
  Context->FixupDataSize = Layout.Relocations.Size / sizeof (UINT16) * sizeof (UINT64);

  Status = LoadCodeView (Context, &Layout);
  if (RETURN_ERROR (Status)) {
    return Status;
  }

  return FindHiiResource (Context, &Layout);
}
