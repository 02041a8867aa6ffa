/** @file
  The driver-binding driver of the driver-model tests.
**/

#include "FakeDriver.h"

#include <algorithm>

namespace Kov::Host::Test {

// Implements driver-binding callbacks whose work is real protocol opens and closes, so the handle
// database under test sees genuine holds. Install comes first, since the callbacks open protocols
// in the name of the handle it yields. Supported probes a controller, Start takes it and makes the
// children, and Stop releases the listed children or, given none, the controller itself. The
// services table and the log are held by reference and must outlive the driver.
FakeDriver::FakeDriver (
  EFI_BOOT_SERVICES         &Services,
  std::vector<std::string>  &Log,
  std::string               Name,
  const EFI_GUID            &Consumes,
  UINT32                    Version
  )
  : mServices (Services),
    mLog (Log),
    mName (std::move (Name)),
    mConsumes (Consumes),
    mRecord{ { Supported, Start, Stop, Version, nullptr, nullptr }, this }
{
}

void
FakeDriver::Install ()
{
  EFI_HANDLE  Handle = nullptr;

  mServices.InstallProtocolInterface (&Handle, &gEfiDriverBindingProtocolGuid, EFI_NATIVE_INTERFACE, &mRecord.Protocol);
  // The handle is known only after the install, so it is filled in here; the database was given
  // this record's address and sees the change.
  mRecord.Protocol.ImageHandle         = Handle;
  mRecord.Protocol.DriverBindingHandle = Handle;
}

FakeDriver &
FakeDriver::From (
  EFI_DRIVER_BINDING_PROTOCOL  *This
  )
{
  // Works because Protocol is the first member of Record, so both share one address; a field
  // placed before it would break the cast.
  return *reinterpret_cast<Record *> (This)->Driver;
}

EFI_STATUS EFIAPI
FakeDriver::Supported (
  EFI_DRIVER_BINDING_PROTOCOL  *This,
  EFI_HANDLE                   ControllerHandle,
  EFI_DEVICE_PATH_PROTOCOL     *RemainingDevicePath
  )
{
  FakeDriver  &Driver   = From (This);
  VOID        *Interface = nullptr;
  EFI_STATUS  Status     = Driver.mServices.OpenProtocol (ControllerHandle, &Driver.mConsumes, &Interface, This->DriverBindingHandle,
                                                          ControllerHandle, EFI_OPEN_PROTOCOL_BY_DRIVER);

  if (EFI_ERROR (Status)) {
    return Status;
  }

  // Undo the probe: a BY_DRIVER record left here would make the same open in Start fail.
  Driver.mServices.CloseProtocol (ControllerHandle, &Driver.mConsumes, This->DriverBindingHandle, ControllerHandle);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI
FakeDriver::Start (
  EFI_DRIVER_BINDING_PROTOCOL  *This,
  EFI_HANDLE                   ControllerHandle,
  EFI_DEVICE_PATH_PROTOCOL     *RemainingDevicePath
  )
{
  FakeDriver  &Driver    = From (This);
  VOID        *Interface = nullptr;
  EFI_STATUS  Status     = Driver.mServices.OpenProtocol (ControllerHandle, &Driver.mConsumes, &Interface, This->DriverBindingHandle,
                                                          ControllerHandle, EFI_OPEN_PROTOCOL_BY_DRIVER);

  // Logged before the status is checked, so a failed start shows up too.
  Driver.mLog.push_back (Driver.mName + ".Start");
  Driver.RemainingPaths.push_back (RemainingDevicePath);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  Driver.Started[ControllerHandle] = Interface;
  // The child's handle must exist before the open that names it as controller. With ChildCount 0
  // the driver makes no children.
  for (UINTN Index = 0; Index < Driver.ChildCount; Index++) {
    EFI_HANDLE  Child = nullptr;
    VOID        *Parent = nullptr;

    Driver.mServices.InstallProtocolInterface (&Child, &Driver.Produces, EFI_NATIVE_INTERFACE, &Driver.mChildInterface);
    Driver.mServices.OpenProtocol (ControllerHandle, &Driver.mConsumes, &Parent, This->DriverBindingHandle, Child,
                                   EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER);
    Driver.Children[ControllerHandle].push_back (Child);
  }

  return EFI_SUCCESS;
}

EFI_STATUS
FakeDriver::StopChild (
  EFI_HANDLE  Controller,
  EFI_HANDLE  Child
  )
{
  VOID  *Parent = nullptr;

  mServices.CloseProtocol (Controller, &mConsumes, mRecord.Protocol.DriverBindingHandle, Child);
  // Uninstalling makes the database disconnect the child's own driver, which may refuse.
  if (EFI_ERROR (mServices.UninstallProtocolInterface (Child, &Produces, &mChildInterface))) {
    //
    // The child's own driver held on: the child stays, with its hold on
    // the parent.
    //
    mServices.OpenProtocol (Controller, &mConsumes, &Parent, mRecord.Protocol.DriverBindingHandle, Child,
                            EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER);
    return EFI_DEVICE_ERROR;
  }

  std::erase (Children[Controller], Child);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI
FakeDriver::Stop (
  EFI_DRIVER_BINDING_PROTOCOL  *This,
  EFI_HANDLE                   ControllerHandle,
  UINTN                        NumberOfChildren,
  EFI_HANDLE                   *ChildHandleBuffer
  )
{
  FakeDriver  &Driver = From (This);

  if (NumberOfChildren == 0) {
    Driver.mLog.push_back (Driver.mName + ".Stop");
    // StopStatus affects only this call without children; child releases ignore it.
    if (EFI_ERROR (Driver.StopStatus)) {
      return Driver.StopStatus;
    }

    Driver.mServices.CloseProtocol (ControllerHandle, &Driver.mConsumes, This->DriverBindingHandle, ControllerHandle);
    Driver.Started.erase (ControllerHandle);
    return EFI_SUCCESS;
  }

  EFI_STATUS  Status = EFI_SUCCESS;

  // One child that stays does not keep the rest from being released.
  for (UINTN Index = 0; Index < NumberOfChildren; Index++) {
    if (EFI_ERROR (Driver.StopChild (ControllerHandle, ChildHandleBuffer[Index]))) {
      Status = EFI_DEVICE_ERROR;
    }
  }

  // Logged after the loop, so the stops of the children's drivers come first; the number is of
  // children requested, not released.
  Driver.mLog.push_back (Driver.mName + ".StopChildren " + std::to_string (NumberOfChildren));
  return Status;
}

} // namespace Kov::Host::Test
