/** @file
  The file-information record that a file's GetInfo and SetInfo exchange
  under EFI_FILE_INFO_ID, and that a directory's Read returns per entry.
**/

#ifndef KOV_GUID_FILE_INFO_H_
#define KOV_GUID_FILE_INFO_H_

#include <Uefi.h>

inline constexpr EFI_GUID  gEfiFileInfoGuid = {
  0x09576E92, 0x6D3F, 0x11D2, { 0x8E, 0x39, 0x00, 0xA0, 0xC9, 0x69, 0x72, 0x3B }
};

//
// Size counts the whole record, the file name's terminator included.
// Attribute holds the EFI_FILE_* attribute bits.  FileName runs to the end
// of the record; it is declared with one element.
//
typedef struct {
  alignas (8) UINT64    Size;
  UINT64                FileSize;
  UINT64                PhysicalSize;
  EFI_TIME              CreateTime;
  EFI_TIME              LastAccessTime;
  EFI_TIME              ModificationTime;
  UINT64                Attribute;
  CHAR16                FileName[1];
} EFI_FILE_INFO;

/// The size of the record without its file name.
#define SIZE_OF_EFI_FILE_INFO  OFFSET_OF (EFI_FILE_INFO, FileName)

static_assert (OFFSET_OF (EFI_FILE_INFO, CreateTime) == 24, "EFI_FILE_INFO layout");
static_assert (OFFSET_OF (EFI_FILE_INFO, ModificationTime) == 56, "EFI_FILE_INFO layout");
static_assert (OFFSET_OF (EFI_FILE_INFO, Attribute) == 72, "EFI_FILE_INFO layout");
static_assert (SIZE_OF_EFI_FILE_INFO == 80, "EFI_FILE_INFO layout");

#endif // KOV_GUID_FILE_INFO_H_
