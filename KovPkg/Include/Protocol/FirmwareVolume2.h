/** @file
  Firmware volume 2: the files of a firmware volume, read by name, and the
  sections inside them.
**/

#ifndef KOV_PROTOCOL_FIRMWARE_VOLUME2_H_
#define KOV_PROTOCOL_FIRMWARE_VOLUME2_H_

#include <Pi/PiFirmwareFile.h>
#include <Pi/PiFirmwareVolume.h>
#include <Uefi/UefiBaseType.h>

// Gives access to a firmware volume through function pointers that the volume's driver supplies. A
// caller either knows a file's GUID name and passes it to ReadFile or ReadSection, or walks the
// volume with GetNextFile and uses the names that it returns. The walk keeps its position in a
// caller-owned buffer of KeySize bytes, so KeySize must be read before the first step. WriteFile
// takes an array of file records and a policy for the whole batch.
inline constexpr EFI_GUID  gEfiFirmwareVolume2ProtocolGuid = {
  0x220E73B6, 0x6BDB, 0x4413, { 0x84, 0x05, 0xB9, 0x74, 0xB1, 0x08, 0x61, 0x9A }
};

typedef struct _EFI_FIRMWARE_VOLUME2_PROTOCOL EFI_FIRMWARE_VOLUME2_PROTOCOL;

template <>
inline constexpr EFI_GUID  kProtocolGuid<EFI_FIRMWARE_VOLUME2_PROTOCOL> = gEfiFirmwareVolume2ProtocolGuid;

typedef UINT64 EFI_FV_ATTRIBUTES;
typedef UINT32 EFI_FV_FILE_ATTRIBUTES;
typedef UINT32 EFI_FV_WRITE_POLICY;

// Values for WritePolicy. The reliable policy asks that a power failure during the update leave
// either the old or the new files in place.
#define EFI_FV_UNRELIABLE_WRITE  0x00000000
#define EFI_FV_RELIABLE_WRITE    0x00000001

// One file for WriteFile, which receives an array of NumberOfFiles such records. Buffer holds the
// file's contents without the file header; a single record with BufferSize 0 asks for the file to
// be deleted.
typedef struct {
  EFI_GUID                  *NameGuid;
  EFI_FV_FILETYPE           Type;
  EFI_FV_FILE_ATTRIBUTES    FileAttributes;
  VOID                      *Buffer;
  UINT32                    BufferSize;
} EFI_FV_WRITE_FILE_DATA;

typedef
EFI_STATUS
(EFIAPI *EFI_FV_GET_ATTRIBUTES)(
  IN  CONST EFI_FIRMWARE_VOLUME2_PROTOCOL  *This,
  OUT EFI_FV_ATTRIBUTES                    *FvAttributes
  );

// FvAttributes carries the wanted settings in and the volume's resulting attributes out, so the
// caller's value is overwritten.
typedef
EFI_STATUS
(EFIAPI *EFI_FV_SET_ATTRIBUTES)(
  IN     CONST EFI_FIRMWARE_VOLUME2_PROTOCOL  *This,
  IN OUT EFI_FV_ATTRIBUTES                    *FvAttributes
  );

// A null Buffer asks for the size, type and attributes alone; a null *Buffer makes the volume
// allocate from pool, and the caller frees the result. A caller's buffer that is too small is
// filled with truncated data under a warning status, which EFI_ERROR does not catch.
typedef
EFI_STATUS
(EFIAPI *EFI_FV_READ_FILE)(
  IN     CONST EFI_FIRMWARE_VOLUME2_PROTOCOL  *This,
  IN     CONST EFI_GUID                       *NameGuid,
  IN OUT VOID                                 **Buffer,
  IN OUT UINTN                                *BufferSize,
  OUT    EFI_FV_FILETYPE                      *FoundType,
  OUT    EFI_FV_FILE_ATTRIBUTES               *FileAttributes,
  OUT    UINT32                               *AuthenticationStatus
  );

//
// A null *Buffer makes the volume allocate the section from pool; the
// caller frees it.
//
typedef
EFI_STATUS
(EFIAPI *EFI_FV_READ_SECTION)(
  IN     CONST EFI_FIRMWARE_VOLUME2_PROTOCOL  *This,
  IN     CONST EFI_GUID                       *NameGuid,
  IN     EFI_SECTION_TYPE                     SectionType,
  IN     UINTN                                SectionInstance,
  IN OUT VOID                                 **Buffer,
  IN OUT UINTN                                *BufferSize,
  OUT    UINT32                               *AuthenticationStatus
  );

typedef
EFI_STATUS
(EFIAPI *EFI_FV_WRITE_FILE)(
  IN CONST EFI_FIRMWARE_VOLUME2_PROTOCOL  *This,
  IN UINT32                               NumberOfFiles,
  IN EFI_FV_WRITE_POLICY                  WritePolicy,
  IN EFI_FV_WRITE_FILE_DATA               *FileData
  );

// Zero the KeySize bytes at Key before the first call and leave them alone between calls. FileType
// is the filter on entry and the type found on return, so set it again before each step; otherwise
// a search for all types narrows to the type of the last file. EFI_NOT_FOUND ends the walk.
typedef
EFI_STATUS
(EFIAPI *EFI_FV_GET_NEXT_FILE)(
  IN     CONST EFI_FIRMWARE_VOLUME2_PROTOCOL  *This,
  IN OUT VOID                                 *Key,
  IN OUT EFI_FV_FILETYPE                      *FileType,
  OUT    EFI_GUID                             *NameGuid,
  OUT    EFI_FV_FILE_ATTRIBUTES               *Attributes,
  OUT    UINTN                                *Size
  );

// InformationType is a GUID that selects the layout of Buffer. BufferSize is the capacity on entry
// and the size of the data on return.
typedef
EFI_STATUS
(EFIAPI *EFI_FV_GET_INFO)(
  IN     CONST EFI_FIRMWARE_VOLUME2_PROTOCOL  *This,
  IN     CONST EFI_GUID                       *InformationType,
  IN OUT UINTN                                *BufferSize,
  OUT    VOID                                 *Buffer
  );

typedef
EFI_STATUS
(EFIAPI *EFI_FV_SET_INFO)(
  IN CONST EFI_FIRMWARE_VOLUME2_PROTOCOL  *This,
  IN CONST EFI_GUID                       *InformationType,
  IN UINTN                                BufferSize,
  IN CONST VOID                           *Buffer
  );

struct _EFI_FIRMWARE_VOLUME2_PROTOCOL {
  EFI_FV_GET_ATTRIBUTES    GetVolumeAttributes;
  EFI_FV_SET_ATTRIBUTES    SetVolumeAttributes;
  EFI_FV_READ_FILE         ReadFile;
  EFI_FV_READ_SECTION      ReadSection;
  EFI_FV_WRITE_FILE        WriteFile;
  EFI_FV_GET_NEXT_FILE     GetNextFile;
  // Byte count of the GetNextFile key, which the volume's driver chooses; callers must allocate
  // this many and not assume a size.
  UINT32                   KeySize;
  EFI_HANDLE               ParentHandle;
  EFI_FV_GET_INFO          GetInfo;
  EFI_FV_SET_INFO          SetInfo;
};

static_assert (OFFSET_OF (EFI_FIRMWARE_VOLUME2_PROTOCOL, ReadSection) == 3 * sizeof (VOID *),
               "EFI_FIRMWARE_VOLUME2_PROTOCOL layout");
// KeySize has 4 bytes but takes a whole pointer slot on 64-bit builds: it sits at 48, and padding
// puts ParentHandle at 56, which is 7 * 8.
static_assert (OFFSET_OF (EFI_FIRMWARE_VOLUME2_PROTOCOL, ParentHandle) == 7 * sizeof (VOID *),
               "EFI_FIRMWARE_VOLUME2_PROTOCOL layout");
static_assert (sizeof (EFI_FIRMWARE_VOLUME2_PROTOCOL) == 10 * sizeof (VOID *), "EFI_FIRMWARE_VOLUME2_PROTOCOL layout");

#endif // KOV_PROTOCOL_FIRMWARE_VOLUME2_H_
