/** @file
  Reading and writing the data of a folder volume's files, their
  positions, and flushing.
**/

#include "FolderVolumeInternal.h"

#include <cerrno>
#include <climits>
#include <unistd.h>

namespace Kov::Host {

// A directory handle is passed on to ReadDirectory; a file is read from mPosition. A file read at
// the very end succeeds with *BufferSize 0, but one that starts beyond the end is an error. For
// files, mPosition and *BufferSize change only once the loop is done, so a host error leaves both
// as they were.
EFI_STATUS
OpenFile::Read (
  UINTN  *BufferSize,
  VOID   *Buffer
  )
{
  if (BufferSize == nullptr) {
    return EFI_INVALID_PARAMETER;
  }

  if (mNode->IsDeleted ()) {
    return EFI_DEVICE_ERROR;
  }

  if (mIsDirectory) {
    return ReadDirectory (BufferSize, Buffer);
  }

  if ((*BufferSize != 0) && (Buffer == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }

  HostStat  Stat;
  if (!StatAt (mFd.Get (), "", Stat)) {
    return EFI_DEVICE_ERROR;
  }

  if (mPosition > Stat.Size) {
    return EFI_DEVICE_ERROR;
  }

  UINT8  *Bytes = static_cast<UINT8 *>(Buffer);
  UINTN  Done   = 0;
  // pread may return less than asked, so the loop goes on until the request is filled or a count
  // of 0 marks the end of the file.
  while (Done < *BufferSize) {
    ssize_t  Count = pread (mFd.Get (), Bytes + Done, *BufferSize - Done, (off_t)(mPosition + Done));
    if (Count < 0) {
      if (errno == EINTR) {
        continue;
      }

      return EFI_DEVICE_ERROR;
    }

    if (Count == 0) {
      break;
    }

    Done += (UINTN)Count;
  }

  mPosition  += Done;
  *BufferSize = Done;
  return EFI_SUCCESS;
}

EFI_STATUS
OpenFile::Write (
  UINTN  *BufferSize,
  VOID   *Buffer
  )
{
  if (BufferSize == nullptr) {
    return EFI_INVALID_PARAMETER;
  }

  if (mIsDirectory) {
    return EFI_UNSUPPORTED;
  }

  if (mNode->IsDeleted ()) {
    return EFI_DEVICE_ERROR;
  }

  if (mVolume.IsReadOnly ()) {
    return EFI_WRITE_PROTECTED;
  }

  if (!mWritable) {
    return EFI_ACCESS_DENIED;
  }

  if ((*BufferSize != 0) && (Buffer == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }

  // Host offsets are signed, so the write must end at or below LLONG_MAX. Testing the size alone
  // first keeps the subtraction from wrapping.
  if ((*BufferSize > (UINT64)LLONG_MAX) || (mPosition > (UINT64)LLONG_MAX - *BufferSize)) {
    *BufferSize = 0;
    return EFI_VOLUME_FULL;
  }

  const UINT8  *Bytes = static_cast<const UINT8 *>(Buffer);
  UINTN        Done   = 0;
  EFI_STATUS   Status = EFI_SUCCESS;
  while (Done < *BufferSize) {
    ssize_t  Count = pwrite (mFd.Get (), Bytes + Done, *BufferSize - Done, (off_t)(mPosition + Done));
    if (Count < 0) {
      if (errno == EINTR) {
        continue;
      }

      Status = StatusFromErrno (errno);
      break;
    }

    Done += (UINTN)Count;
  }

  // Bytes written before a failure still count: if 60 of 100 went out, the position moves by 60
  // and *BufferSize says 60 beside the error status.
  mPosition  += Done;
  *BufferSize = Done;

  //
  // FAT marks a file for archiving whenever it is written.
  //
  HostStat  Stat;
  // mArchiveMarked spares later writes the attribute lookup. An error from the write itself takes
  // precedence over one from the marking.
  if ((Done != 0) && !mArchiveMarked && StatAt (mFd.Get (), "", Stat)) {
    mArchiveMarked = true;
    UINT64      Attributes = mVolume.AttributesOf (mFd.Get (), Stat);
    EFI_STATUS  Marked     = mVolume.SetAttributes (mFd.Get (), Stat, Attributes | EFI_FILE_ARCHIVE);
    if (!EFI_ERROR (Status) && EFI_ERROR (Marked)) {
      Status = Marked;
    }
  }

  return Status;
}

EFI_STATUS
OpenFile::GetPosition (
  UINT64  *Position
  )
{
  if (Position == nullptr) {
    return EFI_INVALID_PARAMETER;
  }

  if (mNode->IsDeleted ()) {
    return EFI_DEVICE_ERROR;
  }

  if (mIsDirectory) {
    return EFI_UNSUPPORTED;
  }

  *Position = mPosition;
  return EFI_SUCCESS;
}

EFI_STATUS
OpenFile::SetPosition (
  UINT64  Position
  )
{
  if (mNode->IsDeleted ()) {
    return EFI_DEVICE_ERROR;
  }

  if (mIsDirectory) {
    if (Position != 0) {
      return EFI_UNSUPPORTED;
    }

    mPosition = 0;
    // Dropping the list makes the next ReadDirectory list the folder afresh, so entries added
    // since then appear.
    mEntries.reset ();
    return EFI_SUCCESS;
  }

  if (Position == EFI_FILE_POSITION_END_OF_FILE) {
    HostStat  Stat;
    if (!StatAt (mFd.Get (), "", Stat)) {
      return EFI_DEVICE_ERROR;
    }

    Position = Stat.Size;
  }

  // A position beyond the end is accepted here; Read then refuses it, while Write may extend the
  // file from there.
  mPosition = Position;
  return EFI_SUCCESS;
}

EFI_STATUS
OpenFile::Flush ()
{
  if (mNode->IsDeleted ()) {
    return EFI_DEVICE_ERROR;
  }

  if (mVolume.IsReadOnly ()) {
    return EFI_WRITE_PROTECTED;
  }

  if (!mWritable) {
    return EFI_ACCESS_DENIED;
  }

  if (!mIsDirectory && (fdatasync (mFd.Get ()) != 0)) {
    return EFI_DEVICE_ERROR;
  }

  return EFI_SUCCESS;
}

} // namespace Kov::Host
