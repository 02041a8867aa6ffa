/** @file
  The steps from SEC into the PEI foundation: the PEI volume copied to RAM,
  an empty main volume put in its place, the foundation's file found in the
  copy, and the call with the hand-off record and SEC's PPI list.

  Every length read from a volume, a file or a section is checked against
  its container before it is used: the flash may hold anything.
**/

#include "Sec.h"

#include <IndustryStandard/PeImage.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Pi/PiFirmwareFile.h>
#include <Pi/PiFirmwareVolume.h>
#include <Pi/PiPeiCis.h>
#include <Ppi/TemporaryRamSupport.h>
#include <QemuPlatform.h>

extern "C" {
/// The first byte of temporary RAM that SEC's own data leaves free (Sec.lds).
extern UINT8  __SecTemporaryRamFree[];
}

namespace {

//
// The copy must fit the flash range it comes from and must not run into the
// main volume's place above it in RAM.
//
constexpr UINT64  kPeiVolumeLimit =
  (QEMU_PEI_VOLUME_SIZE < QEMU_MAIN_VOLUME_RAM_BASE - QEMU_PEI_VOLUME_RAM_BASE)
  ? QEMU_PEI_VOLUME_SIZE
  : QEMU_MAIN_VOLUME_RAM_BASE - QEMU_PEI_VOLUME_RAM_BASE;

constexpr EFI_GUID  kFfs2Guid = {
  0x8C8CE578, 0x8A3D, 0x4F1C, { 0x99, 0x35, 0x89, 0x61, 0x85, 0xC3, 0x2D, 0xD3 }
};

constexpr UINT32  kMainVolumeBlockSize = 0x1000;
//
// Readable, memory mapped, erased to 0xFF, aligned to 64 KiB (the platform
// module checks the alignment before it describes the volume in a HOB).
//
constexpr UINT32  kMainVolumeAttributes =
  EFI_FVB2_READ_DISABLED_CAP | EFI_FVB2_READ_ENABLED_CAP | EFI_FVB2_READ_STATUS |
  EFI_FVB2_MEMORY_MAPPED | EFI_FVB2_ERASE_POLARITY | (16u << EFI_FVB2_ALIGNMENT_SHIFT);

static_assert ((QEMU_MAIN_VOLUME_SIZE % kMainVolumeBlockSize) == 0);
static_assert ((QEMU_MAIN_VOLUME_RAM_BASE % 0x10000) == 0);

/// The empty main volume: its header with a one-entry block map and the
/// entry of zeros that ends it.
struct SEC_MAIN_VOLUME_HEADER {
  EFI_FIRMWARE_VOLUME_HEADER    Header;
  EFI_FV_BLOCK_MAP_ENTRY        End;
};
static_assert (sizeof (SEC_MAIN_VOLUME_HEADER) == 0x48);

constexpr UINT16
HeaderChecksum (
  const UINT16  *Words,
  UINTN         Count
  )
{
  UINT16  Sum = 0;

  for (UINTN Index = 0; Index < Count; Index++) {
    Sum = static_cast<UINT16>(Sum + Words[Index]);
  }

  return static_cast<UINT16>(0x10000 - Sum);
}

UINT32
Size24 (
  const UINT8  *Size
  )
{
  return Size[0] | (static_cast<UINT32>(Size[1]) << 8) | (static_cast<UINT32>(Size[2]) << 16);
}

//
// The entry of the image that starts at Image and may use Length bytes.
// The image runs where it lies, so its headers must say it was rebased
// there: an image linked for another place cannot run in place.
//
EFI_STATUS
ImageEntryPoint (
  IN  const UINT8  *Image,
  IN  UINT32       Length,
  IN  BOOLEAN      Terse,
  OUT UINTN        *EntryPoint
  )
{
  UINTN  Base = reinterpret_cast<UINTN>(Image);

  if (Terse) {
    EFI_TE_IMAGE_HEADER  Te;

    if (Length < sizeof (Te)) {
      return EFI_VOLUME_CORRUPTED;
    }

    CopyBytes (&Te, Image, sizeof (Te));
    if ((Te.Signature != EFI_TE_IMAGE_HEADER_SIGNATURE) || (Te.Machine != IMAGE_FILE_MACHINE_I386) ||
        (Te.StrippedSize < sizeof (Te)) || (Te.ImageBase + Te.StrippedSize - sizeof (Te) != Base))
    {
      return EFI_UNSUPPORTED;
    }

    //
    // Addresses in a terse image count from where the stripped headers
    // began.
    //
    if ((Te.AddressOfEntryPoint < Te.StrippedSize) || (Te.AddressOfEntryPoint - Te.StrippedSize + sizeof (Te) >= Length)) {
      return EFI_VOLUME_CORRUPTED;
    }

    *EntryPoint = Base + sizeof (Te) - Te.StrippedSize + Te.AddressOfEntryPoint;
    return EFI_SUCCESS;
  }

  EFI_IMAGE_DOS_HEADER    Dos;
  EFI_IMAGE_NT_HEADERS32  Nt;

  if (Length < sizeof (Dos)) {
    return EFI_VOLUME_CORRUPTED;
  }

  CopyBytes (&Dos, Image, sizeof (Dos));
  if ((Dos.e_magic != EFI_IMAGE_DOS_SIGNATURE) || (Length < sizeof (Nt)) || (Dos.e_lfanew > Length - sizeof (Nt))) {
    return EFI_VOLUME_CORRUPTED;
  }

  CopyBytes (&Nt, Image + Dos.e_lfanew, sizeof (Nt));
  if ((Nt.Signature != EFI_IMAGE_NT_SIGNATURE) || (Nt.FileHeader.Machine != IMAGE_FILE_MACHINE_I386) ||
      (Nt.OptionalHeader.Magic != EFI_IMAGE_NT_OPTIONAL_HDR32_MAGIC) || (Nt.OptionalHeader.ImageBase != Base) ||
      (Nt.OptionalHeader.SectionAlignment != Nt.OptionalHeader.FileAlignment))
  {
    return EFI_UNSUPPORTED;
  }

  if (Nt.OptionalHeader.AddressOfEntryPoint >= Length) {
    return EFI_VOLUME_CORRUPTED;
  }

  *EntryPoint = Base + Nt.OptionalHeader.AddressOfEntryPoint;
  return EFI_SUCCESS;
}

//
// The entry of the first PE32 or TE section among the sections of
// [Sections, Sections + Length).
//
EFI_STATUS
SectionsEntryPoint (
  IN  const UINT8  *Sections,
  IN  UINT32       Length,
  OUT UINTN        *EntryPoint
  )
{
  UINT32  Offset = 0;

  while (Length - Offset >= sizeof (EFI_COMMON_SECTION_HEADER)) {
    const auto  *Section    = reinterpret_cast<const EFI_COMMON_SECTION_HEADER *>(Sections + Offset);
    UINT32      Size        = Size24 (Section->Size);
    UINT32      HeaderSize  = sizeof (EFI_COMMON_SECTION_HEADER);

    if (Size == 0xFFFFFF) {
      if (Length - Offset < sizeof (EFI_COMMON_SECTION_HEADER2)) {
        return EFI_VOLUME_CORRUPTED;
      }

      Size       = reinterpret_cast<const EFI_COMMON_SECTION_HEADER2 *>(Section)->ExtendedSize;
      HeaderSize = sizeof (EFI_COMMON_SECTION_HEADER2);
    }

    if ((Size < HeaderSize) || (Size > Length - Offset)) {
      return EFI_VOLUME_CORRUPTED;
    }

    if ((Section->Type == EFI_SECTION_PE32) || (Section->Type == EFI_SECTION_TE)) {
      return ImageEntryPoint (Sections + Offset + HeaderSize, Size - HeaderSize, Section->Type == EFI_SECTION_TE, EntryPoint);
    }

    //
    // Sections are 4-byte aligned; the padding after the last one may be
    // missing.
    //
    Offset += Size;
    Offset += (4 - Offset % 4) % 4;
    if (Offset > Length) {
      break;
    }
  }

  return EFI_NOT_FOUND;
}

// The state a file is in: the highest state bit that is set.
UINT8
FileState (
  IN UINT8    State,
  IN BOOLEAN  ErasePolarity
  )
{
  UINT8  Bit = 0x80;

  if (ErasePolarity) {
    State = static_cast<UINT8>(~State);
  }

  while ((Bit != 0) && ((State & Bit) == 0)) {
    Bit >>= 1;
  }

  return Bit;
}

using PEI_FOUNDATION_ENTRY = VOID (EFIAPI *)(const EFI_SEC_PEI_HAND_OFF *SecCoreData, const EFI_PEI_PPI_DESCRIPTOR *PpiList);

#if QEMU_SEC_MIGRATION == QEMU_SEC_MIGRATION_NONE

//
// Nothing to hand over: the foundation leaves temporary RAM by itself.
//
constexpr const EFI_PEI_PPI_DESCRIPTOR  *mSecPpiList = NULL;

#else

constexpr EFI_PEI_TEMPORARY_RAM_SUPPORT_PPI  mTemporaryRamSupport = { SecTemporaryRamMigration };

//
// In the flash: the foundation keeps pointers to the descriptor and its
// PPI, and those outside temporary RAM need no conversion when it moves.
//
constexpr EFI_PEI_PPI_DESCRIPTOR  mSecPpiList[] = {
  {
    EFI_PEI_PPI_DESCRIPTOR_PPI | EFI_PEI_PPI_DESCRIPTOR_TERMINATE_LIST,
    const_cast<EFI_GUID *>(&gEfiTemporaryRamSupportPpiGuid),
    const_cast<EFI_PEI_TEMPORARY_RAM_SUPPORT_PPI *>(&mTemporaryRamSupport)
  }
};

#endif

} // namespace

EFI_STATUS
SecCopyPeiVolume (
  OUT UINTN  *VolumeBase
  )
{
  const auto  *Volume = reinterpret_cast<const EFI_FIRMWARE_VOLUME_HEADER *>(static_cast<UINTN>(QEMU_PEI_VOLUME_BASE));

  if (Volume->Signature != EFI_FVH_SIGNATURE) {
    return EFI_NOT_FOUND;
  }

  if ((Volume->FvLength < sizeof (EFI_FIRMWARE_VOLUME_HEADER)) || (Volume->FvLength > kPeiVolumeLimit)) {
    return EFI_VOLUME_CORRUPTED;
  }

  CopyBytes (reinterpret_cast<VOID *>(static_cast<UINTN>(QEMU_PEI_VOLUME_RAM_BASE)), Volume, static_cast<UINTN>(Volume->FvLength));
  *VolumeBase = QEMU_PEI_VOLUME_RAM_BASE;
  return EFI_SUCCESS;
}

EFI_STATUS
SecPlaceMainVolume (
  VOID
  )
{
  auto  *Main = reinterpret_cast<SEC_MAIN_VOLUME_HEADER *>(static_cast<UINTN>(QEMU_MAIN_VOLUME_RAM_BASE));

  //
  // Erased through and through: a volume without files, which the DXE
  // phase's volume fills once there is one.
  //
  FillBytes (Main, QEMU_MAIN_VOLUME_SIZE, 0xFF);
  ZeroBytes (Main, sizeof (*Main));
  Main->Header.FileSystemGuid        = kFfs2Guid;
  Main->Header.FvLength              = QEMU_MAIN_VOLUME_SIZE;
  Main->Header.Signature             = EFI_FVH_SIGNATURE;
  Main->Header.Attributes            = kMainVolumeAttributes;
  Main->Header.HeaderLength          = sizeof (*Main);
  Main->Header.Revision              = EFI_FVH_REVISION;
  Main->Header.BlockMap[0].NumBlocks = QEMU_MAIN_VOLUME_SIZE / kMainVolumeBlockSize;
  Main->Header.BlockMap[0].Length    = kMainVolumeBlockSize;
  Main->Header.Checksum              = HeaderChecksum (reinterpret_cast<const UINT16 *>(Main), sizeof (*Main) / sizeof (UINT16));
  DEBUG ((DEBUG_INFO, "SEC: empty main volume at 0x%08x, 0x%x bytes\n", (UINT32)QEMU_MAIN_VOLUME_RAM_BASE, (UINT32)QEMU_MAIN_VOLUME_SIZE));
  return EFI_SUCCESS;
}

EFI_STATUS
SecFindPeiFoundation (
  IN  UINTN  VolumeBase,
  OUT UINTN  *EntryPoint
  )
{
  const auto   *Volume = reinterpret_cast<const EFI_FIRMWARE_VOLUME_HEADER *>(VolumeBase);
  const UINT8  *Bytes  = reinterpret_cast<const UINT8 *>(VolumeBase);
  BOOLEAN      ErasePolarity;
  UINT32       Length;
  UINT32       Offset;

  //
  // The copy's length was checked against its room when it was made.
  //
  Length        = static_cast<UINT32>(Volume->FvLength);
  ErasePolarity = (BOOLEAN)((Volume->Attributes & EFI_FVB2_ERASE_POLARITY) != 0);
  if ((Volume->HeaderLength < sizeof (EFI_FIRMWARE_VOLUME_HEADER)) || (Volume->HeaderLength > Length)) {
    return EFI_VOLUME_CORRUPTED;
  }

  Offset = Volume->HeaderLength;
  if (Volume->ExtHeaderOffset != 0) {
    EFI_FIRMWARE_VOLUME_EXT_HEADER  Extended;

    if ((Length < sizeof (Extended)) || (Volume->ExtHeaderOffset > Length - sizeof (Extended))) {
      return EFI_VOLUME_CORRUPTED;
    }

    CopyBytes (&Extended, Bytes + Volume->ExtHeaderOffset, sizeof (Extended));
    if (Extended.ExtHeaderSize > Length - Volume->ExtHeaderOffset) {
      return EFI_VOLUME_CORRUPTED;
    }

    Offset = Volume->ExtHeaderOffset + Extended.ExtHeaderSize;
  }

  for (Offset = ALIGN_VALUE (Offset, 8); Offset < Length && Length - Offset >= sizeof (EFI_FFS_FILE_HEADER); Offset = ALIGN_VALUE (Offset, 8)) {
    const auto  *File      = reinterpret_cast<const EFI_FFS_FILE_HEADER *>(Bytes + Offset);
    UINT32      Size       = Size24 (File->Size);
    UINT32      HeaderSize = sizeof (EFI_FFS_FILE_HEADER);
    UINT8       Erased     = ErasePolarity ? 0xFF : 0x00;
    BOOLEAN     Free       = TRUE;

    for (UINTN Index = 0; Index < sizeof (*File); Index++) {
      Free = (BOOLEAN)(Free && (Bytes[Offset + Index] == Erased));
    }

    if (Free) {
      break;
    }

    if ((File->Attributes & FFS_ATTRIB_LARGE_FILE) != 0) {
      if (Length - Offset < sizeof (EFI_FFS_FILE_HEADER2)) {
        return EFI_VOLUME_CORRUPTED;
      }

      UINT64  Extended = reinterpret_cast<const EFI_FFS_FILE_HEADER2 *>(File)->ExtendedSize;

      if (Extended > Length - Offset) {
        return EFI_VOLUME_CORRUPTED;
      }

      Size       = static_cast<UINT32>(Extended);
      HeaderSize = sizeof (EFI_FFS_FILE_HEADER2);
    }

    //
    // A size below the header would never move the walk on.
    //
    if ((Size < HeaderSize) || (Size > Length - Offset)) {
      return EFI_VOLUME_CORRUPTED;
    }

    if ((File->Type == EFI_FV_FILETYPE_PEI_CORE) && (FileState (File->State, ErasePolarity) == EFI_FILE_DATA_VALID)) {
      return SectionsEntryPoint (Bytes + Offset + HeaderSize, Size - HeaderSize, EntryPoint);
    }

    Offset += Size;
  }

  return EFI_NOT_FOUND;
}

EFI_STATUS
SecCallPeiFoundation (
  IN UINTN  VolumeBase,
  IN UINTN  EntryPoint
  )
{
  const auto  *Volume = reinterpret_cast<const EFI_FIRMWARE_VOLUME_HEADER *>(VolumeBase);
  UINTN       HeapBase = reinterpret_cast<UINTN>(__SecTemporaryRamFree);

  if (HeapBase >= QEMU_TEMP_RAM_STACK_BASE) {
    return EFI_BUFFER_TOO_SMALL;
  }

  //
  // On the stack: the foundation finds the record again by the stack's
  // offset once temporary RAM has moved.
  //
  EFI_SEC_PEI_HAND_OFF  SecCoreData = {
    sizeof (EFI_SEC_PEI_HAND_OFF),
    reinterpret_cast<VOID *>(VolumeBase),
    static_cast<UINTN>(Volume->FvLength),
    reinterpret_cast<VOID *>(static_cast<UINTN>(QEMU_TEMP_RAM_BASE)),
    QEMU_TEMP_RAM_SIZE,
    reinterpret_cast<VOID *>(HeapBase),
    QEMU_TEMP_RAM_STACK_BASE - HeapBase,
    reinterpret_cast<VOID *>(static_cast<UINTN>(QEMU_TEMP_RAM_STACK_BASE)),
    QEMU_TEMP_RAM_STACK_SIZE
  };

  DEBUG ((
    DEBUG_INFO,
    "SEC: entering the PEI foundation at 0x%08x%a\n",
    (UINT32)EntryPoint,
    (mSecPpiList == NULL) ? ", without a temporary-RAM-support PPI" : ""
    ));
  reinterpret_cast<PEI_FOUNDATION_ENTRY>(EntryPoint)(&SecCoreData, mSecPpiList);
  return EFI_ABORTED;
}
