/** @file
  Joining package blobs into a package list and registering it with the
  HII database.
**/

#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/HiiLib.h>
#include <Library/HiiServicesLib.h>
#include <Library/MemoryAllocationLib.h>

namespace {

constexpr UINTN  kBlobLengthSize = sizeof (UINT32);

constexpr EFI_HII_PACKAGE_HEADER  kEndPackage = { sizeof (EFI_HII_PACKAGE_HEADER), EFI_HII_PACKAGE_END };

} // namespace

EFI_HII_HANDLE
HiiRegisterPackages (
  IN CONST EFI_GUID  *PackageListGuid,
  IN EFI_HANDLE      DeviceHandle OPTIONAL,
  ...
  )
{
  VA_LIST                      Marker;
  CONST UINT8                  *Blob;
  UINT32                       BlobLength;
  UINTN                        PackagesSize;
  UINTN                        ListSize;
  EFI_HII_PACKAGE_LIST_HEADER  *PackageList;
  UINT8                        *Package;
  EFI_HII_HANDLE               HiiHandle;
  EFI_STATUS                   Status;

  if (gHiiDatabase == NULL) {
    return NULL;
  }

  //
  // Blobs are built into the image, but a length below its own size would
  // wrap the sum and let the copy below run past the list, so such a blob
  // makes the whole list invalid.
  //
  PackagesSize = 0;
  VA_START (Marker, DeviceHandle);
  for (Blob = VA_ARG (Marker, CONST UINT8 *); Blob != NULL; Blob = VA_ARG (Marker, CONST UINT8 *)) {
    BlobLength = LoadU32 (Blob);
    if ((BlobLength < kBlobLengthSize) || (BlobLength - kBlobLengthSize > MAX_UINT32 - PackagesSize)) {
      PackagesSize = MAX_UINTN;
      break;
    }

    PackagesSize += BlobLength - kBlobLengthSize;
  }

  VA_END (Marker);

  if ((PackagesSize == 0) ||
      (PackagesSize > MAX_UINT32 - sizeof (EFI_HII_PACKAGE_LIST_HEADER) - sizeof (kEndPackage)))
  {
    return NULL;
  }

  ListSize    = sizeof (EFI_HII_PACKAGE_LIST_HEADER) + PackagesSize + sizeof (kEndPackage);
  PackageList = static_cast<EFI_HII_PACKAGE_LIST_HEADER *>(PoolAllocZeroed (ListSize));
  if (PackageList == NULL) {
    return NULL;
  }

  GuidAssign (&PackageList->PackageListGuid, PackageListGuid);
  PackageList->PackageLength = static_cast<UINT32>(ListSize);

  Package = reinterpret_cast<UINT8 *>(PackageList + 1);
  VA_START (Marker, DeviceHandle);
  for (Blob = VA_ARG (Marker, CONST UINT8 *); Blob != NULL; Blob = VA_ARG (Marker, CONST UINT8 *)) {
    BlobLength = LoadU32 (Blob);
    CopyBytes (Package, Blob + kBlobLengthSize, BlobLength - kBlobLengthSize);
    Package += BlobLength - kBlobLengthSize;
  }

  VA_END (Marker);
  CopyBytes (Package, &kEndPackage, sizeof (kEndPackage));

  //
  // The database keeps its own copy of the list.
  //
  HiiHandle = NULL;
  Status    = gHiiDatabase->NewPackageList (gHiiDatabase, PackageList, DeviceHandle, &HiiHandle);
  if (EFI_ERROR (Status)) {
    HiiHandle = NULL;
  }

  PoolFree (PackageList);
  return HiiHandle;
}

VOID
HiiUnregisterPackages (
  IN EFI_HII_HANDLE  HiiHandle
  )
{
  EFI_STATUS  Status;

  ASSERT (HiiHandle != NULL);
  Status = gHiiDatabase->RemovePackageList (gHiiDatabase, HiiHandle);
  ASSERT_EFI_ERROR (Status);
}
