/** @file
  The members of the device-path utilities, to-text and from-text
  protocols.
**/

#ifndef KOV_HOST_DEVICE_PATH_MEMBERS_H_
#define KOV_HOST_DEVICE_PATH_MEMBERS_H_

#include <HostDevicePath.h>

namespace Kov::Host::DevicePathInternal {

// Declares the functions that DevicePathServices places in its three protocol records, in the
// order its constructor lists them. None takes an instance pointer, so the utilities and to-text
// members that return a path or string copy it into the pool of the one live DevicePathServices
// object, and return null when that allocation fails.
UINTN EFIAPI
UtilGetDevicePathSize (
  IN CONST EFI_DEVICE_PATH_PROTOCOL  *DevicePath
  ) noexcept;

EFI_DEVICE_PATH_PROTOCOL *EFIAPI
UtilDuplicateDevicePath (
  IN CONST EFI_DEVICE_PATH_PROTOCOL  *DevicePath
  ) noexcept;

// A null source counts as absent: the other one is duplicated, and two nulls give a path of only
// an end node.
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

// A null instance gives null, while a null DevicePath gives a copy of the instance alone.
EFI_DEVICE_PATH_PROTOCOL *EFIAPI
UtilAppendDevicePathInstance (
  IN CONST EFI_DEVICE_PATH_PROTOCOL  *DevicePath,
  IN CONST EFI_DEVICE_PATH_PROTOCOL  *DevicePathInstance
  ) noexcept;

// The returned copy is new pool memory, but the cursor moves within the caller's own path and
// becomes null after the last instance, so the caller must keep the original pointer.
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

CHAR16 *EFIAPI
TextConvertDeviceNodeToText (
  IN CONST EFI_DEVICE_PATH_PROTOCOL  *DeviceNode,
  IN BOOLEAN                         DisplayOnly,
  IN BOOLEAN                         AllowShortcuts
  ) noexcept;

CHAR16 *EFIAPI
TextConvertDevicePathToText (
  IN CONST EFI_DEVICE_PATH_PROTOCOL  *DevicePath,
  IN BOOLEAN                         DisplayOnly,
  IN BOOLEAN                         AllowShortcuts
  ) noexcept;

EFI_DEVICE_PATH_PROTOCOL *EFIAPI
TextConvertTextToDeviceNode (
  IN CONST CHAR16  *TextDeviceNode
  ) noexcept;

EFI_DEVICE_PATH_PROTOCOL *EFIAPI
TextConvertTextToDevicePath (
  IN CONST CHAR16  *TextDevicePath
  ) noexcept;

} // namespace Kov::Host::DevicePathInternal

#endif // KOV_HOST_DEVICE_PATH_MEMBERS_H_
