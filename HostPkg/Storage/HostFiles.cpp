/** @file
  Small helpers over the host's file calls.
**/

#include "HostFiles.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace Kov::Host {
namespace {

//
// Host errors and what the file protocol reports for them; any other
// error is a device error.
//
struct ERRNO_STATUS {
  int           Error;
  EFI_STATUS    Status;
};

constexpr ERRNO_STATUS  kErrnoStatuses[] = {
  { ENOENT,       EFI_NOT_FOUND          },
  { ENOTDIR,      EFI_NOT_FOUND          },
  { EACCES,       EFI_ACCESS_DENIED      },
  { EPERM,        EFI_ACCESS_DENIED      },
  { EEXIST,       EFI_ACCESS_DENIED      },
  { ENOTEMPTY,    EFI_ACCESS_DENIED      },
  { EBUSY,        EFI_ACCESS_DENIED      },
  { EISDIR,       EFI_ACCESS_DENIED      },
  { ELOOP,        EFI_ACCESS_DENIED      },
  { EXDEV,        EFI_ACCESS_DENIED      },
  { EROFS,        EFI_WRITE_PROTECTED    },
  { ENOSPC,       EFI_VOLUME_FULL        },
  { EDQUOT,       EFI_VOLUME_FULL        },
  { EFBIG,        EFI_VOLUME_FULL        },
  { ENOMEM,       EFI_OUT_OF_RESOURCES   },
  { ENAMETOOLONG, EFI_INVALID_PARAMETER  },
};

} // namespace

// Takes ownership of Fd, closing the one held before; a negative value means none. Passing the
// descriptor already held would leave a closed number behind.
void
UniqueFd::Reset (
  int  Fd
  )
{
  if (mFd >= 0) {
    close (mFd);
  }

  mFd = Fd;
}

bool
HostStat::IsDirectory () const
{
  return S_ISDIR (Mode);
}

bool
HostStat::IsRegular () const
{
  return S_ISREG (Mode);
}

bool
HostStat::IsWriteProtected () const
{
  // Only the owner's write bit counts: 0444 is write-protected, 0644 is not.
  return (Mode & S_IWUSR) == 0;
}

// Describes a symbolic link itself, not its target. On failure errno tells why and Stat is
// unchanged.
bool
StatAt (
  int         DirFd,
  const char  *Name,
  HostStat    &Stat
  )
{
  struct statx  Info;
  int           Flags = AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT;
  // An empty name asks about DirFd itself, so callers can check the very file they opened, even
  // after a rename.
  if (Name[0] == '\0') {
    Flags |= AT_EMPTY_PATH;
  }

  if (statx (DirFd, Name, Flags, STATX_BASIC_STATS | STATX_BTIME, &Info) != 0) {
    return false;
  }

  Stat.Mode       = Info.stx_mode;
  Stat.Size       = Info.stx_size;
  Stat.Device     = makedev (Info.stx_dev_major, Info.stx_dev_minor);
  Stat.Inode      = Info.stx_ino;
  Stat.AccessTime = Info.stx_atime.tv_sec;
  Stat.ModifyTime = Info.stx_mtime.tv_sec;
  // Not every file system records a birth time. Resetting first keeps a reused Stat from carrying
  // over an older file's value.
  Stat.BirthTime.reset ();
  if ((Info.stx_mask & STATX_BTIME) != 0) {
    Stat.BirthTime = Info.stx_btime.tv_sec;
  }

  return true;
}

// The path is valid only in this process and while Fd stays open.
std::string
ProcFdPath (
  int  Fd
  )
{
  return "/proc/self/fd/" + std::to_string (Fd);
}

// Pass errno before another call can change it. Zero is not in the table, so it too gives
// EFI_DEVICE_ERROR, not success.
EFI_STATUS
StatusFromErrno (
  int  Error
  )
{
  for (const ERRNO_STATUS &Entry : kErrnoStatuses) {
    if (Entry.Error == Error) {
      return Entry.Status;
    }
  }

  return EFI_DEVICE_ERROR;
}

} // namespace Kov::Host
