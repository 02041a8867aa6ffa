/** @file
  How the foundation learns of volumes: from the FV info PPIs that modules
  install (also in formats whose firmware-volume PPI comes later), and from
  the firmware-volume image files inside the volumes it knows.
**/

#include "FwVolInternal.h"

#include <Library/BaseMemoryLib.h>
#include <Library/HobLib.h>
#include <Library/PeiMemoryAllocationLib.h>
#include <Library/PeiServicesLib.h>
#include <Ppi/FirmwareVolumeInfo.h>

namespace {

constexpr CHAR8  kFvAdded[]     = "The %dth FV start address is 0x%11p, size is 0x%08x, handle is 0x%p\n";
constexpr CHAR8  kFvKnown[]     = "The FV %p has already been processed!\n";

// Grows an array of Count records of RecordSize bytes by Growth records
// into a zeroed pool array; the old array stays allocated, as all pool
// memory of the early phase does.
VOID *
GrowRecordArray (
  IN VOID   *Records,
  IN UINTN  Count,
  IN UINTN  Growth,
  IN UINTN  RecordSize
  )
{
  VOID  *TempPtr;

  // Room is made for the old and the new records together: a Count of 4 with a Growth of 8 gives
  // 12 records, the first four copied and the last eight zero.
  TempPtr = PoolAllocateZeroed ((Count + Growth) * RecordSize);
  ASSERT (TempPtr != NULL);
  // An empty array has nothing to carry over, so Records is not read and may be null.
  if (Count != 0) {
    CopyBytes (TempPtr, Records, Count * RecordSize);
  }

  return TempPtr;
}

// Opens every firmware-volume image file of the volume at FvIndex whose
// dependency expression holds (or that has none).  The volume is named by
// index: opening a file announces volumes, which can move the array.
VOID
OpenFvImageFiles (
  IN PEI_FOUNDATION_PRIVATE  *PrivateData,
  IN UINTN                   FvIndex
  )
{
  // Null makes the search begin at the first file. The handle is then carried from pass to pass
  // and stays good when the record array moves, because it points into the volume and not into the
  // array.
  EFI_PEI_FILE_HANDLE  File = NULL;

  for ( ; ; ) {
    PEI_FV_RECORD  *Volume = &PrivateData->Fv[FvIndex];
    VOID           *Depex;
    UINTN          DepexSize;
    UINT32         Authentication;

    if (EFI_ERROR (Volume->VolumePpi->FindFileByType (Volume->VolumePpi, EFI_FV_FILETYPE_FIRMWARE_VOLUME_IMAGE, Volume->FvHandle, &File))) {
      return;
    }

    // A file without a dependency section fails the first test and is opened. One whose expression
    // is false is passed over, and this loop does not return to it.
    if (!EFI_ERROR (FindFileSection (PrivateData, File, EFI_SECTION_PEI_DEPEX, 0, &Depex, &DepexSize, &Authentication)) &&
        !EvaluateDependency ((CONST EFI_PEI_SERVICES **)&PrivateData->Services, Depex, DepexSize))
    {
      continue;
    }

    DEBUG ((DEBUG_INFO, "Found firmware volume Image File %p in FV[%d] %p\n", File, FvIndex, Volume->FvHandle));
    // Volume must not be used after this call, as it may point into the array that was replaced;
    // the next pass fetches it again.
    ProcessFvFile (PrivateData, Volume, File);
  }
}

// Adds the volume a PPI accepted, unless it is known already; returns
// whether it was added.
BOOLEAN
AddProcessedVolume (
  IN PEI_FOUNDATION_PRIVATE       *PrivateData,
  IN VOID                         *FvInfo,
  IN EFI_PEI_FIRMWARE_VOLUME_PPI  *FvPpi,
  IN EFI_PEI_FV_HANDLE            FvHandle,
  IN UINT32                       AuthenticationStatus,
  IN BOOLEAN                      UpdateAuthentication
  )
{
  PEI_FV_RECORD  *Known = FindVolumeByHandle (PrivateData, FvHandle);
  UINTN          Index;

  // Volumes are told apart by handle alone. A repeated announcement adds no record and does not
  // open the volume's image files a second time.
  if (Known != NULL) {
    // Only an announcement that really carries a status may replace the stored one. FvInfoNotify
    // allows it for the INFO2 PPI, since the older PPI would bring only the zero filled in for it.
    if (UpdateAuthentication && (Known->AuthenticationStatus != AuthenticationStatus)) {
      Known->AuthenticationStatus = AuthenticationStatus;
      DEBUG ((
        DEBUG_INFO,
        "Update AuthenticationStatus of the %dth FV to 0x%x!\n",
        (UINTN)(Known - PrivateData->Fv),
        AuthenticationStatus
        ));
    }

    DEBUG ((DEBUG_INFO, kFvKnown, FvInfo));
    return FALSE;
  }

  Index = AppendFvRecord (PrivateData, (EFI_FIRMWARE_VOLUME_HEADER *)FvInfo, FvPpi, FvHandle, AuthenticationStatus);
  // The size is cut to its low 32 bits to suit the format string; this affects the message only.
  DEBUG ((
    DEBUG_INFO,
    kFvAdded,
    Index,
    FvInfo,
    (UINT32)((EFI_FIRMWARE_VOLUME_HEADER *)FvInfo)->FvLength,
    FvHandle
    ));
  // The record has to exist before this call, because FindFileSection finds the volume of a file
  // by searching the records.
  OpenFvImageFiles (PrivateData, Index);
  return TRUE;
}

} // namespace

// One callback serves both PPIs and tells them apart by the descriptor's GUID. Only the last entry
// carries the terminate flag, which ends the list.
EFI_PEI_NOTIFY_DESCRIPTOR  gPeiFvInfoNotifyList[2] = {
  {
    EFI_PEI_PPI_DESCRIPTOR_NOTIFY_CALLBACK,
    const_cast<EFI_GUID *>(&gEfiPeiFirmwareVolumeInfoPpiGuid),
    FvInfoNotify
  },
  {
    EFI_PEI_PPI_DESCRIPTOR_NOTIFY_CALLBACK | EFI_PEI_PPI_DESCRIPTOR_TERMINATE_LIST,
    const_cast<EFI_GUID *>(&gEfiPeiFirmwareVolumeInfo2PpiGuid),
    FvInfoNotify
  },
};

// Adds a record without looking for duplicates, which AddProcessedVolume does beforehand, and
// returns its index: with three records present the new one is Fv[3] and 3 is returned. Growing
// replaces the array, so a record pointer taken earlier then refers to the old copy and changes
// made through it are lost; keep the index instead.
UINTN
AppendFvRecord (
  IN PEI_FOUNDATION_PRIVATE       *PrivateData,
  IN EFI_FIRMWARE_VOLUME_HEADER   *VolumeHeader,
  IN EFI_PEI_FIRMWARE_VOLUME_PPI  *VolumePpi,
  IN EFI_PEI_FV_HANDLE            FvHandle,
  IN UINT32                       AuthenticationStatus
  )
{
  PEI_FV_RECORD  *Record;

  if (PrivateData->FvCount == PrivateData->MaxFvCount) {
    PrivateData->Fv = (PEI_FV_RECORD *)GrowRecordArray (
                                         PrivateData->Fv,
                                         PrivateData->FvCount,
                                         PEI_FV_RECORD_GROWTH,
                                         sizeof (PEI_FV_RECORD)
                                         );
    PrivateData->MaxFvCount += PEI_FV_RECORD_GROWTH;
  }

  Record                       = &PrivateData->Fv[PrivateData->FvCount];
  Record->VolumeHeader         = VolumeHeader;
  Record->VolumePpi            = VolumePpi;
  Record->FvHandle             = FvHandle;
  Record->AuthenticationStatus = AuthenticationStatus;
  return PrivateData->FvCount++;
}

// Takes in a newly announced volume. If a PPI for its format is installed the volume is processed
// at once; otherwise it is parked in a pending record, with a notification that lets
// PendingFvFormatNotify finish the work when the PPI arrives.
EFI_STATUS
EFIAPI
FvInfoNotify (
  IN EFI_PEI_SERVICES           **PeiServices,
  IN EFI_PEI_NOTIFY_DESCRIPTOR  *NotifyDescriptor,
  IN VOID                       *Ppi
  )
{
  PEI_FOUNDATION_PRIVATE             *PrivateData = PEI_FOUNDATION_PRIVATE_FROM_SERVICES (PeiServices);
  EFI_PEI_FIRMWARE_VOLUME_INFO2_PPI  FvInfo2Ppi;
  BOOLEAN                            IsInfo2;
  EFI_PEI_FIRMWARE_VOLUME_PPI        *FvPpi;
  EFI_PEI_FV_HANDLE                  FvHandle;
  EFI_STATUS                         Status;

  IsInfo2 = CompareGuid (NotifyDescriptor->Guid, &gEfiPeiFirmwareVolumeInfo2PpiGuid);
  // The older PPI is a shorter form of INFO2 without the authentication status. Clearing the local
  // first makes that status zero, and copying only the size of the PPI at hand avoids reading past
  // its end.
  ZeroBytes (&FvInfo2Ppi, sizeof (FvInfo2Ppi));
  CopyBytes (&FvInfo2Ppi, Ppi, IsInfo2 ? sizeof (EFI_PEI_FIRMWARE_VOLUME_INFO2_PPI) : sizeof (EFI_PEI_FIRMWARE_VOLUME_INFO_PPI));

  if (CompareGuid (&FvInfo2Ppi.FvFormat, &gEfiFirmwareFileSystem2Guid)) {
    ASSERT (CompareGuid (&(((EFI_FIRMWARE_VOLUME_HEADER *) FvInfo2Ppi.FvInfo)->FileSystemGuid), &gEfiFirmwareFileSystem2Guid));
  }

  // Firmware-volume PPIs are installed under the GUID of the format they read, so the format
  // serves as the search key.
  if (EFI_ERROR (CallLocatePpi (&FvInfo2Ppi.FvFormat, 0, NULL, (VOID **)&FvPpi))) {
    PEI_PENDING_FV_RECORD  *Pending;

    DEBUG ((
      DEBUG_ERROR,
      "Fail to process FV %p because no corresponding EFI_FIRMWARE_VOLUME_PPI is found!\n",
      FvInfo2Ppi.FvInfo
      ));
    if (PrivateData->PendingFvInfoCount == PrivateData->MaxPendingFvInfoCount) {
      // Descriptors registered earlier still point into the old array, which works because pool
      // memory is not given back here and PendingFvFormatNotify compares formats by value.
      PrivateData->PendingFvInfo = (PEI_PENDING_FV_RECORD *)GrowRecordArray (
                                                               PrivateData->PendingFvInfo,
                                                               PrivateData->PendingFvInfoCount,
                                                               PEI_PENDING_FV_GROWTH,
                                                               sizeof (PEI_PENDING_FV_RECORD)
                                                               );
      PrivateData->MaxPendingFvInfoCount += PEI_PENDING_FV_GROWTH;
    }

    Pending = &PrivateData->PendingFvInfo[PrivateData->PendingFvInfoCount++];
    CopyBytes (&Pending->FvFormat, &FvInfo2Ppi.FvFormat, sizeof (EFI_GUID));
    Pending->FvInfo                 = FvInfo2Ppi.FvInfo;
    Pending->FvInfoSize             = FvInfo2Ppi.FvInfoSize;
    Pending->AuthenticationStatus   = FvInfo2Ppi.AuthenticationStatus;
    Pending->NotifyDescriptor.Flags = EFI_PEI_PPI_DESCRIPTOR_NOTIFY_CALLBACK | EFI_PEI_PPI_DESCRIPTOR_TERMINATE_LIST;
    // The GUID must be the record's own copy: the descriptor stays registered after this function
    // returns, when the local FvInfo2Ppi no longer exists.
    Pending->NotifyDescriptor.Guid  = &Pending->FvFormat;
    Pending->NotifyDescriptor.Notify = PendingFvFormatNotify;
    return CallNotifyPpi (&Pending->NotifyDescriptor);
  }

  Status = FvPpi->ProcessVolume (FvPpi, FvInfo2Ppi.FvInfo, FvInfo2Ppi.FvInfoSize, &FvHandle);
  if (EFI_ERROR (Status)) {
    DEBUG ((DEBUG_ERROR, "Fail to process new found FV, FV may be corrupted!\n"));
    return Status;
  }

  // The result is ignored because a volume that is already known also counts as success.
  AddProcessedVolume (PrivateData, FvInfo2Ppi.FvInfo, FvPpi, FvHandle, FvInfo2Ppi.AuthenticationStatus, IsInfo2);
  return EFI_SUCCESS;
}

// Runs when a PPI for a parked format is installed and takes in all waiting volumes of that
// format. If records 0 and 2 share a format, the first call handles both, and the call for the
// other descriptor finds nothing left to do.
EFI_STATUS
EFIAPI
PendingFvFormatNotify (
  IN EFI_PEI_SERVICES           **PeiServices,
  IN EFI_PEI_NOTIFY_DESCRIPTOR  *NotifyDescriptor,
  IN VOID                       *Ppi
  )
{
  PEI_FOUNDATION_PRIVATE       *PrivateData = PEI_FOUNDATION_PRIVATE_FROM_SERVICES (PeiServices);
  EFI_PEI_FIRMWARE_VOLUME_PPI  *FvPpi       = (EFI_PEI_FIRMWARE_VOLUME_PPI *)Ppi;

  //
  // A record that has been taken in keeps its place with a null volume:
  // registered notify descriptors point into the records, so moving the
  // later ones down would make a descriptor name another record's format.
  //
  for (UINTN Index = 0; Index < PrivateData->PendingFvInfoCount; Index++) {
    PEI_PENDING_FV_RECORD  *Pending = &PrivateData->PendingFvInfo[Index];
    VOID                   *FvInfo  = Pending->FvInfo;
    EFI_PEI_FV_HANDLE      FvHandle;

    if ((FvInfo == NULL) || !CompareGuid (&Pending->FvFormat, NotifyDescriptor->Guid)) {
      continue;
    }

    // Cleared before processing, so that a nested notification for the same format cannot take the
    // volume a second time. A volume that fails to process is therefore not tried again.
    Pending->FvInfo = NULL;
    if (EFI_ERROR (FvPpi->ProcessVolume (FvPpi, FvInfo, Pending->FvInfoSize, &FvHandle))) {
      DEBUG ((DEBUG_ERROR, "Fail to process the FV 0x%p, FV may be corrupted!\n", FvInfo));
      continue;
    }

    // FALSE keeps the status of a volume that became known in the meantime, as a parked record
    // does not remember which kind of info PPI it came from.
    AddProcessedVolume (PrivateData, FvInfo, FvPpi, FvHandle, Pending->AuthenticationStatus, FALSE);
  }

  // One bad volume does not hold back the others, so failures are only logged and the callback
  // still reports success.
  return EFI_SUCCESS;
}
