/** @file
  The older shell interface protocol: the arguments and streams that an
  older shell gives the images it starts.  The shell library only checks
  that it is present.
**/

#ifndef SHELL_PROTOCOL_EFI_SHELL_INTERFACE_H_
#define SHELL_PROTOCOL_EFI_SHELL_INTERFACE_H_

#include <Uefi.h>

#include <Protocol/LoadedImage.h>
#include <Protocol/SimpleFileSystem.h>

typedef struct _EFI_SHELL_INTERFACE EFI_SHELL_INTERFACE;

inline constexpr EFI_GUID  gEfiShellInterfaceGuid = {
  0x47C7B223, 0xC42A, 0x11D2, { 0x8E, 0x57, 0x00, 0xA0, 0xC9, 0x69, 0x72, 0x3B }
};

template <>
inline constexpr EFI_GUID  kProtocolGuid<EFI_SHELL_INTERFACE> = gEfiShellInterfaceGuid;

struct _EFI_SHELL_INTERFACE {
  EFI_HANDLE                   ImageHandle;
  EFI_LOADED_IMAGE_PROTOCOL    *Info;
  CHAR16                       **Argv;
  UINTN                        Argc;
  CHAR16                       **RedirArgv;
  UINTN                        RedirArgc;
  EFI_FILE_PROTOCOL            *StdIn;
  EFI_FILE_PROTOCOL            *StdOut;
  EFI_FILE_PROTOCOL            *StdErr;
  /// Per-argument information bits of the older shell.
  UINT32                       *ArgInfo;
  BOOLEAN                      EchoOn;
};

static_assert (OFFSET_OF (EFI_SHELL_INTERFACE, EchoOn) == 10 * sizeof (VOID *), "EFI_SHELL_INTERFACE layout");

#endif // SHELL_PROTOCOL_EFI_SHELL_INTERFACE_H_
