/** @file
  Bus-specific driver override: the drivers a bus prefers for one of its
  controllers, such as the driver in a PCI card's option ROM.
**/

#ifndef KOV_PROTOCOL_BUS_SPECIFIC_DRIVER_OVERRIDE_H_
#define KOV_PROTOCOL_BUS_SPECIFIC_DRIVER_OVERRIDE_H_

#include <Uefi/UefiBaseType.h>

inline constexpr EFI_GUID  gEfiBusSpecificDriverOverrideProtocolGuid = {
  0x3BC1B285, 0x8A15, 0x4A82, { 0xAA, 0xBF, 0x4D, 0x7D, 0x13, 0xFB, 0x32, 0x65 }
};

typedef struct _EFI_BUS_SPECIFIC_DRIVER_OVERRIDE_PROTOCOL EFI_BUS_SPECIFIC_DRIVER_OVERRIDE_PROTOCOL;

template <>
inline constexpr EFI_GUID  kProtocolGuid<EFI_BUS_SPECIFIC_DRIVER_OVERRIDE_PROTOCOL> =
  gEfiBusSpecificDriverOverrideProtocolGuid;

//
// *DriverImageHandle null asks for the first driver; each call gives the
// one after the handle passed in, and EFI_NOT_FOUND after the last.
//
typedef
EFI_STATUS
(EFIAPI *EFI_BUS_SPECIFIC_DRIVER_OVERRIDE_GET_DRIVER)(
  IN     EFI_BUS_SPECIFIC_DRIVER_OVERRIDE_PROTOCOL  *This,
  IN OUT EFI_HANDLE                                 *DriverImageHandle
  );

struct _EFI_BUS_SPECIFIC_DRIVER_OVERRIDE_PROTOCOL {
  EFI_BUS_SPECIFIC_DRIVER_OVERRIDE_GET_DRIVER    GetDriver;
};

static_assert (sizeof (EFI_BUS_SPECIFIC_DRIVER_OVERRIDE_PROTOCOL) == sizeof (VOID *),
               "EFI_BUS_SPECIFIC_DRIVER_OVERRIDE_PROTOCOL layout");

#endif // KOV_PROTOCOL_BUS_SPECIFIC_DRIVER_OVERRIDE_H_
