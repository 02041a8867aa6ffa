/** @file
  HII package list: the package list an image carries in its resources,
  installed on the image's handle by the image loader.  The interface is
  the list itself, ready to be registered with the HII database.
**/

#ifndef KOV_PROTOCOL_HII_PACKAGE_LIST_H_
#define KOV_PROTOCOL_HII_PACKAGE_LIST_H_

#include <Uefi/UefiBaseType.h>
#include <Uefi/HiiPackage.h>

inline constexpr EFI_GUID  gEfiHiiPackageListProtocolGuid = {
  0x6A1EE763, 0xD47A, 0x43B4, { 0xAA, 0xBE, 0xEF, 0x1D, 0xE2, 0xAB, 0x56, 0xFC }
};

typedef EFI_HII_PACKAGE_LIST_HEADER  *EFI_HII_PACKAGE_LIST_PROTOCOL;

#endif // KOV_PROTOCOL_HII_PACKAGE_LIST_H_
