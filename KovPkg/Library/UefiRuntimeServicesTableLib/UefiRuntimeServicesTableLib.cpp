/** @file
  The runtime services table of the image's system table.
**/

#include <Library/DebugLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>

EFI_RUNTIME_SERVICES  *gRT = NULL;

EFI_STATUS
UefiRuntimeServicesTableLibInit (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
  ASSERT (SystemTable != NULL);

  gRT = SystemTable->RuntimeServices;
  ASSERT (gRT != NULL);

  return EFI_SUCCESS;
}
