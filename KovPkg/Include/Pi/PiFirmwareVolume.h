/** @file
  Firmware volume layout: the volume header with its block map, the
  extended header and its entries, the attribute bits, and the GUIDs of the
  two firmware file systems.

  The build tools write these records and the early phase reads them in
  place, so every offset is fixed by static_asserts.
**/

#ifndef KOV_PI_FIRMWARE_VOLUME_H_
#define KOV_PI_FIRMWARE_VOLUME_H_

#include <Uefi/UefiBaseType.h>

typedef UINT32 EFI_FVB_ATTRIBUTES_2;

// The CAP bits tell which states the volume can be put in, the STATUS bits which state it is in
// now; a test for current access needs the STATUS bit.
#define EFI_FVB2_READ_DISABLED_CAP   0x00000001
#define EFI_FVB2_READ_ENABLED_CAP    0x00000002
#define EFI_FVB2_READ_STATUS         0x00000004
#define EFI_FVB2_WRITE_DISABLED_CAP  0x00000008
#define EFI_FVB2_WRITE_ENABLED_CAP   0x00000010
#define EFI_FVB2_WRITE_STATUS        0x00000020
#define EFI_FVB2_LOCK_CAP            0x00000040
#define EFI_FVB2_LOCK_STATUS         0x00000080
#define EFI_FVB2_STICKY_WRITE        0x00000200
#define EFI_FVB2_MEMORY_MAPPED       0x00000400
// Set when erased bits read as one. A reader needs this before decoding a file's State byte, which
// is then stored inverted.
#define EFI_FVB2_ERASE_POLARITY      0x00000800
#define EFI_FVB2_READ_LOCK_CAP       0x00001000
#define EFI_FVB2_READ_LOCK_STATUS    0x00002000
#define EFI_FVB2_WRITE_LOCK_CAP      0x00004000
#define EFI_FVB2_WRITE_LOCK_STATUS   0x00008000
// A mask over five bits, not a byte count. For 0x000C0000, masking and shifting right by 16 gives
// 12, so the volume needs a 1 << 12 = 4096 byte boundary.
#define EFI_FVB2_ALIGNMENT           0x001F0000
#define EFI_FVB2_WEAK_ALIGNMENT      0x80000000

//
// The alignment field holds the base-2 logarithm of the volume's required
// alignment (bits 16-20).
//
#define EFI_FVB2_ALIGNMENT_SHIFT     16

// One entry stands for a run of equal blocks: NumBlocks 16 with Length 0x10000 covers 0x100000
// bytes. The runs together cover FvLength.
typedef struct {
  UINT32    NumBlocks;
  UINT32    Length;
} EFI_FV_BLOCK_MAP_ENTRY;

//
// The block map ends with an entry of zeros; HeaderLength counts it.
//
typedef struct {
  UINT8                     ZeroVector[16];
  // Tells the file system in use, and so whether files may have the large header with
  // ExtendedSize.
  EFI_GUID                  FileSystemGuid;
  // Counts the whole volume, this header included.
  UINT64                    FvLength;
  UINT32                    Signature;
  EFI_FVB_ATTRIBUTES_2      Attributes;
  // 56 bytes plus 8 for each block map entry: one run and the terminator give 56 + 16 = 72.
  UINT16                    HeaderLength;
  // Chosen so that the 16-bit words of the header, over HeaderLength bytes, sum to zero; changing
  // a header field means computing it again.
  UINT16                    Checksum;
  // Byte offset from the start of the volume; zero means that there is no extended header.
  UINT16                    ExtHeaderOffset;
  UINT8                     Reserved[1];
  UINT8                     Revision;
  // Declared with one entry but longer in a real volume, so sizeof gives 64 and is not the
  // header's length; use HeaderLength.
  EFI_FV_BLOCK_MAP_ENTRY    BlockMap[1];
} EFI_FIRMWARE_VOLUME_HEADER;

#define EFI_FVH_SIGNATURE  SIGNATURE_32 ('_', 'F', 'V', 'H')
#define EFI_FVH_REVISION   0x02

typedef struct {
  EFI_GUID    FvName;
  // Covers this header and the entries behind it, so it bounds the walk over them, which starts 20
  // bytes in.
  UINT32      ExtHeaderSize;
} EFI_FIRMWARE_VOLUME_EXT_HEADER;

typedef struct {
  // Includes these four bytes and leads to the next entry. A walk must reject a value below 4,
  // since zero would never advance.
  UINT16    ExtEntrySize;
  UINT16    ExtEntryType;
} EFI_FIRMWARE_VOLUME_EXT_ENTRY;

#define EFI_FV_EXT_TYPE_OEM_TYPE   0x01
#define EFI_FV_EXT_TYPE_GUID_TYPE  0x02
#define EFI_FV_EXT_TYPE_USED_SIZE_TYPE  0x03

typedef struct {
  EFI_FIRMWARE_VOLUME_EXT_ENTRY    Hdr;
  // One bit for each of the 32 OEM file types, bit 0 standing for 0xC0 and bit 31 for 0xDF.
  UINT32                           TypeMask;
} EFI_FIRMWARE_VOLUME_EXT_ENTRY_OEM_TYPE;

typedef struct {
  EFI_FIRMWARE_VOLUME_EXT_ENTRY    Hdr;
  // Data in the format this GUID names follows, up to ExtEntrySize.
  EFI_GUID                         FormatType;
} EFI_FIRMWARE_VOLUME_EXT_ENTRY_GUID_TYPE;

typedef struct {
  EFI_FIRMWARE_VOLUME_EXT_ENTRY    Hdr;
  UINT32                           UsedSize;
} EFI_FIRMWARE_VOLUME_EXT_ENTRY_USED_SIZE_TYPE;

#define EFI_FIRMWARE_FILE_SYSTEM2_GUID \
  { 0x8C8CE578, 0x8A3D, 0x4F1C, { 0x99, 0x35, 0x89, 0x61, 0x85, 0xC3, 0x2D, 0xD3 } }
#define EFI_FIRMWARE_FILE_SYSTEM3_GUID \
  { 0x5473C07A, 0x3DCB, 0x4DCA, { 0xBD, 0x6F, 0x1E, 0x96, 0x89, 0xE7, 0x34, 0x9A } }

// Being inline, the definition can stand in a header and still be one object across the program.
inline constexpr EFI_GUID  gEfiFirmwareFileSystem2Guid = EFI_FIRMWARE_FILE_SYSTEM2_GUID;
inline constexpr EFI_GUID  gEfiFirmwareFileSystem3Guid = EFI_FIRMWARE_FILE_SYSTEM3_GUID;

static_assert (sizeof (EFI_FV_BLOCK_MAP_ENTRY) == 8, "block map entry layout");
static_assert (OFFSET_OF (EFI_FIRMWARE_VOLUME_HEADER, FileSystemGuid) == 16, "volume header layout");
static_assert (OFFSET_OF (EFI_FIRMWARE_VOLUME_HEADER, FvLength) == 32, "volume header layout");
static_assert (OFFSET_OF (EFI_FIRMWARE_VOLUME_HEADER, Signature) == 40, "volume header layout");
static_assert (OFFSET_OF (EFI_FIRMWARE_VOLUME_HEADER, Attributes) == 44, "volume header layout");
static_assert (OFFSET_OF (EFI_FIRMWARE_VOLUME_HEADER, HeaderLength) == 48, "volume header layout");
static_assert (OFFSET_OF (EFI_FIRMWARE_VOLUME_HEADER, Checksum) == 50, "volume header layout");
static_assert (OFFSET_OF (EFI_FIRMWARE_VOLUME_HEADER, ExtHeaderOffset) == 52, "volume header layout");
static_assert (OFFSET_OF (EFI_FIRMWARE_VOLUME_HEADER, Revision) == 55, "volume header layout");
static_assert (OFFSET_OF (EFI_FIRMWARE_VOLUME_HEADER, BlockMap) == 56, "volume header layout");
// 56 bytes of fixed fields and the single declared block map entry of 8.
static_assert (sizeof (EFI_FIRMWARE_VOLUME_HEADER) == 64, "volume header layout");
static_assert (sizeof (EFI_FIRMWARE_VOLUME_EXT_HEADER) == 20, "extended header layout");
static_assert (sizeof (EFI_FIRMWARE_VOLUME_EXT_ENTRY) == 4, "extended entry layout");
static_assert (sizeof (EFI_FIRMWARE_VOLUME_EXT_ENTRY_USED_SIZE_TYPE) == 8, "used-size entry layout");
static_assert (sizeof (EFI_FIRMWARE_VOLUME_EXT_ENTRY_GUID_TYPE) == 20, "GUID-type entry layout");

#endif // KOV_PI_FIRMWARE_VOLUME_H_
