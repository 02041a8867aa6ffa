/** @file
  Driver binding: how a UEFI driver tells the firmware which controllers it
  can manage, and starts and stops managing them (ConnectController and
  DisconnectController call these members).
**/

#ifndef KOV_PROTOCOL_DRIVER_BINDING_H_
#define KOV_PROTOCOL_DRIVER_BINDING_H_

#include <Uefi.h>

inline constexpr EFI_GUID  gEfiDriverBindingProtocolGuid = {
  0x18A031AB, 0xB443, 0x4D1A, { 0xA5, 0xC0, 0x0C, 0x09, 0x26, 0x1E, 0x9F, 0x71 }
};

typedef struct _EFI_DRIVER_BINDING_PROTOCOL EFI_DRIVER_BINDING_PROTOCOL;

//
// Supported must not change the controller's state: it may open protocols
// to look at the controller, but closes them again before it returns.
//
typedef
EFI_STATUS
(EFIAPI *EFI_DRIVER_BINDING_SUPPORTED)(
  IN EFI_DRIVER_BINDING_PROTOCOL  *This,
  IN EFI_HANDLE                   ControllerHandle,
  IN EFI_DEVICE_PATH_PROTOCOL     *RemainingDevicePath OPTIONAL
  );

typedef
EFI_STATUS
(EFIAPI *EFI_DRIVER_BINDING_START)(
  IN EFI_DRIVER_BINDING_PROTOCOL  *This,
  IN EFI_HANDLE                   ControllerHandle,
  IN EFI_DEVICE_PATH_PROTOCOL     *RemainingDevicePath OPTIONAL
  );

//
// With NumberOfChildren 0 the driver stops managing ControllerHandle;
// otherwise it destroys the listed child handles only.
//
typedef
EFI_STATUS
(EFIAPI *EFI_DRIVER_BINDING_STOP)(
  IN EFI_DRIVER_BINDING_PROTOCOL  *This,
  IN EFI_HANDLE                   ControllerHandle,
  IN UINTN                        NumberOfChildren,
  IN EFI_HANDLE                   *ChildHandleBuffer OPTIONAL
  );

//
// Version orders the drivers that ConnectController tries (highest first).
// ImageHandle is the driver's image; DriverBindingHandle the handle the
// protocol is installed on, which is the agent of the driver's opens.
//
struct _EFI_DRIVER_BINDING_PROTOCOL {
  EFI_DRIVER_BINDING_SUPPORTED    Supported;
  EFI_DRIVER_BINDING_START        Start;
  EFI_DRIVER_BINDING_STOP         Stop;
  UINT32                          Version;
  EFI_HANDLE                      ImageHandle;
  EFI_HANDLE                      DriverBindingHandle;
};

template <>
inline constexpr EFI_GUID  kProtocolGuid<EFI_DRIVER_BINDING_PROTOCOL> = gEfiDriverBindingProtocolGuid;

static_assert (OFFSET_OF (EFI_DRIVER_BINDING_PROTOCOL, Version) == 3 * sizeof (VOID *),
               "EFI_DRIVER_BINDING_PROTOCOL layout");
static_assert (OFFSET_OF (EFI_DRIVER_BINDING_PROTOCOL, ImageHandle) == 4 * sizeof (VOID *),
               "EFI_DRIVER_BINDING_PROTOCOL layout");
static_assert (sizeof (EFI_DRIVER_BINDING_PROTOCOL) == 6 * sizeof (VOID *), "EFI_DRIVER_BINDING_PROTOCOL layout");

#endif // KOV_PROTOCOL_DRIVER_BINDING_H_
