/** @file
  A driver-binding driver for the driver-model tests.  It manages every
  controller that carries its Consumes protocol (opened BY_DRIVER); as a
  bus driver (ChildCount > 0) it creates that many children carrying
  Produces, each holding the controller's Consumes BY_CHILD_CONTROLLER.
  Every member call is appended to the shared log as "<Name>.<member>".
**/

#ifndef KOV_HOST_HANDLE_FAKE_DRIVER_H_
#define KOV_HOST_HANDLE_FAKE_DRIVER_H_

#include <Protocol/DriverBinding.h>

#include <map>
#include <string>
#include <vector>

namespace Kov::Host::Test {

class FakeDriver {
public:
  FakeDriver (
    EFI_BOOT_SERVICES         &Services,
    std::vector<std::string>  &Log,
    std::string               Name,
    const EFI_GUID            &Consumes,
    UINT32                    Version = 0x10
    );

  FakeDriver (const FakeDriver &)            = delete;
  FakeDriver &operator= (const FakeDriver &) = delete;

  /// Installs the driver binding on a new handle (the driver's agent).
  void
  Install ();

  EFI_HANDLE
  Handle () const
  {
    return mRecord.Protocol.DriverBindingHandle;
  }

  EFI_DRIVER_BINDING_PROTOCOL *
  Binding ()
  {
    return &mRecord.Protocol;
  }

  //
  // Behaviour the tests set.
  //
  UINTN                                      ChildCount = 0;
  EFI_GUID                                   Produces   = {};
  EFI_STATUS                                 StopStatus = EFI_SUCCESS;   // an error: Stop lets nothing go

  //
  // What the driver saw.
  //
  std::map<EFI_HANDLE, VOID *>                    Started;    // controller -> interface opened in Start
  std::map<EFI_HANDLE, std::vector<EFI_HANDLE>>   Children;   // controller -> children alive
  std::vector<EFI_DEVICE_PATH_PROTOCOL *>         RemainingPaths;

private:
  struct Record {
    EFI_DRIVER_BINDING_PROTOCOL    Protocol;
    FakeDriver                     *Driver;
  };

  static FakeDriver &
  From (
    EFI_DRIVER_BINDING_PROTOCOL  *This
    );

  static EFI_STATUS EFIAPI
  Supported (
    EFI_DRIVER_BINDING_PROTOCOL  *This,
    EFI_HANDLE                   ControllerHandle,
    EFI_DEVICE_PATH_PROTOCOL     *RemainingDevicePath
    );

  static EFI_STATUS EFIAPI
  Start (
    EFI_DRIVER_BINDING_PROTOCOL  *This,
    EFI_HANDLE                   ControllerHandle,
    EFI_DEVICE_PATH_PROTOCOL     *RemainingDevicePath
    );

  static EFI_STATUS EFIAPI
  Stop (
    EFI_DRIVER_BINDING_PROTOCOL  *This,
    EFI_HANDLE                   ControllerHandle,
    UINTN                        NumberOfChildren,
    EFI_HANDLE                   *ChildHandleBuffer
    );

  EFI_STATUS
  StopChild (
    EFI_HANDLE  Controller,
    EFI_HANDLE  Child
    );

  EFI_BOOT_SERVICES         &mServices;
  std::vector<std::string>  &mLog;
  std::string               mName;
  EFI_GUID                  mConsumes;
  Record                    mRecord;
  UINT8                     mChildInterface = 0;
};

} // namespace Kov::Host::Test

#endif // KOV_HOST_HANDLE_FAKE_DRIVER_H_
