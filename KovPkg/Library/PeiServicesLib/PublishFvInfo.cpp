/** @file
  Announcing a firmware volume to the foundation.  The PPI, the names and
  the descriptor live in pool, since the foundation keeps referring to them
  after the caller has returned.
**/

#include <Library/PeiServicesLib.h>

#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/PeiMemoryAllocationLib.h>
#include <Ppi/FirmwareVolumeInfo.h>

namespace {

// Describes a firmware volume in a PPI and installs it. PublishFvInfo fills the PPI, copies the
// parent names that were given through PoolCopyOfName, and installs a list of one descriptor under
// the GUID of the plain or the second form. The volume is not copied, only pointed to, so it must
// stay in place afterwards. Running out of pool for the PPI or the descriptor ends the call before
// anything is installed.
EFI_GUID *
PoolCopyOfName (
  IN CONST EFI_GUID  *Name OPTIONAL
  )
{
  if (Name == NULL) {
    return NULL;
  }

  return (EFI_GUID *)PoolAllocateCopy (sizeof (EFI_GUID), Name);
}

} // namespace

VOID
PublishFvInfo (
  IN BOOLEAN         Plain,
  IN CONST EFI_GUID  *FvFormat,
  IN CONST VOID      *FvInfo,
  IN UINT32          FvInfoSize,
  IN CONST EFI_GUID  *ParentFvName OPTIONAL,
  IN CONST EFI_GUID  *ParentFileName OPTIONAL,
  IN UINT32          AuthenticationStatus
  )
{
  EFI_PEI_FIRMWARE_VOLUME_INFO2_PPI  *FvInfoPpi;
  EFI_PEI_PPI_DESCRIPTOR             *FvInfoPpiDescriptor;
  EFI_GUID                           *ParentFvNameValue   = NULL;
  EFI_GUID                           *ParentFileNameValue = NULL;
  EFI_STATUS                         Status;

  //
  // The two PPIs share their layout up to the authentication status, which
  // only the second form has.
  //
  FvInfoPpi = (EFI_PEI_FIRMWARE_VOLUME_INFO2_PPI *)PoolAllocateZeroed (
                                                     Plain ? sizeof (EFI_PEI_FIRMWARE_VOLUME_INFO_PPI)
                                                           : sizeof (EFI_PEI_FIRMWARE_VOLUME_INFO2_PPI)
                                                     );
  ASSERT (FvInfoPpi != NULL);
  if (FvInfoPpi == NULL) {
    return;
  }

  CopyBytes (&FvInfoPpi->FvFormat, FvFormat, sizeof (EFI_GUID));
  FvInfoPpi->FvInfo     = (VOID *)FvInfo;
  FvInfoPpi->FvInfoSize = FvInfoSize;
  // The names are optional. Testing here keeps the assertion below for a failed allocation, since
  // PoolCopyOfName also returns null for a null name.
  if (ParentFvName != NULL) {
    ParentFvNameValue = PoolCopyOfName (ParentFvName);
    ASSERT (ParentFvNameValue != NULL);
  }

  if (ParentFileName != NULL) {
    ParentFileNameValue = PoolCopyOfName (ParentFileName);
    ASSERT (ParentFileNameValue != NULL);
  }

  FvInfoPpi->ParentFvName   = ParentFvNameValue;
  FvInfoPpi->ParentFileName = ParentFileNameValue;
  // The plain form was allocated without this field; writing it there would run past the end of
  // the pool block.
  if (!Plain) {
    FvInfoPpi->AuthenticationStatus = AuthenticationStatus;
  }

  // This block is not zeroed, which is enough because each of its fields is set below.
  FvInfoPpiDescriptor = (EFI_PEI_PPI_DESCRIPTOR *)PoolAllocate (sizeof (EFI_PEI_PPI_DESCRIPTOR));
  ASSERT (FvInfoPpiDescriptor != NULL);
  if (FvInfoPpiDescriptor == NULL) {
    return;
  }

  // The list flag marks this as the last descriptor; without it the service would read on into
  // whatever follows in pool.
  FvInfoPpiDescriptor->Flags = EFI_PEI_PPI_DESCRIPTOR_PPI | EFI_PEI_PPI_DESCRIPTOR_TERMINATE_LIST;
  // The GUID must agree with the size allocated above, as it tells a consumer whether the
  // authentication status exists.
  FvInfoPpiDescriptor->Guid  = (EFI_GUID *)(Plain ? &gEfiPeiFirmwareVolumeInfoPpiGuid : &gEfiPeiFirmwareVolumeInfo2PpiGuid);
  FvInfoPpiDescriptor->Ppi   = FvInfoPpi;
  Status                     = CallInstallPpi (FvInfoPpiDescriptor);
  ASSERT_EFI_ERROR (Status);
}
