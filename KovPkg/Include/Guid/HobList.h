/** @file
  The configuration-table GUID under which DXE finds the HOB list that the
  early phase handed over.
**/

#ifndef KOV_GUID_HOB_LIST_H_
#define KOV_GUID_HOB_LIST_H_

#include <Uefi/UefiBaseType.h>

inline constexpr EFI_GUID  gEfiHobListGuid = {
  0x7739F24C, 0x93D7, 0x11D4, { 0x9A, 0x3A, 0x00, 0x90, 0x27, 0x3F, 0xC1, 0x4D }
};

#endif // KOV_GUID_HOB_LIST_H_
