/** @file
  The foundation's two firmware-volume PPIs, one for each file system
  format, and their members.
**/

#include "FwVolInternal.h"

#include <Library/BaseMemoryLib.h>
#include <Library/PeiServicesTablePointerLib.h>

namespace {

// Alignment exponents of file attributes: index = attribute bits 3-5, plus
// 8 with the second alignment bit.
constexpr UINT8  kFileAlignmentExponents[16] = {
  0, 4, 7, 9, 10, 12, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24
};

// Steps back from the public PPI to the private record that holds it. This works only for a
// pointer to the Ppi member of a PEI_FV_PPI_PRIVATE, here mFfs2FvPpi or mFfs3FvPpi.
PEI_FV_PPI_PRIVATE *
FvPpiPrivate (
  IN CONST EFI_PEI_FIRMWARE_VOLUME_PPI  *This
  )
{
  return PEI_FV_PPI_PRIVATE_FROM_PPI (This);
}

// PPI members receive no foundation pointer, so the private data is reached through the stored PEI
// services pointer, which must be in place before a member that calls this runs.
PEI_FOUNDATION_PRIVATE *
FoundationPrivate (
  VOID
  )
{
  return PEI_FOUNDATION_PRIVATE_FROM_SERVICES (FetchPeiServicesPointer ());
}

} // namespace

//
// The members of both firmware-volume PPIs.
//

static
EFI_STATUS
EFIAPI
FvProcessVolume (
  IN  CONST EFI_PEI_FIRMWARE_VOLUME_PPI  *This,
  IN  VOID                               *Buffer,
  IN  UINTN                              BufferSize,
  OUT EFI_PEI_FV_HANDLE                  *FvHandle
  )
{
  ASSERT (FvHandle != NULL);
  // The handle given out is the buffer's own address, which is what lets WalkVolumeFiles cast a
  // handle straight back to a volume header. On a null buffer *FvHandle is left as it was.
  if (Buffer == NULL) {
    return EFI_VOLUME_CORRUPTED;
  }

  *FvHandle = (EFI_PEI_FV_HANDLE)Buffer;
  return EFI_SUCCESS;
}

static
EFI_STATUS
EFIAPI
FvFindFileByType (
  IN     CONST EFI_PEI_FIRMWARE_VOLUME_PPI  *This,
  IN     EFI_FV_FILETYPE                    SearchType,
  IN     EFI_PEI_FV_HANDLE                  FvHandle,
  IN OUT EFI_PEI_FILE_HANDLE                *FileHandle
  )
{
  // Without a name, the walk goes on after *FileHandle, or begins at the first file when that is
  // null. A failed walk leaves *FileHandle null, so passing it in again starts over from the first
  // file.
  return WalkVolumeFiles (FvHandle, NULL, SearchType, FileHandle);
}

// Finds a file by name in one volume when *FvHandle is set, or else in the known volumes in the
// order of their records, handing back the volume of the first match through *FvHandle. A named
// walk begins at the volume's first file whatever *FileHandle holds, so repeated calls return the
// same file.
static
EFI_STATUS
EFIAPI
FvFindFileByName (
  IN     CONST EFI_PEI_FIRMWARE_VOLUME_PPI  *This,
  IN     CONST EFI_GUID                     *FileName,
  IN OUT EFI_PEI_FV_HANDLE                  *FvHandle,
  OUT    EFI_PEI_FILE_HANDLE                *FileHandle
  )
{
  PEI_FOUNDATION_PRIVATE  *PrivateData;
  EFI_STATUS              Status;

  if ((FileName == NULL) || (FvHandle == NULL) || (FileHandle == NULL)) {
    return EFI_INVALID_PARAMETER;
  }

  if (*FvHandle != NULL) {
    *FileHandle = NULL;
    Status      = WalkVolumeFiles (*FvHandle, FileName, EFI_FV_FILETYPE_ALL, FileHandle);
    if (Status == EFI_NOT_FOUND) {
      *FileHandle = NULL;
    }

    return Status;
  }

  PrivateData = FoundationPrivate ();
  // This is the answer when there are no volumes, or none with a PPI to read them.
  Status      = EFI_NOT_FOUND;
  for (UINTN Index = 0; Index < PrivateData->FvCount; Index++) {
    EFI_PEI_FV_HANDLE  Volume = PrivateData->Fv[Index].FvHandle;

    // A record without a PPI has no reader for its format, so its bytes are not walked as files.
    if (PrivateData->Fv[Index].VolumePpi == NULL) {
      continue;
    }

    *FileHandle = NULL;
    Status      = WalkVolumeFiles (Volume, FileName, EFI_FV_FILETYPE_ALL, FileHandle);
    if (!EFI_ERROR (Status)) {
      *FvHandle = Volume;
      break;
    }
  }

  return Status;
}

// The checks GetFileInfo and FindSectionByType2 share: the file lies in a
// known volume, its length fits there, and a large file is read only by
// the third file system's PPI.
static
BOOLEAN
FileReadableByPpi (
  IN  BOOLEAN                    Ffs3Format,
  IN  CONST EFI_FFS_FILE_HEADER  *File,
  OUT PEI_FV_RECORD              **Volume,
  OUT UINTN                      *Length
  )
{
  UINTN  VolumeEnd;

  *Volume = FindVolumeOfFile (FoundationPrivate (), (EFI_PEI_FILE_HANDLE)File);
  // A handle that lies in no known volume has no bounds to check its length against, so it is
  // refused before the file's header is read.
  if (*Volume == NULL) {
    return FALSE;
  }

  // The file may reach at most to the end of its volume: one that starts at offset 0x48 of a
  // 0x1000-byte volume can claim no more than 0xFB8 bytes.
  VolumeEnd = (UINTN)(*Volume)->FvHandle + (UINTN)(*Volume)->VolumeHeader->FvLength;
  if (!FileLengthOf (File, VolumeEnd - (UINTN)File, Length)) {
    return FALSE;
  }

  // WalkVolumeFiles already passes over large files in volumes that are not FFS3, but a caller can
  // present a handle that did not come from the walk, so the rule is applied again here.
  if (FileIsLarge (File) && !Ffs3Format) {
    DEBUG ((DEBUG_ERROR, kLargeFileInFfs2, &File->Name));
    return FALSE;
  }

  return TRUE;
}

static
EFI_STATUS
EFIAPI
FvGetFileInfo (
  IN  CONST EFI_PEI_FIRMWARE_VOLUME_PPI  *This,
  IN  EFI_PEI_FILE_HANDLE                FileHandle,
  OUT EFI_FV_FILE_INFO                   *FileInfo
  )
{
  CONST EFI_FFS_FILE_HEADER  *File = (CONST EFI_FFS_FILE_HEADER *)FileHandle;
  PEI_FV_RECORD              *Volume;
  UINTN                      Length;
  UINT8                      State;
  UINTN                      HeaderSize;
  UINTN                      AlignmentIndex;

  // The order matters: the null checks come before the file is looked at, and Volume and Length
  // may be used below only because FileReadableByPpi returned TRUE and so set both.
  if ((FileHandle == NULL) || (FileInfo == NULL) || !FileReadableByPpi (FvPpiPrivate (This)->Ffs3Format != 0, File, &Volume, &Length)) {
    return EFI_INVALID_PARAMETER;
  }

  // The same two states that the walk accepts are required here. With erase polarity set, a State
  // byte of 0xF8 inverts to 0x07, whose highest bit is 0x04, EFI_FILE_DATA_VALID.
  State = FileStateOf (Volume->VolumeHeader, File);
  if ((State != EFI_FILE_DATA_VALID) && (State != EFI_FILE_MARKED_FOR_UPDATE)) {
    return EFI_INVALID_PARAMETER;
  }

  HeaderSize     = FileHeaderSize (File);
  // The three alignment bits give 0 to 7 and the second alignment bit adds 8, so the index stays
  // within the 16 table entries. Alignment bits of 3 select exponent 9, which is 512 bytes; with
  // the second bit set as well the index is 11 and the exponent 20, which is 1 MB.
  AlignmentIndex = ((File->Attributes & FFS_ATTRIB_DATA_ALIGNMENT) >> FFS_ATTRIB_DATA_ALIGNMENT_SHIFT) +
                   (((File->Attributes & FFS_ATTRIB_DATA_ALIGNMENT_2) != 0) ? 8 : 0);

  CopyBytes (&FileInfo->FileName, &File->Name, sizeof (EFI_GUID));
  FileInfo->FileType       = File->Type;
  // A plain assignment, so that the bits left by the caller are cleared; the flags below are then
  // added to the exponent.
  FileInfo->FileAttributes = kFileAlignmentExponents[AlignmentIndex];
  if ((File->Attributes & FFS_ATTRIB_FIXED) != 0) {
    FileInfo->FileAttributes |= EFI_FV_FILE_ATTRIB_FIXED;
  }

  // Being memory mapped is a property of the whole volume, so this flag comes from the volume
  // header and not from the file.
  if ((Volume->VolumeHeader->Attributes & EFI_FVB2_MEMORY_MAPPED) != 0) {
    FileInfo->FileAttributes |= EFI_FV_FILE_ATTRIB_MEMORY_MAPPED;
  }

  FileInfo->Buffer     = (UINT8 *)FileHandle + HeaderSize;
  // FileLengthOf guarantees a length of at least the header and takes it from a field of at most
  // 32 bits, so the subtraction cannot wrap and the cast loses nothing. A small file of 0x118
  // bytes with its 0x18-byte header reports 0x100.
  FileInfo->BufferSize = (UINT32)(Length - HeaderSize);
  return EFI_SUCCESS;
}

// Extends FvGetFileInfo with the authentication status, which is kept in the volume's record and
// not in the file.
static
EFI_STATUS
EFIAPI
FvGetFileInfo2 (
  IN  CONST EFI_PEI_FIRMWARE_VOLUME_PPI  *This,
  IN  EFI_PEI_FILE_HANDLE                FileHandle,
  OUT EFI_FV_FILE_INFO2                  *FileInfo
  )
{
  EFI_FV_FILE_INFO  Info;
  PEI_FV_RECORD     *Volume;
  EFI_STATUS        Status;

  if (FileInfo == NULL) {
    return EFI_INVALID_PARAMETER;
  }

  Status = FvGetFileInfo (This, FileHandle, &Info);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  // The lookup cannot come back null here, because FvGetFileInfo has just succeeded and that needs
  // the same lookup to find a volume.
  Volume = FindVolumeOfFile (FoundationPrivate (), FileHandle);
  // EFI_FV_FILE_INFO2 begins with the fields of EFI_FV_FILE_INFO in the same order, so the shorter
  // structure is copied over its front and only the status is left to fill in.
  CopyBytes (FileInfo, &Info, sizeof (Info));
  FileInfo->AuthenticationStatus = Volume->AuthenticationStatus;
  return EFI_SUCCESS;
}

static
EFI_STATUS
EFIAPI
FvGetVolumeInfo (
  IN  CONST EFI_PEI_FIRMWARE_VOLUME_PPI  *This,
  IN  EFI_PEI_FV_HANDLE                  FvHandle,
  OUT EFI_FV_INFO                        *VolumeInfo
  )
{
  EFI_FIRMWARE_VOLUME_HEADER  Header;

  if ((FvHandle == NULL) || (VolumeInfo == NULL)) {
    return EFI_INVALID_PARAMETER;
  }

  //
  // The handle may not be a volume at all: read the header's fixed part
  // into a local before trusting any field.
  //
  CopyBytes (&Header, FvHandle, sizeof (Header));
  if (Header.Signature != EFI_FVH_SIGNATURE) {
    return EFI_INVALID_PARAMETER;
  }

  // Clearing first means that FvName reads as a zero GUID when the volume has no extended header,
  // or when the name would not fit inside the volume.
  ZeroBytes (VolumeInfo, sizeof (*VolumeInfo));
  VolumeInfo->FvAttributes = Header.Attributes;
  VolumeInfo->FvStart      = FvHandle;
  VolumeInfo->FvSize       = Header.FvLength;
  CopyBytes (&VolumeInfo->FvFormat, &Header.FileSystemGuid, sizeof (EFI_GUID));
  // The name GUID is the first field of the extended header, so only its 16 bytes need to fit: an
  // offset of 0x60 needs a volume of at least 0x70 bytes. The sum is made in 64 bits so that a
  // large offset cannot wrap past the check.
  if ((Header.ExtHeaderOffset != 0) &&
      ((UINT64)Header.ExtHeaderOffset + sizeof (EFI_GUID) <= Header.FvLength))
  {
    CopyBytes (&VolumeInfo->FvName, (UINT8 *)FvHandle + Header.ExtHeaderOffset, sizeof (EFI_GUID));
  }

  return EFI_SUCCESS;
}

// The section search over the data of one file, for the PPI of the given
// file system.
static
EFI_STATUS
SearchFileSections (
  IN  BOOLEAN              Ffs3Format,
  IN  EFI_SECTION_TYPE     SearchType,
  IN  UINTN                SearchInstance,
  IN  EFI_PEI_FILE_HANDLE  FileHandle,
  OUT VOID                 **SectionData,
  OUT UINTN                *SectionDataSize OPTIONAL,
  OUT UINT32               *AuthenticationStatus OPTIONAL
  )
{
  CONST EFI_FFS_FILE_HEADER  *File = (CONST EFI_FFS_FILE_HEADER *)FileHandle;
  PEI_FV_RECORD              *Volume;
  UINTN                      Length;
  UINTN                      HeaderSize;
  UINTN                      Remaining;
  UINT32                     FoundStatus;
  EFI_STATUS                 Status;

  // Bad arguments and unreadable files both give EFI_NOT_FOUND, so a caller cannot tell them from
  // a file that lacks the section.
  if ((SectionData == NULL) || (FileHandle == NULL) || !FileReadableByPpi (Ffs3Format, File, &Volume, &Length)) {
    return EFI_NOT_FOUND;
  }

  HeaderSize  = FileHeaderSize (File);
  // Instances count from zero, while SearchSections takes the number of matches still to be
  // reached: instance 0 becomes 1, the first match.
  Remaining   = SearchInstance + 1;
  FoundStatus = 0;
  Status      = SearchSections (
                  FetchPeiServicesPointer (),
                  SearchType,
                  &Remaining,
                  (CONST UINT8 *)File + HeaderSize,
                  Length - HeaderSize,
                  SectionData,
                  SectionDataSize,
                  &FoundStatus,
                  Ffs3Format
                  );
  // The status combines the bits of the volume with those gathered on the way to the section. It
  // is written only on success, so callers must not read it after an error.
  if (!EFI_ERROR (Status) && (AuthenticationStatus != NULL)) {
    *AuthenticationStatus = Volume->AuthenticationStatus | FoundStatus;
  }

  return Status;
}

// The format flag of the PPI that was called, not the volume's own GUID, decides whether large
// files may be read.
static
EFI_STATUS
EFIAPI
FvFindSectionByType2 (
  IN  CONST EFI_PEI_FIRMWARE_VOLUME_PPI  *This,
  IN  EFI_SECTION_TYPE                   SearchType,
  IN  UINTN                              SearchInstance,
  IN  EFI_PEI_FILE_HANDLE                FileHandle,
  OUT VOID                               **SectionData,
  OUT UINT32                             *AuthenticationStatus
  )
{
  return SearchFileSections (
           FvPpiPrivate (This)->Ffs3Format != 0,
           SearchType,
           SearchInstance,
           FileHandle,
           SectionData,
           NULL,
           AuthenticationStatus
           );
}

static
EFI_STATUS
EFIAPI
FvFindSectionByType (
  IN  CONST EFI_PEI_FIRMWARE_VOLUME_PPI  *This,
  IN  EFI_SECTION_TYPE                   SearchType,
  IN  EFI_PEI_FILE_HANDLE                FileHandle,
  OUT VOID                               **SectionData
  )
{
  UINT32  AuthenticationStatus;

  // The older member has no way to return a status, so it asks for the first instance and drops
  // the value.
  return FvFindSectionByType2 (This, SearchType, 0, FileHandle, SectionData, &AuthenticationStatus);
}

// The list is positional and must follow the member order of EFI_PEI_FIRMWARE_VOLUME_PPI.
#define PEI_FV_PPI_MEMBERS                                                        \
  { FvProcessVolume, FvFindFileByType, FvFindFileByName, FvGetFileInfo,          \
    FvGetVolumeInfo, FvFindSectionByType, FvGetFileInfo2, FvFindSectionByType2,  \
    EFI_PEI_FIRMWARE_VOLUME_PPI_SIGNATURE, EFI_PEI_FIRMWARE_VOLUME_PPI_REVISION }

// Both PPIs share their functions and differ only in the format flag, 0 here and 1 for FFS3, which
// the members read back through FvPpiPrivate.
static const PEI_FV_PPI_PRIVATE  mFfs2FvPpi = { PEI_FV_PPI_SIGNATURE, 0, PEI_FV_PPI_MEMBERS };
static const PEI_FV_PPI_PRIVATE  mFfs3FvPpi = { PEI_FV_PPI_SIGNATURE, 1, PEI_FV_PPI_MEMBERS };

//
// Descriptors carry non-constant pointers by their layout; nothing writes
// through them.
//
EFI_PEI_PPI_DESCRIPTOR  gPeiFfs2FvPpiDescriptor = {
  EFI_PEI_PPI_DESCRIPTOR_PPI | EFI_PEI_PPI_DESCRIPTOR_TERMINATE_LIST,
  const_cast<EFI_GUID *>(&gEfiFirmwareFileSystem2Guid),
  const_cast<EFI_PEI_FIRMWARE_VOLUME_PPI *>(&mFfs2FvPpi.Ppi)
};

// The file-system GUID doubles as the PPI's GUID, which is how FvInfoNotify can locate the PPI for
// a volume directly by its format.
EFI_PEI_PPI_DESCRIPTOR  gPeiFfs3FvPpiDescriptor = {
  EFI_PEI_PPI_DESCRIPTOR_PPI | EFI_PEI_PPI_DESCRIPTOR_TERMINATE_LIST,
  const_cast<EFI_GUID *>(&gEfiFirmwareFileSystem3Guid),
  const_cast<EFI_PEI_FIRMWARE_VOLUME_PPI *>(&mFfs3FvPpi.Ppi)
};

// Section search for the foundation's own use, which also returns the section's size, something
// the PPI members do not offer.
EFI_STATUS
FindFileSection (
  IN  PEI_FOUNDATION_PRIVATE  *PrivateData,
  IN  EFI_PEI_FILE_HANDLE     FileHandle,
  IN  EFI_SECTION_TYPE        SectionType,
  IN  UINTN                   Instance,
  OUT VOID                    **SectionData,
  OUT UINTN                   *SectionDataSize,
  OUT UINT32                  *AuthenticationStatus
  )
{
  PEI_FV_RECORD  *Volume = FindVolumeOfFile (PrivateData, FileHandle);

  if ((Volume == NULL) || (Volume->VolumePpi == NULL)) {
    return EFI_NOT_FOUND;
  }

  // The PPI is recognised by its address and not through FvPpiPrivate, because a record may hold a
  // PPI from another module that has no private record around it. Any such PPI counts as not FFS3,
  // so large files are refused.
  return SearchFileSections (
           Volume->VolumePpi == &mFfs3FvPpi.Ppi,
           SectionType,
           Instance,
           FileHandle,
           SectionData,
           SectionDataSize,
           AuthenticationStatus
           );
}
