/** @file
  Vendor GUID of the shell variables kept in the firmware variable store.
**/

#ifndef SHELL_GUID_SHELL_VARIABLE_GUID_H_
#define SHELL_GUID_SHELL_VARIABLE_GUID_H_

#include <Uefi/UefiBaseType.h>

inline constexpr EFI_GUID  gShellVariableGuid = {
  0x158DEF5A, 0xF656, 0x419C, { 0xB0, 0x27, 0x7A, 0x31, 0x92, 0xC0, 0x79, 0xD2 }
};

#endif // SHELL_GUID_SHELL_VARIABLE_GUID_H_
