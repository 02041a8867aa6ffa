/** @file
  The image's handle, system table and boot services table.

  There are no static constructors, so the image's entry point calls
  UefiBootServicesTableLibInit before anything else uses these pointers.
**/

#ifndef KOV_UEFI_BOOT_SERVICES_TABLE_LIB_H_
#define KOV_UEFI_BOOT_SERVICES_TABLE_LIB_H_

#include <Uefi.h>

extern EFI_HANDLE         gImageHandle;
extern EFI_SYSTEM_TABLE   *gST;
extern EFI_BOOT_SERVICES  *gBS;

/// Keeps the image handle, the system table and its boot services table;
/// each must be non-null (assertion).  Returns EFI_SUCCESS.
EFI_STATUS
UefiBootServicesTableLibInit (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  );

#endif // KOV_UEFI_BOOT_SERVICES_TABLE_LIB_H_
