/** @file
  The foundation's firmware-volume unit: its two firmware-volume PPIs (one
  per file system format), the walk over a volume's files and the section
  search.
**/

#ifndef KOV_PEI_FW_VOL_INTERNAL_H_
#define KOV_PEI_FW_VOL_INTERNAL_H_

#include "../PeiMain.h"

#include <Ppi/FirmwareVolume.h>

#define PEI_FV_PPI_SIGNATURE  SIGNATURE_32 ('P', 'F', 'W', 'V')

typedef struct {
  UINT32                         Signature;
  UINT32                         Ffs3Format;   ///< 1 for the third file system, 0 for the second
  EFI_PEI_FIRMWARE_VOLUME_PPI    Ppi;
} PEI_FV_PPI_PRIVATE;

#define PEI_FV_PPI_PRIVATE_FROM_PPI(FvPpi) \
  CR (FvPpi, PEI_FV_PPI_PRIVATE, Ppi, PEI_FV_PPI_SIGNATURE)

inline constexpr CHAR8  kLargeFileInFfs2[] = "It is a FFS3 formatted file: %g in a non-FFS3 formatted FV.\n";

/// The file's state: the highest set bit of State, after inversion when
/// the volume's erased bytes read as ones.
UINT8
FileStateOf (
  IN CONST EFI_FIRMWARE_VOLUME_HEADER  *Volume,
  IN CONST EFI_FFS_FILE_HEADER         *File
  );

BOOLEAN
FileIsLarge (
  IN CONST EFI_FFS_FILE_HEADER  *File
  );

/// 24, or 32 for a large file.
UINTN
FileHeaderSize (
  IN CONST EFI_FFS_FILE_HEADER  *File
  );

/// The file's length when it is sound: at least its header, not past the
/// Available bytes of the volume that follow its start, and, for a large
/// file, an extended size that a small file could not have held.
BOOLEAN
FileLengthOf (
  IN  CONST EFI_FFS_FILE_HEADER  *File,
  IN  UINTN                      Available,
  OUT UINTN                      *Length
  );

/// The volume whose bytes hold FileHandle (the one with the highest base
/// when several do), or null.
PEI_FV_RECORD *
FindVolumeOfFile (
  IN PEI_FOUNDATION_PRIVATE     *PrivateData,
  IN CONST EFI_PEI_FILE_HANDLE  FileHandle
  );

/// The volume record whose FvHandle is VolumeHandle, or null.
PEI_FV_RECORD *
FindVolumeByHandle (
  IN PEI_FOUNDATION_PRIVATE   *PrivateData,
  IN CONST EFI_PEI_FV_HANDLE  VolumeHandle
  );

/// The next file of the volume after *FileHandle (null: the first file)
/// that has the name FileName, or, without a name, the search type; a
/// corrupt file ends the search.  *FileHandle is null when nothing matched.
EFI_STATUS
WalkVolumeFiles (
  IN     CONST EFI_PEI_FV_HANDLE  FvHandle,
  IN     CONST EFI_GUID           *FileName OPTIONAL,
  IN     EFI_FV_FILETYPE          SearchType,
  IN OUT EFI_PEI_FILE_HANDLE      *FileHandle
  );

/// Searches SectionsLength bytes of sections for the *Remaining-th section
/// of SectionType, extracting compressed and GUID-defined sections on the
/// way.  *Remaining counts down across the nested searches.  The data's
/// size goes to *SectionDataSize when it is given.
EFI_STATUS
SearchSections (
  IN     CONST EFI_PEI_SERVICES  **PeiServices,
  IN     EFI_SECTION_TYPE        SectionType,
  IN OUT UINTN                   *Remaining,
  IN     CONST VOID              *Sections,
  IN     UINTN                   SectionsLength,
  OUT    VOID                    **SectionData,
  OUT    UINTN                   *SectionDataSize OPTIONAL,
  OUT    UINT32                  *AuthenticationStatus,
  IN     BOOLEAN                 Ffs3Format
  );

/// The Instance-th section of SectionType in the file, searched as the
/// file's volume PPI would search it, with the data's size.
EFI_STATUS
FindFileSection (
  IN  PEI_FOUNDATION_PRIVATE  *PrivateData,
  IN  EFI_PEI_FILE_HANDLE     FileHandle,
  IN  EFI_SECTION_TYPE        SectionType,
  IN  UINTN                   Instance,
  OUT VOID                    **SectionData,
  OUT UINTN                   *SectionDataSize,
  OUT UINT32                  *AuthenticationStatus
  );

#endif // KOV_PEI_FW_VOL_INTERNAL_H_
