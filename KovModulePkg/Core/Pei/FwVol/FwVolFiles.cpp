/** @file
  The files of a firmware volume: their states, lengths and checksums, and
  the walk from one file to the next.

  Volumes come from flash and from modules, so every length read from a
  volume or a file is checked against the bytes that contain it before it
  is used; a length that does not fit makes the file corrupt, which ends
  the walk like a bad checksum does.
**/

#include "FwVolInternal.h"

#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/HobLib.h>
#include <Library/PeiServicesTablePointerLib.h>
#include <Ppi/Decompress.h>
#include <Ppi/GuidedSectionExtraction.h>

namespace {

constexpr UINT32  kLargeSectionSize = 0xFFFFFF;

constexpr CHAR8  kLargeFileFound[]  = "Found a FFS3 formatted file: %g in a non-FFS3 formatted FV.\n";

BOOLEAN
VolumeIsFfs3 (
  IN CONST EFI_FIRMWARE_VOLUME_HEADER  *Volume
  )
{
  return CompareGuid (&Volume->FileSystemGuid, &gEfiFirmwareFileSystem3Guid);
}

UINT8
ByteSum (
  IN CONST UINT8  *Bytes,
  IN UINTN        Count
  )
{
  UINT8  Sum = 0;

  while (Count-- != 0) {
    Sum = (UINT8)(Sum + *Bytes++);
  }

  return Sum;
}

// Header checksum over a copy with the state and data-checksum bytes
// cleared, and the data checksum (0xAA unless the file carries one).
BOOLEAN
FileChecksumsHold (
  IN CONST EFI_FFS_FILE_HEADER  *File,
  IN UINTN                      Length
  )
{
  EFI_FFS_FILE_HEADER2  Header;
  UINTN                 HeaderSize = FileHeaderSize (File);
  UINT8                 Expected;

  CopyBytes (&Header, File, HeaderSize);
  Header.State                         = 0;
  Header.IntegrityCheck.Checksum.File  = 0;
  if (ByteSum ((CONST UINT8 *)&Header, HeaderSize) != 0) {
    return FALSE;
  }

  Expected = FFS_FIXED_CHECKSUM;
  if ((File->Attributes & FFS_ATTRIB_CHECKSUM) != 0) {
    Expected = (UINT8)(0x100 - ByteSum ((CONST UINT8 *)File + HeaderSize, Length - HeaderSize));
  }

  return File->IntegrityCheck.Checksum.File == Expected;
}

BOOLEAN
FileMatches (
  IN CONST EFI_FFS_FILE_HEADER  *File,
  IN CONST EFI_GUID             *FileName OPTIONAL,
  IN EFI_FV_FILETYPE            SearchType
  )
{
  if (FileName != NULL) {
    return CompareGuid (&File->Name, FileName);
  }

  if (SearchType == PEI_DISPATCHABLE_FILE_TYPES) {
    return (File->Type == EFI_FV_FILETYPE_PEIM) ||
           (File->Type == EFI_FV_FILETYPE_COMBINED_PEIM_DRIVER) ||
           (File->Type == EFI_FV_FILETYPE_FIRMWARE_VOLUME_IMAGE);
  }

  return ((File->Type == SearchType) || (SearchType == EFI_FV_FILETYPE_ALL)) &&
         (File->Type != EFI_FV_FILETYPE_FFS_PAD);
}

// The offset of the first file: after the extended header when there is
// one, else after the header, rounded up to 8; FALSE when that lies
// outside the volume.
BOOLEAN
FirstFileOffset (
  IN  CONST EFI_FIRMWARE_VOLUME_HEADER  *Volume,
  OUT UINT64                            *Offset
  )
{
  UINT64  Start = Volume->HeaderLength;

  if (Volume->ExtHeaderOffset != 0) {
    if ((UINT64)Volume->ExtHeaderOffset + sizeof (EFI_FIRMWARE_VOLUME_EXT_HEADER) > Volume->FvLength) {
      return FALSE;
    }

    //
    // The extended header lies wherever its offset says, aligned or not.
    //
    Start = (UINT64)Volume->ExtHeaderOffset +
            LoadU32 ((CONST UINT8 *)Volume + Volume->ExtHeaderOffset + OFFSET_OF (EFI_FIRMWARE_VOLUME_EXT_HEADER, ExtHeaderSize));
  }

  *Offset = ALIGN_VALUE (Start, 8);
  return *Offset <= Volume->FvLength;
}

} // namespace

// The file's state: the highest set bit of State, after inversion when the
// volume's erased bytes read as ones.
UINT8
FileStateOf (
  IN CONST EFI_FIRMWARE_VOLUME_HEADER  *Volume,
  IN CONST EFI_FFS_FILE_HEADER         *File
  )
{
  UINT8  State = File->State;

  if ((Volume->Attributes & EFI_FVB2_ERASE_POLARITY) != 0) {
    State = (UINT8) ~State;
  }

  for (UINT8 Bit = 0x80; Bit != 0; Bit >>= 1) {
    if ((State & Bit) != 0) {
      return Bit;
    }
  }

  return 0;
}

BOOLEAN
FileIsLarge (
  IN CONST EFI_FFS_FILE_HEADER  *File
  )
{
  return (File->Attributes & FFS_ATTRIB_LARGE_FILE) != 0;
}

UINTN
FileHeaderSize (
  IN CONST EFI_FFS_FILE_HEADER  *File
  )
{
  return FileIsLarge (File) ? sizeof (EFI_FFS_FILE_HEADER2) : sizeof (EFI_FFS_FILE_HEADER);
}

// The file's length when it is sound: at least its header, not past the
// Available bytes of the volume that follow its start, and, for a large
// file, an extended size that a small file could not have held.
BOOLEAN
FileLengthOf (
  IN  CONST EFI_FFS_FILE_HEADER  *File,
  IN  UINTN                      Available,
  OUT UINTN                      *Length
  )
{
  UINTN  HeaderSize = FileHeaderSize (File);
  UINT64 Size;

  if (Available < HeaderSize) {
    return FALSE;
  }

  if (FileIsLarge (File)) {
    Size = LoadU32 ((CONST UINT8 *)File + OFFSET_OF (EFI_FFS_FILE_HEADER2, ExtendedSize));
    if (Size <= kLargeSectionSize) {
      return FALSE;
    }
  } else {
    Size = File->Size[0] | ((UINT32)File->Size[1] << 8) | ((UINT32)File->Size[2] << 16);
  }

  if ((Size < HeaderSize) || (Size > Available)) {
    return FALSE;
  }

  *Length = (UINTN)Size;
  return TRUE;
}


PEI_FV_RECORD *
FindVolumeOfFile (
  IN PEI_FOUNDATION_PRIVATE     *PrivateData,
  IN CONST EFI_PEI_FILE_HANDLE  FileHandle
  )
{
  PEI_FV_RECORD  *Best = NULL;
  UINTN          File  = (UINTN)FileHandle;

  for (UINTN Index = 0; Index < PrivateData->FvCount; Index++) {
    PEI_FV_RECORD  *Record = &PrivateData->Fv[Index];
    UINTN          Base    = (UINTN)Record->FvHandle;

    if ((Record->VolumeHeader == NULL) || (File <= Base) || (File - Base > Record->VolumeHeader->FvLength - 1)) {
      continue;
    }

    if ((Best == NULL) || (Base > (UINTN)Best->FvHandle)) {
      Best = Record;
    }
  }

  return Best;
}

PEI_FV_RECORD *
FindVolumeByHandle (
  IN PEI_FOUNDATION_PRIVATE   *PrivateData,
  IN CONST EFI_PEI_FV_HANDLE  VolumeHandle
  )
{
  for (UINTN Index = 0; Index < PrivateData->FvCount; Index++) {
    if (PrivateData->Fv[Index].FvHandle == VolumeHandle) {
      return &PrivateData->Fv[Index];
    }
  }

  return NULL;
}

EFI_STATUS
WalkVolumeFiles (
  IN     CONST EFI_PEI_FV_HANDLE  FvHandle,
  IN     CONST EFI_GUID           *FileName OPTIONAL,
  IN     EFI_FV_FILETYPE          SearchType,
  IN OUT EFI_PEI_FILE_HANDLE      *FileHandle
  )
{
  CONST EFI_FIRMWARE_VOLUME_HEADER  *Volume = (CONST EFI_FIRMWARE_VOLUME_HEADER *)FvHandle;
  CONST UINT8                       *Base   = (CONST UINT8 *)FvHandle;
  BOOLEAN                           Ffs3Format;
  UINT64                            FvLength;
  UINT64                            Offset;
  UINTN                             Length;

  Ffs3Format = VolumeIsFfs3 (Volume);
  FvLength   = Volume->FvLength;

  //
  // A volume that would wrap the address space cannot be walked.
  //
  if (FvLength > (UINT64)MAX_ADDRESS - (UINTN)Base + 1) {
    *FileHandle = NULL;
    return EFI_NOT_FOUND;
  }

  if ((FileName != NULL) || (*FileHandle == NULL)) {
    if (!FirstFileOffset (Volume, &Offset)) {
      *FileHandle = NULL;
      return EFI_NOT_FOUND;
    }
  } else {
    CONST EFI_FFS_FILE_HEADER  *Current = (CONST EFI_FFS_FILE_HEADER *)*FileHandle;

    Offset = (UINTN)((CONST UINT8 *)Current - Base);
    if ((Offset >= FvLength) || !FileLengthOf (Current, (UINTN)(FvLength - Offset), &Length)) {
      *FileHandle = NULL;
      return EFI_NOT_FOUND;
    }

    if (FileIsLarge (Current) && !Ffs3Format) {
      DEBUG ((DEBUG_ERROR, kLargeFileInFfs2, &Current->Name));
    }

    Offset = ALIGN_VALUE (Offset + Length, 8);
  }

  *FileHandle = NULL;
  while (FvLength > sizeof (EFI_FFS_FILE_HEADER) && Offset < FvLength - sizeof (EFI_FFS_FILE_HEADER)) {
    CONST EFI_FFS_FILE_HEADER  *File     = (CONST EFI_FFS_FILE_HEADER *)(Base + Offset);
    UINTN                      Available = (UINTN)(FvLength - Offset);

    switch (FileStateOf (Volume, File)) {
      case EFI_FILE_HEADER_CONSTRUCTION:
      case EFI_FILE_HEADER_INVALID:
        if (FileIsLarge (File) && !Ffs3Format) {
          DEBUG ((DEBUG_ERROR, kLargeFileFound, &File->Name));
        }

        Offset += FileHeaderSize (File);
        break;

      case EFI_FILE_DELETED:
        if (!FileLengthOf (File, Available, &Length)) {
          return EFI_NOT_FOUND;
        }

        if (FileIsLarge (File) && !Ffs3Format) {
          DEBUG ((DEBUG_ERROR, kLargeFileFound, &File->Name));
        }

        Offset = ALIGN_VALUE (Offset + Length, 8);
        break;

      case EFI_FILE_DATA_VALID:
      case EFI_FILE_MARKED_FOR_UPDATE:
        if (!FileLengthOf (File, Available, &Length) || !FileChecksumsHold (File, Length)) {
          return EFI_NOT_FOUND;
        }

        if (FileIsLarge (File) && !Ffs3Format) {
          DEBUG ((DEBUG_ERROR, kLargeFileFound, &File->Name));
        } else if (FileMatches (File, FileName, SearchType)) {
          *FileHandle = (EFI_PEI_FILE_HANDLE)File;
          return EFI_SUCCESS;
        }

        Offset = ALIGN_VALUE (Offset + Length, 8);
        break;

      default:
        //
        // No state bit, header valid without data, or a state beyond the
        // defined ones: the free space of the volume starts here.
        //
        return EFI_NOT_FOUND;
    }
  }

  return EFI_NOT_FOUND;
}

