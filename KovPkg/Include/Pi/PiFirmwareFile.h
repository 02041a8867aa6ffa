/** @file
  Firmware file and section layout: the file headers, file types,
  attributes (with the data-alignment encoding) and states, the section
  headers, section types and the section records.

  The build tools write these records and the early phase reads them in
  place, so every offset is fixed by static_asserts.
**/

#ifndef KOV_PI_FIRMWARE_FILE_H_
#define KOV_PI_FIRMWARE_FILE_H_

#include <Uefi/UefiBaseType.h>

//
// File header and data checksums.  The header checksum makes the bytes of
// the header sum to zero with State and the data checksum taken as zero.
// Without FFS_ATTRIB_CHECKSUM the data checksum is FFS_FIXED_CHECKSUM.
//
typedef union {
  struct {
    UINT8    Header;
    UINT8    File;
  } Checksum;
  UINT16    Checksum16;
} EFI_FFS_INTEGRITY_CHECK;

#define FFS_FIXED_CHECKSUM  0xAA

typedef UINT8 EFI_FV_FILETYPE;
typedef UINT8 EFI_FFS_FILE_ATTRIBUTES;
typedef UINT8 EFI_FFS_FILE_STATE;

#define EFI_FV_FILETYPE_ALL                    0x00
#define EFI_FV_FILETYPE_RAW                    0x01
#define EFI_FV_FILETYPE_FREEFORM               0x02
#define EFI_FV_FILETYPE_SECURITY_CORE          0x03
#define EFI_FV_FILETYPE_PEI_CORE               0x04
#define EFI_FV_FILETYPE_DXE_CORE               0x05
#define EFI_FV_FILETYPE_PEIM                   0x06
#define EFI_FV_FILETYPE_DRIVER                 0x07
#define EFI_FV_FILETYPE_COMBINED_PEIM_DRIVER   0x08
#define EFI_FV_FILETYPE_APPLICATION            0x09
#define EFI_FV_FILETYPE_MM                     0x0A
#define EFI_FV_FILETYPE_FIRMWARE_VOLUME_IMAGE  0x0B
#define EFI_FV_FILETYPE_COMBINED_MM_DXE        0x0C
#define EFI_FV_FILETYPE_MM_CORE                0x0D
#define EFI_FV_FILETYPE_MM_STANDALONE          0x0E
#define EFI_FV_FILETYPE_MM_CORE_STANDALONE     0x0F
#define EFI_FV_FILETYPE_OEM_MIN                0xC0
#define EFI_FV_FILETYPE_OEM_MAX                0xDF
#define EFI_FV_FILETYPE_DEBUG_MIN              0xE0
#define EFI_FV_FILETYPE_DEBUG_MAX              0xEF
#define EFI_FV_FILETYPE_FFS_MIN                0xF0
#define EFI_FV_FILETYPE_FFS_MAX                0xFF
#define EFI_FV_FILETYPE_FFS_PAD                0xF0

//
// File attributes.  The data alignment is an index into a table of
// alignment exponents: bits 3-5, plus 8 when FFS_ATTRIB_DATA_ALIGNMENT_2 is
// set (kFfsDataAlignmentExponent).
//
#define FFS_ATTRIB_LARGE_FILE         0x01
#define FFS_ATTRIB_DATA_ALIGNMENT_2   0x02
#define FFS_ATTRIB_FIXED              0x04
#define FFS_ATTRIB_DATA_ALIGNMENT     0x38
#define FFS_ATTRIB_CHECKSUM           0x40

#define FFS_ATTRIB_DATA_ALIGNMENT_SHIFT  3

inline constexpr UINT8  kFfsDataAlignmentExponent[16] = {
  0, 4, 7, 9, 10, 12, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24
};

//
// File states.  They are written by clearing bits of an erased byte, so in
// a volume with erase polarity 1 they are stored inverted; the highest set
// bit decides.
//
#define EFI_FILE_HEADER_CONSTRUCTION  0x01
#define EFI_FILE_HEADER_VALID         0x02
#define EFI_FILE_DATA_VALID           0x04
#define EFI_FILE_MARKED_FOR_UPDATE    0x08
#define EFI_FILE_DELETED              0x10
#define EFI_FILE_HEADER_INVALID       0x20

typedef struct {
  EFI_GUID                   Name;
  EFI_FFS_INTEGRITY_CHECK    IntegrityCheck;
  EFI_FV_FILETYPE            Type;
  EFI_FFS_FILE_ATTRIBUTES    Attributes;
  UINT8                      Size[3];
  EFI_FFS_FILE_STATE         State;
} EFI_FFS_FILE_HEADER;

//
// A large file (FFS_ATTRIB_LARGE_FILE, third file system only) keeps Size
// at zero and its length in ExtendedSize.
//
typedef struct {
  EFI_GUID                   Name;
  EFI_FFS_INTEGRITY_CHECK    IntegrityCheck;
  EFI_FV_FILETYPE            Type;
  EFI_FFS_FILE_ATTRIBUTES    Attributes;
  UINT8                      Size[3];
  EFI_FFS_FILE_STATE         State;
  UINT64                     ExtendedSize;
} EFI_FFS_FILE_HEADER2;

#define MAX_FFS_SIZE  0x1000000

//
// Sections.  A 24-bit Size of 0xFFFFFF means the UINT32 ExtendedSize of
// the second header form follows.  Sections are 4-byte aligned within their
// file.
//
typedef UINT8 EFI_SECTION_TYPE;

#define EFI_SECTION_ALL                    0x00
#define EFI_SECTION_COMPRESSION            0x01
#define EFI_SECTION_GUID_DEFINED           0x02
#define EFI_SECTION_DISPOSABLE             0x03
#define EFI_SECTION_PE32                   0x10
#define EFI_SECTION_PIC                    0x11
#define EFI_SECTION_TE                     0x12
#define EFI_SECTION_DXE_DEPEX              0x13
#define EFI_SECTION_VERSION                0x14
#define EFI_SECTION_USER_INTERFACE         0x15
#define EFI_SECTION_COMPATIBILITY16        0x16
#define EFI_SECTION_FIRMWARE_VOLUME_IMAGE  0x17
#define EFI_SECTION_FREEFORM_SUBTYPE_GUID  0x18
#define EFI_SECTION_RAW                    0x19
#define EFI_SECTION_PEI_DEPEX              0x1B
#define EFI_SECTION_MM_DEPEX               0x1C

#define MAX_SECTION_SIZE  0x1000000

typedef struct {
  UINT8               Size[3];
  EFI_SECTION_TYPE    Type;
} EFI_COMMON_SECTION_HEADER;

typedef struct {
  UINT8               Size[3];
  EFI_SECTION_TYPE    Type;
  UINT32              ExtendedSize;
} EFI_COMMON_SECTION_HEADER2;

//
// The section records are byte-packed: the compression section's header is
// 9 bytes long.
//
#pragma pack(push, 1)

#define EFI_NOT_COMPRESSED        0x00
#define EFI_STANDARD_COMPRESSION  0x01

typedef struct {
  EFI_COMMON_SECTION_HEADER    CommonHeader;
  UINT32                       UncompressedLength;
  UINT8                        CompressionType;
} EFI_COMPRESSION_SECTION;

//
// GUID-defined section: the data the GUID's extraction produces begins at
// DataOffset from the section's start.
//
#define EFI_GUIDED_SECTION_PROCESSING_REQUIRED  0x01
#define EFI_GUIDED_SECTION_AUTH_STATUS_VALID    0x02

typedef struct {
  EFI_COMMON_SECTION_HEADER    CommonHeader;
  EFI_GUID                     SectionDefinitionGuid;
  UINT16                       DataOffset;
  UINT16                       Attributes;
} EFI_GUID_DEFINED_SECTION;

typedef struct {
  EFI_COMMON_SECTION_HEADER    CommonHeader;
  UINT16                       BuildNumber;
  CHAR16                       VersionString[1];
} EFI_VERSION_SECTION;

typedef struct {
  EFI_COMMON_SECTION_HEADER    CommonHeader;
  CHAR16                       FileNameString[1];
} EFI_USER_INTERFACE_SECTION;

typedef struct {
  EFI_COMMON_SECTION_HEADER    CommonHeader;
  EFI_GUID                     SubTypeGuid;
} EFI_FREEFORM_SUBTYPE_GUID_SECTION;

#pragma pack(pop)

//
// Sections whose whole content follows the common header.
//
typedef EFI_COMMON_SECTION_HEADER EFI_PE32_SECTION;
typedef EFI_COMMON_SECTION_HEADER EFI_TE_SECTION;
typedef EFI_COMMON_SECTION_HEADER EFI_PIC_SECTION;
typedef EFI_COMMON_SECTION_HEADER EFI_RAW_SECTION;
typedef EFI_COMMON_SECTION_HEADER EFI_PEI_DEPEX_SECTION;
typedef EFI_COMMON_SECTION_HEADER EFI_DXE_DEPEX_SECTION;
typedef EFI_COMMON_SECTION_HEADER EFI_FIRMWARE_VOLUME_IMAGE_SECTION;
typedef EFI_COMMON_SECTION_HEADER EFI_COMPATIBILITY16_SECTION;
typedef EFI_COMMON_SECTION_HEADER EFI_DISPOSABLE_SECTION;

static_assert (sizeof (EFI_FFS_INTEGRITY_CHECK) == 2, "integrity check layout");
static_assert (OFFSET_OF (EFI_FFS_FILE_HEADER, IntegrityCheck) == 16, "file header layout");
static_assert (OFFSET_OF (EFI_FFS_FILE_HEADER, Type) == 18, "file header layout");
static_assert (OFFSET_OF (EFI_FFS_FILE_HEADER, Attributes) == 19, "file header layout");
static_assert (OFFSET_OF (EFI_FFS_FILE_HEADER, Size) == 20, "file header layout");
static_assert (OFFSET_OF (EFI_FFS_FILE_HEADER, State) == 23, "file header layout");
static_assert (sizeof (EFI_FFS_FILE_HEADER) == 24, "file header layout");
static_assert (OFFSET_OF (EFI_FFS_FILE_HEADER2, ExtendedSize) == 24, "large file header layout");
static_assert (sizeof (EFI_FFS_FILE_HEADER2) == 32, "large file header layout");
static_assert (sizeof (EFI_COMMON_SECTION_HEADER) == 4, "section header layout");
static_assert (sizeof (EFI_COMMON_SECTION_HEADER2) == 8, "section header layout");
static_assert (sizeof (EFI_COMPRESSION_SECTION) == 9, "compression section layout");
static_assert (OFFSET_OF (EFI_GUID_DEFINED_SECTION, DataOffset) == 20, "GUID-defined section layout");
static_assert (sizeof (EFI_GUID_DEFINED_SECTION) == 24, "GUID-defined section layout");
static_assert (OFFSET_OF (EFI_VERSION_SECTION, VersionString) == 6, "version section layout");
static_assert (OFFSET_OF (EFI_USER_INTERFACE_SECTION, FileNameString) == 4, "user-interface section layout");
static_assert (sizeof (EFI_FREEFORM_SUBTYPE_GUID_SECTION) == 20, "freeform section layout");

#endif // KOV_PI_FIRMWARE_FILE_H_
