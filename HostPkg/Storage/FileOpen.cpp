/** @file
  Opening, creating and deleting entries of a folder volume through a file
  handle.
**/

#include "FileNames.h"
#include "FolderVolumeInternal.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Kov::Host {
namespace {

// Opens and deletes go through an existing handle, whose node gives the directory that names start
// from. Open checks its arguments, lets the volume resolve the name, and passes the result to
// OpenExisting or CreateEntry. Both wrap a host descriptor in an OpenFile, which the volume then
// owns while the caller gets only its protocol. Handles on one path share a node, so once Delete
// marks it, Open through the others fails.
constexpr UINT64  kReadMode   = EFI_FILE_MODE_READ;
constexpr UINT64  kWriteMode  = EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE;
constexpr UINT64  kCreateMode = EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE | EFI_FILE_MODE_CREATE;

/// Opens the existing entry that Target names.
EFI_STATUS
OpenExisting (
  FolderVolumeImpl    &Volume,
  const ResolvedName  &Target,
  bool                Writable,
  EFI_FILE_PROTOCOL   **NewHandle
  )
{
  // O_NOFOLLOW makes the open fail if the last component is a symbolic link. O_NONBLOCK keeps a
  // FIFO without a writer from blocking a read-only open before the type check below can reject
  // it.
  int  Flags = O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
  // The host refuses to open a directory for writing, so its descriptor is read-only even for a
  // writable handle; Writable is still passed on to the OpenFile.
  if (Target.IsDirectory) {
    Flags |= O_RDONLY | O_DIRECTORY;
  } else {
    Flags |= Writable ? O_RDWR : O_RDONLY;
  }

  // The root has an empty path and no ParentFd, so back () may not be called for it. Opening "."
  // gives this handle its own directory position.
  UniqueFd  Fd (Target.Path.empty () ? openat (Volume.RootFd (), ".", Flags)
                                     : openat (Target.ParentFd.Get (), Target.Path.back ().c_str (), Flags));
  if (!Fd.IsValid ()) {
    return StatusFromErrno (errno);
  }

  //
  // The entry may have changed between the lookup and the open.
  //
  HostStat  Stat;
  if (!StatAt (Fd.Get (), "", Stat) || (Stat.IsDirectory () != Target.IsDirectory) ||
      !(Stat.IsRegular () || Stat.IsDirectory ()))
  {
    return EFI_NOT_FOUND;
  }

  // A successful open does not settle this: directories are opened O_RDONLY whatever was asked,
  // and a privileged process passes the host's mode bits.
  if (Writable && ((Volume.AttributesOf (Fd.Get (), Stat) & EFI_FILE_READ_ONLY) != 0)) {
    return EFI_ACCESS_DENIED;
  }

  *NewHandle = Volume.AddFile (
                 std::make_unique<OpenFile>(Volume, Volume.NodeAt (Target.Path), std::move (Fd), Target.IsDirectory, Writable)
                 );
  return EFI_SUCCESS;
}

/// Creates the file or directory that Target names, with Attributes.
EFI_STATUS
CreateEntry (
  FolderVolumeImpl    &Volume,
  const ResolvedName  &Target,
  UINT64              Attributes,
  EFI_FILE_PROTOCOL   **NewHandle
  )
{
  int          ParentFd    = Target.ParentFd.Get ();
  const char   *Name       = Target.Path.back ().c_str ();
  bool         IsDirectory = (Attributes & EFI_FILE_DIRECTORY) != 0;
  UniqueFd     Fd;
  if (IsDirectory) {
    if (mkdirat (ParentFd, Name, 0777) != 0) {
      return StatusFromErrno (errno);
    }

    Fd = UniqueFd (openat (ParentFd, Name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  } else {
    // The mode governs later opens, not this one, so a file created with 0444 still gets a
    // descriptor that can be written.
    mode_t  Mode = ((Attributes & EFI_FILE_READ_ONLY) != 0) ? 0444 : 0666;
    Fd = UniqueFd (openat (ParentFd, Name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, Mode));
  }

  HostStat    Stat;
  EFI_STATUS  Status = EFI_DEVICE_ERROR;
  if (!Fd.IsValid ()) {
    Status = StatusFromErrno (errno);
  } else if (StatAt (Fd.Get (), "", Stat)) {
    //
    // New files are marked for archiving, as FAT marks them.
    //
    UINT64  Wanted = IsDirectory ? Attributes : (Attributes | EFI_FILE_ARCHIVE);
    Status = Volume.SetAttributes (Fd.Get (), Stat, Wanted);
  }

  if (EFI_ERROR (Status)) {
    unlinkat (ParentFd, Name, IsDirectory ? AT_REMOVEDIR : 0);
    return Status;
  }

  *NewHandle = Volume.AddFile (std::make_unique<OpenFile>(Volume, Volume.NodeAt (Target.Path), std::move (Fd), IsDirectory, true));
  return EFI_SUCCESS;
}

} // namespace

EFI_STATUS
OpenFile::Open (
  EFI_FILE_PROTOCOL  **NewHandle,
  CONST CHAR16       *FileName,
  UINT64             OpenMode,
  UINT64             Attributes
  )
{
  if ((NewHandle == nullptr) || (FileName == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }

  *NewHandle = nullptr;
  // Just these three combinations pass; writing without reading, or creating without writing, is
  // refused.
  if ((OpenMode != kReadMode) && (OpenMode != kWriteMode) && (OpenMode != kCreateMode)) {
    return EFI_INVALID_PARAMETER;
  }

  // Attributes matter only when creating, so stray bits in a plain open are ignored.
  if ((OpenMode == kCreateMode) && ((Attributes & ~EFI_FILE_VALID_ATTR) != 0)) {
    return EFI_INVALID_PARAMETER;
  }

  if (mNode->IsDeleted ()) {
    return EFI_DEVICE_ERROR;
  }

  // This comes before the lookup, so a write open on a read-only volume gets the same answer
  // whether or not the name exists.
  if (((OpenMode & EFI_FILE_MODE_WRITE) != 0) && mVolume.IsReadOnly ()) {
    return EFI_WRITE_PROTECTED;
  }

  std::optional<std::u16string_view>  Name = BoundedString (FileName, kMaxFilePathLength);
  if (!Name.has_value ()) {
    return EFI_INVALID_PARAMETER;
  }

  ResolvedName  Target;
  EFI_STATUS    Status = mVolume.Resolve (*mNode, *Name, Target);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  // Create mode also opens an entry that is already there; Attributes are then not applied.
  if (Target.Exists) {
    return OpenExisting (mVolume, Target, (OpenMode & EFI_FILE_MODE_WRITE) != 0, NewHandle);
  }

  if (OpenMode != kCreateMode) {
    return EFI_NOT_FOUND;
  }

  return CreateEntry (mVolume, Target, Attributes, NewHandle);
}

bool
OpenFile::RemoveEntry ()
{
  if (mNode->IsRoot () || mNode->IsDeleted () || !mWritable || mVolume.IsReadOnly ()) {
    return false;
  }

  //
  // Only the entry this handle has open may go, not one that took its name
  // on the host since.
  //
  UniqueFd  Parent = mVolume.OpenDirectory (mNode->Parent ()->Path ());
  HostStat  Mine;
  HostStat  There;
  // The handle's own status comes from its descriptor, the other from the name. Inode numbers
  // repeat between file systems, so the device must match too.
  if (!Parent.IsValid () || !StatAt (mFd.Get (), "", Mine) ||
      !StatAt (Parent.Get (), mNode->Name ().c_str (), There) ||
      (Mine.Device != There.Device) || (Mine.Inode != There.Inode))
  {
    return false;
  }

  // With AT_REMOVEDIR the host removes only an empty directory; otherwise the entry and its node
  // stay.
  if (unlinkat (Parent.Get (), mNode->Name ().c_str (), mIsDirectory ? AT_REMOVEDIR : 0) != 0) {
    return false;
  }

  // The host may give a freed inode number to a new file, so the store is told with the status
  // taken before the removal.
  mVolume.Metadata ().Forget (Mine);
  mNode->MarkDeleted ();
  return true;
}

// The handle is closed whether or not the removal worked. DestroyFile frees this object, so the
// result is kept in a local and no member may be used afterwards.
EFI_STATUS
OpenFile::Delete ()
{
  bool  Removed = RemoveEntry ();
  mVolume.DestroyFile (this);
  return Removed ? EFI_SUCCESS : EFI_WARN_DELETE_FAILURE;
}

} // namespace Kov::Host
