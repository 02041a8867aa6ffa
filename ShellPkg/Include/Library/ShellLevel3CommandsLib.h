/** @file
  The console and utility command set: echo, pause, cls, getmtc (and, as
  they are added, alias, type, touch, ver and help).

  The shell image registers the set once at its entry, before the prompt
  runs, and removes its string package when it ends.
**/

#ifndef SHELL_LEVEL3_COMMANDS_LIB_H_
#define SHELL_LEVEL3_COMMANDS_LIB_H_

#include <Uefi.h>

/// Registers the set's string package (with ImageHandle as its device
/// handle) and then its commands.  EFI_DEVICE_ERROR when the package is
/// refused, nothing being registered then; else the first failure of a
/// command registration, or EFI_SUCCESS.
EFI_STATUS
ShellLevel3CommandsRegister (
  IN EFI_HANDLE  ImageHandle
  );

/// Removes the set's string package; nothing happens when it was never
/// registered.
VOID
ShellLevel3CommandsUnregister (
  VOID
  );

#endif // SHELL_LEVEL3_COMMANDS_LIB_H_
