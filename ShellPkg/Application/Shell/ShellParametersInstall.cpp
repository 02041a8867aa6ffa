/** @file
  The shell's own shell-parameters instance: the shell's command line split
  into arguments, with the standard streams of the console (root shell) or
  of the parent shell (nested shell).
**/

#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/ShellPrintLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>

#include "ArgumentSplitting.h"
#include "ShellCoreStrings.h"
#include "ShellStartup.h"
#include "ShellStreams.h"
#include "ShellVariables.h"

/// A zeroed copy of Size bytes of Data with room for a CHAR16 terminator
/// after them, so that an odd or unterminated text still ends.
static CHAR16 *
TerminatedTextCopy (
  IN CONST VOID  *Data OPTIONAL,
  IN UINTN       Size
  )
{
  CHAR16  *Text;

  // With a Size of 5 this allocates 6 + 2 = 8 bytes: the odd fifth byte is completed by a zero
  // byte and the last CHAR16 stays zero. A Size of 0 still yields an empty string.
  Text = static_cast<CHAR16 *>(PoolAllocZeroed (ALIGN_VALUE (Size, sizeof (CHAR16)) + sizeof (CHAR16)));
  // Without Data the caller gets a zeroed buffer to fill itself, as ReadShellCommandLine does for
  // the variable.
  if ((Text != NULL) && (Data != NULL)) {
    CopyBytes (Text, Data, Size);
  }

  return Text;
}

// Load options win over the ShellOpt variable, which is read only when the image has none. Success
// with a null *CommandLine means that there is no command line; otherwise the caller frees the
// text with PoolFree.
EFI_STATUS
ReadShellCommandLine (
  IN  CONST EFI_LOADED_IMAGE_PROTOCOL  *LoadedImage,
  OUT CHAR16                           **CommandLine
  )
{
  EFI_STATUS  Status;
  CHAR16      *Text;
  UINTN       Size;

  *CommandLine = NULL;
  if ((LoadedImage->LoadOptions != NULL) && (LoadedImage->LoadOptionsSize != 0)) {
    *CommandLine = TerminatedTextCopy (LoadedImage->LoadOptions, LoadedImage->LoadOptionsSize);
    return (*CommandLine == NULL) ? EFI_OUT_OF_RESOURCES : EFI_SUCCESS;
  }

  // A size of zero makes GetVariable fail with EFI_BUFFER_TOO_SMALL for an existing variable and
  // store the needed byte count in Size.
  Size   = 0;
  Status = gRT->GetVariable (u"ShellOpt", &SHELL_ENV_VENDOR_GUID, NULL, &Size, NULL);
  if (Status == EFI_NOT_FOUND) {
    return EFI_SUCCESS;
  }

  // An unreadable variable counts as no command line, so it does not keep the shell from starting.
  if (Status != EFI_BUFFER_TOO_SMALL) {
    ASSERT_EFI_ERROR (Status);
    return EFI_SUCCESS;
  }

  Text = TerminatedTextCopy (NULL, Size);
  if (Text == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }

  // The buffer is one CHAR16 longer than the Size passed, so a value stored without a terminator
  // still ends.
  Status = gRT->GetVariable (u"ShellOpt", &SHELL_ENV_VENDOR_GUID, NULL, &Size, Text);
  if (EFI_ERROR (Status)) {
    ASSERT (Status == EFI_NOT_FOUND);
    PoolFree (Text);
    return EFI_SUCCESS;
  }

  *CommandLine = Text;
  return EFI_SUCCESS;
}

/// Fills Parameters->Argv and Argc from the image's command line.
static EFI_STATUS
SplitShellCommandLine (
  IN     EFI_HANDLE                     ImageHandle,
  IN OUT EFI_SHELL_PARAMETERS_PROTOCOL  *Parameters
  )
{
  EFI_LOADED_IMAGE_PROTOCOL  *LoadedImage;
  EFI_STATUS                 Status;
  CHAR16                     *CommandLine;

  LoadedImage = NULL;
  Status      = gBS->HandleProtocol (ImageHandle, &gEfiLoadedImageProtocolGuid, reinterpret_cast<VOID **>(&LoadedImage));
  ASSERT_EFI_ERROR (Status);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  Status = ReadShellCommandLine (LoadedImage, &CommandLine);
  // With no command line, Argv and Argc keep the null and zero of the caller's zeroed instance.
  if (EFI_ERROR (Status) || (CommandLine == NULL)) {
    return Status;
  }

  Status = SplitCommandLineToArgv (CommandLine, TRUE, &Parameters->Argv, &Parameters->Argc);
  if (Status == EFI_INVALID_PARAMETER) {
    //
    // An unclosed quote comes from whoever wrote the boot option or the
    // variable; the user gets to see the line that was refused.
    //
    PrintHiiAt (SHELL_PRINT_AT_CURSOR, SHELL_PRINT_AT_CURSOR, NULL, STR_SHELL_INVALID_ARGUMENT, ShellInfoObject.HiiHandle, CommandLine);
  }

  // Released only now because the message above still prints it; this covers success and failure
  // alike.
  PoolFree (CommandLine);
  return Status;
}

/// Frees the instance with its arguments.
static VOID
FreeShellParameters (
  IN EFI_SHELL_PARAMETERS_PROTOCOL  *Parameters
  )
{
  CHAR16  **NoArgv;
  UINTN   NoArgc;

  NoArgv = NULL;
  NoArgc = 0;
  // Putting back an empty argument set makes Parameters give up its own arguments before the
  // instance is freed.
  PutBackArgv (Parameters, &NoArgv, &NoArgc);
  PoolFree (Parameters);
}

// Must run after the string package is registered, since a refused command line is reported
// through HiiHandle, and before StartupOptionsRead, which takes Argv and Argc from the instance
// recorded here. That record is written only on success, so after a failure
// ShellParametersUninstall finds nothing to undo.
EFI_STATUS
ShellParametersInstall (
  IN EFI_HANDLE  ImageHandle
  )
{
  EFI_SHELL_PARAMETERS_PROTOCOL  *Parameters;
  EFI_SHELL_PARAMETERS_PROTOCOL  *Parent;
  EFI_STATUS                     Status;

  Parent = NULL;
  // An instance already present on the shell's own image handle marks this shell as nested;
  // failure to get one makes it the root shell.
  Status = gBS->OpenProtocol (
                  ImageHandle,
                  &gEfiShellParametersProtocolGuid,
                  reinterpret_cast<VOID **>(&Parent),
                  ImageHandle,
                  NULL,
                  EFI_OPEN_PROTOCOL_GET_PROTOCOL
                  );
  if (EFI_ERROR (Status)) {
    Parent = NULL;
  }

  ShellInfoObject.RootInstance          = (BOOLEAN)(Parent == NULL);
  ShellInfoObject.ParentShellParameters = Parent;

  // Zeroed so that FreeShellParameters can also handle an instance whose arguments were never
  // filled.
  Parameters = static_cast<EFI_SHELL_PARAMETERS_PROTOCOL *>(PoolAllocZeroed (sizeof (EFI_SHELL_PARAMETERS_PROTOCOL)));
  if (Parameters == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }

  Status = SplitShellCommandLine (ImageHandle, Parameters);
  if (EFI_ERROR (Status)) {
    FreeShellParameters (Parameters);
    return Status;
  }

  if (Parent == NULL) {
    Parameters->StdIn  = &ShellStdInFile;
    Parameters->StdOut = &ShellStdOutFile;
    Parameters->StdErr = &ShellStdErrFile;
    Status             = gBS->InstallProtocolInterface (&ImageHandle, &gEfiShellParametersProtocolGuid, EFI_NATIVE_INTERFACE, Parameters);
  } else {
    // A nested shell shares the parent's stream handles, so redirection set up there applies here
    // too.
    Parameters->StdIn  = Parent->StdIn;
    Parameters->StdOut = Parent->StdOut;
    Parameters->StdErr = Parent->StdErr;
    // Swaps the interface in place; the parent's instance stays recorded so that
    // ShellParametersUninstall can put it back.
    Status             = gBS->ReinstallProtocolInterface (ImageHandle, &gEfiShellParametersProtocolGuid, Parent, Parameters);
  }

  ASSERT_EFI_ERROR (Status);
  if (EFI_ERROR (Status)) {
    FreeShellParameters (Parameters);
    return Status;
  }

  ShellInfoObject.NewShellParametersProtocol = Parameters;
  return EFI_SUCCESS;
}

// Undoes ShellParametersInstall: a nested shell gives the handle back to the parent's instance, a
// root shell removes the protocol. Without a recorded instance it does nothing.
VOID
ShellParametersUninstall (
  IN EFI_HANDLE  ImageHandle
  )
{
  EFI_SHELL_PARAMETERS_PROTOCOL  *Parameters;

  Parameters = ShellInfoObject.NewShellParametersProtocol;
  if (Parameters == NULL) {
    return;
  }

  if (ShellInfoObject.ParentShellParameters != NULL) {
    gBS->ReinstallProtocolInterface (ImageHandle, &gEfiShellParametersProtocolGuid, Parameters, ShellInfoObject.ParentShellParameters);
  } else {
    gBS->UninstallProtocolInterface (ImageHandle, &gEfiShellParametersProtocolGuid, Parameters);
  }

  // Freed only after it has left the handle, so that a protocol lookup cannot return released
  // memory.
  FreeShellParameters (Parameters);
  // Clearing the record makes a repeated call return early instead of freeing the instance twice.
  ShellInfoObject.NewShellParametersProtocol = NULL;
}
