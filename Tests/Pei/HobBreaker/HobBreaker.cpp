/** @file
  A test module that appends a HOB and then gives it a length that is no
  multiple of 8, as a faulty module could.  It runs once the DXE IPL PPI is
  installed, when the foundation walks the HOB list no more, so that only
  the DXE IPL stand-in's decoding meets the fault.
**/

#include <PiPei.h>

#include <Library/DebugLib.h>

namespace {

constexpr UINT16  kHobLength       = 16;
constexpr UINT16  kMalformedLength = 12;

} // namespace

extern "C"
EFI_STATUS
EFIAPI
_ModuleEntryPoint (
  IN EFI_PEI_FILE_HANDLE     FileHandle,
  IN CONST EFI_PEI_SERVICES  **PeiServices
  )
{
  EFI_HOB_GENERIC_HEADER  *Hob;
  EFI_STATUS              Status;

  (VOID)FileHandle;
  Status = (*PeiServices)->CreateHob (PeiServices, EFI_HOB_TYPE_MEMORY_POOL, kHobLength, (VOID **)&Hob);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  Hob->HobLength = kMalformedLength;
  DEBUG ((DEBUG_INFO, "HobBreaker: the HOB at 0x%p now claims %u bytes\n", Hob, (UINT32)kMalformedLength));
  return EFI_SUCCESS;
}
