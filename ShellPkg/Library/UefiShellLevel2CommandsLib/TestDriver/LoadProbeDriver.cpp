/** @file
  A driver for the tests of the "load" command.  It stays resident with a
  driver binding that manages nothing, and says on the console when it
  starts and when a connect first asks the binding about a controller, so
  that a test sees whether the controllers were connected.
**/

#include <Uefi.h>

#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/DriverBinding.h>

namespace {

BOOLEAN  mAsked = FALSE;

EFI_STATUS
EFIAPI
LoadProbeSupported (
  IN EFI_DRIVER_BINDING_PROTOCOL  *This,
  IN EFI_HANDLE                   ControllerHandle,
  IN EFI_DEVICE_PATH_PROTOCOL     *RemainingDevicePath OPTIONAL
  )
{
  if (!mAsked) {
    mAsked = TRUE;
    gST->ConOut->OutputString (gST->ConOut, (CHAR16 *)u"LoadProbe: asked about a controller\r\n");
  }

  return EFI_UNSUPPORTED;
}

EFI_STATUS
EFIAPI
LoadProbeStart (
  IN EFI_DRIVER_BINDING_PROTOCOL  *This,
  IN EFI_HANDLE                   ControllerHandle,
  IN EFI_DEVICE_PATH_PROTOCOL     *RemainingDevicePath OPTIONAL
  )
{
  return EFI_UNSUPPORTED;
}

EFI_STATUS
EFIAPI
LoadProbeStop (
  IN EFI_DRIVER_BINDING_PROTOCOL  *This,
  IN EFI_HANDLE                   ControllerHandle,
  IN UINTN                        NumberOfChildren,
  IN EFI_HANDLE                   *ChildHandleBuffer OPTIONAL
  )
{
  return EFI_UNSUPPORTED;
}

EFI_DRIVER_BINDING_PROTOCOL  mBinding = {
  LoadProbeSupported,
  LoadProbeStart,
  LoadProbeStop,
  0x10,
  NULL,
  NULL
};

} // namespace

extern "C"
EFI_STATUS
EFIAPI
_ModuleEntryPoint (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
  EFI_HANDLE  Handle;

  UefiBootServicesTableLibInit (ImageHandle, SystemTable);
  mBinding.ImageHandle         = ImageHandle;
  mBinding.DriverBindingHandle = ImageHandle;
  Handle                       = ImageHandle;
  gST->ConOut->OutputString (gST->ConOut, (CHAR16 *)u"LoadProbe: started\r\n");
  return gBS->InstallProtocolInterface (&Handle, &gEfiDriverBindingProtocolGuid, EFI_NATIVE_INTERFACE, &mBinding);
}
