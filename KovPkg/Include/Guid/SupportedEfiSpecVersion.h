/** @file
  The firmware interface revision a platform supports, installed on a
  handle as a one-field record.
**/

#ifndef KOV_GUID_SUPPORTED_EFI_SPEC_VERSION_H_
#define KOV_GUID_SUPPORTED_EFI_SPEC_VERSION_H_

#include <Uefi/UefiBaseType.h>

inline constexpr EFI_GUID  gEfiSupportedEfiSpecVersionGuid = {
  0x5C198761, 0x16A8, 0x4E69, { 0x97, 0x2C, 0x89, 0xD6, 0x79, 0x54, 0xF8, 0x1D }
};

/// The revision in the system table's encoding: major version in the
/// upper 16 bits, minor version times ten in the lower.
typedef struct {
  UINT32    SupportedVersion;
} EFI_SUPPORTED_EFI_SPEC_VERSION;

template <>
inline constexpr EFI_GUID  kProtocolGuid<EFI_SUPPORTED_EFI_SPEC_VERSION> = gEfiSupportedEfiSpecVersionGuid;

static_assert (sizeof (EFI_SUPPORTED_EFI_SPEC_VERSION) == 4, "EFI_SUPPORTED_EFI_SPEC_VERSION layout");

#endif // KOV_GUID_SUPPORTED_EFI_SPEC_VERSION_H_
