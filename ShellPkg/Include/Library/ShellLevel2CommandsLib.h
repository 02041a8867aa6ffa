/** @file
  The files and mappings command set: ls, cd, mkdir, attrib, vol, cp, mv
  and rm (and, as they are added, map, parse, set, date, time, timezone,
  reset, load and for), with its built-in aliases.

  The shell image registers the set once at its entry, before the other
  command sets, and removes its string package last when it ends.
**/

#ifndef SHELL_LEVEL2_COMMANDS_LIB_H_
#define SHELL_LEVEL2_COMMANDS_LIB_H_

#include <Uefi.h>

/// Registers the set's string package (with ImageHandle as its device
/// handle), then its commands and the built-in aliases of those commands.
/// EFI_DEVICE_ERROR when the package is refused, nothing being registered
/// then; else the first failure of a registration, or EFI_SUCCESS.
EFI_STATUS
ShellLevel2CommandsRegister (
  IN EFI_HANDLE  ImageHandle
  );

/// Removes the set's string package; nothing happens when it was never
/// registered.
VOID
ShellLevel2CommandsUnregister (
  VOID
  );

#endif // SHELL_LEVEL2_COMMANDS_LIB_H_
