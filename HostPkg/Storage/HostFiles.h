/** @file
  Small helpers over the host's file calls: an owned file descriptor, the
  status of a file or directory, and the EFI status of a failed call.
**/

#ifndef KOV_HOST_STORAGE_HOST_FILES_H_
#define KOV_HOST_STORAGE_HOST_FILES_H_

#include <Uefi.h>

#include <optional>
#include <string>

namespace Kov::Host {

/// A file descriptor closed when its owner goes.
class UniqueFd {
public:
  UniqueFd () = default;

  explicit UniqueFd (
    int  Fd
    ) : mFd (Fd)
  {
  }

  ~UniqueFd ()
  {
    Reset ();
  }

  UniqueFd (
    UniqueFd  &&Other
    ) noexcept : mFd (Other.Release ())
  {
  }

  UniqueFd &
  operator= (
    UniqueFd  &&Other
    ) noexcept
  {
    if (this != &Other) {
      Reset (Other.Release ());
    }

    return *this;
  }

  UniqueFd (const UniqueFd &)            = delete;
  UniqueFd &operator= (const UniqueFd &) = delete;

  int
  Get () const
  {
    return mFd;
  }

  bool
  IsValid () const
  {
    return mFd >= 0;
  }

  int
  Release ()
  {
    int  Fd = mFd;
    mFd = -1;
    return Fd;
  }

  void
  Reset (
    int  Fd = -1
    );

private:
  int    mFd = -1;
};

/// What a folder volume needs to know of a host file or directory.
struct HostStat {
  UINT32                  Mode       = 0;
  UINT64                  Size       = 0;
  UINT64                  Device     = 0;
  UINT64                  Inode      = 0;
  INT64                   AccessTime = 0;   // seconds since 1970
  INT64                   ModifyTime = 0;
  std::optional<INT64>    BirthTime;        // when the host file system records it

  bool
  IsDirectory () const;

  bool
  IsRegular () const;

  /// TRUE when the owner may not write it.
  bool
  IsWriteProtected () const;
};

/// The status of Name in the directory DirFd, a symbolic link itself
/// rather than its target; an empty Name means DirFd itself.  FALSE (with
/// errno set) when it cannot be read.
bool
StatAt (
  int         DirFd,
  const char  *Name,
  HostStat    &Stat
  );

/// The /proc path that reaches the file behind Fd, for the calls that have
/// no descriptor form usable with every kind of descriptor (extended
/// attributes and mode changes of O_PATH descriptors).
std::string
ProcFdPath (
  int  Fd
  );

/// The EFI status that stands for the host error Error.
EFI_STATUS
StatusFromErrno (
  int  Error
  );

} // namespace Kov::Host

#endif // KOV_HOST_STORAGE_HOST_FILES_H_
