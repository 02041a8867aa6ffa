/** @file
  The image's HII database and HII string protocols.

  There are no static constructors, so the image's entry point calls
  HiiServicesLibInit (after the boot-services table library) before the HII
  routines run.  A protocol that the firmware does not offer stays null, and
  the HII routines then fail instead of registering or fetching anything.
**/

#ifndef KOV_HII_SERVICES_LIB_H_
#define KOV_HII_SERVICES_LIB_H_

#include <Uefi.h>

#include <Protocol/HiiDatabase.h>
#include <Protocol/HiiString.h>

extern EFI_HII_DATABASE_PROTOCOL  *gHiiDatabase;
extern EFI_HII_STRING_PROTOCOL    *gHiiString;

/// Locates both protocols.  EFI_SUCCESS when both are there, otherwise
/// EFI_NOT_FOUND with the missing one left null.
EFI_STATUS
HiiServicesLibInit (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  );

#endif // KOV_HII_SERVICES_LIB_H_
