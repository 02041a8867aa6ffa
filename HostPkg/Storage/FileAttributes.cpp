/** @file
  A folder volume's attributes, times and information records.
**/

#include "FileNames.h"
#include "FileTime.h"
#include "FolderVolumeInternal.h"

#include <Guid/FileSystemInfo.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace Kov::Host {
namespace {

/// The attributes kept in the metadata store for files; their read-only
/// attribute is the host's write permission.
constexpr UINT64  kKeptFileAttributes = EFI_FILE_HIDDEN | EFI_FILE_SYSTEM | EFI_FILE_ARCHIVE;

/// The attributes kept for directories.
constexpr UINT64  kKeptDirectoryAttributes = kKeptFileAttributes | EFI_FILE_READ_ONLY;

/// What an entry without a kept value has: files are marked for archiving,
/// as FAT marks every file it writes.
UINT64
DefaultKeptAttributes (
  const HostStat  &Stat
  )
{
  return Stat.IsDirectory () ? 0 : EFI_FILE_ARCHIVE;
}

// Read-only is a kept bit for directories alone. For a file it comes from the host mode, so
// keeping it here too would give one attribute two sources that could disagree. Reading and
// setting both go through this mask.
UINT64
KeptAttributeMask (
  const HostStat  &Stat
  )
{
  return Stat.IsDirectory () ? kKeptDirectoryAttributes : kKeptFileAttributes;
}

/// The kept value as text ("0x20"), and back.
std::string
AttributeText (
  UINT64  Attributes
  )
{
  // The kept masks reach at most 0x27, two hex digits, so the array has room. std::to_chars writes
  // no terminator, hence the string is built up to the returned end.
  char  Text[8];
  auto  End = std::to_chars (Text, Text + sizeof (Text), Attributes, 16).ptr;
  return "0x" + std::string (Text, End);
}

// Succeeds only when the digits run to the end of Text: "12x" gives nothing, as do an empty text
// and a value beyond 64 bits. The prefix is skipped by hand because std::from_chars does not
// accept one.
std::optional<UINT64>
ParseNumber (
  const std::string  &Text,
  int                Base
  )
{
  const char  *First = Text.data ();
  const char  *Last  = First + Text.size ();
  if ((Base == 16) && (Text.size () > 2) && (Text[0] == '0') && ((Text[1] == 'x') || (Text[1] == 'X'))) {
    First += 2;
  }

  UINT64  Value = 0;
  auto    Parsed = std::from_chars (First, Last, Value, Base);
  if ((Parsed.ec != std::errc ()) || (Parsed.ptr != Last)) {
    return std::nullopt;
  }

  return Value;
}

// Text that does not parse counts as no kept value, whereas a kept 0 is a real value: a file whose
// archive mark was cleared stores "0x0" and so does not fall back to the default. Bits outside the
// mask are dropped, so "0x21" on a file reads as 0x20.
UINT64
KeptAttributes (
  MetadataStore   &Metadata,
  int             Fd,
  const HostStat  &Stat
  )
{
  std::optional<std::string>  Text = Metadata.Load (Fd, Stat, MetadataKind::Attributes);
  std::optional<UINT64>       Value;
  if (Text.has_value ()) {
    Value = ParseNumber (*Text, 16);
  }

  return Value.has_value () ? (*Value & KeptAttributeMask (Stat)) : DefaultKeptAttributes (Stat);
}

/// Appends the bytes of Value to Record.
template <typename T>
void
AppendBytes (
  std::vector<UINT8>  &Record,
  const T             *Value,
  size_t              Size
  )
{
  const UINT8  *Bytes = reinterpret_cast<const UINT8 *>(Value);
  Record.insert (Record.end (), Bytes, Bytes + Size);
}

void
AppendString (
  std::vector<UINT8>   &Record,
  std::u16string_view  Text
  )
{
  AppendBytes (Record, Text.data (), Text.size () * sizeof (CHAR16));
  CHAR16  Terminator = u'\0';
  AppendBytes (Record, &Terminator, sizeof (Terminator));
}

} // namespace

UINT64
FolderVolumeImpl::AttributesOf (
  int             Fd,
  const HostStat  &Stat
  )
{
  UINT64  Attributes = KeptAttributes (mMetadata, Fd, Stat);
  if (Stat.IsDirectory ()) {
    return Attributes | EFI_FILE_DIRECTORY;
  }

  return Attributes | (Stat.IsWriteProtected () ? EFI_FILE_READ_ONLY : 0);
}

EFI_STATUS
FolderVolumeImpl::SetAttributes (
  int             Fd,
  const HostStat  &Stat,
  UINT64          Attributes
  )
{
  UINT64  Kept     = Attributes & KeptAttributeMask (Stat);
  bool    Changed  = Kept != KeptAttributes (mMetadata, Fd, Stat);
  // Current is a parameter because the mode may have changed by the time this runs. A value equal
  // to the default is passed on as an empty Text, since KeptAttributes gives the default by itself
  // when nothing is kept.
  auto    SaveKept = [&](const HostStat &Current) -> EFI_STATUS {
                       if (!Changed) {
                         return EFI_SUCCESS;
                       }

                       std::optional<std::string>  Text;
                       if (Kept != DefaultKeptAttributes (Current)) {
                         Text = AttributeText (Kept);
                       }

                       return mMetadata.Save (Fd, Current, MetadataKind::Attributes, Text);
                     };

  bool  ReadOnly = (Attributes & EFI_FILE_READ_ONLY) != 0;
  if (Stat.IsDirectory () || (ReadOnly == Stat.IsWriteProtected ())) {
    return SaveKept (Stat);
  }

  //
  // The host may refuse to keep values on a file its owner may not write,
  // so they are kept before a file becomes read-only and after it stops
  // being so.
  //
  UINT32  Mode = Stat.Mode & 07777;
  if (ReadOnly) {
    EFI_STATUS  Status = SaveKept (Stat);
    if (EFI_ERROR (Status)) {
      return Status;
    }

    return (fchmod (Fd, Mode & ~(UINT32)(S_IWUSR | S_IWGRP | S_IWOTH)) == 0) ? EFI_SUCCESS : StatusFromErrno (errno);
  }

  // Only the owner's write bit comes back: 0664 made read-only is 0444, and clearing the attribute
  // then gives 0644.
  if (fchmod (Fd, Mode | S_IWUSR) != 0) {
    return StatusFromErrno (errno);
  }

  HostStat  Writable = Stat;
  Writable.Mode |= S_IWUSR;
  return SaveKept (Writable);
}

// A kept time wins, then the host's birth time, then the modification time. The sign is taken off
// first, as ParseNumber reads unsigned digits: "-60" is parsed as 60 and negated. Magnitudes above
// INT64_MAX are passed over, so neither the cast nor the negation can overflow.
INT64
FolderVolumeImpl::CreateTimeOf (
  int             Fd,
  const HostStat  &Stat
  )
{
  std::optional<std::string>  Text = mMetadata.Load (Fd, Stat, MetadataKind::CreateTime);
  if (Text.has_value ()) {
    bool                   Negative = !Text->empty () && ((*Text)[0] == '-');
    std::optional<UINT64>  Value    = ParseNumber (Negative ? Text->substr (1) : *Text, 10);
    if (Value.has_value () && (*Value <= (UINT64)INT64_MAX)) {
      return Negative ? -(INT64)*Value : (INT64)*Value;
    }
  }

  return Stat.BirthTime.value_or (Stat.ModifyTime);
}

std::vector<UINT8>
FolderVolumeImpl::FileInfoRecord (
  std::u16string_view  Name,
  int                  Fd,
  const HostStat       &Stat
  )
{
  EFI_FILE_INFO  Info = {};
  Info.Size = SIZE_OF_EFI_FILE_INFO + (Name.size () + 1) * sizeof (CHAR16);
  if (!Stat.IsDirectory ()) {
    UINT64  Cluster = mOptions.ClusterSize;
    Info.FileSize     = Stat.Size;
    // Rounds up to whole clusters: with 4096-byte clusters, 5000 bytes give 9095 / 4096 = 2
    // clusters, or 8192 bytes, and an empty file gives 0. ClusterSize must not be 0.
    Info.PhysicalSize = (Stat.Size + Cluster - 1) / Cluster * Cluster;
  }

  Info.CreateTime       = EfiTimeFromSeconds (CreateTimeOf (Fd, Stat));
  Info.LastAccessTime   = EfiTimeFromSeconds (Stat.AccessTime);
  Info.ModificationTime = EfiTimeFromSeconds (Stat.ModifyTime);
  Info.Attribute        = AttributesOf (Fd, Stat);

  std::vector<UINT8>  Record;
  Record.reserve (Info.Size);
  // Only the fixed part is copied; the name follows directly, where the structure's own FileName
  // member begins, so the record's length equals Info.Size.
  AppendBytes (Record, &Info, SIZE_OF_EFI_FILE_INFO);
  AppendString (Record, Name);
  return Record;
}

std::optional<std::vector<UINT8> >
FolderVolumeImpl::FileSystemInfoRecord ()
{
  struct statvfs  Host;
  if (fstatvfs (mRoot.Get (), &Host) != 0) {
    return std::nullopt;
  }

  EFI_FILE_SYSTEM_INFO  Info = {};
  Info.Size       = SIZE_OF_EFI_FILE_SYSTEM_INFO + (mLabel.size () + 1) * sizeof (CHAR16);
  Info.ReadOnly   = mOptions.ReadOnly;
  // Both counts are in units of f_frsize and are widened first so that the product is 64-bit.
  // f_bavail leaves out blocks reserved for privileged users.
  Info.VolumeSize = (UINT64)Host.f_blocks * Host.f_frsize;
  Info.FreeSpace  = (UINT64)Host.f_bavail * Host.f_frsize;
  Info.BlockSize  = mOptions.ClusterSize;

  std::vector<UINT8>  Record;
  Record.reserve (Info.Size);
  AppendBytes (Record, &Info, SIZE_OF_EFI_FILE_SYSTEM_INFO);
  AppendString (Record, mLabel);
  return Record;
}

EFI_STATUS
CopyRecordOut (
  const std::vector<UINT8>  &Record,
  UINTN                     *BufferSize,
  VOID                      *Buffer
  )
{
  // The size is tested before the pointer, so a caller may pass size 0 and a null Buffer to learn
  // the size needed.
  if (*BufferSize < Record.size ()) {
    *BufferSize = Record.size ();
    return EFI_BUFFER_TOO_SMALL;
  }

  if (Buffer == nullptr) {
    return EFI_INVALID_PARAMETER;
  }

  std::memcpy (Buffer, Record.data (), Record.size ());
  *BufferSize = Record.size ();
  return EFI_SUCCESS;
}

} // namespace Kov::Host
