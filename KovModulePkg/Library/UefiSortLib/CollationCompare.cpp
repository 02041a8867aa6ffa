/** @file
  Case-insensitive compares of strings and of device-path texts through the
  firmware's Unicode collation protocol.
**/

#include <Library/DebugLib.h>
#include <Library/DevicePathLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/SortLib.h>
#include <Library/UefiBootServicesTableLib.h>

#include "SortLibInternal.h"

// Compares two array elements by text through the firmware's StriColl. The elements are themselves
// pointers, so both compares receive pointers to pointers and dereference each argument once
// before use. They share the protocol pointer cached here, which SortLibCollation fills on the
// first successful lookup.
static EFI_UNICODE_COLLATION_PROTOCOL  *mUnicodeCollation = NULL;

EFI_UNICODE_COLLATION_PROTOCOL *
SortLibCollation (
  VOID
  )
{
  EFI_STATUS  Status;
  VOID        *Interface;

  // Only a successful lookup is stored, so after a failure the next call tries again.
  if (mUnicodeCollation == NULL) {
    Interface = NULL;
    Status    = gBS->LocateProtocol (&kProtocolGuid<EFI_UNICODE_COLLATION_PROTOCOL>, NULL, &Interface);
    ASSERT_EFI_ERROR (Status);
    if (!EFI_ERROR (Status)) {
      mUnicodeCollation = (EFI_UNICODE_COLLATION_PROTOCOL *)Interface;
    }
  }

  return mUnicodeCollation;
}

#if defined (VORL_HOST_BUILD)
VOID
SortLibForgetCollation (
  VOID
  )
{
  mUnicodeCollation = NULL;
}

#endif

INTN
EFIAPI
CollationCompare (
  IN CONST VOID  *Buffer1,
  IN CONST VOID  *Buffer2
  )
{
  EFI_UNICODE_COLLATION_PROTOCOL  *Collation;

  Collation = SortLibCollation ();
  if (Collation == NULL) {
    return 0;
  }

  return Collation->StriColl (
                      Collation,
                      *(CONST CHAR16 *CONST *)Buffer1,
                      *(CONST CHAR16 *CONST *)Buffer2
                      );
}

INTN
EFIAPI
CompareDevicePathsByText (
  IN CONST VOID  *Buffer1,
  IN CONST VOID  *Buffer2
  )
{
  CONST EFI_DEVICE_PATH_PROTOCOL  *DevicePath1;
  CONST EFI_DEVICE_PATH_PROTOCOL  *DevicePath2;
  EFI_UNICODE_COLLATION_PROTOCOL  *Collation;
  CHAR16                          *Text1;
  CHAR16                          *Text2;
  INTN                            Result;

  DevicePath1 = *(CONST EFI_DEVICE_PATH_PROTOCOL *CONST *)Buffer1;
  DevicePath2 = *(CONST EFI_DEVICE_PATH_PROTOCOL *CONST *)Buffer2;
  // Null paths sort first. They are settled before the protocol is fetched, so ordering them needs
  // neither collation nor texts.
  if (DevicePath1 == NULL) {
    return (DevicePath2 == NULL) ? 0 : -1;
  }

  if (DevicePath2 == NULL) {
    return 1;
  }

  Collation = SortLibCollation ();
  if (Collation == NULL) {
    return 0;
  }

  Text1 = DpToText (DevicePath1, FALSE, FALSE);
  Text2 = DpToText (DevicePath2, FALSE, FALSE);
  // StriColl needs two strings, so a missing text is settled here and sorts before a present one.
  if (Text1 == NULL) {
    Result = -1;
  } else if (Text2 == NULL) {
    Result = 1;
  } else {
    Result = Collation->StriColl (Collation, Text1, Text2);
  }

  // The texts belong to this function, and either may be null here.
  if (Text1 != NULL) {
    PoolFree (Text1);
  }

  if (Text2 != NULL) {
    PoolFree (Text2);
  }

  return Result;
}
