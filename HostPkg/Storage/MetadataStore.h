/** @file
  What a folder volume keeps about its files beyond what the host file
  system records: the hidden, system and archive attributes (and the
  read-only attribute of directories), creation times set through SetInfo,
  and the volume label.

  The values live in extended attributes of the host files
  (user.vorl.attributes, user.vorl.createtime, and user.vorl.label on the
  volume's root), so that they last from one run to the next and follow a
  file when it is renamed.  When the host file system refuses extended
  attributes, or the volume is told to leave the host files alone, they
  live in a table in memory for the run instead, keyed by device and inode.
**/

#ifndef KOV_HOST_STORAGE_METADATA_STORE_H_
#define KOV_HOST_STORAGE_METADATA_STORE_H_

#include "HostFiles.h"

#include <map>
#include <optional>
#include <string>
#include <tuple>

namespace Kov::Host {

enum class MetadataKind : UINT8 {
  Attributes,
  CreateTime,
  Label
};

class MetadataStore {
public:
  explicit MetadataStore (
    bool  InMemory
    ) : mInMemory (InMemory)
  {
  }

  /// TRUE once values are kept in memory (asked for, or the host file
  /// system refused an extended attribute).
  bool
  InMemory () const
  {
    return mInMemory;
  }

  /// The value kept for the file behind Fd (any kind of descriptor), whose
  /// status is Stat; nothing when none is kept.
  std::optional<std::string>
  Load (
    int             Fd,
    const HostStat  &Stat,
    MetadataKind    Kind
    );

  /// Keeps Value for the file, or drops what is kept when Value is
  /// nothing.
  EFI_STATUS
  Save (
    int                               Fd,
    const HostStat                    &Stat,
    MetadataKind                      Kind,
    const std::optional<std::string>  &Value
    );

  /// Drops the values kept in memory for a file that was deleted, so that
  /// a new file that reuses the inode does not inherit them.
  void
  Forget (
    const HostStat  &Stat
    );

private:
  using Key = std::tuple<UINT64, UINT64, MetadataKind>;

  EFI_STATUS
  SaveExtended (
    const std::string                 &Path,
    const HostStat                    &Stat,
    MetadataKind                      Kind,
    const std::optional<std::string>  &Value
    );

  void
  SaveInMemory (
    const HostStat                    &Stat,
    MetadataKind                      Kind,
    const std::optional<std::string>  &Value
    );

  bool                          mInMemory;
  std::map<Key, std::string>    mValues;
};

} // namespace Kov::Host

#endif // KOV_HOST_STORAGE_METADATA_STORE_H_
