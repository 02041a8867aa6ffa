/** @file
  The firmware-volume PPI: how the foundation reads the volumes of one file
  system format (one instance per format, installed under the format's
  GUID).
**/

#ifndef KOV_PPI_FIRMWARE_VOLUME_H_
#define KOV_PPI_FIRMWARE_VOLUME_H_

#include <PiPei.h>

// Abstracts a firmware file system behind a table of functions. ProcessVolume comes first: it
// turns a raw buffer into the volume handle that the searches take, and those yield the file
// handles that the info and section calls need. Handles have meaning only to the instance that
// issued them, so they must go back to the same PPI.
typedef struct _EFI_PEI_FIRMWARE_VOLUME_PPI  EFI_PEI_FIRMWARE_VOLUME_PPI;

typedef
EFI_STATUS
(EFIAPI *EFI_PEI_FV_PROCESS_FV)(
  IN  CONST EFI_PEI_FIRMWARE_VOLUME_PPI  *This,
  IN  VOID                               *Buffer,
  IN  UINTN                              BufferSize,
  OUT EFI_PEI_FV_HANDLE                  *FvHandle
  );

// FileHandle carries the search position in and the match out, so passing the last result
// continues after it.
typedef
EFI_STATUS
(EFIAPI *EFI_PEI_FV_FIND_FILE_TYPE)(
  IN     CONST EFI_PEI_FIRMWARE_VOLUME_PPI  *This,
  IN     EFI_FV_FILETYPE                    SearchType,
  IN     EFI_PEI_FV_HANDLE                  FvHandle,
  IN OUT EFI_PEI_FILE_HANDLE                *FileHandle
  );

// FvHandle is passed by address here, unlike in the search by type, because the call can also
// write it.
typedef
EFI_STATUS
(EFIAPI *EFI_PEI_FV_FIND_FILE_NAME)(
  IN     CONST EFI_PEI_FIRMWARE_VOLUME_PPI  *This,
  IN     CONST EFI_GUID                     *FileName,
  IN OUT EFI_PEI_FV_HANDLE                  *FvHandle,
  OUT    EFI_PEI_FILE_HANDLE                *FileHandle
  );

typedef
EFI_STATUS
(EFIAPI *EFI_PEI_FV_GET_FILE_INFO)(
  IN  CONST EFI_PEI_FIRMWARE_VOLUME_PPI  *This,
  IN  EFI_PEI_FILE_HANDLE                FileHandle,
  OUT EFI_FV_FILE_INFO                   *FileInfo
  );

typedef
EFI_STATUS
(EFIAPI *EFI_PEI_FV_GET_FILE_INFO2)(
  IN  CONST EFI_PEI_FIRMWARE_VOLUME_PPI  *This,
  IN  EFI_PEI_FILE_HANDLE                FileHandle,
  OUT EFI_FV_FILE_INFO2                  *FileInfo
  );

typedef
EFI_STATUS
(EFIAPI *EFI_PEI_FV_GET_INFO)(
  IN  CONST EFI_PEI_FIRMWARE_VOLUME_PPI  *This,
  IN  EFI_PEI_FV_HANDLE                  FvHandle,
  OUT EFI_FV_INFO                        *VolumeInfo
  );

typedef
EFI_STATUS
(EFIAPI *EFI_PEI_FV_FIND_SECTION)(
  IN  CONST EFI_PEI_FIRMWARE_VOLUME_PPI  *This,
  IN  EFI_SECTION_TYPE                   SearchType,
  IN  EFI_PEI_FILE_HANDLE                FileHandle,
  OUT VOID                               **SectionData
  );

// SearchInstance selects among sections of the same type, and AuthenticationStatus reports on the
// one found.
typedef
EFI_STATUS
(EFIAPI *EFI_PEI_FV_FIND_SECTION2)(
  IN  CONST EFI_PEI_FIRMWARE_VOLUME_PPI  *This,
  IN  EFI_SECTION_TYPE                   SearchType,
  IN  UINTN                              SearchInstance,
  IN  EFI_PEI_FILE_HANDLE                FileHandle,
  OUT VOID                               **SectionData,
  OUT UINT32                             *AuthenticationStatus
  );

#define EFI_PEI_FIRMWARE_VOLUME_PPI_SIGNATURE  SIGNATURE_32 ('P', 'F', 'V', 'P')
#define EFI_PEI_FIRMWARE_VOLUME_PPI_REVISION   0x00010030

// The second forms follow the original six functions instead of sitting beside their older
// versions, so the earlier offsets stay the same. Signature and Revision come after all the
// pointers.
struct _EFI_PEI_FIRMWARE_VOLUME_PPI {
  EFI_PEI_FV_PROCESS_FV        ProcessVolume;
  EFI_PEI_FV_FIND_FILE_TYPE    FindFileByType;
  EFI_PEI_FV_FIND_FILE_NAME    FindFileByName;
  EFI_PEI_FV_GET_FILE_INFO     GetFileInfo;
  EFI_PEI_FV_GET_INFO          GetVolumeInfo;
  EFI_PEI_FV_FIND_SECTION      FindSectionByType;
  EFI_PEI_FV_GET_FILE_INFO2    GetFileInfo2;
  EFI_PEI_FV_FIND_SECTION2     FindSectionByType2;
  UINT32                       Signature;
  UINT32                       Revision;
};

// Eight pointers and two 32-bit fields: 40 bytes with 4-byte pointers, 72 with 8-byte ones.
static_assert (sizeof (EFI_PEI_FIRMWARE_VOLUME_PPI) == 8 * sizeof (VOID *) + 8, "EFI_PEI_FIRMWARE_VOLUME_PPI layout");

#endif // KOV_PPI_FIRMWARE_VOLUME_H_
