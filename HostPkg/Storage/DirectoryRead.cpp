/** @file
  Reading a folder volume's directories: one EFI_FILE_INFO record per
  Read, the entries listed when the read starts over at position 0.

  A subdirectory begins with "." and "..", as FAT subdirectories do (their
  records describe the directory itself and its parent); the root has
  neither.
**/

#include "FolderVolumeInternal.h"

#include <fcntl.h>

namespace Kov::Host {

EFI_STATUS
OpenFile::ReadDirectory (
  UINTN  *BufferSize,
  VOID   *Buffer
  )
{
  if (!mEntries.has_value ()) {
    mEntries.emplace ();
    if (!mNode->IsRoot ()) {
      mEntries->push_back ({ ".", u"." });
      mEntries->push_back ({ "..", u".." });
    }

    for (DirectoryEntry &Entry : mVolume.ListDirectory (mFd.Get ())) {
      mEntries->push_back (std::move (Entry));
    }
  }

  //
  // Entries that went away since the listing are passed over.  A record
  // that does not fit leaves the position where it is, so that the caller
  // can ask again with the size it was told.
  //
  for (; mPosition < mEntries->size (); mPosition++) {
    std::optional<std::vector<UINT8> >  Record = DirectoryEntryInfo ((size_t)mPosition);
    if (Record.has_value ()) {
      EFI_STATUS  Status = CopyRecordOut (*Record, BufferSize, Buffer);
      if (!EFI_ERROR (Status)) {
        mPosition++;
      }

      return Status;
    }
  }

  *BufferSize = 0;
  return EFI_SUCCESS;
}

std::optional<std::vector<UINT8> >
OpenFile::DirectoryEntryInfo (
  size_t  Index
  )
{
  const DirectoryEntry  &Entry = (*mEntries)[Index];
  UniqueFd              Fd (openat (mFd.Get (), Entry.HostName.c_str (), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  HostStat              Stat;
  if (!Fd.IsValid () || !StatAt (Fd.Get (), "", Stat) || !(Stat.IsRegular () || Stat.IsDirectory ())) {
    return std::nullopt;
  }

  return mVolume.FileInfoRecord (Entry.Name, Fd.Get (), Stat);
}

} // namespace Kov::Host
