/** @file
  The languages of a registered package list, and its strings in the best
  language.
**/

#include <Guid/GlobalVariable.h>
#include <Library/DebugLib.h>
#include <Library/HiiLib.h>
#include <Library/HiiServicesLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiLib.h>

namespace {

constexpr CHAR8  kNoLanguage[] = "";

} // namespace

CHAR8 *
HiiListLanguages (
  IN EFI_HII_HANDLE  HiiHandle
  )
{
  EFI_STATUS  Status;
  CHAR8       Probe;
  CHAR8       *Languages;
  UINTN       LanguagesSize;

  ASSERT (HiiHandle != NULL);
  if (gHiiString == NULL) {
    return NULL;
  }

  LanguagesSize = 0;
  Status        = gHiiString->GetLanguages (gHiiString, HiiHandle, &Probe, &LanguagesSize);
  if (Status != EFI_BUFFER_TOO_SMALL) {
    return NULL;
  }

  //
  // One zeroed byte beyond the size the protocol asked for keeps the list
  // terminated even if the protocol's answer lacks its terminator.
  //
  Languages = static_cast<CHAR8 *>(PoolAllocZeroed (LanguagesSize + sizeof (CHAR8)));
  if (Languages == NULL) {
    return NULL;
  }

  Status = gHiiString->GetLanguages (gHiiString, HiiHandle, Languages, &LanguagesSize);
  if (EFI_ERROR (Status)) {
    PoolFree (Languages);
    return NULL;
  }

  return Languages;
}

EFI_STRING
HiiFetchString (
  IN EFI_HII_HANDLE  HiiHandle,
  IN EFI_STRING_ID   StringId,
  IN CONST CHAR8     *Language OPTIONAL
  )
{
  EFI_STATUS  Status;
  CHAR8       *Supported;
  CHAR8       *PlatformLanguage;
  CHAR8       *Best;
  CHAR16      Probe;
  EFI_STRING  String;
  UINTN       StringSize;

  ASSERT (HiiHandle != NULL);
  ASSERT (StringId != 0);

  String    = NULL;
  Best      = NULL;
  Supported = HiiListLanguages (HiiHandle);
  if (Supported == NULL) {
    return NULL;
  }

  //
  // "PlatformLang" comes from a variable and need not be terminated; the
  // string reader gives an unterminated value as the empty string, and a
  // missing variable leaves PlatformLanguage null.
  //
  PlatformLanguage = NULL;
  ReadVariableAsciiString (u"PlatformLang", &gEfiGlobalVariableGuid, &PlatformLanguage);

  Best = ChooseLanguage (
           Supported,
           0,
           (Language != NULL) ? Language : kNoLanguage,
           (PlatformLanguage != NULL) ? static_cast<CONST CHAR8 *>(PlatformLanguage) : kNoLanguage,
           static_cast<CONST CHAR8 *>(Supported),
           static_cast<CONST CHAR8 *>(NULL)
           );
  if (Best == NULL) {
    goto Done;
  }

  StringSize = 0;
  Status     = gHiiString->GetString (gHiiString, Best, HiiHandle, StringId, &Probe, &StringSize, NULL);
  if (Status != EFI_BUFFER_TOO_SMALL) {
    goto Done;
  }

  //
  // As for the language list: a spare zeroed character keeps the string
  // terminated whatever the protocol wrote.
  //
  String = static_cast<EFI_STRING>(PoolAllocZeroed (StringSize + sizeof (CHAR16)));
  if (String == NULL) {
    goto Done;
  }

  Status = gHiiString->GetString (gHiiString, Best, HiiHandle, StringId, String, &StringSize, NULL);
  if (EFI_ERROR (Status)) {
    PoolFree (String);
    String = NULL;
  }

Done:
  PoolFree (Supported);
  if (PlatformLanguage != NULL) {
    PoolFree (PlatformLanguage);
  }

  if (Best != NULL) {
    PoolFree (Best);
  }

  return String;
}
