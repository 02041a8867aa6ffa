/** @file
  The DXE IPL stand-in: installs the DXE IPL PPI, whose Entry the
  foundation calls when the early phase is over.  Entry writes what the
  phase produced to the debug port and ends the QEMU run through
  isa-debug-exit: QEMU_EXIT_DXE_IPL_REACHED when the HOB list decodes
  cleanly, QEMU_EXIT_DXE_IPL_BAD_HOBS otherwise.
**/

#include "DxeIplStandIn.h"

#include <Library/DebugLib.h>
#include <Library/MachineLib.h>
#include <Ppi/FoundationPpis.h>
#include <QemuPlatform.h>

namespace {

EFI_STATUS
EFIAPI
DxeIplEntry (
  IN CONST EFI_DXE_IPL_PPI  *This,
  IN EFI_PEI_SERVICES       **PeiServices,
  IN EFI_PEI_HOB_POINTERS   HobList
  )
{
  BOOLEAN  HobsClean;

  (VOID)This;
  DEBUG ((DEBUG_INFO, "DXE IPL stand-in: the early phase is over\n"));
  HobsClean = ReportHobList (HobList.Raw);
  ReportVolumes ((CONST EFI_PEI_SERVICES **)PeiServices);
  DEBUG ((DEBUG_INFO, "DXE IPL stand-in: %a, stopping\n", HobsClean ? "HOB list clean" : "HOB list MALFORMED"));
  MachinePortWrite8 (QEMU_DEBUG_EXIT_PORT, HobsClean ? QEMU_EXIT_DXE_IPL_REACHED : QEMU_EXIT_DXE_IPL_BAD_HOBS);
  //
  // Without the exit device there is nowhere to go.
  //
  MachineDeadLoop ();
  return EFI_ABORTED;
}

constexpr EFI_DXE_IPL_PPI  mDxeIplPpi = { DxeIplEntry };

constexpr EFI_PEI_PPI_DESCRIPTOR  mDxeIplPpiList = {
  EFI_PEI_PPI_DESCRIPTOR_PPI | EFI_PEI_PPI_DESCRIPTOR_TERMINATE_LIST,
  const_cast<EFI_GUID *>(&gEfiDxeIplPpiGuid),
  const_cast<EFI_DXE_IPL_PPI *>(&mDxeIplPpi)
};

} // namespace

extern "C"
EFI_STATUS
EFIAPI
_ModuleEntryPoint (
  IN EFI_PEI_FILE_HANDLE     FileHandle,
  IN CONST EFI_PEI_SERVICES  **PeiServices
  )
{
  (VOID)FileHandle;
  return (*PeiServices)->InstallPpi (PeiServices, &mDxeIplPpiList);
}
