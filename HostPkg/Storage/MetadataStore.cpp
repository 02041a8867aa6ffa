/** @file
  The metadata of a folder volume's files, in extended attributes or in
  memory.
**/

#include "MetadataStore.h"

#include <cerrno>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace Kov::Host {
namespace {

/// The extended attribute of each kind of value, indexed by MetadataKind.
constexpr const char  *kAttributeNames[] = {
  "user.vorl.attributes",
  "user.vorl.createtime",
  "user.vorl.label",
};

/// Values are a few bytes; anything larger was not written by us.
constexpr size_t  kMaxValueSize = 256;

const char *
AttributeName (
  MetadataKind  Kind
  )
{
  return kAttributeNames[(size_t)Kind];
}

/// TRUE when an extended-attribute call failed because the host cannot
/// keep them here.  The file behind an open descriptor always exists, so a
/// missing /proc path means /proc itself is missing.
bool
IsUnsupported (
  int  Error
  )
{
  return (Error == ENOTSUP) || (Error == EOPNOTSUPP) || (Error == ENOENT);
}

} // namespace

std::optional<std::string>
MetadataStore::Load (
  int             Fd,
  const HostStat  &Stat,
  MetadataKind    Kind
  )
{
  if (!mInMemory) {
    char     Value[kMaxValueSize];
    ssize_t  Size = getxattr (ProcFdPath (Fd).c_str (), AttributeName (Kind), Value, sizeof (Value));
    if (Size >= 0) {
      return std::string (Value, (size_t)Size);
    }

    if (!IsUnsupported (errno)) {
      return std::nullopt;
    }

    mInMemory = true;
  }

  auto  Found = mValues.find (Key (Stat.Device, Stat.Inode, Kind));
  if (Found == mValues.end ()) {
    return std::nullopt;
  }

  return Found->second;
}

EFI_STATUS
MetadataStore::Save (
  int                               Fd,
  const HostStat                    &Stat,
  MetadataKind                      Kind,
  const std::optional<std::string>  &Value
  )
{
  if (!mInMemory) {
    EFI_STATUS  Status = SaveExtended (ProcFdPath (Fd), Stat, Kind, Value);
    if (Status != EFI_UNSUPPORTED) {
      return Status;
    }

    mInMemory = true;
  }

  SaveInMemory (Stat, Kind, Value);
  return EFI_SUCCESS;
}

void
MetadataStore::Forget (
  const HostStat  &Stat
  )
{
  for (auto Kind : { MetadataKind::Attributes, MetadataKind::CreateTime, MetadataKind::Label }) {
    mValues.erase (Key (Stat.Device, Stat.Inode, Kind));
  }
}

EFI_STATUS
MetadataStore::SaveExtended (
  const std::string                 &Path,
  const HostStat                    &Stat,
  MetadataKind                      Kind,
  const std::optional<std::string>  &Value
  )
{
  auto  Write = [&]() -> int {
                  if (Value.has_value ()) {
                    return setxattr (Path.c_str (), AttributeName (Kind), Value->data (), Value->size (), 0);
                  }

                  int  Result = removexattr (Path.c_str (), AttributeName (Kind));
                  return ((Result != 0) && (errno == ENODATA)) ? 0 : Result;
                };

  int  Result = Write ();

  //
  // A user that is not privileged may change the extended attributes of
  // its own files only while it may write them; a read-only file gets its
  // write permission back for the moment of the change.
  //
  if ((Result != 0) && (errno == EACCES) && Stat.IsWriteProtected ()) {
    if (chmod (Path.c_str (), (Stat.Mode & 07777) | S_IWUSR) == 0) {
      Result = Write ();
      int  Saved = errno;
      chmod (Path.c_str (), Stat.Mode & 07777);
      errno = Saved;
    }
  }

  if (Result == 0) {
    return EFI_SUCCESS;
  }

  return IsUnsupported (errno) ? EFI_UNSUPPORTED : StatusFromErrno (errno);
}

void
MetadataStore::SaveInMemory (
  const HostStat                    &Stat,
  MetadataKind                      Kind,
  const std::optional<std::string>  &Value
  )
{
  Key  Entry (Stat.Device, Stat.Inode, Kind);
  if (Value.has_value ()) {
    mValues[Entry] = *Value;
  } else {
    mValues.erase (Entry);
  }
}

} // namespace Kov::Host
