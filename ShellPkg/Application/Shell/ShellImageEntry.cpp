/** @file
  The shell image's entry point: the library state that every part of the
  image shares, the command sets with their string packages, ShellMain,
  and the destructors that release all of it again.
**/

#include <Guid/DxeServices.h>
#include <Guid/HobList.h>
#include <Library/DebugLib.h>
#include <Library/DevicePathLib.h>
#include <Library/HandleParsingLib.h>
#include <Library/HiiServicesLib.h>
#include <Library/ShellCommandLib.h>
#include <Library/ShellLevel1CommandsLib.h>
#include <Library/ShellLevel2CommandsLib.h>
#include <Library/ShellLevel3CommandsLib.h>
#include <Library/ShellLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
#include <Protocol/HiiConfigRouting.h>

#include "ShellStartup.h"

/// The service tables, the protocols the libraries need and
/// the collation of every name comparison.
static VOID
ShellLibrariesInit (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
  EFI_STATUS  Status;
  VOID        *Table;

  UefiBootServicesTableLibInit (ImageHandle, SystemTable);
  UefiRuntimeServicesTableLibInit (ImageHandle, SystemTable);
  ASSERT (gBS != NULL);
  ASSERT (gRT != NULL);

  DevicePathLibInit (ImageHandle, SystemTable);
  Status = HiiServicesLibInit (ImageHandle, SystemTable);
  ASSERT_EFI_ERROR (Status);
  ASSERT (LocateProtocolOrNull (&gEfiHiiConfigRoutingProtocolGuid) != NULL);

  Status = FindConfigTable (&gEfiHobListGuid, &Table);
  ASSERT_EFI_ERROR (Status);
  Status = FindConfigTable (&gEfiDxeServicesTableGuid, &Table);
  ASSERT_EFI_ERROR (Status);

  Status = PickCollationForLanguage ();
  ASSERT_EFI_ERROR (Status);
}

/// Each command set's string package, then its commands.
static VOID
ShellCommandSetsRegister (
  IN EFI_HANDLE  ImageHandle
  )
{
  EFI_STATUS  Status;

  Status = ShellLevel2CommandsRegister (ImageHandle);
  ASSERT_EFI_ERROR (Status);
  Status = ShellLevel1CommandsRegister (ImageHandle);
  ASSERT_EFI_ERROR (Status);
  Status = ShellLevel3CommandsRegister (ImageHandle);
  ASSERT_EFI_ERROR (Status);
}

/// The string packages in the reverse order of registration, then
/// the shared library state.
static VOID
ShellLibrariesRelease (
  IN EFI_HANDLE  ImageHandle
  )
{
  EFI_STATUS  Status;

  ShellLevel3CommandsUnregister ();
  ShellLevel1CommandsUnregister ();
  ShellLevel2CommandsUnregister ();
  FreeCommandLibState ();
  HandleParsingLibDestructor ();
  Status = ShellLibRelease (ImageHandle);
  ASSERT_EFI_ERROR (Status);
}

EFI_STATUS
ShellImageEntry (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
  EFI_STATUS  Status;

  ShellLibrariesInit (ImageHandle, SystemTable);
  ShellCommandSetsRegister (ImageHandle);
  Status = ShellMain (ImageHandle, SystemTable);
  ShellLibrariesRelease (ImageHandle);
  return Status;
}

extern "C"
EFI_STATUS
EFIAPI
_ModuleEntryPoint (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
  return ShellImageEntry (ImageHandle, SystemTable);
}
