/** @file
  The image entry of Trevanth.  Its file name in the flash volume is the
  caller ID below; it runs once the router's handler registration PPI is
  installed.
**/

#include "Trevanth.h"

#include <Library/ReportStatusCodeLib.h>

CONST EFI_GUID  gEfiCallerIdGuid = {
  0x4FD738FD, 0xED09, 0x4F1C, { 0xB5, 0x2E, 0xBD, 0x9A, 0x4E, 0x96, 0x70, 0xE9 }
};

extern "C"
EFI_STATUS
EFIAPI
_ModuleEntryPoint (
  IN EFI_PEI_FILE_HANDLE     FileHandle,
  IN CONST EFI_PEI_SERVICES  **PeiServices
  )
{
  return TrevanthEntry (FileHandle, PeiServices);
}
