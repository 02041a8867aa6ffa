/** @file
  Entry point of FoundationProbe, the x86-64 probe application.
**/

#include <Uefi.h>

#include "FoundationProbe.h"

extern "C"
EFI_STATUS
EFIAPI
_ModuleEntryPoint (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
  FoundationProbeRun ((UINTN)ImageHandle, "FoundationProbe");
  return EFI_SUCCESS;
}
