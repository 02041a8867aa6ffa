/** @file
  Start-up and main routine of the shell: ShellMain with its stages (the
  shell's own parameters and protocol instances, the start-up options, the
  banner, the read-only variables, the break keys, the start-up script or
  file, the prompt loop) and the teardown that undoes them in reverse.
  Each stage works on ShellInfoObject.
**/

#ifndef SHELL_STARTUP_H_
#define SHELL_STARTUP_H_

#include <Uefi.h>
#include <Protocol/LoadedImage.h>
#include <Protocol/SimpleTextInEx.h>

#include "Shell.h"

/// The image entry: library set-up, the command sets, ShellMain and the
/// destructors.  Returns what ShellMain returned.
EFI_STATUS
ShellImageEntry (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  );

/// The shell's main routine: start-up, the start-up script or file, the
/// prompt loop and the teardown.  Returns the exit code when an exit was
/// requested, otherwise the status of the last stage that set one.
EFI_STATUS
ShellMain (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  );

/// Key notification of the break keys: Ctrl-C signals the shell protocol's
/// ExecutionBreak event, Ctrl-S sets OutputHalted.
EFI_STATUS
EFIAPI
ShellBreakKeyNotify (
  IN EFI_KEY_DATA  *KeyData
  );

//
// Start-up options.
//

/// Scans Argv (from index 0, the image's own name included) for the
/// start-up options into *Settings: the option bits, the delay, and the
/// file name and its options as new strings (null when absent).  An
/// argument starting with '-' that is no option gives EFI_INVALID_PARAMETER
/// with *BadArgument pointing at it; EFI_OUT_OF_RESOURCES.  On failure the
/// strings of *Settings are null.
EFI_STATUS
ParseStartupOptions (
  IN  CONST CHAR16 *CONST  *Argv,
  IN  UINTN                Argc,
  OUT SHELL_INIT_SETTINGS  *Settings,
  OUT CONST CHAR16         **BadArgument
  );

/// Frees the file name and file options of Settings and clears them.
VOID
FreeStartupOptions (
  IN OUT SHELL_INIT_SETTINGS  *Settings
  );

//
// The shell's own parameters and protocol instances.
//

/// The shell's command line as a new string: the image's load options when
/// it has some, else the text of the "ShellOpt" variable; *CommandLine is
/// null when there is neither.  EFI_OUT_OF_RESOURCES.
EFI_STATUS
ReadShellCommandLine (
  IN  CONST EFI_LOADED_IMAGE_PROTOCOL  *LoadedImage,
  OUT CHAR16                           **CommandLine
  );

/// Creates ShellInfoObject.NewShellParametersProtocol from the command line
/// and installs it on ImageHandle (in place of a parent shell's instance
/// for a nested shell).  EFI_INVALID_PARAMETER, after message 3, for a
/// command line whose quote is not closed.
EFI_STATUS
ShellParametersInstall (
  IN EFI_HANDLE  ImageHandle
  );

/// Puts back the parent's parameters (nested shell) or uninstalls the
/// shell's own, and frees them.  Nothing happens when none was created.
VOID
ShellParametersUninstall (
  IN EFI_HANDLE  ImageHandle
  );

/// Installs the shell protocol instance, replacing every other shell's
/// instance for the lifetime of this shell.
EFI_STATUS
ShellProtocolInstall (
  IN EFI_HANDLE  ImageHandle
  );

/// Deletes "cwd" in the root shell, puts back the replaced instances (or
/// uninstalls this shell's), and closes ExecutionBreak.
VOID
ShellProtocolUninstall (
  IN EFI_HANDLE  ImageHandle
  );

//
// Start-up stages.
//

/// The banner: shell version, supplier, UEFI revision and firmware.
VOID
PrintStartupBanner (
  VOID
  );

/// Sets "nonesting", defines the built-in aliases and sets "profiles",
/// "uefishellsupport", "uefishellversion" and "uefiversion".
EFI_STATUS
DefineStartupVariables (
  VOID
  );

/// Registers the Ctrl-C (unless -nointerrupt) and Ctrl-S (unless
/// -noconsolein) notifications.
EFI_STATUS
BreakKeysRegister (
  VOID
  );

/// Unregisters every key notification that is registered.
VOID
BreakKeysUnregister (
  VOID
  );

/// Runs the start-up script or the file named on the command line; under
/// -exit, requests the exit with the file's or script's status.
EFI_STATUS
RunStartupScriptOrFile (
  VOID
  );

/// Reads and runs command lines until an exit is requested.
VOID
RunPromptLoop (
  VOID
  );

/// Releases everything that start-up installed, in reverse order; tolerates
/// stages that never ran.  Returns the exit code when an exit was
/// requested, else Status.
EFI_STATUS
ShellTeardown (
  IN EFI_HANDLE  ImageHandle,
  IN EFI_STATUS  Status
  );

#endif // SHELL_STARTUP_H_
