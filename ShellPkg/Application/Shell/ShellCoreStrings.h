/** @file
  The shell core's own string package: every message of start-up and of
  command-line execution.  ShellMain registers it into
  ShellInfoObject.HiiHandle; the texts are printed with PrintHiiAt.
**/

#ifndef SHELL_CORE_STRINGS_H_
#define SHELL_CORE_STRINGS_H_

#include <Uefi.h>
#include <Uefi/HiiPackage.h>

inline constexpr EFI_GUID  gShellCorePackageListGuid = {
  0x7C04A583, 0x9E3E, 0x4F1C, { 0xAD, 0x65, 0xE0, 0x52, 0x68, 0xD0, 0xB4, 0xD1 }
};

/// String ids of the package.  The numbers are part of the package and
/// never change.
enum : EFI_STRING_ID {
  STR_SHELL_LANGUAGE                = 1,   ///< "English"
  STR_SHELL_CURDIR_PROMPT           = 2,   ///< %s = current directory
  STR_SHELL_INVALID_ARGUMENT        = 3,   ///< %s = the argument
  STR_SHELL_PROMPT                  = 4,
  STR_SHELL_STARTUP_COUNTDOWN       = 5,   ///< %d = seconds left
  STR_SHELL_ENTER_TO_CONTINUE       = 6,
  STR_SHELL_QUIT_OR_CONTINUE        = 7,
  STR_SHELL_NOT_RECOGNIZED          = 8,   ///< %s = the command word
  STR_SHELL_CRLF                    = 9,
  STR_SHELL_COMMAND_ERROR           = 10,  ///< %r = status
  STR_SHELL_SCRIPT_ERROR            = 11,  ///< %r = status, %d = line number
  STR_SHELL_INVALID_MAPPING         = 12,  ///< %s = the map name
  STR_SHELL_INVALID_PIPE            = 13,
  STR_SHELL_REDIRECT_FAILED         = 14,
  STR_SHELL_REDUNDANT_REDIRECTION   = 15,
  STR_SHELL_BANNER_VERSION          = 16,  ///< %s = "Interactive", %d.%d = shell protocol version
  STR_SHELL_BANNER_SUPPLIER         = 17,  ///< %s = supplier
  STR_SHELL_BANNER_FIRMWARE         = 18,  ///< %d.%02d = UEFI revision, %s = vendor, 0x%08x = firmware revision
  STR_SHELL_NO_TEXT_INPUT_EX        = 19,
  STR_SHELL_NOT_APPLICATION         = 20
};

/// The package blob as HiiRegisterPackages takes it.
extern constinit const UINT8 *const  gShellCoreStringsBlob;

#endif // SHELL_CORE_STRINGS_H_
