/** @file
  The runtime services table of the image's system table.

  The image's entry point calls UefiRuntimeServicesTableLibInit before
  anything else uses gRT.
**/

#ifndef KOV_UEFI_RUNTIME_SERVICES_TABLE_LIB_H_
#define KOV_UEFI_RUNTIME_SERVICES_TABLE_LIB_H_

#include <Uefi.h>

extern EFI_RUNTIME_SERVICES  *gRT;

/// Keeps the system table's runtime services table, which must be non-null
/// (assertion).  Returns EFI_SUCCESS.
EFI_STATUS
UefiRuntimeServicesTableLibInit (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  );

#endif // KOV_UEFI_RUNTIME_SERVICES_TABLE_LIB_H_
