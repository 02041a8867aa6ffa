/** @file
  Opening a firmware-volume image file: each volume image section of the
  file becomes a volume of its own, copied to its required alignment when
  it does not lie there, announced through FV info PPIs and recorded in FV
  HOBs.
**/

#include "FwVolInternal.h"

#include <Library/BaseMemoryLib.h>
#include <Library/HobLib.h>
#include <Library/PeiMemoryAllocationLib.h>
#include <Library/PeiServicesLib.h>

namespace {

// Whether an FV2 HOB already records a volume opened from this file.
BOOLEAN
FileAlreadyOpened (
  IN CONST EFI_GUID  *FileName
  )
{
  EFI_PEI_HOB_POINTERS  Hob;

  Hob.Raw = (UINT8 *)HobListStart ();
  while ((Hob.Raw = (UINT8 *)NextHobOfType (EFI_HOB_TYPE_FV2, Hob.Raw)) != NULL) {
    if (CompareGuid (&Hob.FirmwareVolume2->FileName, FileName)) {
      return TRUE;
    }

    Hob.Raw += Hob.Header->HobLength;
  }

  return FALSE;
}

// The used size the extended header records, or 0 when it records none.
UINT32
VolumeUsedSize (
  IN CONST EFI_FIRMWARE_VOLUME_HEADER  *Volume
  )
{
  CONST UINT8  *Base = (CONST UINT8 *)Volume;
  UINT64       Offset;
  UINT64       End;

  if (Volume->ExtHeaderOffset == 0) {
    return 0;
  }

  Offset = (UINT64)Volume->ExtHeaderOffset;
  if (Offset + sizeof (EFI_FIRMWARE_VOLUME_EXT_HEADER) > Volume->FvLength) {
    return 0;
  }

  End    = Offset + ((CONST EFI_FIRMWARE_VOLUME_EXT_HEADER *)(Base + Offset))->ExtHeaderSize;
  Offset += sizeof (EFI_FIRMWARE_VOLUME_EXT_HEADER);
  End     = MIN (End, Volume->FvLength);
  while (Offset + sizeof (EFI_FIRMWARE_VOLUME_EXT_ENTRY) <= End) {
    CONST EFI_FIRMWARE_VOLUME_EXT_ENTRY  *Entry = (CONST EFI_FIRMWARE_VOLUME_EXT_ENTRY *)(Base + Offset);

    if (Entry->ExtEntrySize < sizeof (EFI_FIRMWARE_VOLUME_EXT_ENTRY)) {
      return 0;
    }

    if ((Entry->ExtEntryType == EFI_FV_EXT_TYPE_USED_SIZE_TYPE) &&
        (Offset + sizeof (EFI_FIRMWARE_VOLUME_EXT_ENTRY_USED_SIZE_TYPE) <= End))
    {
      return ((CONST EFI_FIRMWARE_VOLUME_EXT_ENTRY_USED_SIZE_TYPE *)Entry)->UsedSize;
    }

    Offset += Entry->ExtEntrySize;
  }

  return 0;
}

// The volume image at Image moved to pages aligned as its header asks,
// or Image itself when it lies aligned already; null when no pages are
// left.
EFI_FIRMWARE_VOLUME_HEADER *
AlignedVolume (
  IN EFI_FIRMWARE_VOLUME_HEADER  *Image
  )
{
  UINTN   Alignment;
  UINTN   Pages;
  UINT8   *Copy;
  UINT32  UsedSize;

  if ((Image->Attributes & EFI_FVB2_WEAK_ALIGNMENT) != 0) {
    return Image;
  }

  Alignment = (UINTN)1 << ((Image->Attributes & EFI_FVB2_ALIGNMENT) >> EFI_FVB2_ALIGNMENT_SHIFT);
  Alignment = MAX (Alignment, (UINTN)8);
  DEBUG ((DEBUG_INFO, "%a() FV at 0x%x, FvAlignment required is 0x%x\n", "ProcessFvFile", Image, Alignment));
  if (((UINTN)Image & (Alignment - 1)) == 0) {
    return Image;
  }

  Pages = EFI_SIZE_TO_PAGES ((UINTN)Image->FvLength);
  Copy  = (UINT8 *)PagesAllocateAligned (Pages, Alignment);
  if (Copy == NULL) {
    return NULL;
  }

  UsedSize = VolumeUsedSize (Image);
  if ((UsedSize != 0) && (UsedSize <= Image->FvLength)) {
    DEBUG ((
      DEBUG_INFO,
      "FV at 0x%x has 0x%x used size, and erase byte is 0x%02x\n",
      Image,
      UsedSize,
      ((Image->Attributes & EFI_FVB2_ERASE_POLARITY) != 0) ? 0xFF : 0
      ));
    CopyBytes (Copy, Image, UsedSize);
    FillBytes (Copy + UsedSize, (UINTN)Image->FvLength - UsedSize, ((Image->Attributes & EFI_FVB2_ERASE_POLARITY) != 0) ? 0xFF : 0);
  } else {
    CopyBytes (Copy, Image, (UINTN)Image->FvLength);
  }

  return (EFI_FIRMWARE_VOLUME_HEADER *)Copy;
}

} // namespace

EFI_STATUS
ProcessFvFile (
  IN PEI_FOUNDATION_PRIVATE  *PrivateData,
  IN PEI_FV_RECORD           *ParentFv,
  IN EFI_PEI_FILE_HANDLE     FileHandle
  )
{
  EFI_PEI_FIRMWARE_VOLUME_PPI  *ParentPpi    = ParentFv->VolumePpi;
  EFI_PEI_FV_HANDLE            ParentHandle = ParentFv->FvHandle;
  BOOLEAN                      SecondForms;
  EFI_FV_INFO                  ParentInfo;
  EFI_FV_FILE_INFO             FileInfo;
  EFI_STATUS                   Status;

  if (FileAlreadyOpened (&((EFI_FFS_FILE_HEADER *)FileHandle)->Name)) {
    DEBUG ((DEBUG_INFO, "FV file %p has been dispatched!\r\n", FileHandle));
    return EFI_SUCCESS;
  }

  SecondForms = (ParentPpi->Signature == EFI_PEI_FIRMWARE_VOLUME_PPI_SIGNATURE) &&
                (ParentPpi->Revision == EFI_PEI_FIRMWARE_VOLUME_PPI_REVISION);

  for (UINTN Instance = 0; ; Instance++) {
    EFI_FIRMWARE_VOLUME_HEADER  *Image = NULL;
    UINTN                       ImageSize;
    UINT32                      Authentication = 0;

    //
    // The foundation's own PPIs report the section's size, so an inner
    // volume that claims to be longer than its section is refused.
    //
    if (ParentPpi == gPeiFfs2FvPpiDescriptor.Ppi || ParentPpi == gPeiFfs3FvPpiDescriptor.Ppi) {
      Status = FindFileSection (PrivateData, FileHandle, EFI_SECTION_FIRMWARE_VOLUME_IMAGE, Instance, (VOID **)&Image, &ImageSize, &Authentication);
      if (!EFI_ERROR (Status) &&
          ((ImageSize < sizeof (EFI_FIRMWARE_VOLUME_HEADER)) || (Image->FvLength > ImageSize)))
      {
        Status = EFI_VOLUME_CORRUPTED;
      }
    } else if (SecondForms) {
      Status = ParentPpi->FindSectionByType2 (ParentPpi, EFI_SECTION_FIRMWARE_VOLUME_IMAGE, Instance, FileHandle, (VOID **)&Image, &Authentication);
    } else if (Instance == 0) {
      Status = ParentPpi->FindSectionByType (ParentPpi, EFI_SECTION_FIRMWARE_VOLUME_IMAGE, FileHandle, (VOID **)&Image);
    } else {
      return EFI_SUCCESS;
    }

    if (!EFI_ERROR (Status) &&
        (CheckFileAuthentication (PrivateData, ParentHandle, FileHandle, Authentication) == EFI_SECURITY_VIOLATION))
    {
      Status = EFI_SECURITY_VIOLATION;
    }

    if (EFI_ERROR (Status)) {
      return (Instance == 0) ? Status : EFI_SUCCESS;
    }

    Image = AlignedVolume (Image);
    if (Image == NULL) {
      return (Instance == 0) ? EFI_OUT_OF_RESOURCES : EFI_SUCCESS;
    }

    Status = ParentPpi->GetVolumeInfo (ParentPpi, ParentHandle, &ParentInfo);
    ASSERT_EFI_ERROR (Status);
    Status = ParentPpi->GetFileInfo (ParentPpi, FileHandle, &FileInfo);
    ASSERT_EFI_ERROR (Status);

    //
    // The second form first: its notification adds the volume with the
    // authentication status; the plain one then finds it known.
    //
    PublishFvInfo (FALSE, &Image->FileSystemGuid, Image, (UINT32)Image->FvLength, &ParentInfo.FvName, &FileInfo.FileName, Authentication);
    PublishFvInfo (TRUE, &Image->FileSystemGuid, Image, (UINT32)Image->FvLength, &ParentInfo.FvName, &FileInfo.FileName, 0);

    BuildFvHob ((UINTN)Image, Image->FvLength);
    BuildFv2Hob ((UINTN)Image, Image->FvLength, &ParentInfo.FvName, &FileInfo.FileName);
    BuildFv3Hob ((UINTN)Image, Image->FvLength, Authentication, TRUE, &ParentInfo.FvName, &FileInfo.FileName);
  }
}
