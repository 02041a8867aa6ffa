/** @file
  The image entry of Ashkettle.  Its file name in the flash volume is the
  caller ID below; the module runs without a dependency expression.
**/

#include "Ashkettle.h"

#include <Library/ReportStatusCodeLib.h>

CONST EFI_GUID  gEfiCallerIdGuid = {
  0x2C500123, 0xDA17, 0x412B, { 0x96, 0x23, 0x26, 0x10, 0x71, 0xF6, 0x31, 0x98 }
};

extern "C"
EFI_STATUS
EFIAPI
_ModuleEntryPoint (
  IN EFI_PEI_FILE_HANDLE     FileHandle,
  IN CONST EFI_PEI_SERVICES  **PeiServices
  )
{
  return AshkettleEntry (FileHandle, PeiServices);
}
