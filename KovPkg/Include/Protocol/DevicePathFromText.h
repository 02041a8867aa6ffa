/** @file
  Device path from text: the firmware's conversion of the text form of a
  device-path node or a whole path back to binary.  The returned paths are
  new pool memory that the caller frees; null when the text is not valid.
**/

#ifndef KOV_PROTOCOL_DEVICE_PATH_FROM_TEXT_H_
#define KOV_PROTOCOL_DEVICE_PATH_FROM_TEXT_H_

#include <Protocol/DevicePath.h>

inline constexpr EFI_GUID  gEfiDevicePathFromTextProtocolGuid = {
  0x05C99A21, 0xC70F, 0x4AD2, { 0x8A, 0x5F, 0x35, 0xDF, 0x33, 0x43, 0xF5, 0x1E }
};

typedef
EFI_DEVICE_PATH_PROTOCOL *
(EFIAPI *EFI_DEVICE_PATH_FROM_TEXT_NODE)(
  IN CONST CHAR16  *TextDeviceNode
  );

typedef
EFI_DEVICE_PATH_PROTOCOL *
(EFIAPI *EFI_DEVICE_PATH_FROM_TEXT_PATH)(
  IN CONST CHAR16  *TextDevicePath
  );

typedef struct {
  EFI_DEVICE_PATH_FROM_TEXT_NODE    ConvertTextToDeviceNode;
  EFI_DEVICE_PATH_FROM_TEXT_PATH    ConvertTextToDevicePath;
} EFI_DEVICE_PATH_FROM_TEXT_PROTOCOL;

template <>
inline constexpr EFI_GUID  kProtocolGuid<EFI_DEVICE_PATH_FROM_TEXT_PROTOCOL> = gEfiDevicePathFromTextProtocolGuid;

static_assert (sizeof (EFI_DEVICE_PATH_FROM_TEXT_PROTOCOL) == 2 * sizeof (VOID *),
               "EFI_DEVICE_PATH_FROM_TEXT_PROTOCOL layout");

#endif // KOV_PROTOCOL_DEVICE_PATH_FROM_TEXT_H_
