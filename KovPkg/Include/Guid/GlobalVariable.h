/** @file
  The vendor GUID of the architectural variables ("Boot####", "BootOrder",
  "PlatformLang", "ConOut", ...).
**/

#ifndef KOV_GUID_GLOBAL_VARIABLE_H_
#define KOV_GUID_GLOBAL_VARIABLE_H_

#include <Uefi/UefiBaseType.h>

inline constexpr EFI_GUID  gEfiGlobalVariableGuid = {
  0x8BE4DF61, 0x93CA, 0x11D2, { 0xAA, 0x0D, 0x00, 0xE0, 0x98, 0x03, 0x2B, 0x8C }
};

#endif // KOV_GUID_GLOBAL_VARIABLE_H_
