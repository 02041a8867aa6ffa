/** @file
  HII package registration and string fetch.

  An image joins the string (and other) packages it carries into one
  package list, registers it with the HII database and then fetches its
  texts by handle and string id in the best available language.  The
  routines use the protocols of HiiServicesLib.  Every string returned is
  new pool memory that the caller frees with PoolFree.
**/

#ifndef KOV_HII_LIB_H_
#define KOV_HII_LIB_H_

#include <Uefi.h>

#include <Uefi/HiiPackage.h>

/// Registers one package list made of the package blobs that follow
/// DeviceHandle, ended by a null pointer.  A blob is a UINT32 length (of
/// the blob, these 4 bytes included, at any alignment) followed by one
/// package.  Returns the new handle, or null when every blob is empty, a
/// blob's length is below 4, memory is short or the database refuses the
/// list.
EFI_HII_HANDLE
HiiRegisterPackages (
  IN CONST EFI_GUID  *PackageListGuid,
  IN EFI_HANDLE      DeviceHandle OPTIONAL,
  ...
  );

/// Removes a registered package list.  A null handle, or a failure of the
/// database, is an assertion.
VOID
HiiUnregisterPackages (
  IN EFI_HII_HANDLE  HiiHandle
  );

/// The ';'-separated RFC 4646 languages of the package list's strings, or
/// null.  A null handle is an assertion.
CHAR8 *
HiiListLanguages (
  IN EFI_HII_HANDLE  HiiHandle
  );

/// String StringId of the package list in the best language: Language
/// when given and supported, else the platform language ("PlatformLang"),
/// else the list's first language.  Null when the string cannot be read.
/// A null handle or a string id of 0 is an assertion.
EFI_STRING
HiiFetchString (
  IN EFI_HII_HANDLE  HiiHandle,
  IN EFI_STRING_ID   StringId,
  IN CONST CHAR8     *Language OPTIONAL
  );

#endif // KOV_HII_LIB_H_
