/** @file
  An open file handle of a folder volume: its protocol table, the table of
  live handles that the table's entries consult, and closing.
**/

#include "FolderVolumeInternal.h"

#include <unordered_map>

namespace Kov::Host {
namespace {

/// Every live handle of every volume.  An image may call through a handle
/// after closing it; the thunks look the handle up here before touching
/// anything, so that such a call is refused instead of reading freed
/// memory.  The table is never destroyed, so that volumes that outlive
/// the end of main can still close their files.
std::unordered_map<EFI_FILE_PROTOCOL *, OpenFile *> &
LiveFiles ()
{
  static auto  *Files = new std::unordered_map<EFI_FILE_PROTOCOL *, OpenFile *>();
  return *Files;
}

/// The EFIAPI entry of the member Member: it finds the open file behind
/// This and calls the member with the other arguments.
template <typename MEMBER>
struct FileThunk;

template <typename... ARGUMENTS>
struct FileThunk<EFI_STATUS (OpenFile::*)(ARGUMENTS...)> {
  template <EFI_STATUS (OpenFile::*Member)(ARGUMENTS...)>
  static EFI_STATUS EFIAPI
  Call (
    EFI_FILE_PROTOCOL  *This,
    ARGUMENTS          ... Arguments
    )
  {
    OpenFile  *File = OpenFile::FromProtocol (This);
    if (File == nullptr) {
      return EFI_INVALID_PARAMETER;
    }

    return (File->*Member)(Arguments ...);
  }
};

template <auto MEMBER>
constexpr auto  kFileThunk = &FileThunk<decltype (MEMBER)>::template Call<MEMBER>;

constexpr EFI_FILE_PROTOCOL  kFileProtocol = {
  EFI_FILE_PROTOCOL_REVISION2,
  kFileThunk<&OpenFile::Open>,
  kFileThunk<&OpenFile::Close>,
  kFileThunk<&OpenFile::Delete>,
  kFileThunk<&OpenFile::Read>,
  kFileThunk<&OpenFile::Write>,
  kFileThunk<&OpenFile::GetPosition>,
  kFileThunk<&OpenFile::SetPosition>,
  kFileThunk<&OpenFile::GetInfo>,
  kFileThunk<&OpenFile::SetInfo>,
  kFileThunk<&OpenFile::Flush>,
  kFileThunk<&OpenFile::OpenEx>,
  kFileThunk<&OpenFile::ReadEx>,
  kFileThunk<&OpenFile::WriteEx>,
  kFileThunk<&OpenFile::FlushEx>,
};

} // namespace

OpenFile::OpenFile (
  FolderVolumeImpl           &Volume,
  std::shared_ptr<FileNode>  Node,
  UniqueFd                   Fd,
  bool                       IsDirectory,
  bool                       Writable
  ) : mProtocol (kFileProtocol),
      mVolume (Volume),
      mNode (std::move (Node)),
      mFd (std::move (Fd)),
      mIsDirectory (IsDirectory),
      mWritable (Writable)
{
  LiveFiles ()[&mProtocol] = this;
}

OpenFile::~OpenFile ()
{
  LiveFiles ().erase (&mProtocol);
}

OpenFile *
OpenFile::FromProtocol (
  EFI_FILE_PROTOCOL  *This
  )
{
  auto  Found = LiveFiles ().find (This);
  return (Found == LiveFiles ().end ()) ? nullptr : Found->second;
}

EFI_STATUS
OpenFile::Close ()
{
  mVolume.DestroyFile (this);
  return EFI_SUCCESS;
}

} // namespace Kov::Host
