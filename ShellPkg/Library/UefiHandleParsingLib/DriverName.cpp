/** @file
  The name a driver gives itself through its component-name protocols.
**/

#include <Library/MemoryAllocationLib.h>
#include <Library/ShellLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/ComponentName.h>
#include <Protocol/ComponentName2.h>

#include "HandleParsingInternal.h"

namespace {

/// The driver name from PROTOCOL on TheHandle (both component-name
/// protocols have the same members), or null.
template <typename PROTOCOL>
CONST CHAR16 *
DriverNameFrom (
  IN EFI_HANDLE   TheHandle,
  IN CONST CHAR8  *Language OPTIONAL
  )
{
  PROTOCOL  *ComponentName = NULL;

  // Opened with GET_PROTOCOL, which needs no matching CloseProtocol.
  EFI_STATUS  Status = gBS->OpenProtocol (TheHandle, &kProtocolGuid<PROTOCOL>,
                                          reinterpret_cast<VOID **>(&ComponentName), gImageHandle, NULL,
                                          EFI_OPEN_PROTOCOL_GET_PROTOCOL);
  if (EFI_ERROR (Status) || (ComponentName == NULL) || (ComponentName->SupportedLanguages == NULL)) {
    return NULL;
  }

  CHAR8  *BestLanguage = BestLanguageWithPlatformDefault (ComponentName->SupportedLanguages, Language);
  if (BestLanguage == NULL) {
    return NULL;
  }

  CHAR16  *Name = NULL;
  Status = ComponentName->GetDriverName (ComponentName, BestLanguage, &Name);
  // The language string is needed only for the call above, so it is freed before the status is
  // looked at and both outcomes release it.
  PoolFree (BestLanguage);
  if (EFI_ERROR (Status)) {
    return NULL;
  }

  // The name belongs to the driver, as the component-name protocols define it; callers must not
  // free it.
  return Name;
}

} // namespace

CONST CHAR16 *
DriverNameOfHandle (
  IN CONST EFI_HANDLE  TheHandle,
  IN CONST CHAR8       *Language OPTIONAL
  )
{
  // The older protocol is asked whenever the newer one gives null, whether it is absent, has no
  // fitting language or fails in GetDriverName.
  CONST CHAR16  *Name = DriverNameFrom<EFI_COMPONENT_NAME2_PROTOCOL> (TheHandle, Language);

  if (Name == NULL) {
    Name = DriverNameFrom<EFI_COMPONENT_NAME_PROTOCOL> (TheHandle, Language);
  }

  return Name;
}
