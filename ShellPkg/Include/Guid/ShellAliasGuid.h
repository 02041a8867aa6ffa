/** @file
  Vendor GUID of the shell aliases kept in the firmware variable store.
**/

#ifndef SHELL_GUID_SHELL_ALIAS_GUID_H_
#define SHELL_GUID_SHELL_ALIAS_GUID_H_

#include <Uefi/UefiBaseType.h>

inline constexpr EFI_GUID  gShellAliasGuid = {
  0x0053D9D6, 0x2659, 0x4599, { 0xA2, 0x6B, 0xEF, 0x45, 0x36, 0xE6, 0x31, 0xA9 }
};

#endif // SHELL_GUID_SHELL_ALIAS_GUID_H_
