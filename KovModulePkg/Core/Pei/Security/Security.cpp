/** @file
  The foundation learns of the security PPI through a notification: the
  first one installed is the one that judges files.
**/

#include "../PeiMain.h"

#include <Ppi/Security2.h>

namespace {

EFI_STATUS
EFIAPI
Security2PpiNotify (
  IN EFI_PEI_SERVICES           **PeiServices,
  IN EFI_PEI_NOTIFY_DESCRIPTOR  *NotifyDescriptor,
  IN VOID                       *Ppi
  )
{
  PEI_FOUNDATION_PRIVATE  *PrivateData = PEI_FOUNDATION_PRIVATE_FROM_SERVICES (PeiServices);

  if (PrivateData->Security2Ppi == NULL) {
    PrivateData->Security2Ppi = (EFI_PEI_SECURITY2_PPI *)Ppi;
  }

  return EFI_SUCCESS;
}

} // namespace

EFI_PEI_NOTIFY_DESCRIPTOR  gPeiSecurity2NotifyDescriptor = {
  EFI_PEI_PPI_DESCRIPTOR_NOTIFY_DISPATCH | EFI_PEI_PPI_DESCRIPTOR_TERMINATE_LIST,
  const_cast<EFI_GUID *>(&gEfiPeiSecurity2PpiGuid),
  Security2PpiNotify
};
