/** @file
  The simple network protocol behind a controller.
**/

#include <Library/DevicePathLib.h>
#include <Library/NetLib.h>
#include <Library/UefiBootServicesTableLib.h>

EFI_HANDLE
NetLocateSnpForController (
  IN  EFI_HANDLE                   ControllerHandle,
  OUT EFI_SIMPLE_NETWORK_PROTOCOL  **Snp OPTIONAL
  )
{
  EFI_STATUS                Status;
  EFI_HANDLE                SnpHandle;
  EFI_DEVICE_PATH_PROTOCOL  *DevicePath;
  VOID                      *Interface;

  if (ControllerHandle == NULL) {
    return NULL;
  }

  //
  // A child of the interface (a VLAN or a protocol driver's child) lacks
  // the protocol itself; its device path leads to the handle that has it.
  //
  SnpHandle = ControllerHandle;
  Status    = gBS->HandleProtocol (SnpHandle, &gEfiSimpleNetworkProtocolGuid, &Interface);
  if (EFI_ERROR (Status)) {
    DevicePath = DpOfHandle (ControllerHandle);
    if (DevicePath == NULL) {
      return NULL;
    }

    Status = gBS->LocateDevicePath (&gEfiSimpleNetworkProtocolGuid, &DevicePath, &SnpHandle);
    if (EFI_ERROR (Status)) {
      return NULL;
    }

    Status = gBS->HandleProtocol (SnpHandle, &gEfiSimpleNetworkProtocolGuid, &Interface);
    if (EFI_ERROR (Status)) {
      return NULL;
    }
  }

  if (Snp != NULL) {
    *Snp = static_cast<EFI_SIMPLE_NETWORK_PROTOCOL *>(Interface);
  }

  return SnpHandle;
}
