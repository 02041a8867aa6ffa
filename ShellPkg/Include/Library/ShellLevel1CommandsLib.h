/** @file
  The script command set: goto, if, else, endif, for, endfor, shift, exit
  and stall.

  The shell image registers the set once at its entry, before the prompt
  runs, and removes its string package when it ends.  The commands steer
  the running script through the script stack and the exit state of the
  command library.
**/

#ifndef SHELL_LEVEL1_COMMANDS_LIB_H_
#define SHELL_LEVEL1_COMMANDS_LIB_H_

#include <Uefi.h>

/// Registers the set's string package (with ImageHandle as its device
/// handle) and then its commands.  EFI_DEVICE_ERROR when the package is
/// refused, nothing being registered then; else the first failure of a
/// command registration, or EFI_SUCCESS.
EFI_STATUS
ShellLevel1CommandsRegister (
  IN EFI_HANDLE  ImageHandle
  );

/// Removes the set's string package; nothing happens when it was never
/// registered.
VOID
ShellLevel1CommandsUnregister (
  VOID
  );

#endif // SHELL_LEVEL1_COMMANDS_LIB_H_
