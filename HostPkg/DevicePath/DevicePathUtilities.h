/** @file
  The members of the device-path utilities protocol.
**/

#ifndef KOV_HOST_DEVICE_PATH_UTILITIES_H_
#define KOV_HOST_DEVICE_PATH_UTILITIES_H_

#include <HostDevicePath.h>

namespace Kov::Host {

// Declares, in namespace Kov::Host, functions with the signatures of the device-path utilities
// protocol, in the order in which DevicePathServices fills its Utilities record. They are
// noexcept, so an exception that escaped one would end the program instead of reaching the caller.
UINTN EFIAPI
UtilGetDevicePathSize (
  IN CONST EFI_DEVICE_PATH_PROTOCOL  *DevicePath
  ) noexcept;

EFI_DEVICE_PATH_PROTOCOL *EFIAPI
UtilDuplicateDevicePath (
  IN CONST EFI_DEVICE_PATH_PROTOCOL  *DevicePath
  ) noexcept;

EFI_DEVICE_PATH_PROTOCOL *EFIAPI
UtilAppendDevicePath (
  IN CONST EFI_DEVICE_PATH_PROTOCOL  *Src1,
  IN CONST EFI_DEVICE_PATH_PROTOCOL  *Src2
  ) noexcept;

EFI_DEVICE_PATH_PROTOCOL *EFIAPI
UtilAppendDeviceNode (
  IN CONST EFI_DEVICE_PATH_PROTOCOL  *DevicePath,
  IN CONST EFI_DEVICE_PATH_PROTOCOL  *DeviceNode
  ) noexcept;

EFI_DEVICE_PATH_PROTOCOL *EFIAPI
UtilAppendDevicePathInstance (
  IN CONST EFI_DEVICE_PATH_PROTOCOL  *DevicePath,
  IN CONST EFI_DEVICE_PATH_PROTOCOL  *DevicePathInstance
  ) noexcept;

// The path argument is a pointer to the caller's pointer, which lets a call move the caller's
// position; the size output is optional.
EFI_DEVICE_PATH_PROTOCOL *EFIAPI
UtilGetNextDevicePathInstance (
  IN OUT EFI_DEVICE_PATH_PROTOCOL  **DevicePathInstance,
  OUT    UINTN                     *DevicePathInstanceSize OPTIONAL
  ) noexcept;

BOOLEAN EFIAPI
UtilIsDevicePathMultiInstance (
  IN CONST EFI_DEVICE_PATH_PROTOCOL  *DevicePath
  ) noexcept;

EFI_DEVICE_PATH_PROTOCOL *EFIAPI
UtilCreateDeviceNode (
  IN UINT8   NodeType,
  IN UINT8   NodeSubType,
  IN UINT16  NodeLength
  ) noexcept;

} // namespace Kov::Host

#endif // KOV_HOST_DEVICE_PATH_UTILITIES_H_
