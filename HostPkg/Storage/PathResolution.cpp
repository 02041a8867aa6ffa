/** @file
  A folder volume's way from protocol names to host entries: one component
  at a time, relative to the directory reached so far, never following a
  symbolic link and never above the volume's root.
**/

#include "FileNames.h"
#include "FolderVolumeInternal.h"
#include "NameIndex.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace Kov::Host {
namespace {

constexpr int  kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

/// TRUE when the host entry Name of DirFd belongs to the volume: a file
/// or a directory, not a link or a device.
bool
IsVisibleEntry (
  int          DirFd,
  const char   *Name,
  bool         &IsDirectory
  )
{
  HostStat  Stat;
  if (!StatAt (DirFd, Name, Stat) || !(Stat.IsRegular () || Stat.IsDirectory ())) {
    return false;
  }

  IsDirectory = Stat.IsDirectory ();
  return true;
}

} // namespace

UniqueFd
FolderVolumeImpl::OpenDirectory (
  const std::vector<std::string>  &Path
  )
{
  UniqueFd  Current (openat (mRoot.Get (), ".", kDirectoryFlags));
  for (const std::string &Name : Path) {
    if (!Current.IsValid ()) {
      break;
    }

    Current = UniqueFd (openat (Current.Get (), Name.c_str (), kDirectoryFlags));
  }

  return Current;
}

std::optional<std::string>
FolderVolumeImpl::FindEntry (
  int                  DirFd,
  std::u16string_view  Name,
  bool                 &IsDirectory
  )
{
  std::optional<std::string>  Exact = Utf16ToUtf8 (Name);
  if (Exact.has_value () && IsVisibleEntry (DirFd, Exact->c_str (), IsDirectory)) {
    return Exact;
  }

  //
  // The indexed names come in byte order: the first visible one is the
  // answer.
  //
  const std::set<std::string>  *Matches = mNames.Matches (DirFd, Name);
  if (Matches != nullptr) {
    for (const std::string &HostName : *Matches) {
      if (IsVisibleEntry (DirFd, HostName.c_str (), IsDirectory)) {
        return HostName;
      }
    }

    IsDirectory = false;
    return std::nullopt;
  }

  std::optional<std::string>  Best;
  bool                        BestIsDirectory = false;
  ForEachNamedEntry (
    DirFd,
    [&](const std::string &HostName, const std::u16string &EntryName) {
      bool  EntryIsDirectory;
      if ((!Best.has_value () || (HostName < *Best)) && NamesEqualNoCase (EntryName, Name) &&
          IsVisibleEntry (DirFd, HostName.c_str (), EntryIsDirectory))
      {
        Best            = HostName;
        BestIsDirectory = EntryIsDirectory;
      }
    }
    );

  IsDirectory = BestIsDirectory;
  return Best;
}

std::vector<DirectoryEntry>
FolderVolumeImpl::ListDirectory (
  int  DirFd
  )
{
  std::vector<DirectoryEntry>  Entries;
  ForEachNamedEntry (
    DirFd,
    [&](const std::string &HostName, const std::u16string &Name) {
      bool  IsDirectory;
      if (IsVisibleEntry (DirFd, HostName.c_str (), IsDirectory)) {
        Entries.push_back ({ HostName, Name });
      }
    }
    );

  std::sort (
    Entries.begin (),
    Entries.end (),
    [](const DirectoryEntry &First, const DirectoryEntry &Second) {
      int  Order = CompareNamesNoCase (First.Name, Second.Name);
      return (Order != 0) ? (Order < 0) : (First.HostName < Second.HostName);
    }
    );
  return Entries;
}

EFI_STATUS
FolderVolumeImpl::Resolve (
  const FileNode       &Base,
  std::u16string_view  Name,
  ResolvedName         &Result
  )
{
  bool                              Absolute;
  std::vector<std::u16string_view>  Components;
  EFI_STATUS                        Status = SplitFilePath (Name, Absolute, Components);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  //
  // Directories[i] is the directory that Path[0..i) leads to, so that ".."
  // goes back without opening anything.  The entry a relative name starts
  // from may be a file: "." is then the file itself and ".." the directory
  // that holds it, and only a name looked up in it fails.  Its slot holds
  // no descriptor.
  //
  std::vector<std::string>  Path = Absolute ? std::vector<std::string> () : Base.Path ();
  std::vector<UniqueFd>     Directories;
  Directories.emplace_back (openat (mRoot.Get (), ".", kDirectoryFlags));
  if (!Directories.front ().IsValid ()) {
    return EFI_DEVICE_ERROR;
  }

  for (size_t Index = 0; Index < Path.size (); Index++) {
    int  Fd = openat (Directories.back ().Get (), Path[Index].c_str (), kDirectoryFlags);
    if ((Fd < 0) && ((errno != ENOTDIR) || (Index + 1 != Path.size ()))) {
      return EFI_NOT_FOUND;
    }

    Directories.emplace_back (Fd);
  }

  for (size_t Index = 0; Index < Components.size (); Index++) {
    std::u16string_view  Component = Components[Index];
    bool                 Last      = Index + 1 == Components.size ();
    if (Component.empty () || (Component == u".")) {
      continue;
    }

    if (Component == u"..") {
      if (Path.empty ()) {
        return EFI_NOT_FOUND;
      }

      Path.pop_back ();
      Directories.pop_back ();
      continue;
    }

    if (!Directories.back ().IsValid ()) {
      return EFI_NOT_FOUND;
    }

    bool                        IsDirectory = false;
    std::optional<std::string>  HostName    = FindEntry (Directories.back ().Get (), Component, IsDirectory);
    if (Last) {
      bool  Exists = HostName.has_value ();
      if (!Exists) {
        HostName = Utf16ToUtf8 (Component);
        if (!HostName.has_value ()) {
          return EFI_INVALID_PARAMETER;
        }
      }

      Result.Path = std::move (Path);
      Result.Path.push_back (std::move (*HostName));
      Result.ParentFd    = std::move (Directories.back ());
      Result.Exists      = Exists;
      Result.IsDirectory = Exists && IsDirectory;
      return EFI_SUCCESS;
    }

    if (!HostName.has_value () || !IsDirectory) {
      return EFI_NOT_FOUND;
    }

    Directories.emplace_back (openat (Directories.back ().Get (), HostName->c_str (), kDirectoryFlags));
    if (!Directories.back ().IsValid ()) {
      return EFI_NOT_FOUND;
    }

    Path.push_back (std::move (*HostName));
  }

  //
  // The path ends in an entry reached on the way ("", "." or ".."): a
  // directory, or the file it started from.
  //
  Result.Exists      = true;
  Result.IsDirectory = Directories.back ().IsValid ();
  if (!Path.empty ()) {
    Directories.pop_back ();
    Result.ParentFd = std::move (Directories.back ());
  }

  Result.Path = std::move (Path);
  return EFI_SUCCESS;
}

} // namespace Kov::Host
