/** @file
  Case-insensitive name indexes of host directories, kept true by the
  host's change reports.
**/

#include "NameIndex.h"
#include "FileNames.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>

namespace Kov::Host {
namespace {

constexpr int  kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

//
// What changes the set of names of a directory, and its own end.
//
constexpr UINT32  kAddedName   = IN_CREATE | IN_MOVED_TO;
constexpr UINT32  kRemovedName = IN_DELETE | IN_MOVED_FROM;
constexpr UINT32  kWatchEvents = kAddedName | kRemovedName | IN_DELETE_SELF | IN_ONLYDIR;

//
// Above this many indexed directories all are dropped, which bounds the
// watches (a limited host resource) and the memory they hold.
//
constexpr size_t  kMaxIndexedDirectories = 64;

/// Adds (or removes) HostName in Names when FAT could hold it.
void
UpdateName (
  std::unordered_map<std::u16string, std::set<std::string> >  &Names,
  const std::string                                          &HostName,
  bool                                                       Present
  )
{
  std::optional<std::u16string>  Name = Utf8ToUtf16 (HostName);
  if (!Name.has_value () || !IsValidFileName (*Name)) {
    return;
  }

  std::u16string  Key = FoldedName (*Name);
  if (Present) {
    Names[Key].insert (HostName);
    return;
  }

  auto  Found = Names.find (Key);
  if (Found != Names.end ()) {
    Found->second.erase (HostName);
    if (Found->second.empty ()) {
      Names.erase (Found);
    }
  }
}

} // namespace

void
ForEachNamedEntry (
  int                        DirFd,
  const NAMED_ENTRY_VISITOR  &Visit
  )
{
  //
  // A descriptor of its own, so that the listing's position does not
  // disturb the caller's descriptor.
  //
  int  ListFd = openat (DirFd, ".", kDirectoryFlags);
  if (ListFd < 0) {
    return;
  }

  DIR  *Directory = fdopendir (ListFd);
  if (Directory == nullptr) {
    close (ListFd);
    return;
  }

  while (const struct dirent *Entry = readdir (Directory)) {
    std::string_view  HostName (Entry->d_name);
    if ((HostName == ".") || (HostName == "..")) {
      continue;
    }

    std::optional<std::u16string>  Name = Utf8ToUtf16 (HostName);
    if (Name.has_value () && IsValidFileName (*Name)) {
      Visit (std::string (HostName), *Name);
    }
  }

  closedir (Directory);
}

NameIndex::NameIndex () = default;

NameIndex::~NameIndex ()
{
  Clear ();
}

const std::set<std::string> *
NameIndex::Matches (
  int                  DirFd,
  std::u16string_view  Name
  )
{
  static const std::set<std::string>  kNone;

  //
  // The host's reports are asked for only once a lookup misses: a volume
  // that never needs them holds no watch instance (a limited resource of
  // the user).
  //
  if (!mNotify.IsValid () && !mNotifyFailed) {
    mNotify       = UniqueFd (inotify_init1 (IN_NONBLOCK | IN_CLOEXEC));
    mNotifyFailed = !mNotify.IsValid ();
  }

  HostStat  Stat;
  if (!mNotify.IsValid () || !StatAt (DirFd, "", Stat)) {
    return nullptr;
  }

  ApplyReports ();
  DIRECTORY_KEY  Key (Stat.Device, Stat.Inode);
  auto           Found     = mDirectories.find (Key);
  DIRECTORY      *Directory = (Found != mDirectories.end ()) ? &Found->second : Build (DirFd, Key);
  if (Directory == nullptr) {
    return nullptr;
  }

  auto  Names = Directory->Names.find (FoldedName (Name));
  return (Names != Directory->Names.end ()) ? &Names->second : &kNone;
}

void
NameIndex::ApplyReports ()
{
  alignas (struct inotify_event) char  Buffer[16384];

  while (true) {
    ssize_t  Length = read (mNotify.Get (), Buffer, sizeof (Buffer));
    if (Length <= 0) {
      return;
    }

    for (ssize_t Offset = 0; Offset < Length;) {
      struct inotify_event  Event;
      std::memcpy (&Event, Buffer + Offset, sizeof (Event));
      const char  *EventName = Buffer + Offset + sizeof (Event);
      Offset += (ssize_t)(sizeof (Event) + Event.len);

      //
      // Reports were lost: nothing indexed can be trusted any more.
      //
      if ((Event.mask & IN_Q_OVERFLOW) != 0) {
        Clear ();
        continue;
      }

      auto  Watch = mWatches.find (Event.wd);
      if (Watch == mWatches.end ()) {
        continue;
      }

      auto  Found = mDirectories.find (Watch->second);
      if ((Event.mask & (IN_IGNORED | IN_DELETE_SELF)) != 0) {
        //
        // The directory is gone (or its file system): so is its watch.
        //
        mDirectories.erase (Found);
        mWatches.erase (Watch);
        continue;
      }

      if ((Event.len != 0) && ((Event.mask & (kAddedName | kRemovedName)) != 0)) {
        UpdateName (Found->second.Names, std::string (EventName), (Event.mask & kAddedName) != 0);
      }
    }
  }
}

NameIndex::DIRECTORY *
NameIndex::Build (
  int                  DirFd,
  const DIRECTORY_KEY  &Key
  )
{
  if (mDirectories.size () >= kMaxIndexedDirectories) {
    Clear ();
  }

  //
  // The watch comes first, so that a change made while the directory is
  // listed is reported too; applying a report the listing already shows
  // changes nothing.
  //
  std::string  FdPath = "/proc/self/fd/" + std::to_string (DirFd);
  int          Watch  = inotify_add_watch (mNotify.Get (), FdPath.c_str (), kWatchEvents);
  if (Watch < 0) {
    return nullptr;
  }

  DIRECTORY  &Directory = mDirectories[Key];
  Directory.Watch = Watch;
  mWatches[Watch] = Key;
  ForEachNamedEntry (
    DirFd,
    [&](const std::string &HostName, const std::u16string &Name) {
      Directory.Names[FoldedName (Name)].insert (HostName);
    }
    );
  return &Directory;
}

void
NameIndex::Clear ()
{
  for (const auto &[Key, Directory] : mDirectories) {
    inotify_rm_watch (mNotify.Get (), Directory.Watch);
  }

  mDirectories.clear ();
  mWatches.clear ();
}

} // namespace Kov::Host
