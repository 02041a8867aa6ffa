/** @file
  EDID Discovered: the EDID block read from a display, unchanged.
**/

#ifndef KOV_PROTOCOL_EDID_DISCOVERED_H_
#define KOV_PROTOCOL_EDID_DISCOVERED_H_

#include <Uefi/UefiBaseType.h>

inline constexpr EFI_GUID  gEfiEdidDiscoveredProtocolGuid = {
  0x1C0C34F6, 0xD380, 0x41FA, { 0xA0, 0x49, 0x8A, 0xD0, 0x6C, 0x1A, 0x66, 0xAA }
};

/// SizeOfEdid bytes at Edid; a size of 0 means no block (Edid is null).
typedef struct {
  UINT32    SizeOfEdid;
  UINT8     *Edid;
} EFI_EDID_DISCOVERED_PROTOCOL;

template <>
inline constexpr EFI_GUID  kProtocolGuid<EFI_EDID_DISCOVERED_PROTOCOL> = gEfiEdidDiscoveredProtocolGuid;

static_assert (OFFSET_OF (EFI_EDID_DISCOVERED_PROTOCOL, Edid) == sizeof (VOID *), "EFI_EDID_DISCOVERED_PROTOCOL layout");
static_assert (sizeof (EFI_EDID_DISCOVERED_PROTOCOL) == 2 * sizeof (VOID *), "EFI_EDID_DISCOVERED_PROTOCOL layout");

#endif // KOV_PROTOCOL_EDID_DISCOVERED_H_
