/** @file
  The volume-label record that a volume's file handles exchange through
  GetInfo and SetInfo under EFI_FILE_SYSTEM_VOLUME_LABEL_ID: the label
  alone, without the rest of the file-system information.
**/

#ifndef KOV_GUID_FILE_SYSTEM_VOLUME_LABEL_INFO_H_
#define KOV_GUID_FILE_SYSTEM_VOLUME_LABEL_INFO_H_

#include <Uefi/UefiBaseType.h>

inline constexpr EFI_GUID  gEfiFileSystemVolumeLabelInfoIdGuid = {
  0xDB47D7D3, 0xFE81, 0x11D3, { 0x9A, 0x35, 0x00, 0x90, 0x27, 0x3F, 0xC1, 0x4D }
};

//
// The NUL-terminated label fills the whole record; it is declared with
// one element, and the record's size is the label's size in bytes.
//
typedef struct {
  CHAR16    VolumeLabel[1];
} EFI_FILE_SYSTEM_VOLUME_LABEL;

static_assert (OFFSET_OF (EFI_FILE_SYSTEM_VOLUME_LABEL, VolumeLabel) == 0, "EFI_FILE_SYSTEM_VOLUME_LABEL layout");

#endif // KOV_GUID_FILE_SYSTEM_VOLUME_LABEL_INFO_H_
