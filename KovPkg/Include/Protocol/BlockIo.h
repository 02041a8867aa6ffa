/** @file
  Block I/O: a device read and written in whole blocks, addressed by
  logical block number, with the description of its medium.

  The medium record grew twice: revision 2 added LowestAlignedLba and
  LogicalBlocksPerPhysicalBlock, revision 3 OptimalTransferLengthGranularity.
  A caller that reads those fields checks the protocol's Revision first.
**/

#ifndef KOV_PROTOCOL_BLOCK_IO_H_
#define KOV_PROTOCOL_BLOCK_IO_H_

#include <Uefi/UefiBaseType.h>

inline constexpr EFI_GUID  gEfiBlockIoProtocolGuid = {
  0x964E5B21, 0x6459, 0x11D2, { 0x8E, 0x39, 0x00, 0xA0, 0xC9, 0x69, 0x72, 0x3B }
};

typedef struct _EFI_BLOCK_IO_PROTOCOL EFI_BLOCK_IO_PROTOCOL;

template <>
inline constexpr EFI_GUID  kProtocolGuid<EFI_BLOCK_IO_PROTOCOL> = gEfiBlockIoProtocolGuid;

#define EFI_BLOCK_IO_PROTOCOL_REVISION   0x00010000
#define EFI_BLOCK_IO_PROTOCOL_REVISION2  0x00020001
#define EFI_BLOCK_IO_PROTOCOL_REVISION3  0x0002001F

//
// The medium.  MediaId changes whenever the medium does, so that a caller
// holding an old id gets EFI_MEDIA_CHANGED instead of another disk's data.
// LastBlock is the number of the last block (the block count minus one).
// IoAlign 0 or 1 means buffers need no alignment; otherwise it is the
// power of two that a buffer's address must be a multiple of.
//
typedef struct {
  UINT32                MediaId;
  BOOLEAN               RemovableMedia;
  BOOLEAN               MediaPresent;
  BOOLEAN               LogicalPartition;
  BOOLEAN               ReadOnly;
  BOOLEAN               WriteCaching;
  UINT32                BlockSize;
  UINT32                IoAlign;
  alignas (8) EFI_LBA   LastBlock;
  alignas (8) EFI_LBA   LowestAlignedLba;
  UINT32                LogicalBlocksPerPhysicalBlock;
  UINT32                OptimalTransferLengthGranularity;
} EFI_BLOCK_IO_MEDIA;

static_assert (OFFSET_OF (EFI_BLOCK_IO_MEDIA, BlockSize) == 12, "EFI_BLOCK_IO_MEDIA layout");
static_assert (OFFSET_OF (EFI_BLOCK_IO_MEDIA, LastBlock) == 24, "EFI_BLOCK_IO_MEDIA layout");
static_assert (OFFSET_OF (EFI_BLOCK_IO_MEDIA, LogicalBlocksPerPhysicalBlock) == 40, "EFI_BLOCK_IO_MEDIA layout");
static_assert (sizeof (EFI_BLOCK_IO_MEDIA) == 48, "EFI_BLOCK_IO_MEDIA layout");

typedef
EFI_STATUS
(EFIAPI *EFI_BLOCK_RESET)(
  IN EFI_BLOCK_IO_PROTOCOL  *This,
  IN BOOLEAN                ExtendedVerification
  );

/// BufferSize must be a multiple of the block size (EFI_BAD_BUFFER_SIZE)
/// and the blocks must lie on the medium (EFI_INVALID_PARAMETER).
typedef
EFI_STATUS
(EFIAPI *EFI_BLOCK_READ)(
  IN  EFI_BLOCK_IO_PROTOCOL  *This,
  IN  UINT32                 MediaId,
  IN  EFI_LBA                Lba,
  IN  UINTN                  BufferSize,
  OUT VOID                   *Buffer
  );

typedef
EFI_STATUS
(EFIAPI *EFI_BLOCK_WRITE)(
  IN EFI_BLOCK_IO_PROTOCOL  *This,
  IN UINT32                 MediaId,
  IN EFI_LBA                Lba,
  IN UINTN                  BufferSize,
  IN VOID                   *Buffer
  );

typedef
EFI_STATUS
(EFIAPI *EFI_BLOCK_FLUSH)(
  IN EFI_BLOCK_IO_PROTOCOL  *This
  );

struct _EFI_BLOCK_IO_PROTOCOL {
  alignas (8) UINT64    Revision;
  EFI_BLOCK_IO_MEDIA    *Media;
  EFI_BLOCK_RESET       Reset;
  EFI_BLOCK_READ        ReadBlocks;
  EFI_BLOCK_WRITE       WriteBlocks;
  EFI_BLOCK_FLUSH       FlushBlocks;
};

static_assert (OFFSET_OF (EFI_BLOCK_IO_PROTOCOL, Media) == 8, "EFI_BLOCK_IO_PROTOCOL layout");
static_assert (OFFSET_OF (EFI_BLOCK_IO_PROTOCOL, FlushBlocks) == 8 + 4 * sizeof (VOID *), "EFI_BLOCK_IO_PROTOCOL layout");
static_assert (sizeof (EFI_BLOCK_IO_PROTOCOL) == 8 + 5 * sizeof (VOID *) + (sizeof (VOID *) == 4 ? 4 : 0),
               "EFI_BLOCK_IO_PROTOCOL layout");

#endif // KOV_PROTOCOL_BLOCK_IO_H_
