/** @file
  The PPIs by which a module announces a firmware volume it found, so that
  the foundation takes it in: the plain form, and the second form that
  carries the authentication status of the volume's origin.
**/

#ifndef KOV_PPI_FIRMWARE_VOLUME_INFO_H_
#define KOV_PPI_FIRMWARE_VOLUME_INFO_H_

#include <PiPei.h>

inline constexpr EFI_GUID  gEfiPeiFirmwareVolumeInfoPpiGuid = {
  0x49EDB1C1, 0xBF21, 0x4761, { 0xBB, 0x12, 0xEB, 0x00, 0x31, 0xAA, 0xBB, 0x39 }
};

inline constexpr EFI_GUID  gEfiPeiFirmwareVolumeInfo2PpiGuid = {
  0xEA7CA24B, 0xDED5, 0x4DAD, { 0xA3, 0x89, 0xBF, 0x82, 0x7E, 0x8F, 0x9B, 0x38 }
};

typedef struct {
  EFI_GUID    FvFormat;
  VOID        *FvInfo;
  UINT32      FvInfoSize;
  EFI_GUID    *ParentFvName;
  EFI_GUID    *ParentFileName;
} EFI_PEI_FIRMWARE_VOLUME_INFO_PPI;

typedef struct {
  EFI_GUID    FvFormat;
  VOID        *FvInfo;
  UINT32      FvInfoSize;
  EFI_GUID    *ParentFvName;
  EFI_GUID    *ParentFileName;
  UINT32      AuthenticationStatus;
} EFI_PEI_FIRMWARE_VOLUME_INFO2_PPI;

static_assert ((sizeof (VOID *) != 4) || (sizeof (EFI_PEI_FIRMWARE_VOLUME_INFO_PPI) == 32),
               "EFI_PEI_FIRMWARE_VOLUME_INFO_PPI layout");
static_assert ((sizeof (VOID *) != 4) || (sizeof (EFI_PEI_FIRMWARE_VOLUME_INFO2_PPI) == 36),
               "EFI_PEI_FIRMWARE_VOLUME_INFO2_PPI layout");
static_assert (OFFSET_OF (EFI_PEI_FIRMWARE_VOLUME_INFO2_PPI, AuthenticationStatus) ==
               sizeof (EFI_PEI_FIRMWARE_VOLUME_INFO_PPI),
               "EFI_PEI_FIRMWARE_VOLUME_INFO2_PPI layout");

#endif // KOV_PPI_FIRMWARE_VOLUME_INFO_H_
