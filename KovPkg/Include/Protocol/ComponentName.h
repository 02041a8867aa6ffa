/** @file
  Component name (the original protocol): the names of a driver and of the
  controllers it manages, in the languages the driver offers.
  SupportedLanguages lists ISO 639-2 codes of three letters run together
  without separators ("engfra").
**/

#ifndef KOV_PROTOCOL_COMPONENT_NAME_H_
#define KOV_PROTOCOL_COMPONENT_NAME_H_

#include <Uefi.h>

inline constexpr EFI_GUID  gEfiComponentNameProtocolGuid = {
  0x107A772C, 0xD5E1, 0x11D4, { 0x9A, 0x46, 0x00, 0x90, 0x27, 0x3F, 0xC1, 0x4D }
};

typedef struct _EFI_COMPONENT_NAME_PROTOCOL EFI_COMPONENT_NAME_PROTOCOL;

//
// The name stays owned by the driver: the caller neither frees nor changes
// it.
//
typedef
EFI_STATUS
(EFIAPI *EFI_COMPONENT_NAME_GET_DRIVER_NAME)(
  IN  EFI_COMPONENT_NAME_PROTOCOL  *This,
  IN  CONST CHAR8                  *Language,
  OUT CHAR16                       **DriverName
  );

//
// ChildHandle null asks for the controller's own name; otherwise for the
// name of a child the driver created on the controller.
//
typedef
EFI_STATUS
(EFIAPI *EFI_COMPONENT_NAME_GET_CONTROLLER_NAME)(
  IN  EFI_COMPONENT_NAME_PROTOCOL  *This,
  IN  EFI_HANDLE                   ControllerHandle,
  IN  EFI_HANDLE                   ChildHandle OPTIONAL,
  IN  CONST CHAR8                  *Language,
  OUT CHAR16                       **ControllerName
  );

struct _EFI_COMPONENT_NAME_PROTOCOL {
  EFI_COMPONENT_NAME_GET_DRIVER_NAME        GetDriverName;
  EFI_COMPONENT_NAME_GET_CONTROLLER_NAME    GetControllerName;
  CHAR8                                     *SupportedLanguages;
};

template <>
inline constexpr EFI_GUID  kProtocolGuid<EFI_COMPONENT_NAME_PROTOCOL> = gEfiComponentNameProtocolGuid;

static_assert (sizeof (EFI_COMPONENT_NAME_PROTOCOL) == 3 * sizeof (VOID *), "EFI_COMPONENT_NAME_PROTOCOL layout");

#endif // KOV_PROTOCOL_COMPONENT_NAME_H_
