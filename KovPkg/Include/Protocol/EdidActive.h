/** @file
  EDID Active: the EDID block in force for a display: the discovered one or the platform's override of it.
**/

#ifndef KOV_PROTOCOL_EDID_ACTIVE_H_
#define KOV_PROTOCOL_EDID_ACTIVE_H_

#include <Uefi/UefiBaseType.h>

inline constexpr EFI_GUID  gEfiEdidActiveProtocolGuid = {
  0xBD8C1056, 0x9F36, 0x44EC, { 0x92, 0xA8, 0xA6, 0x33, 0x7F, 0x81, 0x79, 0x86 }
};

/// SizeOfEdid bytes at Edid; a size of 0 means no block (Edid is null).
typedef struct {
  UINT32    SizeOfEdid;
  UINT8     *Edid;
} EFI_EDID_ACTIVE_PROTOCOL;

template <>
inline constexpr EFI_GUID  kProtocolGuid<EFI_EDID_ACTIVE_PROTOCOL> = gEfiEdidActiveProtocolGuid;

static_assert (OFFSET_OF (EFI_EDID_ACTIVE_PROTOCOL, Edid) == sizeof (VOID *), "EFI_EDID_ACTIVE_PROTOCOL layout");
static_assert (sizeof (EFI_EDID_ACTIVE_PROTOCOL) == 2 * sizeof (VOID *), "EFI_EDID_ACTIVE_PROTOCOL layout");

#endif // KOV_PROTOCOL_EDID_ACTIVE_H_
