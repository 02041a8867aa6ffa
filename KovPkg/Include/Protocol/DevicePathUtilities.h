/** @file
  Device-path utilities: the firmware's own routines that measure, copy,
  join and split device paths.  Every path they return is new pool memory
  that the caller frees.
**/

#ifndef KOV_PROTOCOL_DEVICE_PATH_UTILITIES_H_
#define KOV_PROTOCOL_DEVICE_PATH_UTILITIES_H_

#include <Protocol/DevicePath.h>

inline constexpr EFI_GUID  gEfiDevicePathUtilitiesProtocolGuid = {
  0x0379BE4E, 0xD706, 0x437D, { 0xB0, 0x37, 0xED, 0xB8, 0x2F, 0xB7, 0x72, 0xA4 }
};

/// Size of the path in bytes, end node included; 0 for a null path.
typedef
UINTN
(EFIAPI *EFI_DEVICE_PATH_UTILS_GET_DEVICE_PATH_SIZE)(
  IN CONST EFI_DEVICE_PATH_PROTOCOL  *DevicePath
  );

typedef
EFI_DEVICE_PATH_PROTOCOL *
(EFIAPI *EFI_DEVICE_PATH_UTILS_DUP_DEVICE_PATH)(
  IN CONST EFI_DEVICE_PATH_PROTOCOL  *DevicePath
  );

/// The nodes of Src1 followed by those of Src2 under one end node; either
/// may be null.
typedef
EFI_DEVICE_PATH_PROTOCOL *
(EFIAPI *EFI_DEVICE_PATH_UTILS_APPEND_PATH)(
  IN CONST EFI_DEVICE_PATH_PROTOCOL  *Src1,
  IN CONST EFI_DEVICE_PATH_PROTOCOL  *Src2
  );

typedef
EFI_DEVICE_PATH_PROTOCOL *
(EFIAPI *EFI_DEVICE_PATH_UTILS_APPEND_NODE)(
  IN CONST EFI_DEVICE_PATH_PROTOCOL  *DevicePath,
  IN CONST EFI_DEVICE_PATH_PROTOCOL  *DeviceNode
  );

typedef
EFI_DEVICE_PATH_PROTOCOL *
(EFIAPI *EFI_DEVICE_PATH_UTILS_APPEND_INSTANCE)(
  IN CONST EFI_DEVICE_PATH_PROTOCOL  *DevicePath,
  IN CONST EFI_DEVICE_PATH_PROTOCOL  *DevicePathInstance
  );

typedef
EFI_DEVICE_PATH_PROTOCOL *
(EFIAPI *EFI_DEVICE_PATH_UTILS_GET_NEXT_INSTANCE)(
  IN OUT EFI_DEVICE_PATH_PROTOCOL  **DevicePathInstance,
  OUT    UINTN                     *DevicePathInstanceSize OPTIONAL
  );

typedef
BOOLEAN
(EFIAPI *EFI_DEVICE_PATH_UTILS_IS_MULTI_INSTANCE)(
  IN CONST EFI_DEVICE_PATH_PROTOCOL  *DevicePath
  );

typedef
EFI_DEVICE_PATH_PROTOCOL *
(EFIAPI *EFI_DEVICE_PATH_UTILS_CREATE_NODE)(
  IN UINT8   NodeType,
  IN UINT8   NodeSubType,
  IN UINT16  NodeLength
  );

typedef struct {
  EFI_DEVICE_PATH_UTILS_GET_DEVICE_PATH_SIZE    GetDevicePathSize;
  EFI_DEVICE_PATH_UTILS_DUP_DEVICE_PATH         DuplicateDevicePath;
  EFI_DEVICE_PATH_UTILS_APPEND_PATH             AppendDevicePath;
  EFI_DEVICE_PATH_UTILS_APPEND_NODE             AppendDeviceNode;
  EFI_DEVICE_PATH_UTILS_APPEND_INSTANCE         AppendDevicePathInstance;
  EFI_DEVICE_PATH_UTILS_GET_NEXT_INSTANCE       GetNextDevicePathInstance;
  EFI_DEVICE_PATH_UTILS_IS_MULTI_INSTANCE       IsDevicePathMultiInstance;
  EFI_DEVICE_PATH_UTILS_CREATE_NODE             CreateDeviceNode;
} EFI_DEVICE_PATH_UTILITIES_PROTOCOL;

template <>
inline constexpr EFI_GUID  kProtocolGuid<EFI_DEVICE_PATH_UTILITIES_PROTOCOL> = gEfiDevicePathUtilitiesProtocolGuid;

static_assert (sizeof (EFI_DEVICE_PATH_UTILITIES_PROTOCOL) == 8 * sizeof (VOID *),
               "EFI_DEVICE_PATH_UTILITIES_PROTOCOL layout");
static_assert (OFFSET_OF (EFI_DEVICE_PATH_UTILITIES_PROTOCOL, AppendDevicePath) == 2 * sizeof (VOID *),
               "EFI_DEVICE_PATH_UTILITIES_PROTOCOL layout");

#endif // KOV_PROTOCOL_DEVICE_PATH_UTILITIES_H_
