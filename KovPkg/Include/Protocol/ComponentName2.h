/** @file
  Component name 2: the names of a driver and of the controllers it
  manages, in the languages the driver offers.  SupportedLanguages lists
  RFC 4646 language codes separated by ';' ("en;fr-FR").  The members have
  the shape of the original protocol's, with RFC 4646 codes as Language.
**/

#ifndef KOV_PROTOCOL_COMPONENT_NAME2_H_
#define KOV_PROTOCOL_COMPONENT_NAME2_H_

#include <Uefi.h>

inline constexpr EFI_GUID  gEfiComponentName2ProtocolGuid = {
  0x6A7A5CFF, 0xE8D9, 0x4F70, { 0xBA, 0xDA, 0x75, 0xAB, 0x30, 0x25, 0xCE, 0x14 }
};

typedef struct _EFI_COMPONENT_NAME2_PROTOCOL EFI_COMPONENT_NAME2_PROTOCOL;

//
// The name stays owned by the driver: the caller neither frees nor changes
// it.
//
typedef
EFI_STATUS
(EFIAPI *EFI_COMPONENT_NAME2_GET_DRIVER_NAME)(
  IN  EFI_COMPONENT_NAME2_PROTOCOL  *This,
  IN  CONST CHAR8                   *Language,
  OUT CHAR16                        **DriverName
  );

//
// ChildHandle null asks for the controller's own name; otherwise for the
// name of a child the driver created on the controller.
//
typedef
EFI_STATUS
(EFIAPI *EFI_COMPONENT_NAME2_GET_CONTROLLER_NAME)(
  IN  EFI_COMPONENT_NAME2_PROTOCOL  *This,
  IN  EFI_HANDLE                    ControllerHandle,
  IN  EFI_HANDLE                    ChildHandle OPTIONAL,
  IN  CONST CHAR8                   *Language,
  OUT CHAR16                        **ControllerName
  );

struct _EFI_COMPONENT_NAME2_PROTOCOL {
  EFI_COMPONENT_NAME2_GET_DRIVER_NAME        GetDriverName;
  EFI_COMPONENT_NAME2_GET_CONTROLLER_NAME    GetControllerName;
  CHAR8                                      *SupportedLanguages;
};

template <>
inline constexpr EFI_GUID  kProtocolGuid<EFI_COMPONENT_NAME2_PROTOCOL> = gEfiComponentName2ProtocolGuid;

static_assert (sizeof (EFI_COMPONENT_NAME2_PROTOCOL) == 3 * sizeof (VOID *), "EFI_COMPONENT_NAME2_PROTOCOL layout");

#endif // KOV_PROTOCOL_COMPONENT_NAME2_H_
