/** @file
  The collation protocol behind every name comparison of the shell: the
  instance that supports the platform's language, or the first one.
**/

#include <Guid/GlobalVariable.h>
#include <Library/BaseLib.h>
#include <Library/DebugLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiLib.h>

#include "UefiShellCommandLibInternal.h"

// Holds the one collation protocol that the shell's name comparisons go through.
// PickCollationForLanguage searches the firmware's instances and fills this pointer, and
// CommandLibNameCompare calls it on demand when the pointer is still null. Once set, the choice
// stays until ForgetCollation clears it, even if the platform language changes in between. The
// pointer refers to an interface that its producer owns, so nothing here frees it.
static EFI_UNICODE_COLLATION_PROTOCOL  *mUnicodeCollation = NULL;

EFI_STATUS
PickCollationForLanguage (
  VOID
  )
{
  EFI_STATUS                      Status;
  CHAR8                           *PlatformLang;
  CHAR8                           *BestLanguage;
  EFI_HANDLE                      *Handles;
  UINTN                           HandleCount;
  UINTN                           Index;
  VOID                            *Interface;
  EFI_UNICODE_COLLATION_PROTOCOL  *Collation;

  if (mUnicodeCollation != NULL) {
    return EFI_SUCCESS;
  }

  PlatformLang = NULL;
  // The result is not checked, because a null PlatformLang is a valid case: the loop then settles
  // for the first usable instance.
  ReadVariableAsciiString (u"PlatformLang", &gEfiGlobalVariableGuid, &PlatformLang);

  Handles     = NULL;
  HandleCount = 0;
  Status      = gBS->LocateHandleBuffer (
                       ByProtocol,
                       &gEfiUnicodeCollation2ProtocolGuid,
                       NULL,
                       &HandleCount,
                       &Handles
                       );
  // A failed search is treated as an empty list, so the loop is skipped and the common exit still
  // frees PlatformLang.
  if (EFI_ERROR (Status)) {
    Handles     = NULL;
    HandleCount = 0;
  }

  for (Index = 0; Index < HandleCount; Index++) {
    Interface = NULL;
    Status    = gBS->OpenProtocol (
                       Handles[Index],
                       &gEfiUnicodeCollation2ProtocolGuid,
                       &Interface,
                       gImageHandle,
                       NULL,
                       EFI_OPEN_PROTOCOL_GET_PROTOCOL
                       );
    if (EFI_ERROR (Status) || (Interface == NULL)) {
      continue;
    }

    Collation = (EFI_UNICODE_COLLATION_PROTOCOL *)Interface;
    // The first usable instance is the fallback. If the first supports only "en" and the second
    // "fr", a platform set to "fr" stores the first and then replaces it with the second.
    if (mUnicodeCollation == NULL) {
      mUnicodeCollation = Collation;
    }

    if (PlatformLang == NULL) {
      break;
    }

    // Only whether a language matched matters here, so the returned string is freed at once.
    BestLanguage = ChooseLanguage (Collation->SupportedLanguages, FALSE, PlatformLang, (CHAR8 *)NULL);
    if (BestLanguage != NULL) {
      PoolFree (BestLanguage);
      mUnicodeCollation = Collation;
      break;
    }
  }

  if (Handles != NULL) {
    gBS->FreePool (Handles);
  }

  FreeIfSet (PlatformLang);
  return (mUnicodeCollation == NULL) ? EFI_UNSUPPORTED : EFI_SUCCESS;
}

EFI_UNICODE_COLLATION_PROTOCOL *
CommandLibCollation (
  VOID
  )
{
  return mUnicodeCollation;
}

VOID
ForgetCollation (
  VOID
  )
{
  mUnicodeCollation = NULL;
}

INTN
CommandLibNameCompare (
  IN CONST CHAR16  *Name1,
  IN CONST CHAR16  *Name2
  )
{
  // The status can be ignored because the pointer itself is tested below.
  if (mUnicodeCollation == NULL) {
    PickCollationForLanguage ();
  }

  //
  // Every command picks the collation first; should none exist, an exact
  // comparison keeps the lists usable rather than calling through null.
  //
  ASSERT (mUnicodeCollation != NULL);
  if (mUnicodeCollation == NULL) {
    return WideStrCompare (Name1, Name2);
  }

  return mUnicodeCollation->StriColl (mUnicodeCollation, Name1, Name2);
}
