/** @file
  The services table every module receives, and the small services without
  a unit of their own: the boot mode, status codes, reset, and the CPU I/O
  and PCI configuration interfaces that answer until a module installs its
  own into the table.
**/

#include "../PeiMain.h"

#include <Library/BaseMemoryLib.h>
#include <Library/PeiServicesTablePointerLib.h>
#include <Library/ReportStatusCodeLib.h>
#include <Ppi/CpuIo.h>
#include <Ppi/FoundationPpis.h>
#include <Ppi/PciCfg2.h>

namespace {

// Both reset services report this pair when they find no reset PPI to call.
constexpr EFI_STATUS_CODE_TYPE   kResetUnavailableType  = EFI_ERROR_CODE | EFI_ERROR_MINOR;
constexpr EFI_STATUS_CODE_VALUE  kResetUnavailableValue = 0x03021000;

// The boot mode is kept only in the handoff HOB at the head of the HOB list, not in the private
// data. It therefore moves to permanent memory with the heap, and EndOfPei reads the same field to
// tell an S3 resume from other boots.
EFI_STATUS
EFIAPI
PeiGetBootMode (
  IN CONST EFI_PEI_SERVICES  **PeiServices,
  OUT EFI_BOOT_MODE          *BootMode
  )
{
  if (BootMode == NULL) {
    return EFI_INVALID_PARAMETER;
  }

  *BootMode = PEI_FOUNDATION_PRIVATE_FROM_SERVICES (PeiServices)->HobList->BootMode;
  return EFI_SUCCESS;
}

EFI_STATUS
EFIAPI
PeiSetBootMode (
  IN CONST EFI_PEI_SERVICES  **PeiServices,
  IN EFI_BOOT_MODE           BootMode
  )
{
  // HobList is followed anew on each call because RepairMovedPrivateData shifts it with the heap;
  // a pointer kept from before the move would update the old list.
  PEI_FOUNDATION_PRIVATE_FROM_SERVICES (PeiServices)->HobList->BootMode = BootMode;
  return EFI_SUCCESS;
}

EFI_STATUS
EFIAPI
PeiReportStatusCode (
  IN CONST EFI_PEI_SERVICES      **PeiServices,
  IN EFI_STATUS_CODE_TYPE        Type,
  IN EFI_STATUS_CODE_VALUE       Value,
  IN UINT32                      Instance,
  IN CONST EFI_GUID              *CallerId OPTIONAL,
  IN CONST EFI_STATUS_CODE_DATA  *Data OPTIONAL
  )
{
  EFI_PEI_PROGRESS_CODE_PPI  *StatusCode;

  // The PPI is looked up for each report and not cached, so a handler installed later serves the
  // next call. Reports made before that are refused, not queued.
  if (EFI_ERROR ((*PeiServices)->LocatePpi (PeiServices, &gEfiPeiStatusCodePpiGuid, 0, NULL, (VOID **)&StatusCode))) {
    return EFI_NOT_AVAILABLE_YET;
  }

  return StatusCode->ReportStatusCode (PeiServices, Type, Value, Instance, CallerId, Data);
}

VOID
EFIAPI
PeiResetSystem2 (
  IN EFI_RESET_TYPE  ResetType,
  IN EFI_STATUS      ResetStatus,
  IN UINTN           DataSize,
  IN VOID            *ResetData OPTIONAL
  )
{
  // This service has no PeiServices parameter, so it relies on the pointer that StartServices
  // stored earlier in the pass.
  CONST EFI_PEI_SERVICES  **PeiServices = FetchPeiServicesPointer ();
  EFI_PEI_RESET2_PPI      *Reset2;

  if (!EFI_ERROR ((*PeiServices)->LocatePpi (PeiServices, &gEfiPeiReset2PpiGuid, 0, NULL, (VOID **)&Reset2))) {
    Reset2->ResetSystem (ResetType, ResetStatus, DataSize, ResetData);
    // Reaching this return means the reset function itself came back. Nothing is reported then,
    // and the void result gives the caller no sign of it.
    return;
  }

  ReportCoreStatusCode (kResetUnavailableType, kResetUnavailableValue);
}

EFI_STATUS
EFIAPI
PeiResetSystem (
  IN CONST EFI_PEI_SERVICES  **PeiServices
  )
{
  EFI_PEI_RESET_PPI  *Reset;

  // The newer interface is tried first, as a cold reset without data. Control goes on only if
  // Reset2 is not installed or its function returned; then the older PPI gets its turn.
  PeiResetSystem2 (EfiResetCold, EFI_SUCCESS, 0, NULL);
  if (!EFI_ERROR ((*PeiServices)->LocatePpi (PeiServices, &gEfiPeiResetPpiGuid, 0, NULL, (VOID **)&Reset))) {
    return Reset->ResetSystem (PeiServices);
  }

  ReportCoreStatusCode (kResetUnavailableType, kResetUnavailableValue);
  return EFI_NOT_AVAILABLE_YET;
}

VOID
EFIAPI
PeiCopyMem (
  IN VOID   *Destination,
  IN VOID   *Source,
  IN UINTN  Length
  )
{
  CopyBytes (Destination, Source, Length);
}

VOID
EFIAPI
PeiSetMem (
  IN VOID   *Buffer,
  IN UINTN  Size,
  IN UINT8  Value
  )
{
  FillBytes (Buffer, Size, Value);
}

//
// The CPU I/O and PCI configuration interfaces before a module provides
// them: accesses are refused, reads give 0 and writes are dropped.
//
EFI_STATUS
EFIAPI
CpuIoAccessUnavailable (
  IN CONST EFI_PEI_SERVICES **, IN CONST EFI_PEI_CPU_IO_PPI *, IN EFI_PEI_CPU_IO_PPI_WIDTH, IN UINT64, IN UINTN,
  IN OUT VOID *
  )
{
  // One function fills the read and write slots of both memory and I/O, as their signatures are
  // the same. The buffer is left untouched, so a caller must check the status before using it.
  return EFI_NOT_AVAILABLE_YET;
}

template <typename VALUE>
VALUE
EFIAPI
CpuIoReadNothing (
  IN CONST EFI_PEI_SERVICES **, IN CONST EFI_PEI_CPU_IO_PPI *, IN UINT64
  )
{
  // These calls have no status to return, so a caller cannot tell this 0 from a register that
  // holds 0.
  return 0;
}

template <typename VALUE>
VOID
EFIAPI
CpuIoWriteNothing (
  IN CONST EFI_PEI_SERVICES **, IN CONST EFI_PEI_CPU_IO_PPI *, IN UINT64, IN VALUE
  )
{
}

EFI_STATUS
EFIAPI
PciCfgAccessUnavailable (
  IN CONST EFI_PEI_SERVICES **, IN CONST EFI_PEI_PCI_CFG2_PPI *, IN EFI_PEI_PCI_CFG_PPI_WIDTH, IN UINT64, IN OUT VOID *
  )
{
  return EFI_NOT_AVAILABLE_YET;
}

// Modify needs a function of its own because it takes two buffers, the bits to set and the bits to
// clear, where read and write take one.
EFI_STATUS
EFIAPI
PciCfgModifyUnavailable (
  IN CONST EFI_PEI_SERVICES **, IN CONST EFI_PEI_PCI_CFG2_PPI *, IN EFI_PEI_PCI_CFG_PPI_WIDTH, IN UINT64, IN VOID *,
  IN VOID *
  )
{
  return EFI_NOT_AVAILABLE_YET;
}

// The entries are positional: the two access pairs first, then reads and writes in widths 8, 16,
// 32 and 64, once for I/O and once for memory.
const EFI_PEI_CPU_IO_PPI  mDefaultCpuIo = {
  { CpuIoAccessUnavailable, CpuIoAccessUnavailable },
  { CpuIoAccessUnavailable, CpuIoAccessUnavailable },
  CpuIoReadNothing<UINT8>,   CpuIoReadNothing<UINT16>,   CpuIoReadNothing<UINT32>,   CpuIoReadNothing<UINT64>,
  CpuIoWriteNothing<UINT8>,  CpuIoWriteNothing<UINT16>,  CpuIoWriteNothing<UINT32>,  CpuIoWriteNothing<UINT64>,
  CpuIoReadNothing<UINT8>,   CpuIoReadNothing<UINT16>,   CpuIoReadNothing<UINT32>,   CpuIoReadNothing<UINT64>,
  CpuIoWriteNothing<UINT8>,  CpuIoWriteNothing<UINT16>,  CpuIoWriteNothing<UINT32>,  CpuIoWriteNothing<UINT64>,
};

const EFI_PEI_PCI_CFG2_PPI  mDefaultPciCfg = {
  PciCfgAccessUnavailable, PciCfgAccessUnavailable, PciCfgModifyUnavailable, 0
};

} // namespace

// PeiFoundationMain copies this constant table into the private data, and modules see only that
// copy. The pass after the move copies it again so that the services point into the image now
// running, and carries over just CpuIo and PciCfg. The entries are positional and must keep the
// order of EFI_PEI_SERVICES.
const EFI_PEI_SERVICES  gPeiServicesTemplate = {
  { PEI_SERVICES_SIGNATURE, PEI_SERVICES_REVISION, sizeof (EFI_PEI_SERVICES), 0, 0 },
  PeiInstallPpi,
  PeiReInstallPpi,
  PeiLocatePpi,
  PeiNotifyPpi,
  PeiGetBootMode,
  PeiSetBootMode,
  PeiGetHobList,
  PeiCreateHob,
  PeiFfsFindNextVolume,
  PeiFfsFindNextFile,
  PeiFfsFindSectionData,
  PeiInstallPeiMemory,
  PeiAllocatePages,
  PeiAllocatePool,
  PeiCopyMem,
  PeiSetMem,
  PeiReportStatusCode,
  PeiResetSystem,
  const_cast<EFI_PEI_CPU_IO_PPI *>(&mDefaultCpuIo),
  const_cast<EFI_PEI_PCI_CFG2_PPI *>(&mDefaultPciCfg),
  PeiFfsFindFileByName,
  PeiFfsGetFileInfo,
  PeiFfsGetVolumeInfo,
  PeiRegisterForShadow,
  PeiFfsFindSectionData3,
  PeiFfsGetFileInfo2,
  PeiResetSystem2,
  PeiFreePages
};

// The header takes 24 bytes and the 28 pointers after it 4 bytes each on IA-32: 24 + 112 = 136 =
// 0x88. With wider pointers the second condition lets the check pass.
static_assert (sizeof (EFI_PEI_SERVICES) == 0x88 || sizeof (VOID *) != 4, "the services table is 0x88 bytes on IA-32");
