/** @file
  Shell-parameters protocol: the arguments and the three standard streams
  that the shell hands to every command and every image it starts.
**/

#ifndef SHELL_PROTOCOL_SHELL_PARAMETERS_H_
#define SHELL_PROTOCOL_SHELL_PARAMETERS_H_

#include <Uefi.h>

#include <Library/FileHandleLib.h>

typedef struct _EFI_SHELL_PARAMETERS_PROTOCOL EFI_SHELL_PARAMETERS_PROTOCOL;

inline constexpr EFI_GUID  gEfiShellParametersProtocolGuid = {
  0x752F3136, 0x4E16, 0x4FDC, { 0xA2, 0x2A, 0xE5, 0xF4, 0x68, 0x12, 0xF4, 0xCA }
};

template <>
inline constexpr EFI_GUID  kProtocolGuid<EFI_SHELL_PARAMETERS_PROTOCOL> = gEfiShellParametersProtocolGuid;

struct _EFI_SHELL_PARAMETERS_PROTOCOL {
  /// The arguments; Argv[0] is the command name.
  CHAR16               **Argv;
  /// Number of entries of Argv.
  UINTN                Argc;
  SHELL_FILE_HANDLE    StdIn;
  SHELL_FILE_HANDLE    StdOut;
  SHELL_FILE_HANDLE    StdErr;
};

static_assert (sizeof (EFI_SHELL_PARAMETERS_PROTOCOL) == 5 * sizeof (VOID *), "EFI_SHELL_PARAMETERS_PROTOCOL layout");

#endif // SHELL_PROTOCOL_SHELL_PARAMETERS_H_
