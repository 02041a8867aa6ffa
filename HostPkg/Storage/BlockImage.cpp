/** @file
  Block I/O over an image file: a whole disk whose blocks are the file's
  bytes, block 0 at offset 0.
**/

#include "HostFiles.h"
#include "HostStorage.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Kov::Host {
namespace {

// Presents a regular file as a block device through the EFI block I/O protocol. Open validates the
// options and the file, then builds an object whose protocol record leads static callbacks back to
// it; reads and writes meet in one transfer routine that checks the request before touching the
// file. The media description is shared state: the protocol points to it, transfers are checked
// against it, and a media change updates its id and size. Callers must therefore pass the current
// media id, and the object must outlive the pointers it hands out.
bool
IsPowerOfTwo (
  UINT64  Value
  )
{
  return (Value != 0) && ((Value & (Value - 1)) == 0);
}

class BlockImageImpl final : public BlockImage {
public:
  BlockImageImpl (
    BlockImageOptions  Options,
    UniqueFd           Fd,
    UINT64             Blocks
    );

  // The pointer leads into this object and is valid for as long as the object lives.
  EFI_BLOCK_IO_PROTOCOL *
  BlockIo () override
  {
    return &mRecord.Protocol;
  }

  EFI_DEVICE_PATH_PROTOCOL *
  DevicePath () override
  {
    return reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(mDevicePath.data ());
  }

  void
  ChangeMedia () override;

private:
  // Ties the protocol to its object. Protocol has to stay the first member, because Of casts the
  // protocol pointer to the record.
  struct BlockIoRecord {
    EFI_BLOCK_IO_PROTOCOL    Protocol;
    BlockImageImpl           *Owner;
  };

  static BlockImageImpl *
  Of (
    EFI_BLOCK_IO_PROTOCOL  *This
    );

  static EFI_STATUS EFIAPI
  ResetThunk (
    EFI_BLOCK_IO_PROTOCOL  *This,
    BOOLEAN                ExtendedVerification
    );

  static EFI_STATUS EFIAPI
  ReadBlocksThunk (
    EFI_BLOCK_IO_PROTOCOL  *This,
    UINT32                 MediaId,
    EFI_LBA                Lba,
    UINTN                  BufferSize,
    VOID                   *Buffer
    );

  static EFI_STATUS EFIAPI
  WriteBlocksThunk (
    EFI_BLOCK_IO_PROTOCOL  *This,
    UINT32                 MediaId,
    EFI_LBA                Lba,
    UINTN                  BufferSize,
    VOID                   *Buffer
    );

  static EFI_STATUS EFIAPI
  FlushBlocksThunk (
    EFI_BLOCK_IO_PROTOCOL  *This
    );

  /// Reads or writes BufferSize bytes from block Lba on.
  EFI_STATUS
  Transfer (
    UINT32   MediaId,
    EFI_LBA  Lba,
    UINTN    BufferSize,
    VOID     *Buffer,
    bool     IsWrite
    );

  EFI_STATUS
  FlushBlocks ();

  /// Sets the medium's size from the image file's; an image that holds no
  /// whole block (or whose size cannot be read) is no medium.
  void
  ReadSize ();

  BlockImageOptions     mOptions;
  UniqueFd              mFd;
  // The protocol's Media points here, so callers see changes made by ReadSize and ChangeMedia
  // without a new protocol.
  EFI_BLOCK_IO_MEDIA    mMedia;
  BlockIoRecord         mRecord;
  std::vector<UINT8>    mDevicePath;
};

// Stores pointers to its own members and to itself, so the object must stay at one address. The
// body reads mOptions because the Options parameter has been moved from.
BlockImageImpl::BlockImageImpl (
  BlockImageOptions  Options,
  UniqueFd           Fd,
  UINT64             Blocks
  ) : mOptions (std::move (Options)), mFd (std::move (Fd))
{
  mMedia                               = {};
  mMedia.MediaId                       = 1;
  mMedia.RemovableMedia                = mOptions.RemovableMedia;
  mMedia.MediaPresent                  = TRUE;
  mMedia.LogicalPartition              = FALSE;
  mMedia.ReadOnly                      = mOptions.ReadOnly;
  mMedia.WriteCaching                  = FALSE;
  mMedia.BlockSize                     = mOptions.BlockSize;
  mMedia.IoAlign                       = mOptions.IoAlign;
  // Blocks must not be 0, which Open ensures; 1 MiB in blocks of 512 bytes gives 2048 blocks and a
  // last block of 2047.
  mMedia.LastBlock                     = Blocks - 1;
  mMedia.LowestAlignedLba              = 0;
  mMedia.LogicalBlocksPerPhysicalBlock = 1;

  mRecord                      = {};
  mRecord.Protocol.Revision    = EFI_BLOCK_IO_PROTOCOL_REVISION3;
  mRecord.Protocol.Media       = &mMedia;
  mRecord.Protocol.Reset       = ResetThunk;
  mRecord.Protocol.ReadBlocks  = ReadBlocksThunk;
  mRecord.Protocol.WriteBlocks = WriteBlocksThunk;
  mRecord.Protocol.FlushBlocks = FlushBlocksThunk;
  mRecord.Owner                = this;

  mDevicePath = StorageDiskDevicePath (mOptions.Port);
}

// Valid only for a protocol that lies inside a BlockIoRecord; null is passed through so that the
// thunks can reject it.
BlockImageImpl *
BlockImageImpl::Of (
  EFI_BLOCK_IO_PROTOCOL  *This
  )
{
  static_assert (OFFSET_OF (BlockIoRecord, Protocol) == 0, "the protocol begins the record");
  return (This == nullptr) ? nullptr : reinterpret_cast<BlockIoRecord *>(This)->Owner;
}

EFI_STATUS EFIAPI
BlockImageImpl::ResetThunk (
  EFI_BLOCK_IO_PROTOCOL  *This,
  BOOLEAN                ExtendedVerification
  )
{
  // There is no device state to reset, so the call just validates its pointer.
  return (Of (This) == nullptr) ? EFI_INVALID_PARAMETER : EFI_SUCCESS;
}

EFI_STATUS EFIAPI
BlockImageImpl::ReadBlocksThunk (
  EFI_BLOCK_IO_PROTOCOL  *This,
  UINT32                 MediaId,
  EFI_LBA                Lba,
  UINTN                  BufferSize,
  VOID                   *Buffer
  )
{
  BlockImageImpl  *Image = Of (This);
  return (Image == nullptr) ? EFI_INVALID_PARAMETER : Image->Transfer (MediaId, Lba, BufferSize, Buffer, false);
}

EFI_STATUS EFIAPI
BlockImageImpl::WriteBlocksThunk (
  EFI_BLOCK_IO_PROTOCOL  *This,
  UINT32                 MediaId,
  EFI_LBA                Lba,
  UINTN                  BufferSize,
  VOID                   *Buffer
  )
{
  BlockImageImpl  *Image = Of (This);
  return (Image == nullptr) ? EFI_INVALID_PARAMETER : Image->Transfer (MediaId, Lba, BufferSize, Buffer, true);
}

EFI_STATUS EFIAPI
BlockImageImpl::FlushBlocksThunk (
  EFI_BLOCK_IO_PROTOCOL  *This
  )
{
  BlockImageImpl  *Image = Of (This);
  return (Image == nullptr) ? EFI_INVALID_PARAMETER : Image->FlushBlocks ();
}

// The order of the checks decides which error a caller sees when several apply. An absent medium
// is reported before a stale id, and a stale id before write protection.
EFI_STATUS
BlockImageImpl::Transfer (
  UINT32   MediaId,
  EFI_LBA  Lba,
  UINTN    BufferSize,
  VOID     *Buffer,
  bool     IsWrite
  )
{
  if (!mMedia.MediaPresent) {
    return EFI_NO_MEDIA;
  }

  if (MediaId != mMedia.MediaId) {
    return EFI_MEDIA_CHANGED;
  }

  if (IsWrite && mMedia.ReadOnly) {
    return EFI_WRITE_PROTECTED;
  }

  if (Buffer == nullptr) {
    return EFI_INVALID_PARAMETER;
  }

  if (BufferSize % mMedia.BlockSize != 0) {
    return EFI_BAD_BUFFER_SIZE;
  }

  //
  // Both ends of the transfer must lie on the medium; the count is
  // compared with the blocks left so that no sum can overflow.
  //
  UINT64  Blocks = BufferSize / mMedia.BlockSize;
  // With a last block of 2047, a transfer at block 2040 may cover 8 blocks; 9 are refused. The
  // first comparison keeps the subtraction from wrapping.
  if ((Lba > mMedia.LastBlock) || (Blocks > mMedia.LastBlock - Lba + 1)) {
    return EFI_INVALID_PARAMETER;
  }

  // The mask works because Open accepts only powers of two above 1: for 16 it is 15, and an
  // address ending in 0x8 is refused. Values 0 and 1 ask for no alignment.
  if ((mMedia.IoAlign > 1) && (((UINTN)Buffer & (mMedia.IoAlign - 1)) != 0)) {
    return EFI_INVALID_PARAMETER;
  }

  UINT8   *Bytes  = static_cast<UINT8 *>(Buffer);
  UINT64  Offset  = Lba * mMedia.BlockSize;
  UINTN   Done    = 0;
  // The calls may move fewer bytes than asked, so the loop resumes at Done: after 1024 of 4096
  // bytes it asks for 3072 at Offset + 1024. An empty transfer that passed the checks succeeds
  // without a call.
  while (Done < BufferSize) {
    ssize_t  Count = IsWrite ? pwrite (mFd.Get (), Bytes + Done, BufferSize - Done, (off_t)(Offset + Done))
                             : pread (mFd.Get (), Bytes + Done, BufferSize - Done, (off_t)(Offset + Done));
    // An interrupted call moved nothing, so it is repeated with the same arguments.
    if ((Count < 0) && (errno == EINTR)) {
      continue;
    }

    //
    // The image may have shrunk under the medium: a short read is a
    // device error, not data.
    //
    if (Count <= 0) {
      // Parts moved by earlier passes are not undone, so the buffer or the image may be partly
      // changed.
      return EFI_DEVICE_ERROR;
    }

    Done += (UINTN)Count;
  }

  return EFI_SUCCESS;
}

EFI_STATUS
BlockImageImpl::FlushBlocks ()
{
  if (!mMedia.MediaPresent) {
    return EFI_NO_MEDIA;
  }

  if (mMedia.ReadOnly) {
    // Writes are refused on a read-only medium, so there is nothing to flush.
    return EFI_SUCCESS;
  }

  return (fdatasync (mFd.Get ()) == 0) ? EFI_SUCCESS : EFI_DEVICE_ERROR;
}

void
BlockImageImpl::ReadSize ()
{
  struct stat  Stat;
  UINT64       Blocks = 0;
  if (fstat (mFd.Get (), &Stat) == 0) {
    // A partial block at the end is left out: 1300 bytes in blocks of 512 give 2 blocks.
    Blocks = (UINT64)Stat.st_size / mMedia.BlockSize;
  }

  mMedia.MediaPresent = Blocks != 0;
  // Without the case for 0, the subtraction would wrap to the largest block number.
  mMedia.LastBlock    = (Blocks != 0) ? Blocks - 1 : 0;
}

void
BlockImageImpl::ChangeMedia ()
{
  // The new id makes transfers that still carry the old one fail with EFI_MEDIA_CHANGED while a
  // medium is present. The size is read again from the same open file; the path is not reopened.
  mMedia.MediaId++;
  ReadSize ();
}

} // namespace

std::unique_ptr<BlockImage>
BlockImage::Open (
  BlockImageOptions  Options,
  std::string        &Error
  )
{
  // BlockSize is a divisor here and in later transfers, so 0 must be stopped before the file is
  // examined.
  if (!IsPowerOfTwo (Options.BlockSize) || (Options.BlockSize < 512)) {
    Error = "the block size of image " + Options.Path + " is not a power of two of at least 512";
    return nullptr;
  }

  if ((Options.IoAlign > 1) && !IsPowerOfTwo (Options.IoAlign)) {
    Error = "the buffer alignment of image " + Options.Path + " is not a power of two";
    return nullptr;
  }

  // Asking for write access now makes an unwritable image fail here instead of at its first write.
  UniqueFd  Fd (open (Options.Path.c_str (), (Options.ReadOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC));
  if (!Fd.IsValid ()) {
    Error = "cannot open the image " + Options.Path + ": " + std::strerror (errno);
    return nullptr;
  }

  struct stat  Stat;
  // Requiring a regular file matters because the block count comes from st_size, which does not
  // give the capacity of a device node.
  if ((fstat (Fd.Get (), &Stat) != 0) || !S_ISREG (Stat.st_mode)) {
    Error = "the image " + Options.Path + " is not a file";
    return nullptr;
  }

  UINT64  Blocks = (UINT64)Stat.st_size / Options.BlockSize;
  if (Blocks == 0) {
    Error = "the image " + Options.Path + " holds not even one block";
    return nullptr;
  }

  return std::make_unique<BlockImageImpl>(std::move (Options), std::move (Fd), Blocks);
}

} // namespace Kov::Host
