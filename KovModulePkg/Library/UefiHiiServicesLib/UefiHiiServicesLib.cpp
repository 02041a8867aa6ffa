/** @file
  The image's HII database and HII string protocols, located at start.
**/

#include <Library/HiiServicesLib.h>
#include <Library/UefiBootServicesTableLib.h>

// Looks up the HII database and string protocols at image start and publishes them in two globals,
// where NULL means that the protocol was not found.
EFI_HII_DATABASE_PROTOCOL  *gHiiDatabase = NULL;
EFI_HII_STRING_PROTOCOL    *gHiiString   = NULL;

namespace {

template <typename PROTOCOL>
PROTOCOL *
LocateOrNull (
  VOID
  )
{
  VOID  *Interface;

  Interface = NULL;
  if (EFI_ERROR (gBS->LocateProtocol (&kProtocolGuid<PROTOCOL>, NULL, &Interface))) {
    return NULL;
  }

  return static_cast<PROTOCOL *>(Interface);
}

} // namespace

EFI_STATUS
HiiServicesLibInit (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
  // Both lookups run before either result is tested, so a missing database still leaves gHiiString
  // set.
  gHiiDatabase = LocateOrNull<EFI_HII_DATABASE_PROTOCOL> ();
  gHiiString   = LocateOrNull<EFI_HII_STRING_PROTOCOL> ();
  if ((gHiiDatabase == NULL) || (gHiiString == NULL)) {
    return EFI_NOT_FOUND;
  }

  return EFI_SUCCESS;
}
