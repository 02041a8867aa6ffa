/** @file
  The display language for device and driver names: the caller's choice,
  else the platform's setting, else the first one supported.
**/

#include "ShellLibInternal.h"

#include <Guid/GlobalVariable.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiLib.h>

CHAR8 *
BestLanguageWithPlatformDefault (
  IN CONST CHAR8  *SupportedLanguages,
  IN CONST CHAR8  *Language OPTIONAL
  )
{
  CHAR8  *PlatformLanguage;
  CHAR8  *Best;

  PlatformLanguage = NULL;
  if (EFI_ERROR (ReadVariableAsciiString (u"PlatformLang", &gEfiGlobalVariableGuid, &PlatformLanguage))) {
    PlatformLanguage = NULL;
  }

  Best = ChooseLanguage (
           SupportedLanguages,
           FALSE,
           (Language != NULL) ? Language : "",
           (PlatformLanguage != NULL) ? PlatformLanguage : "",
           SupportedLanguages,
           static_cast<CONST CHAR8 *>(NULL)
           );
  if (PlatformLanguage != NULL) {
    PoolFree (PlatformLanguage);
  }

  return Best;
}
