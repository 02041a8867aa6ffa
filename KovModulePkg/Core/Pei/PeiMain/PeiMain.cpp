/** @file
  The PEI foundation's entry and main routine.

  The first pass runs in temporary RAM: it builds the private data and the
  services table on the stack, starts the HOB list, takes in the boot
  volume and SEC's PPIs, and dispatches.  When a module installs permanent
  memory the dispatcher moves everything there and enters this routine
  again: that pass repairs the moved data and loads a copy of the
  foundation into permanent memory (in place on an S3 resume), whose pass
  dispatches the rest and hands over to the DXE IPL.
**/

#include "../PeiMain.h"

#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/HobLib.h>
#include <Library/PeiMemoryAllocationLib.h>
#include <Library/PeiServicesTablePointerLib.h>
#include <Library/ReportStatusCodeLib.h>
#include <Ppi/FirmwareVolume.h>
#include <Ppi/FoundationPpis.h>

CONST EFI_GUID  gEfiCallerIdGuid = {
  0x52C05B14, 0x0B98, 0x496C, { 0xBC, 0x3B, 0x04, 0xB5, 0x02, 0x11, 0xD6, 0x80 }
};

extern "C"
VOID
EFIAPI
_ModuleEntryPoint (
  IN CONST EFI_SEC_PEI_HAND_OFF    *SecCoreData,
  IN CONST EFI_PEI_PPI_DESCRIPTOR  *PpiList
  );

namespace {

constexpr EFI_STATUS_CODE_VALUE  kFoundationEntry = 0x03020000;
constexpr EFI_STATUS_CODE_VALUE  kNoDxeIpl        = 0x03021001;
constexpr UINTN                  kInitialFvCount  = 8;

EFI_PEI_PPI_DESCRIPTOR  mMemoryDiscoveredPpi = {
  EFI_PEI_PPI_DESCRIPTOR_PPI | EFI_PEI_PPI_DESCRIPTOR_TERMINATE_LIST,
  const_cast<EFI_GUID *>(&gEfiPeiMemoryDiscoveredPpiGuid),
  NULL
};

CONST EFI_PEI_SERVICES **
ServicesOf (
  IN PEI_FOUNDATION_PRIVATE  *PrivateData
  )
{
  return (CONST EFI_PEI_SERVICES **)&PrivateData->Services;
}

// The services table of this pass, with the address of its pointer below
// the IDT where every module finds it.
VOID
StartServices (
  IN OUT PEI_FOUNDATION_PRIVATE  *PrivateData
  )
{
  PrivateData->Services = &PrivateData->ServicesTable;
  StorePeiServicesPointer (ServicesOf (PrivateData));
}

// The boot volume becomes volume 0, and volumes modules announce are taken
// in from now on.
VOID
StartFirmwareVolumes (
  IN CONST EFI_SEC_PEI_HAND_OFF  *SecCoreData,
  IN PEI_FOUNDATION_PRIVATE      *PrivateData
  )
{
  EFI_FIRMWARE_VOLUME_HEADER   *BootVolume = (EFI_FIRMWARE_VOLUME_HEADER *)SecCoreData->BootFirmwareVolumeBase;
  EFI_PEI_FIRMWARE_VOLUME_PPI  *FvPpi;
  EFI_PEI_FV_HANDLE            FvHandle;
  EFI_STATUS                   Status;

  PrivateData->Reentered = FALSE;
  Status                 = PeiInstallPpi (ServicesOf (PrivateData), &gPeiFfs2FvPpiDescriptor);
  ASSERT_EFI_ERROR (Status);
  Status = PeiInstallPpi (ServicesOf (PrivateData), &gPeiFfs3FvPpiDescriptor);
  ASSERT_EFI_ERROR (Status);

  Status = PeiLocatePpi (ServicesOf (PrivateData), &BootVolume->FileSystemGuid, 0, NULL, (VOID **)&FvPpi);
  ASSERT_EFI_ERROR (Status);
  Status = FvPpi->ProcessVolume (FvPpi, SecCoreData->BootFirmwareVolumeBase, (UINTN)BootVolume->FvLength, &FvHandle);
  ASSERT_EFI_ERROR (Status);

  PrivateData->Fv = (PEI_FV_RECORD *)PoolAllocateZeroed (kInitialFvCount * sizeof (PEI_FV_RECORD));
  ASSERT (PrivateData->Fv != NULL);
  PrivateData->MaxFvCount = kInitialFvCount;
  AppendFvRecord (PrivateData, BootVolume, FvPpi, FvHandle, 0);
  DEBUG ((
    DEBUG_INFO,
    "The %dth FV start address is 0x%11p, size is 0x%08x, handle is 0x%p\n",
    (UINTN)0,
    BootVolume,
    (UINT32)BootVolume->FvLength,
    FvHandle
    ));

  Status = PeiNotifyPpi (ServicesOf (PrivateData), gPeiFvInfoNotifyList);
  ASSERT_EFI_ERROR (Status);
}

// Appends SEC's HOBs (all but their end) to the list.
EFI_STATUS
PeiInstallSecHobData (
  IN CONST EFI_PEI_SERVICES      **PeiServices,
  IN EFI_HOB_GENERIC_HEADER      *SecHobList
  )
{
  EFI_HOB_HANDOFF_INFO_TABLE  *HandOffHob;
  EFI_PEI_HOB_POINTERS        HobStart;
  EFI_PEI_HOB_POINTERS        Walk;
  UINTN                       SecHobListLength;

  (*PeiServices)->GetHobList (PeiServices, (VOID **)&HandOffHob);
  ASSERT (HandOffHob != NULL);

  HobStart.Raw = (UINT8 *)SecHobList;
  ASSERT (HobStart.Header->HobType != EFI_HOB_TYPE_HANDOFF);
  for (Walk.Raw = HobStart.Raw; Walk.Header->HobType != EFI_HOB_TYPE_END_OF_HOB_LIST; Walk.Raw += Walk.Header->HobLength) {
    //
    // A HOB shorter than its header would never move the walk on.
    //
    if (Walk.Header->HobLength < sizeof (EFI_HOB_GENERIC_HEADER)) {
      return EFI_INVALID_PARAMETER;
    }
  }

  SecHobListLength = (UINTN)(Walk.Raw - HobStart.Raw);
  ASSERT ((SecHobListLength & 0x7) == 0);
  if (HandOffHob->EfiFreeMemoryTop - HandOffHob->EfiFreeMemoryBottom < SecHobListLength) {
    DEBUG ((DEBUG_ERROR, "PeiInstallSecHobData fail: SecHobListLength - 0x%08x\n", (UINT32)SecHobListLength));
    DEBUG ((DEBUG_ERROR, "  FreeMemoryTop    - 0x%08x\n", (UINT32)HandOffHob->EfiFreeMemoryTop));
    DEBUG ((DEBUG_ERROR, "  FreeMemoryBottom - 0x%08x\n", (UINT32)HandOffHob->EfiFreeMemoryBottom));
    return EFI_OUT_OF_RESOURCES;
  }

  CopyBytes ((VOID *)(UINTN)HandOffHob->EfiEndOfHobList, HobStart.Raw, SecHobListLength);
  HandOffHob->EfiEndOfHobList += SecHobListLength;
  Walk.Raw                      = (UINT8 *)(UINTN)HandOffHob->EfiEndOfHobList;
  Walk.Header->HobType          = EFI_HOB_TYPE_END_OF_HOB_LIST;
  Walk.Header->HobLength        = sizeof (EFI_HOB_GENERIC_HEADER);
  Walk.Header->Reserved         = 0;
  HandOffHob->EfiFreeMemoryBottom = HandOffHob->EfiEndOfHobList + sizeof (EFI_HOB_GENERIC_HEADER);
  return EFI_SUCCESS;
}

// SEC's descriptors, one at a time: notifies registered, PPIs installed.
VOID
TakeInSecPpis (
  IN PEI_FOUNDATION_PRIVATE        *PrivateData,
  IN CONST EFI_PEI_PPI_DESCRIPTOR  *PpiList
  )
{
  EFI_SEC_HOB_DATA_PPI    *SecHobData;
  EFI_HOB_GENERIC_HEADER  *SecHobList;
  EFI_STATUS              Status;

  for ( ; ; PpiList++) {
    if ((PpiList->Flags & EFI_PEI_PPI_DESCRIPTOR_NOTIFY_TYPES) != 0) {
      Status = NotifyPpiInternal (ServicesOf (PrivateData), (CONST EFI_PEI_NOTIFY_DESCRIPTOR *)PpiList, TRUE);
    } else {
      Status = InstallPpiInternal (ServicesOf (PrivateData), PpiList, TRUE);
    }

    ASSERT_EFI_ERROR (Status);
    if ((PpiList->Flags & EFI_PEI_PPI_DESCRIPTOR_TERMINATE_LIST) != 0) {
      break;
    }
  }

  if (!EFI_ERROR (PeiLocatePpi (ServicesOf (PrivateData), &gEfiSecHobDataPpiGuid, 0, NULL, (VOID **)&SecHobData)) &&
      !EFI_ERROR (SecHobData->GetHobs (SecHobData, &SecHobList)))
  {
    Status = PeiInstallSecHobData (ServicesOf (PrivateData), SecHobList);
    ASSERT_EFI_ERROR (Status);
  }
}

// The hand-over: the DXE IPL does not return.
[[noreturn]]
VOID
EndOfPei (
  IN PEI_FOUNDATION_PRIVATE  &PrivateData
  )
{
  EFI_DXE_IPL_PPI       *DxeIpl;
  EFI_PEI_HOB_POINTERS  HobList;
  EFI_STATUS            Status;

  if (PrivateData.HobList->BootMode != BOOT_ON_S3_RESUME) {
    ASSERT (PrivateData.PeiMemoryInstalled == TRUE);
  }

  Status = PeiLocatePpi (ServicesOf (&PrivateData), &gEfiDxeIplPpiGuid, 0, NULL, (VOID **)&DxeIpl);
  if (EFI_ERROR (Status)) {
    ASSERT_EFI_ERROR (Status);
    if (ErrorCodeReportOn ()) {
      ReportCoreStatusCode (EFI_ERROR_CODE | EFI_ERROR_MAJOR, kNoDxeIpl);
    }

    SpinForever ();
  }

  DEBUG ((DEBUG_INFO, "DXE IPL Entry\n"));
  HobList.Raw = (UINT8 *)PrivateData.HobList;
  Status      = DxeIpl->Entry (DxeIpl, &PrivateData.Services, HobList);
  ASSERT_EFI_ERROR (Status);
  SpinForever ();
}

// The pass after the stack switch, still running from the volume: repair
// the moved data, then continue in the foundation's copy in permanent
// memory (or, on an S3 resume, in this image again).
[[noreturn]]
VOID
EnterShadowedFoundation (
  IN CONST EFI_SEC_PEI_HAND_OFF    *SecCoreData,
  IN CONST EFI_PEI_PPI_DESCRIPTOR  *PpiList,
  IN PEI_FOUNDATION_PRIVATE        *OldPrivate
  )
{
  PEI_FOUNDATION_PRIVATE  *PrivateData = OldPrivate;

  RepairMovedPrivateData (SecCoreData, OldPrivate);
  OldPrivate->ShadowedCoreEntry = PeiFoundationMain;
  if (OldPrivate->HobList->BootMode != BOOT_ON_S3_RESUME) {
    EFI_PEI_CORE_FV_LOCATION_PPI  *CoreFvLocation;
    UINTN                         Index = 0;
    PEI_FV_RECORD                 *Volume;
    EFI_PEI_FILE_HANDLE           CoreFile = NULL;
    EFI_PHYSICAL_ADDRESS          EntryPoint;
    UINT32                        Authentication;
    EFI_STATUS                    Status;

    if (!EFI_ERROR (PeiLocatePpi (ServicesOf (OldPrivate), &gEfiPeiCoreFvLocationPpiGuid, 0, NULL, (VOID **)&CoreFvLocation)) &&
        (CoreFvLocation->PeiCoreFvLocation != NULL))
    {
      for (Index = 0; Index < PrivateData->FvCount; Index++) {
        if (PrivateData->Fv[Index].FvHandle == CoreFvLocation->PeiCoreFvLocation) {
          break;
        }
      }

      ASSERT (Index < PrivateData->FvCount);
    }

    Volume = &PrivateData->Fv[Index];
    Status = Volume->VolumePpi->FindFileByType (Volume->VolumePpi, EFI_FV_FILETYPE_PEI_CORE, Volume->FvHandle, &CoreFile);
    ASSERT_EFI_ERROR (Status);
    Status = LoadFileImage (ServicesOf (OldPrivate), CoreFile, PEIM_STATE_REGISTER_FOR_SHADOW, &EntryPoint, &Authentication);
    ASSERT_EFI_ERROR (Status);

    //
    // The copy's main routine lies as far from its entry as this image's.
    //
    OldPrivate->ShadowedCoreEntry = (PEI_FOUNDATION_MAIN)(UINTN)(EntryPoint + ((UINTN)PeiFoundationMain - (UINTN)_ModuleEntryPoint));
  }

  OldPrivate->ShadowedCoreEntry (SecCoreData, PpiList, OldPrivate);
  ASSERT (FALSE);
  SpinForever ();
}

// Takes the foundation's own PPIs over to this image: the copies of the
// previous pass point into the image that ran before.
VOID
ReinstallFoundationPpis (
  IN PEI_FOUNDATION_PRIVATE  *PrivateData
  )
{
  EFI_PEI_PPI_DESCRIPTOR *CONST  NewDescriptors[] = { &gPeiFfs2FvPpiDescriptor, &gPeiFfs3FvPpiDescriptor };
  EFI_STATUS                     Status;

  for (EFI_PEI_PPI_DESCRIPTOR *New : NewDescriptors) {
    EFI_PEI_PPI_DESCRIPTOR  *Old;
    VOID                    *OldInterface;

    Status = PeiLocatePpi (ServicesOf (PrivateData), New->Guid, 0, &Old, &OldInterface);
    ASSERT_EFI_ERROR (Status);
    Status = PeiReInstallPpi (ServicesOf (PrivateData), Old, New);
    ASSERT_EFI_ERROR (Status);
    for (UINTN Index = 0; Index < PrivateData->FvCount; Index++) {
      if (PrivateData->Fv[Index].VolumePpi == OldInterface) {
        PrivateData->Fv[Index].VolumePpi = (EFI_PEI_FIRMWARE_VOLUME_PPI *)New->Ppi;
      }
    }
  }

  Status = PeiReInstallPpi (ServicesOf (PrivateData), PrivateData->LoadFileDescriptor, &gPeiLoadFilePpiDescriptor);
  ASSERT_EFI_ERROR (Status);
  PrivateData->LoadFileDescriptor = &gPeiLoadFilePpiDescriptor;
}

} // namespace

VOID
EFIAPI
PeiFoundationMain (
  IN CONST EFI_SEC_PEI_HAND_OFF    *SecCoreData,
  IN CONST EFI_PEI_PPI_DESCRIPTOR  *PpiList,
  IN PEI_FOUNDATION_PRIVATE        *OldPrivate
  )
{
  PEI_FOUNDATION_PRIVATE  PrivateData;
  EFI_SEC_PEI_HAND_OFF    NewSecCoreData;
  EFI_STATUS              Status;

  if (OldPrivate == NULL) {
    ZeroBytes (&PrivateData, sizeof (PrivateData));
    PrivateData.Signature = PEI_FOUNDATION_SIGNATURE;
    CopyBytes (&PrivateData.ServicesTable, &gPeiServicesTemplate, sizeof (EFI_PEI_SERVICES));
    StartServices (&PrivateData);
    InitializeMemoryServices (&PrivateData, SecCoreData->PeiTemporaryRamBase, SecCoreData->PeiTemporaryRamSize);

    Status = PeiNotifyPpi (ServicesOf (&PrivateData), &gPeiSecurity2NotifyDescriptor);
    ASSERT_EFI_ERROR (Status);
    StartFirmwareVolumes (SecCoreData, &PrivateData);

    Status = PeiInstallPpi (ServicesOf (&PrivateData), &gPeiLoadFilePpiDescriptor);
    ASSERT_EFI_ERROR (Status);
    PrivateData.LoadFileDescriptor = &gPeiLoadFilePpiDescriptor;

    ReportCoreStatusCode (EFI_PROGRESS_CODE, kFoundationEntry);
    if (PpiList != NULL) {
      TakeInSecPpis (&PrivateData, PpiList);
    }
  } else {
    if (OldPrivate->ShadowedCoreEntry == NULL) {
      EnterShadowedFoundation (SecCoreData, PpiList, OldPrivate);
    }

    //
    // From here on the old records in temporary RAM are read no more.
    //
    CopyBytes (&NewSecCoreData, SecCoreData, sizeof (NewSecCoreData));
    SecCoreData = &NewSecCoreData;
    CopyBytes (&PrivateData, OldPrivate, sizeof (PrivateData));

    EFI_PEI_CPU_IO_PPI    *CpuIo  = PrivateData.ServicesTable.CpuIo;
    EFI_PEI_PCI_CFG2_PPI  *PciCfg = PrivateData.ServicesTable.PciCfg;

    CopyBytes (&PrivateData.ServicesTable, &gPeiServicesTemplate, sizeof (EFI_PEI_SERVICES));
    PrivateData.ServicesTable.CpuIo  = CpuIo;
    PrivateData.ServicesTable.PciCfg = PciCfg;
    StartServices (&PrivateData);
    PrivateData.StackSwitchPending = FALSE;

    ReinstallFoundationPpis (&PrivateData);

    EFI_PEI_TEMPORARY_RAM_DONE_PPI  *TemporaryRamDone;

    if (!EFI_ERROR (PeiLocatePpi (ServicesOf (&PrivateData), &gEfiTemporaryRamDonePpiGuid, 0, NULL, (VOID **)&TemporaryRamDone))) {
      TemporaryRamDone->TemporaryRamDone ();
    }

    Status = PeiInstallPpi (ServicesOf (&PrivateData), &mMemoryDiscoveredPpi);
    ASSERT_EFI_ERROR (Status);
    RunDispatchNotifications (&PrivateData);
  }

  RunDispatcher (SecCoreData, &PrivateData);
  EndOfPei (PrivateData);
}

extern "C"
VOID
EFIAPI
_ModuleEntryPoint (
  IN CONST EFI_SEC_PEI_HAND_OFF    *SecCoreData,
  IN CONST EFI_PEI_PPI_DESCRIPTOR  *PpiList
  )
{
  PeiFoundationMain (SecCoreData, PpiList, NULL);
}
