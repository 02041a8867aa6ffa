/** @file
  GetInfo and SetInfo of a folder volume's files: the file information
  (sizes, times, attributes, and renaming or moving through the file
  name), the file-system information and the volume label.
**/

#include "FileNames.h"
#include "FileTime.h"
#include "FolderVolumeInternal.h"

#include <Guid/FileSystemInfo.h>
#include <Guid/FileSystemVolumeLabelInfo.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Kov::Host {
namespace {

bool
IsGuid (
  const EFI_GUID  &First,
  const EFI_GUID  &Second
  )
{
  return std::memcmp (&First, &Second, sizeof (EFI_GUID)) == 0;
}

/// The NUL-terminated string at the start of Bytes, or nothing when no
/// terminator comes within Size bytes.  The caller's buffer may lie at any
/// address, so the characters are copied out one by one.
std::optional<std::u16string>
StringInRecord (
  const UINT8  *Bytes,
  size_t       Size
  )
{
  std::u16string  Text;
  for (size_t Offset = 0; Offset + sizeof (CHAR16) <= Size; Offset += sizeof (CHAR16)) {
    CHAR16  Char;
    std::memcpy (&Char, Bytes + Offset, sizeof (Char));
    if (Char == u'\0') {
      return Text;
    }

    Text += Char;
  }

  return std::nullopt;
}

/// One of the three times of a record: the value asked for, when it
/// differs from the current one.
struct TIME_CHANGE {
  const EFI_TIME          *Time;
  INT64                   Current;
  std::optional<INT64>    New;
};

} // namespace

struct OpenFile::RenamePlan {
  bool                        Needed   = false;
  bool                        CaseOnly = false;   // same entry, the name spelled in other case
  std::vector<std::string>    ParentPath;         // the directory the entry goes to
  UniqueFd                    ParentFd;
  std::string                 HostName;
};

EFI_STATUS
OpenFile::GetInfo (
  CONST EFI_GUID  *InformationType,
  UINTN           *BufferSize,
  VOID            *Buffer
  )
{
  if ((InformationType == nullptr) || (BufferSize == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }

  if (mNode->IsDeleted ()) {
    return EFI_DEVICE_ERROR;
  }

  std::vector<UINT8>  Record;
  if (IsGuid (*InformationType, gEfiFileInfoGuid)) {
    HostStat                        Stat;
    std::optional<std::u16string>  Name = Utf8ToUtf16 (mNode->Name ());
    if (!Name.has_value () || !StatAt (mFd.Get (), "", Stat)) {
      return EFI_DEVICE_ERROR;
    }

    Record = mVolume.FileInfoRecord (*Name, mFd.Get (), Stat);
  } else if (IsGuid (*InformationType, gEfiFileSystemInfoGuid)) {
    std::optional<std::vector<UINT8> >  Info = mVolume.FileSystemInfoRecord ();
    if (!Info.has_value ()) {
      return EFI_DEVICE_ERROR;
    }

    Record = std::move (*Info);
  } else if (IsGuid (*InformationType, gEfiFileSystemVolumeLabelInfoIdGuid)) {
    const std::u16string  &Label = mVolume.Label ();
    const UINT8           *Bytes = reinterpret_cast<const UINT8 *>(Label.c_str ());
    Record.assign (Bytes, Bytes + (Label.size () + 1) * sizeof (CHAR16));
  } else {
    return EFI_UNSUPPORTED;
  }

  return CopyRecordOut (Record, BufferSize, Buffer);
}

EFI_STATUS
OpenFile::SetInfo (
  CONST EFI_GUID  *InformationType,
  UINTN           BufferSize,
  VOID            *Buffer
  )
{
  if ((InformationType == nullptr) || (Buffer == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }

  if (mNode->IsDeleted ()) {
    return EFI_DEVICE_ERROR;
  }

  const UINT8  *Bytes = static_cast<const UINT8 *>(Buffer);
  size_t       LabelOffset;
  if (IsGuid (*InformationType, gEfiFileInfoGuid)) {
    return SetFileInformation (BufferSize, Buffer);
  } else if (IsGuid (*InformationType, gEfiFileSystemInfoGuid)) {
    LabelOffset = SIZE_OF_EFI_FILE_SYSTEM_INFO;
  } else if (IsGuid (*InformationType, gEfiFileSystemVolumeLabelInfoIdGuid)) {
    LabelOffset = 0;
  } else {
    return EFI_UNSUPPORTED;
  }

  if (BufferSize < LabelOffset + sizeof (CHAR16)) {
    return EFI_BAD_BUFFER_SIZE;
  }

  std::optional<std::u16string>  Label = StringInRecord (Bytes + LabelOffset, BufferSize - LabelOffset);
  if (!Label.has_value ()) {
    return EFI_INVALID_PARAMETER;
  }

  return SetLabel (*Label);
}

EFI_STATUS
OpenFile::SetLabel (
  std::u16string_view  Label
  )
{
  if (mVolume.IsReadOnly ()) {
    return EFI_WRITE_PROTECTED;
  }

  if (!mWritable) {
    return EFI_ACCESS_DENIED;
  }

  if (!IsValidVolumeLabel (Label)) {
    return EFI_INVALID_PARAMETER;
  }

  return mVolume.SaveLabel (Label);
}

EFI_STATUS
OpenFile::SetFileInformation (
  UINTN       BufferSize,
  const VOID  *Buffer
  )
{
  //
  // Everything is checked before anything changes, so that a refused
  // request leaves the file as it was.
  //
  constexpr size_t  kSmallest = SIZE_OF_EFI_FILE_INFO + sizeof (CHAR16);
  EFI_FILE_INFO     Info;
  const UINT8       *Bytes = static_cast<const UINT8 *>(Buffer);
  if (BufferSize < kSmallest) {
    return EFI_BAD_BUFFER_SIZE;
  }

  std::memcpy (&Info, Bytes, SIZE_OF_EFI_FILE_INFO);
  if ((Info.Size < kSmallest) || (Info.Size > BufferSize)) {
    return EFI_BAD_BUFFER_SIZE;
  }

  std::optional<std::u16string>  NewName = StringInRecord (Bytes + SIZE_OF_EFI_FILE_INFO, Info.Size - SIZE_OF_EFI_FILE_INFO);
  if (!NewName.has_value () || ((Info.Attribute & ~EFI_FILE_VALID_ATTR) != 0)) {
    return EFI_INVALID_PARAMETER;
  }

  if (mVolume.IsReadOnly ()) {
    return EFI_WRITE_PROTECTED;
  }

  HostStat  Stat;
  if (!StatAt (mFd.Get (), "", Stat)) {
    return EFI_DEVICE_ERROR;
  }

  UINT64  Attributes = mVolume.AttributesOf (mFd.Get (), Stat);
  if (((Info.Attribute ^ Attributes) & EFI_FILE_DIRECTORY) != 0) {
    return EFI_ACCESS_DENIED;
  }

  bool  SizeChanged = Info.FileSize != (mIsDirectory ? 0 : Stat.Size);
  if (SizeChanged && mIsDirectory) {
    return EFI_ACCESS_DENIED;
  }

  if (Info.FileSize > (UINT64)LLONG_MAX) {
    return EFI_VOLUME_FULL;
  }

  TIME_CHANGE  Times[] = {
    { &Info.CreateTime,       mVolume.CreateTimeOf (mFd.Get (), Stat), std::nullopt },
    { &Info.LastAccessTime,   Stat.AccessTime,                         std::nullopt },
    { &Info.ModificationTime, Stat.ModifyTime,                         std::nullopt },
  };
  bool  TimesChanged = false;
  for (TIME_CHANGE &Change : Times) {
    INT64  Seconds;
    if (IsZeroTime (*Change.Time)) {
      continue;
    }

    if (!SecondsFromEfiTime (*Change.Time, Seconds)) {
      return EFI_INVALID_PARAMETER;
    }

    if (Seconds != Change.Current) {
      Change.New   = Seconds;
      TimesChanged = true;
    }
  }

  RenamePlan  Plan;
  EFI_STATUS  Status = PlanRename (*NewName, Plan);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  //
  // A handle opened for reading may change the attributes only; nothing
  // of the root may change, as it has no entry of its own.
  //
  bool  AttributesChanged = Info.Attribute != Attributes;
  bool  OthersChanged     = SizeChanged || TimesChanged || Plan.Needed;
  if ((OthersChanged && !mWritable) || ((OthersChanged || AttributesChanged) && mNode->IsRoot ())) {
    return EFI_ACCESS_DENIED;
  }

  if (SizeChanged && (ftruncate (mFd.Get (), (off_t)Info.FileSize) != 0)) {
    return StatusFromErrno (errno);
  }

  if (Times[1].New.has_value () || Times[2].New.has_value ()) {
    struct timespec  HostTimes[2] = {
      { Times[1].New.value_or (0), Times[1].New.has_value () ? 0 : UTIME_OMIT },
      { Times[2].New.value_or (0), Times[2].New.has_value () ? 0 : UTIME_OMIT },
    };
    if (futimens (mFd.Get (), HostTimes) != 0) {
      return StatusFromErrno (errno);
    }
  }

  if (Times[0].New.has_value ()) {
    Status = mVolume.Metadata ().Save (mFd.Get (), Stat, MetadataKind::CreateTime, std::to_string (*Times[0].New));
    if (EFI_ERROR (Status)) {
      return Status;
    }
  }

  if (Plan.Needed) {
    Status = Rename (Plan);
    if (EFI_ERROR (Status)) {
      return Status;
    }
  }

  if (AttributesChanged) {
    return mVolume.SetAttributes (mFd.Get (), Stat, Info.Attribute);
  }

  return EFI_SUCCESS;
}

EFI_STATUS
OpenFile::PlanRename (
  std::u16string_view  NewName,
  RenamePlan           &Plan
  )
{
  std::optional<std::u16string>  CurrentName = Utf8ToUtf16 (mNode->Name ());
  if (!CurrentName.has_value ()) {
    return EFI_DEVICE_ERROR;
  }

  if (NewName == *CurrentName) {
    return EFI_SUCCESS;
  }

  if (mNode->IsRoot ()) {
    return (NewName == u"\\") ? EFI_SUCCESS : EFI_ACCESS_DENIED;
  }

  //
  // A name with a path moves the entry: from the root when it starts with
  // '\', else from the directory that holds the entry.
  //
  bool                              Absolute;
  std::vector<std::u16string_view>  Components;
  EFI_STATUS                        Status = SplitFilePath (NewName, Absolute, Components);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  if (!IsValidFileName (Components.back ())) {
    return EFI_INVALID_PARAMETER;
  }

  ResolvedName  Target;
  Status = mVolume.Resolve (*mNode->Parent (), NewName, Target);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  std::vector<std::string>  Mine = mNode->Path ();
  if (Target.Exists) {
    if (Target.Path != Mine) {
      return EFI_ACCESS_DENIED;
    }

    if (Components.back () == *CurrentName) {
      return EFI_SUCCESS;
    }

    Plan.CaseOnly = true;
    Plan.HostName = Utf16ToUtf8 (Components.back ()).value_or (std::string ());
  } else {
    Plan.HostName = Target.Path.back ();
  }

  Plan.ParentPath.assign (Target.Path.begin (), Target.Path.end () - 1);
  if (mIsDirectory && (Plan.ParentPath.size () >= Mine.size ()) &&
      std::equal (Mine.begin (), Mine.end (), Plan.ParentPath.begin ()))
  {
    return EFI_ACCESS_DENIED;
  }

  Plan.ParentFd = std::move (Target.ParentFd);
  Plan.Needed   = true;
  return EFI_SUCCESS;
}

EFI_STATUS
OpenFile::Rename (
  RenamePlan  &Plan
  )
{
  UniqueFd  OldParent = mVolume.OpenDirectory (mNode->Parent ()->Path ());
  if (!OldParent.IsValid ()) {
    return StatusFromErrno (errno);
  }

  const char  *OldName = mNode->Name ().c_str ();
  const char  *NewName = Plan.HostName.c_str ();
  int         Result;
  if (Plan.CaseOnly) {
    Result = renameat (OldParent.Get (), OldName, Plan.ParentFd.Get (), NewName);
  } else {
    //
    // The new name was free when the plan was made; it must not be taken
    // over if something appeared there since.  File systems that cannot
    // promise that get the check made once more instead.
    //
    Result = renameat2 (OldParent.Get (), OldName, Plan.ParentFd.Get (), NewName, RENAME_NOREPLACE);
    HostStat  Existing;
    if ((Result != 0) && (errno == EINVAL) && !StatAt (Plan.ParentFd.Get (), NewName, Existing)) {
      Result = renameat (OldParent.Get (), OldName, Plan.ParentFd.Get (), NewName);
    }
  }

  if (Result != 0) {
    return StatusFromErrno (errno);
  }

  mNode->MoveTo (mVolume.NodeAt (Plan.ParentPath), Plan.HostName);
  return EFI_SUCCESS;
}

} // namespace Kov::Host
