/** @file
  The machine and the debug file name of an image in memory, read from its
  headers without loading it.
**/

#include <IndustryStandard/PeImage.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/PeCoffGetEntryPointLib.h>

namespace {

// The TE or PE header of the image, past an "MZ" header when there is one.
CONST UINT8 *
ImageHeader (
  IN CONST UINT8  *Image
  )
{
  EFI_IMAGE_DOS_HEADER  Dos;

  // Copied out rather than read through a cast pointer, so Image needs no particular alignment.
  // Without the DOS signature the header is taken to start at Image itself.
  CopyBytes (&Dos, Image, sizeof (Dos));
  return (Dos.e_magic == EFI_IMAGE_DOS_SIGNATURE) ? Image + Dos.e_lfanew : Image;
}

UINT16
ReadU16 (
  IN CONST UINT8  *Bytes
  )
{
  UINT16  Value;

  CopyBytes (&Value, Bytes, sizeof (Value));
  return Value;
}

UINT32
ReadU32 (
  IN CONST UINT8  *Bytes
  )
{
  UINT32  Value;

  CopyBytes (&Value, Bytes, sizeof (Value));
  return Value;
}

} // namespace

// Tells the two header forms apart by signature, then reads the machine field at the offset that
// form gives it. An image with neither signature yields 0.
UINT16
PeCoffLoaderGetMachineType (
  IN VOID  *Pe32Data
  )
{
  CONST UINT8  *Header;

  ASSERT (Pe32Data != NULL);
  Header = ImageHeader ((CONST UINT8 *)Pe32Data);
  if (ReadU16 (Header) == EFI_TE_IMAGE_HEADER_SIGNATURE) {
    return ReadU16 (Header + OFFSET_OF (EFI_TE_IMAGE_HEADER, Machine));
  }

  if (ReadU32 (Header) == EFI_IMAGE_NT_SIGNATURE) {
    return ReadU16 (Header + OFFSET_OF (EFI_IMAGE_NT_HEADERS32, FileHeader.Machine));
  }

  return 0;
}

// The result points into the image itself, so it lasts only as long as the image does. NULL means
// that no usable CodeView entry was found.
CHAR8 *
PeImagePdbName (
  IN VOID  *Pe32Data
  )
{
  CONST UINT8               *Image = (CONST UINT8 *)Pe32Data;
  CONST UINT8               *Header;
  EFI_IMAGE_DATA_DIRECTORY  Debug = { 0, 0 };
  UINTN                     Adjustment = 0;

  ASSERT (Pe32Data != NULL);
  Header = ImageHeader (Image);
  if (ReadU16 (Header) == EFI_TE_IMAGE_HEADER_SIGNATURE) {
    EFI_TE_IMAGE_HEADER  Te;

    CopyBytes (&Te, Header, sizeof (Te));
    Debug      = Te.DataDirectory[EFI_TE_IMAGE_DIRECTORY_ENTRY_DEBUG];
    // TE addresses still count from the start of the image before stripping. With StrippedSize 440
    // and a 40-byte TE header, Adjustment is 400, so address 4096 lies 3696 bytes into Image.
    Adjustment = Te.StrippedSize - sizeof (EFI_TE_IMAGE_HEADER);
  } else if (ReadU32 (Header) == EFI_IMAGE_NT_SIGNATURE) {
    UINT16  Machine = ReadU16 (Header + OFFSET_OF (EFI_IMAGE_NT_HEADERS32, FileHeader.Machine));
    UINT16  Magic   = ReadU16 (Header + OFFSET_OF (EFI_IMAGE_NT_HEADERS32, OptionalHeader.Magic));

    //
    // The machine decides the layout where it is known; the magic where
    // it is not.
    //
    if ((Machine == IMAGE_FILE_MACHINE_I386) ||
        ((Machine != IMAGE_FILE_MACHINE_X64) && (Machine != 0x0200) && (Magic == EFI_IMAGE_NT_OPTIONAL_HDR32_MAGIC)))
    {
      EFI_IMAGE_NT_HEADERS32  Pe;

      CopyBytes (&Pe, Header, sizeof (Pe));
      // The count must exceed the index for the entry to exist; otherwise Debug stays zero and the
      // function returns NULL below.
      if (Pe.OptionalHeader.NumberOfRvaAndSizes > EFI_IMAGE_DIRECTORY_ENTRY_DEBUG) {
        Debug = Pe.OptionalHeader.DataDirectory[EFI_IMAGE_DIRECTORY_ENTRY_DEBUG];
      }
    } else {
      EFI_IMAGE_NT_HEADERS64  Pe;

      CopyBytes (&Pe, Header, sizeof (Pe));
      if (Pe.OptionalHeader.NumberOfRvaAndSizes > EFI_IMAGE_DIRECTORY_ENTRY_DEBUG) {
        Debug = Pe.OptionalHeader.DataDirectory[EFI_IMAGE_DIRECTORY_ENTRY_DEBUG];
      }
    }
  } else {
    return NULL;
  }

  if ((Debug.VirtualAddress == 0) || (Debug.VirtualAddress < Adjustment)) {
    return NULL;
  }

  // Only whole entries are read: with 28-byte entries, a Size of 60 gives two and ignores the last
  // 4 bytes.
  for (UINTN Offset = 0; Offset + sizeof (EFI_IMAGE_DEBUG_DIRECTORY_ENTRY) <= Debug.Size; Offset += sizeof (EFI_IMAGE_DEBUG_DIRECTORY_ENTRY)) {
    EFI_IMAGE_DEBUG_DIRECTORY_ENTRY  Entry;
    CONST UINT8                      *Data;

    CopyBytes (&Entry, Image + Debug.VirtualAddress - Adjustment + Offset, sizeof (Entry));
    // An address below Adjustment would wrap in the subtraction that follows.
    if ((Entry.Type != EFI_IMAGE_DEBUG_TYPE_CODEVIEW) || (Entry.SizeOfData == 0) || (Entry.RVA < Adjustment)) {
      continue;
    }

    Data = Image + Entry.RVA - Adjustment;
    // The name follows a fixed part whose length depends on the signature: for RSDS, 4 bytes of
    // signature, a 16-byte GUID and a 4-byte age make 24. An unknown signature moves on to the
    // next entry.
    switch (ReadU32 (Data)) {
      case CODEVIEW_SIGNATURE_NB10: return (CHAR8 *)Data + 16;
      case CODEVIEW_SIGNATURE_RSDS: return (CHAR8 *)Data + 24;
      case CODEVIEW_SIGNATURE_MTOC: return (CHAR8 *)Data + 20;
      default:                      break;
    }
  }

  return NULL;
}
