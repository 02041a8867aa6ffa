/** @file
  Whether a loaded file may run: the security PPI decides when one was
  installed; without it, a signed image whose test failed or did not run is
  refused.
**/

#include "../PeiMain.h"

#include <Library/PeiServicesTablePointerLib.h>
#include <Ppi/Security2.h>

EFI_STATUS
CheckFileAuthentication (
  IN PEI_FOUNDATION_PRIVATE  *PrivateData,
  IN EFI_PEI_FV_HANDLE       VolumeHandle,
  IN EFI_PEI_FILE_HANDLE     FileHandle,
  IN UINT32                  AuthenticationStatus
  )
{
  EFI_STATUS  Status;
  BOOLEAN     DeferExecution;

  if (PrivateData->Security2Ppi != NULL) {
    DeferExecution = FALSE;
    Status         = PrivateData->Security2Ppi->AuthenticationState (
                                                  FetchPeiServicesPointer (),
                                                  PrivateData->Security2Ppi,
                                                  AuthenticationStatus,
                                                  VolumeHandle,
                                                  FileHandle,
                                                  &DeferExecution
                                                  );
    return DeferExecution ? EFI_SECURITY_VIOLATION : Status;
  }

  if (((AuthenticationStatus & EFI_AUTH_STATUS_IMAGE_SIGNED) != 0) &&
      ((AuthenticationStatus & (EFI_AUTH_STATUS_NOT_TESTED | EFI_AUTH_STATUS_TEST_FAILED)) != 0))
  {
    return EFI_SECURITY_VIOLATION;
  }

  return EFI_NOT_FOUND;
}
