/** @file
  Loaded image: what the firmware knows of a loaded image (where it came
  from, where it lies, its load options).
**/

#ifndef KOV_PROTOCOL_LOADED_IMAGE_H_
#define KOV_PROTOCOL_LOADED_IMAGE_H_

#include <Uefi.h>

inline constexpr EFI_GUID  gEfiLoadedImageProtocolGuid = {
  0x5B1B31A1, 0x9562, 0x11D2, { 0x8E, 0x3F, 0x00, 0xA0, 0xC9, 0x69, 0x72, 0x3B }
};

//
// The device path the image was loaded from, installed on the image handle
// as an EFI_DEVICE_PATH_PROTOCOL instance under this GUID.
//
inline constexpr EFI_GUID  gEfiLoadedImageDevicePathProtocolGuid = {
  0xBC62157E, 0x3E33, 0x4FEC, { 0x99, 0x20, 0x2D, 0x3B, 0x36, 0xD7, 0x50, 0xDF }
};

#define EFI_LOADED_IMAGE_PROTOCOL_REVISION  0x1000

typedef struct {
  UINT32                      Revision;
  EFI_HANDLE                  ParentHandle;
  EFI_SYSTEM_TABLE            *SystemTable;

  EFI_HANDLE                  DeviceHandle;
  EFI_DEVICE_PATH_PROTOCOL    *FilePath;
  VOID                        *Reserved;

  UINT32                      LoadOptionsSize;
  VOID                        *LoadOptions;

  VOID                        *ImageBase;
  alignas (8) UINT64          ImageSize;
  EFI_MEMORY_TYPE             ImageCodeType;
  EFI_MEMORY_TYPE             ImageDataType;
  EFI_IMAGE_UNLOAD            Unload;
} EFI_LOADED_IMAGE_PROTOCOL;

template <>
inline constexpr EFI_GUID  kProtocolGuid<EFI_LOADED_IMAGE_PROTOCOL> = gEfiLoadedImageProtocolGuid;

static_assert (OFFSET_OF (EFI_LOADED_IMAGE_PROTOCOL, LoadOptionsSize) == 6 * sizeof (VOID *),
               "EFI_LOADED_IMAGE_PROTOCOL layout");
static_assert (OFFSET_OF (EFI_LOADED_IMAGE_PROTOCOL, ImageSize) == 9 * sizeof (VOID *) + (sizeof (VOID *) == 4 ? 4 : 0),
               "EFI_LOADED_IMAGE_PROTOCOL layout");
static_assert (sizeof (EFI_LOADED_IMAGE_PROTOCOL) == 8 * sizeof (VOID *) + 32, "EFI_LOADED_IMAGE_PROTOCOL layout");

#endif // KOV_PROTOCOL_LOADED_IMAGE_H_
