/** @file
  Entry point of FoundationProbePei, the IA-32 probe module of the early
  phase.
**/

#include <Uefi/UefiBaseType.h>

#include "FoundationProbe.h"

extern "C"
EFI_STATUS
EFIAPI
_ModuleEntryPoint (
  IN VOID        *FileHandle,
  IN CONST VOID  **PeiServices
  )
{
  FoundationProbeRun ((UINTN)FileHandle, "FoundationProbePei");
  return EFI_SUCCESS;
}
