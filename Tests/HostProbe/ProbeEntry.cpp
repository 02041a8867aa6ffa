/** @file
  Entry point of HostProbe: the library set-up every UEFI image of ours
  does, then the probe.
**/

#include <Uefi.h>

#include <Library/DebugLib.h>
#include <Library/DevicePathLib.h>
#include <Library/HiiServicesLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>

#include "HostProbe.h"

extern "C"
EFI_STATUS
EFIAPI
_ModuleEntryPoint (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
  UefiBootServicesTableLibInit (ImageHandle, SystemTable);
  UefiRuntimeServicesTableLibInit (ImageHandle, SystemTable);
  DevicePathLibInit (ImageHandle, SystemTable);

  EFI_STATUS  Status = HiiServicesLibInit (ImageHandle, SystemTable);
  if (EFI_ERROR (Status)) {
    ConsolePrintF (u"HostProbe: the HII protocols are missing (%r)\r\n", Status);
    return Status;
  }

  return HostProbeRun (ImageHandle);
}
