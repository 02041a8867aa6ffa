/** @file
  Device path to text: the firmware's conversion of device-path nodes and
  whole paths to their text form.  The returned strings are new pool memory
  that the caller frees; null when the conversion fails.
**/

#ifndef KOV_PROTOCOL_DEVICE_PATH_TO_TEXT_H_
#define KOV_PROTOCOL_DEVICE_PATH_TO_TEXT_H_

#include <Protocol/DevicePath.h>

inline constexpr EFI_GUID  gEfiDevicePathToTextProtocolGuid = {
  0x8B843E20, 0x8132, 0x4852, { 0x90, 0xCC, 0x55, 0x1A, 0x4E, 0x4A, 0x7F, 0x1C }
};

/// DisplayOnly asks for the shorter form meant for people; AllowShortcuts
/// allows the shortcut forms of the node texts.
typedef
CHAR16 *
(EFIAPI *EFI_DEVICE_PATH_TO_TEXT_NODE)(
  IN CONST EFI_DEVICE_PATH_PROTOCOL  *DeviceNode,
  IN BOOLEAN                         DisplayOnly,
  IN BOOLEAN                         AllowShortcuts
  );

typedef
CHAR16 *
(EFIAPI *EFI_DEVICE_PATH_TO_TEXT_PATH)(
  IN CONST EFI_DEVICE_PATH_PROTOCOL  *DevicePath,
  IN BOOLEAN                         DisplayOnly,
  IN BOOLEAN                         AllowShortcuts
  );

typedef struct {
  EFI_DEVICE_PATH_TO_TEXT_NODE    ConvertDeviceNodeToText;
  EFI_DEVICE_PATH_TO_TEXT_PATH    ConvertDevicePathToText;
} EFI_DEVICE_PATH_TO_TEXT_PROTOCOL;

template <>
inline constexpr EFI_GUID  kProtocolGuid<EFI_DEVICE_PATH_TO_TEXT_PROTOCOL> = gEfiDevicePathToTextProtocolGuid;

static_assert (sizeof (EFI_DEVICE_PATH_TO_TEXT_PROTOCOL) == 2 * sizeof (VOID *),
               "EFI_DEVICE_PATH_TO_TEXT_PROTOCOL layout");

#endif // KOV_PROTOCOL_DEVICE_PATH_TO_TEXT_H_
