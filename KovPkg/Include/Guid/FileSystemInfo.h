/** @file
  The file-system information record that a volume's root directory
  exchanges through GetInfo and SetInfo under EFI_FILE_SYSTEM_INFO_ID.
**/

#ifndef KOV_GUID_FILE_SYSTEM_INFO_H_
#define KOV_GUID_FILE_SYSTEM_INFO_H_

#include <Uefi/UefiBaseType.h>

inline constexpr EFI_GUID  gEfiFileSystemInfoGuid = {
  0x09576E93, 0x6D3F, 0x11D2, { 0x8E, 0x39, 0x00, 0xA0, 0xC9, 0x69, 0x72, 0x3B }
};

//
// Size counts the whole record, the volume label's terminator included.
// VolumeLabel runs to the end of the record; it is declared with one
// element.
//
typedef struct {
  alignas (8) UINT64    Size;
  BOOLEAN               ReadOnly;
  alignas (8) UINT64    VolumeSize;
  UINT64                FreeSpace;
  UINT32                BlockSize;
  CHAR16                VolumeLabel[1];
} EFI_FILE_SYSTEM_INFO;

/// The size of the record without its volume label.
#define SIZE_OF_EFI_FILE_SYSTEM_INFO  OFFSET_OF (EFI_FILE_SYSTEM_INFO, VolumeLabel)

static_assert (OFFSET_OF (EFI_FILE_SYSTEM_INFO, VolumeSize) == 16, "EFI_FILE_SYSTEM_INFO layout");
static_assert (OFFSET_OF (EFI_FILE_SYSTEM_INFO, BlockSize) == 32, "EFI_FILE_SYSTEM_INFO layout");
static_assert (SIZE_OF_EFI_FILE_SYSTEM_INFO == 36, "EFI_FILE_SYSTEM_INFO layout");

#endif // KOV_GUID_FILE_SYSTEM_INFO_H_
