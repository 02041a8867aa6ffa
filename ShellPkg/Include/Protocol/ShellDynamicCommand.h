/** @file
  Shell dynamic command: a command that a driver installs on a handle of
  its own and that the shell runs like a built-in one.
**/

#ifndef SHELL_PROTOCOL_SHELL_DYNAMIC_COMMAND_H_
#define SHELL_PROTOCOL_SHELL_DYNAMIC_COMMAND_H_

#include <Uefi.h>

#include <ShellBase.h>
#include <Protocol/Shell.h>
#include <Protocol/ShellParameters.h>

typedef struct _EFI_SHELL_DYNAMIC_COMMAND_PROTOCOL EFI_SHELL_DYNAMIC_COMMAND_PROTOCOL;

inline constexpr EFI_GUID  gEfiShellDynamicCommandProtocolGuid = {
  0x3C7200E9, 0x005F, 0x4EA4, { 0x87, 0xDE, 0xA3, 0xDF, 0xAC, 0x8A, 0x27, 0xC3 }
};

template <>
inline constexpr EFI_GUID  kProtocolGuid<EFI_SHELL_DYNAMIC_COMMAND_PROTOCOL> = gEfiShellDynamicCommandProtocolGuid;

/// Runs the command with the arguments and streams of ShellParameters.
typedef
SHELL_STATUS
(EFIAPI *SHELL_COMMAND_HANDLER_INTERFACE)(
  IN EFI_SHELL_DYNAMIC_COMMAND_PROTOCOL  *This,
  IN EFI_SYSTEM_TABLE                    *SystemTable,
  IN EFI_SHELL_PARAMETERS_PROTOCOL       *ShellParameters,
  IN EFI_SHELL_PROTOCOL                  *Shell
  );

/// The command's manual text in Language (null for the default), as a new
/// pool string that the caller frees, or null.
typedef
CHAR16 *
(EFIAPI *SHELL_COMMAND_GETHELP_INTERFACE)(
  IN EFI_SHELL_DYNAMIC_COMMAND_PROTOCOL  *This,
  IN CONST CHAR8                         *Language
  );

struct _EFI_SHELL_DYNAMIC_COMMAND_PROTOCOL {
  CONST CHAR16                       *CommandName;
  SHELL_COMMAND_HANDLER_INTERFACE    Handler;
  SHELL_COMMAND_GETHELP_INTERFACE    GetHelp;
};

static_assert (sizeof (EFI_SHELL_DYNAMIC_COMMAND_PROTOCOL) == 3 * sizeof (VOID *), "EFI_SHELL_DYNAMIC_COMMAND_PROTOCOL layout");

#endif // SHELL_PROTOCOL_SHELL_DYNAMIC_COMMAND_H_
