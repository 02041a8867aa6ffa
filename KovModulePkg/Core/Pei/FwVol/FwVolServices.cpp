/** @file
  The file and volume PEI services.  Each finds the known volume that owns
  its argument and hands the call to the firmware-volume PPI serving that
  volume.
**/

#include "FwVolInternal.h"

#include <Library/PeiServicesTablePointerLib.h>

namespace {

// Resolves a file or volume handle to its volume record and forwards the request through that
// record's VolumePpi, which leaves the file system format to the PPI. PeiFfsFindNextVolume and
// PeiFfsFindNextFile reach the private data through their PeiServices argument, while the other
// services fetch the pointer through FoundationPrivate. A volume must therefore be recorded with a
// PPI before its files can be reached. The services whose PPI member exists only in the newer
// revision test for it before they call.
PEI_FOUNDATION_PRIVATE *
FoundationPrivate (
  VOID
  )
{
  return PEI_FOUNDATION_PRIVATE_FROM_SERVICES (FetchPeiServicesPointer ());
}

// The PPI of the volume that owns FileHandle, or null.
EFI_PEI_FIRMWARE_VOLUME_PPI *
FileVolumePpi (
  IN CONST EFI_PEI_FILE_HANDLE  FileHandle
  )
{
  PEI_FV_RECORD  *Record = FindVolumeOfFile (FoundationPrivate (), FileHandle);

  // A record without a PPI gives the same null as no record, so one test in the caller covers
  // both.
  return (Record == NULL) ? NULL : Record->VolumePpi;
}

// The PPI that answers an information request on FileHandle, or null when
// an argument is null or no known volume holds the file.
EFI_PEI_FIRMWARE_VOLUME_PPI *
FileInfoPpi (
  IN CONST EFI_PEI_FILE_HANDLE  FileHandle,
  IN CONST VOID                 *FileInfo
  )
{
  // Null arguments are sorted out before the volume search. The callers can't tell the causes
  // apart and answer EFI_INVALID_PARAMETER for each.
  return ((FileHandle == NULL) || (FileInfo == NULL)) ? NULL : FileVolumePpi (FileHandle);
}

// The second forms of the members exist only in PPIs of this revision.
BOOLEAN
PpiHasSecondForms (
  IN CONST EFI_PEI_FIRMWARE_VOLUME_PPI  *Ppi
  )
{
  // The revision must be equal, not merely as high, so a PPI with another revision is served
  // through its first forms only.
  return (Ppi->Signature == EFI_PEI_FIRMWARE_VOLUME_PPI_SIGNATURE) &&
         (Ppi->Revision == EFI_PEI_FIRMWARE_VOLUME_PPI_REVISION);
}

} // namespace

EFI_STATUS
EFIAPI
PeiFfsFindNextVolume (
  IN CONST EFI_PEI_SERVICES  **PeiServices,
  IN UINTN                   Instance,
  OUT EFI_PEI_FV_HANDLE      *VolumeHandle
  )
{
  PEI_FOUNDATION_PRIVATE  *PrivateData = PEI_FOUNDATION_PRIVATE_FROM_SERVICES (PeiServices);
  PEI_FV_RECORD           *Record;

  if (VolumeHandle == NULL) {
    return EFI_INVALID_PARAMETER;
  }

  *VolumeHandle = NULL;
  // Instance is a zero-based index into the volume table: with three volumes 0 to 2 can succeed
  // and 3 gives EFI_NOT_FOUND. The handle was cleared above, so it stays null on this and the next
  // failure.
  if (Instance >= PrivateData->FvCount) {
    return EFI_NOT_FOUND;
  }

  Record = &PrivateData->Fv[Instance];
  if ((Record->VolumeHeader == NULL) || (Record->VolumePpi == NULL)) {
    return EFI_NOT_FOUND;
  }

  *VolumeHandle = Record->FvHandle;
  return EFI_SUCCESS;
}

EFI_STATUS
EFIAPI
PeiFfsFindNextFile (
  IN CONST EFI_PEI_SERVICES   **PeiServices,
  IN EFI_FV_FILETYPE          SearchType,
  IN CONST EFI_PEI_FV_HANDLE  FvHandle,
  IN OUT EFI_PEI_FILE_HANDLE  *FileHandle
  )
{
  PEI_FV_RECORD  *Record = FindVolumeByHandle (PEI_FOUNDATION_PRIVATE_FROM_SERVICES (PeiServices), FvHandle);

  if ((Record == NULL) || (Record->VolumePpi == NULL)) {
    return EFI_NOT_FOUND;
  }

  // The search position lives in *FileHandle, which passes straight to the PPI. Nothing is kept
  // here between calls, and the volume record is looked up anew each time.
  return Record->VolumePpi->FindFileByType (Record->VolumePpi, SearchType, FvHandle, FileHandle);
}

EFI_STATUS
EFIAPI
PeiFfsFindSectionData (
  IN CONST EFI_PEI_SERVICES  **PeiServices,
  IN EFI_SECTION_TYPE        SectionType,
  IN EFI_PEI_FILE_HANDLE     FileHandle,
  OUT VOID                   **SectionData
  )
{
  EFI_PEI_FIRMWARE_VOLUME_PPI  *Ppi = FileVolumePpi (FileHandle);

  // An unknown file is EFI_NOT_FOUND in the section services, but EFI_INVALID_PARAMETER in the
  // file information services.
  if (Ppi == NULL) {
    return EFI_NOT_FOUND;
  }

  return Ppi->FindSectionByType (Ppi, SectionType, FileHandle, SectionData);
}

EFI_STATUS
EFIAPI
PeiFfsFindSectionData3 (
  IN CONST EFI_PEI_SERVICES  **PeiServices,
  IN EFI_SECTION_TYPE        SectionType,
  IN UINTN                   SectionInstance,
  IN EFI_PEI_FILE_HANDLE     FileHandle,
  OUT VOID                   **SectionData,
  OUT UINT32                 *AuthenticationStatus
  )
{
  EFI_PEI_FIRMWARE_VOLUME_PPI  *Ppi = FileVolumePpi (FileHandle);

  if (Ppi == NULL) {
    return EFI_NOT_FOUND;
  }

  // This must come after the null test, because it reads the PPI, and before the call, because the
  // member can't be relied on in a PPI of another revision. The outputs stay unwritten on this
  // path.
  if (!PpiHasSecondForms (Ppi)) {
    return EFI_UNSUPPORTED;
  }

  return Ppi->FindSectionByType2 (Ppi, SectionType, SectionInstance, FileHandle, SectionData, AuthenticationStatus);
}

EFI_STATUS
EFIAPI
PeiFfsFindFileByName (
  IN CONST EFI_GUID           *FileName,
  IN CONST EFI_PEI_FV_HANDLE  VolumeHandle,
  OUT EFI_PEI_FILE_HANDLE     *FileHandle
  )
{
  PEI_FV_RECORD      *Record;
  // The PPI member takes the volume handle by address. A local copy satisfies that while the
  // caller's const argument stays out of its reach.
  EFI_PEI_FV_HANDLE  Volume = VolumeHandle;

  if ((FileName == NULL) || (VolumeHandle == NULL) || (FileHandle == NULL)) {
    return EFI_INVALID_PARAMETER;
  }

  Record = FindVolumeByHandle (FoundationPrivate (), VolumeHandle);
  if ((Record == NULL) || (Record->VolumePpi == NULL)) {
    return EFI_NOT_FOUND;
  }

  return Record->VolumePpi->FindFileByName (Record->VolumePpi, FileName, &Volume, FileHandle);
}

EFI_STATUS
EFIAPI
PeiFfsGetFileInfo (
  IN CONST EFI_PEI_FILE_HANDLE  FileHandle,
  OUT EFI_FV_FILE_INFO          *FileInfo
  )
{
  EFI_PEI_FIRMWARE_VOLUME_PPI  *Ppi = FileInfoPpi (FileHandle, FileInfo);

  if (Ppi == NULL) {
    return EFI_INVALID_PARAMETER;
  }

  return Ppi->GetFileInfo (Ppi, FileHandle, FileInfo);
}

EFI_STATUS
EFIAPI
PeiFfsGetFileInfo2 (
  IN CONST EFI_PEI_FILE_HANDLE  FileHandle,
  OUT EFI_FV_FILE_INFO2         *FileInfo
  )
{
  EFI_PEI_FIRMWARE_VOLUME_PPI  *Ppi = FileInfoPpi (FileHandle, FileInfo);

  if (Ppi == NULL) {
    return EFI_INVALID_PARAMETER;
  }

  if (!PpiHasSecondForms (Ppi)) {
    return EFI_UNSUPPORTED;
  }

  return Ppi->GetFileInfo2 (Ppi, FileHandle, FileInfo);
}

EFI_STATUS
EFIAPI
PeiFfsGetVolumeInfo (
  IN EFI_PEI_FV_HANDLE  VolumeHandle,
  OUT EFI_FV_INFO       *VolumeInfo
  )
{
  PEI_FV_RECORD  *Record;

  if ((VolumeHandle == NULL) || (VolumeInfo == NULL)) {
    return EFI_INVALID_PARAMETER;
  }

  Record = FindVolumeByHandle (FoundationPrivate (), VolumeHandle);
  // An unknown volume counts as a bad argument here, whereas PeiFfsFindFileByName reports
  // EFI_NOT_FOUND for it.
  if ((Record == NULL) || (Record->VolumePpi == NULL)) {
    return EFI_INVALID_PARAMETER;
  }

  return Record->VolumePpi->GetVolumeInfo (Record->VolumePpi, VolumeHandle, VolumeInfo);
}
