/** @file
  A folder volume: its construction, the simple file system protocol, and
  the bookkeeping of its open files.
**/

#include "FileNames.h"
#include "FolderVolumeInternal.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>

namespace Kov::Host {
namespace {

// Builds a volume over a host folder and keeps it running for its callers. Options are checked and
// the folder opened before the object is constructed, so bad input ends in a null result and a
// message. Callers enter through OpenVolumeThunk, which finds the owning volume from the protocol
// address. Each handle is then owned by mFiles from AddFile until DestroyFile or the volume's end.
bool
IsPowerOfTwo (
  UINT64  Value
  )
{
  return (Value != 0) && ((Value & (Value - 1)) == 0);
}

} // namespace

std::unique_ptr<FolderVolume>
FolderVolume::Open (
  FolderVolumeOptions  Options,
  std::string          &Error
  )
{
  if (!IsPowerOfTwo (Options.ClusterSize) || (Options.ClusterSize < 512)) {
    Error = "the cluster size of volume " + Options.Folder + " is not a power of two of at least 512";
    return nullptr;
  }

  if (!IsValidVolumeLabel (Options.Label)) {
    Error = "the label of volume " + Options.Folder + " has more than 11 characters or one FAT forbids";
    return nullptr;
  }

  if (Options.PartitionBlocks == 0) {
    Error = "volume " + Options.Folder + " has a partition of no blocks";
    return nullptr;
  }

  UniqueFd  Root (open (Options.Folder.c_str (), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!Root.IsValid ()) {
    Error = "cannot open the folder " + Options.Folder + ": " + std::strerror (errno);
    return nullptr;
  }

  return std::make_unique<FolderVolumeImpl>(std::move (Options), std::move (Root));
}

// Members are initialized in the order the class declares them, mOptions first. The later ones
// read mOptions because the parameter has been moved from.
FolderVolumeImpl::FolderVolumeImpl (
  FolderVolumeOptions  Options,
  UniqueFd             Root
  ) : mOptions (std::move (Options)),
      mRoot (std::move (Root)),
      mMetadata (mOptions.AttributesInMemory),
      mLabel (mOptions.Label),
      mRootNode (FileNode::MakeRoot ())
{
  HostStat  Stat;
  if (StatAt (mRoot.Get (), "", Stat)) {
    // A label kept in the metadata wins over the one in the options. If it is not valid UTF-8 or
    // not a valid label, the option's label stays.
    std::optional<std::string>  Kept = mMetadata.Load (mRoot.Get (), Stat, MetadataKind::Label);
    if (Kept.has_value ()) {
      std::optional<std::u16string>  Label = Utf8ToUtf16 (*Kept);
      if (Label.has_value () && IsValidVolumeLabel (*Label)) {
        mLabel = *Label;
      }
    }
  }

  mDevicePath = StoragePartitionDevicePath (
                  mOptions.Port,
                  mOptions.PartitionGuid.value_or (StoragePartitionGuid (mOptions.Port)),
                  mOptions.PartitionBlocks
                  );

  mFileSystem                     = {};
  mFileSystem.Protocol.Revision   = EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_REVISION;
  mFileSystem.Protocol.OpenVolume = OpenVolumeThunk;
  // The record points back at this object, so the volume must stay at one address while the
  // protocol is in use.
  mFileSystem.Owner               = this;
}

FolderVolumeImpl::~FolderVolumeImpl ()
{
  // Members are destroyed in reverse order, which would take mNames before mFiles. Clearing here
  // ends the open files while the whole volume they refer to still exists.
  mFiles.clear ();
}

EFI_STATUS EFIAPI
FolderVolumeImpl::OpenVolumeThunk (
  EFI_SIMPLE_FILE_SYSTEM_PROTOCOL  *This,
  EFI_FILE_PROTOCOL                **Root
  )
{
  if (This == nullptr) {
    return EFI_INVALID_PARAMETER;
  }

  static_assert (OFFSET_OF (FileSystemRecord, Protocol) == 0, "the protocol begins the record");
  // The cast works only because Protocol is the record's first member, so both have the same
  // address.
  return reinterpret_cast<FileSystemRecord *>(This)->Owner->OpenVolume (Root);
}

EFI_STATUS
FolderVolumeImpl::OpenVolume (
  EFI_FILE_PROTOCOL  **Root
  )
{
  if (Root == nullptr) {
    return EFI_INVALID_PARAMETER;
  }

  // A fresh open of "." has its own directory position; a duplicated descriptor would share it
  // with mRoot.
  UniqueFd  Fd (openat (mRoot.Get (), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!Fd.IsValid ()) {
    return EFI_DEVICE_ERROR;
  }

  *Root = AddFile (std::make_unique<OpenFile>(*this, mRootNode, std::move (Fd), true, !mOptions.ReadOnly));
  return EFI_SUCCESS;
}

EFI_STATUS
FolderVolumeImpl::SaveLabel (
  std::u16string_view  Label
  )
{
  std::optional<std::string>  Text = Utf16ToUtf8 (Label);
  HostStat                    Stat;
  if (!Text.has_value ()) {
    return EFI_INVALID_PARAMETER;
  }

  if (!StatAt (mRoot.Get (), "", Stat)) {
    return EFI_DEVICE_ERROR;
  }

  EFI_STATUS  Status = mMetadata.Save (mRoot.Get (), Stat, MetadataKind::Label, Text);
  // The label in memory changes only once the store has accepted the new one, so a failed save
  // leaves the old label showing.
  if (!EFI_ERROR (Status)) {
    mLabel = Label;
  }

  return Status;
}

EFI_FILE_PROTOCOL *
FolderVolumeImpl::AddFile (
  std::unique_ptr<OpenFile>  File
  )
{
  // The key is taken first because File is empty after the move.
  OpenFile  *Key = File.get ();
  mFiles.emplace (Key, std::move (File));
  return Key->Protocol ();
}

void
FolderVolumeImpl::DestroyFile (
  OpenFile  *File
  )
{
  // Erasing the map entry destroys the object, so File dangles from here on.
  mFiles.erase (File);
}

std::shared_ptr<FileNode>
FolderVolumeImpl::NodeAt (
  const std::vector<std::string>  &Path
  )
{
  std::shared_ptr<FileNode>  Node = mRootNode;
  for (const std::string &Name : Path) {
    // Each node holds its parent strongly, so letting go of the previous Node does not free it.
    // The parent's link down is weak, so the caller must keep the returned node.
    Node = Node->Child (Name);
  }

  return Node;
}

} // namespace Kov::Host
