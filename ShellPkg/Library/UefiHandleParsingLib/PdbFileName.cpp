/** @file
  The debug file name an image records in its CodeView debug entry.
**/

#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>

#include "ProtocolDumps.h"

namespace HandleParsing {
namespace {

constexpr UINT16  kDosSignature       = 0x5A4D;   // "MZ"
constexpr UINT32  kDosNewHeaderOffset = 0x3C;
constexpr UINT16  kTeSignature        = 0x5A56;   // "VZ"
constexpr UINT32  kPeSignature        = 0x00004550; // "PE\0\0"
constexpr UINT16  kPe32Magic          = 0x10B;
constexpr UINT16  kPe32PlusMagic      = 0x20B;
constexpr UINT16  kMachineIpf         = 0x0200;

// Offsets in the TE header, which is 40 bytes long and replaces the
// StrippedSize bytes of headers the image had.
constexpr UINT32  kTeHeaderSize      = 40;
constexpr UINT32  kTeStrippedSize    = 6;
constexpr UINT32  kTeDebugDirectory  = 32;

// Offsets from the PE signature: the file header follows it, the optional
// header follows the 20-byte file header.
constexpr UINT32  kPeMachine        = 4;
constexpr UINT32  kPeOptionalHeader = 24;
constexpr UINT32  kPe32DirCount     = 92;
constexpr UINT32  kPe32PlusDirCount = 108;
constexpr UINT32  kDebugDirIndex    = 6;
constexpr UINT32  kDataDirSize      = 8;

// A debug directory entry, 28 bytes.
constexpr UINT32  kDebugEntrySize   = 28;
constexpr UINT32  kDebugEntryType   = 12;
constexpr UINT32  kDebugEntryLength = 16;
constexpr UINT32  kDebugEntryRva    = 20;
constexpr UINT32  kCodeViewType     = 2;

struct CODEVIEW_FORM {
  CHAR8    Signature[5];
  UINT32   NameOffset;
};

constexpr CODEVIEW_FORM  kCodeViewForms[] = {
  { "NB10", 16 },
  { "RSDS", 24 },
  { "MTOC", 20 },
};

/// The image's bytes, read with their bounds checked, because the headers
/// come from a file and may point anywhere.
struct IMAGE_VIEW {
  CONST UINT8  *Base;
  UINT64       Size;

  BOOLEAN
  Holds (
    UINT64  Offset,
    UINT64  Length
    ) const
  {
    return (Offset <= Size) && (Length <= Size - Offset);
  }

  template <typename T>
  BOOLEAN
  Read (
    UINT64  Offset,
    T       *Value
    ) const
  {
    if (!Holds (Offset, sizeof (T))) {
      return FALSE;
    }

    CopyBytes (Value, Base + Offset, sizeof (T));
    return TRUE;
  }
};

/// The offset and size of the debug directory, and the adjustment that
/// turns the addresses inside it into offsets in the image.
BOOLEAN
FindDebugDirectory (
  IN  CONST IMAGE_VIEW  &Image,
  OUT UINT64            *Directory,
  OUT UINT32            *DirectorySize,
  OUT INT64             *Adjust
  )
{
  UINT64  Header = 0;
  UINT16  Dos    = 0;
  UINT32  NewHeader = 0;

  if (Image.Read (0, &Dos) && (Dos == kDosSignature)) {
    if (!Image.Read (kDosNewHeaderOffset, &NewHeader)) {
      return FALSE;
    }

    Header = NewHeader;
  }

  UINT16  Short = 0;
  UINT32  Rva   = 0;
  if (!Image.Read (Header, &Short)) {
    return FALSE;
  }

  if (Short == kTeSignature) {
    UINT16  Stripped = 0;
    if (!Image.Read (Header + kTeStrippedSize, &Stripped) || !Image.Read (Header + kTeDebugDirectory, &Rva) ||
        !Image.Read (Header + kTeDebugDirectory + 4, DirectorySize))
    {
      return FALSE;
    }

    *Adjust    = static_cast<INT64>(Header) + kTeHeaderSize - Stripped;
    *Directory = static_cast<UINT64>(static_cast<INT64>(Rva) + *Adjust);
    return TRUE;
  }

  UINT32  Signature = 0;
  UINT16  Machine   = 0;
  UINT16  Magic     = 0;
  if (!Image.Read (Header, &Signature) || (Signature != kPeSignature) || !Image.Read (Header + kPeMachine, &Machine) ||
      !Image.Read (Header + kPeOptionalHeader, &Magic))
  {
    return FALSE;
  }

  // Images for that processor were built with a 32-bit magic but carry
  // the 64-bit optional header.
  if ((Magic == kPe32Magic) && (Machine == kMachineIpf)) {
    Magic = kPe32PlusMagic;
  }

  UINT32  CountOffset;
  if (Magic == kPe32Magic) {
    CountOffset = kPe32DirCount;
  } else if (Magic == kPe32PlusMagic) {
    CountOffset = kPe32PlusDirCount;
  } else {
    return FALSE;
  }

  UINT64  Optional = Header + kPeOptionalHeader;
  UINT32  Count    = 0;
  UINT64  Entry    = Optional + CountOffset + 4 + kDebugDirIndex * kDataDirSize;
  if (!Image.Read (Optional + CountOffset, &Count) || (Count <= kDebugDirIndex) || !Image.Read (Entry, &Rva) ||
      !Image.Read (Entry + 4, DirectorySize))
  {
    return FALSE;
  }

  *Adjust    = 0;
  *Directory = Rva;
  return TRUE;
}

} // namespace

CONST CHAR8 *
PdbFileNameOf (
  IN CONST VOID  *Pe32Data,
  IN UINT64      ImageSize
  )
{
  ASSERT (Pe32Data != NULL);
  if (Pe32Data == NULL) {
    return NULL;
  }

  IMAGE_VIEW  Image = { static_cast<CONST UINT8 *>(Pe32Data), ImageSize };
  UINT64      Directory     = 0;
  UINT32      DirectorySize = 0;
  INT64       Adjust        = 0;

  if (!FindDebugDirectory (Image, &Directory, &DirectorySize, &Adjust) || (DirectorySize == 0) ||
      !Image.Holds (Directory, DirectorySize))
  {
    return NULL;
  }

  for (UINT64 Entry = Directory; Entry + kDebugEntrySize <= Directory + DirectorySize; Entry += kDebugEntrySize) {
    UINT32  Type   = 0;
    UINT32  Length = 0;
    UINT32  Rva    = 0;

    if (!Image.Read (Entry + kDebugEntryType, &Type) || !Image.Read (Entry + kDebugEntryLength, &Length) ||
        !Image.Read (Entry + kDebugEntryRva, &Rva) || (Type != kCodeViewType) || (Length == 0))
    {
      continue;
    }

    INT64  Data = static_cast<INT64>(Rva) + Adjust;
    if ((Data < 0) || !Image.Holds (static_cast<UINT64>(Data), Length)) {
      continue;
    }

    for (CONST CODEVIEW_FORM &Form : kCodeViewForms) {
      if ((Length > Form.NameOffset) && (CompareBytes (Image.Base + Data, Form.Signature, 4) == 0)) {
        CONST CHAR8  *Name = reinterpret_cast<CONST CHAR8 *>(Image.Base + Data + Form.NameOffset);
        // The name must end inside the entry, or it is not shown.
        UINTN        Room  = Length - Form.NameOffset;
        return (AsciiStrnLenS (Name, Room) < Room) ? Name : NULL;
      }
    }
  }

  return NULL;
}

} // namespace HandleParsing
