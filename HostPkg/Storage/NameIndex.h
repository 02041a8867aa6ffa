/** @file
  The names of host directories indexed without regard to case, so that a
  lookup of a name that is not there under its exact spelling costs no walk
  through the whole directory.

  An index is only as good as the host's word that the directory has not
  changed: each indexed directory is watched (inotify), and every lookup
  first applies what the host reported since — names created, deleted or
  renamed, through the volume or by anyone else on this machine.  When the
  host cannot watch a directory, or its queue of reports overflowed, there
  is no index and the caller walks the directory as before.  Changes the
  host kernel never sees (a network file system written from another
  machine) are not reported, as they would not be to any local program.
**/

#ifndef KOV_HOST_STORAGE_NAME_INDEX_H_
#define KOV_HOST_STORAGE_NAME_INDEX_H_

#include "HostFiles.h"

#include <Uefi.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace Kov::Host {

/// Receives the host name of an entry and its name in UTF-16.
using NAMED_ENTRY_VISITOR = std::function<void (const std::string &HostName, const std::u16string &Name)>;

/// Calls Visit for every entry of DirFd whose name FAT could hold (not "."
/// nor ".."); Visit checks the entry's kind itself.
void
ForEachNamedEntry (
  int                        DirFd,
  const NAMED_ENTRY_VISITOR  &Visit
  );

class NameIndex {
public:
  NameIndex ();
  ~NameIndex ();
  NameIndex (const NameIndex &)            = delete;
  NameIndex &operator= (const NameIndex &) = delete;

  /// The host names of the directory DirFd that equal Name without regard
  /// to case, in byte order (kinds unchecked), or null when the directory
  /// cannot be indexed.  The set is valid until the next call.
  const std::set<std::string> *
  Matches (
    int                  DirFd,
    std::u16string_view  Name
    );

private:
  using DIRECTORY_KEY = std::pair<UINT64, UINT64>;    // device, inode
  using NAME_SETS     = std::unordered_map<std::u16string, std::set<std::string> >;

  struct DIRECTORY {
    int          Watch;
    NAME_SETS    Names;     // folded name -> host names
  };

  /// Applies the host's reports queued since the last call.
  void
  ApplyReports ();

  /// Indexes DirFd; null when the host cannot watch it.
  DIRECTORY *
  Build (
    int                  DirFd,
    const DIRECTORY_KEY  &Key
    );

  /// Drops every index and its watch.
  void
  Clear ();

  UniqueFd                                   mNotify;
  bool                                       mNotifyFailed = false;
  std::map<DIRECTORY_KEY, DIRECTORY>         mDirectories;
  std::unordered_map<int, DIRECTORY_KEY>     mWatches;    // watch -> directory
};

} // namespace Kov::Host

#endif // KOV_HOST_STORAGE_NAME_INDEX_H_
