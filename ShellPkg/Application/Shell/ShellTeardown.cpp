/** @file
  The end of ShellMain: everything start-up installed is released in the
  reverse order.  Any start-up step may have failed before the later ones
  ran, so each resource is released only when it is there.
**/

#include <Library/DebugLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/ShellCommandLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/HiiLib.h>

#include "ConsoleLogger.h"
#include "LineEditor.h"
#include "ShellStartup.h"
#include "ShellVariables.h"

/// Frees *Path when it is set and clears it.
static VOID
FreeDevicePathCopy (
  IN OUT EFI_DEVICE_PATH_PROTOCOL  **Path
  )
{
  if (*Path != NULL) {
    PoolFree (*Path);
    *Path = NULL;
  }
}

EFI_STATUS
ShellTeardown (
  IN EFI_HANDLE  ImageHandle,
  IN EFI_STATUS  Status
  )
{
  FreeDevicePathCopy (&ShellInfoObject.ShellDevicePath);
  FreeDevicePathCopy (&ShellInfoObject.ShellFilePath);

  ShellParametersUninstall (ImageHandle);
  ShellProtocolUninstall (ImageHandle);
  BreakKeysUnregister ();

  FreeTrackedBuffers (&ShellInfoObject.PendingFreeList);
  ASSERT (IsListEmpty (&ShellInfoObject.SplitList));

  FreeStartupOptions (&ShellInfoObject.ShellInitSettings);
  if (ShellInfoObject.HiiHandle != NULL) {
    HiiUnregisterPackages (ShellInfoObject.HiiHandle);
    ShellInfoObject.HiiHandle = NULL;
  }

  LineHistoryFree ();

  if (ShellInfoObject.ConsoleInfo != NULL) {
    ScrollbackUninstall (ShellInfoObject.ConsoleInfo);
    ShellInfoObject.ConsoleInfo = NULL;
  }

  FreeShellVarList (&mShellVarCache);

  if (IsExitPending ()) {
    return (EFI_STATUS)GetExitCode ();
  }

  return Status;
}
