/** @file
  The shell protocol's Execute: a command line run in a nested shell, or in
  this shell when nesting is switched off.
**/

#include "ShellProtocolMembers.h"

#include "CommandLineExecution.h"
#include "Shell.h"
#include "ShellVariables.h"

#include <Library/BaseLib.h>
#include <Library/DebugLib.h>
#include <Library/DevicePathLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/ShellCommandLib.h>
#include <Library/ShellLib.h>

/// What a nested shell is started with, before the caller's line: run the
/// line, then leave.
static constexpr CONST CHAR16  kNestedShellPrefix[] = u"Shell.efi -exit ";

/// Nesting is off only when the shell was started with -nonest and the
/// "nonesting" variable still reads "True".
static BOOLEAN
NestingIsOff (
  VOID
  )
{
  if ((ShellInfoObject.ShellInitSettings.Options & SHELL_OPTION_NONEST) == 0) {
    return FALSE;
  }

  CONST CHAR16  *NoNesting = GetEnv (u"nonesting");

  return (BOOLEAN)((NoNesting != NULL) && (CommandLibNameCompare (NoNesting, u"True") == 0));
}

/// Starts this shell's own image on CommandLine.
static EFI_STATUS
ExecuteNested (
  IN  EFI_HANDLE    *ParentImageHandle,
  IN  CONST CHAR16  *CommandLine,
  IN  CONST CHAR16  **Environment OPTIONAL,
  OUT EFI_STATUS    *StatusCode OPTIONAL
  )
{
  CHAR16                    *Line     = NULL;
  UINTN                     LineSize  = 0;
  EFI_DEVICE_PATH_PROTOCOL  *ShellPath;
  EFI_STATUS                Status;

  ShellPath = DpAppend (ShellInfoObject.ShellDevicePath, ShellInfoObject.ShellFilePath);
  if ((ShellPath == NULL) ||
      (GrowAppend (&Line, &LineSize, kNestedShellPrefix, 0) == NULL) ||
      (GrowAppend (&Line, &LineSize, CommandLine, 0) == NULL))
  {
    Status = EFI_OUT_OF_RESOURCES;
  } else {
    Status = StartImageWithCommandLine (ParentImageHandle, ShellPath, Line, Environment, StatusCode);
  }

  if (ShellPath != NULL) {
    PoolFree (ShellPath);
  }

  if (Line != NULL) {
    PoolFree (Line);
  }

  return Status;
}

/// Runs CommandLine in this shell, under Environment when one is given.
static EFI_STATUS
ExecuteInPlace (
  IN  CONST CHAR16  *CommandLine,
  IN  CONST CHAR16  **Environment OPTIONAL,
  OUT EFI_STATUS    *StatusCode OPTIONAL
  )
{
  LIST_LINK   SavedVars;
  UINT64      CommandStatus = 0;
  EFI_STATUS  Status;

  ListInit (&SavedVars);
  if (Environment != NULL) {
    Status = LoadShellVarList (&SavedVars);
    if (EFI_ERROR (Status)) {
      return Status;
    }

    Status = SetEnvironmentFromStrings (Environment);
    if (EFI_ERROR (Status)) {
      FreeShellVarList (&SavedVars);
      return Status;
    }

    ReloadShellVarCache ();
  }

  Status = ExecuteCommandLine (CommandLine, &CommandStatus);
  if (StatusCode != NULL) {
    *StatusCode = (EFI_STATUS)CommandStatus;
  }

  //
  // The environment is undone even when the saved set is empty: the
  // command's variables must not outlive it.
  //
  if (Environment != NULL) {
    EFI_STATUS  RestoreStatus = ReplaceShellVarsFromList (&SavedVars);

    if (EFI_ERROR (RestoreStatus)) {
      DEBUG ((DEBUG_ERROR, "shell variables not restored after a run: %r\n", RestoreStatus));
    }

    ReloadShellVarCache ();
  }

  return Status;
}

EFI_STATUS
EFIAPI
Execute (
  IN  EFI_HANDLE  *ParentImageHandle,
  IN  CHAR16      *CommandLine OPTIONAL,
  IN  CHAR16      **Environment OPTIONAL,
  OUT EFI_STATUS  *StatusCode OPTIONAL
  )
{
  if ((ParentImageHandle == NULL) || (CommandLine == NULL)) {
    return EFI_INVALID_PARAMETER;
  }

  if (NestingIsOff ()) {
    return ExecuteInPlace (CommandLine, (CONST CHAR16 **)Environment, StatusCode);
  }

  return ExecuteNested (ParentImageHandle, CommandLine, (CONST CHAR16 **)Environment, StatusCode);
}
