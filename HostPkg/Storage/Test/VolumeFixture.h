/** @file
  The fixture of the folder-volume tests: a fresh temporary folder for
  every test, a volume over it with its root open, and helpers that call
  the protocols the way an image does (through the tables).
**/

#ifndef KOV_HOST_STORAGE_VOLUME_FIXTURE_H_
#define KOV_HOST_STORAGE_VOLUME_FIXTURE_H_

#include <HostStorage.h>

#include <Guid/FileInfo.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Kov::Test {

/// A file handle closed when it goes out of scope.
class FileHandle {
public:
  FileHandle () = default;

  explicit FileHandle (
    EFI_FILE_PROTOCOL  *File
    ) : mFile (File)
  {
  }

  ~FileHandle ()
  {
    Reset ();
  }

  FileHandle (const FileHandle &)            = delete;
  FileHandle &operator= (const FileHandle &) = delete;

  EFI_FILE_PROTOCOL *
  Get () const
  {
    return mFile;
  }

  EFI_FILE_PROTOCOL *
  operator-> () const
  {
    return mFile;
  }

  explicit operator bool () const
  {
    return mFile != nullptr;
  }

  /// For an out argument: the handle now held is closed first.
  EFI_FILE_PROTOCOL **
  Out ()
  {
    Reset ();
    return &mFile;
  }

  /// Gives the handle up (it was closed or deleted through the protocol).
  EFI_FILE_PROTOCOL *
  Release ()
  {
    EFI_FILE_PROTOCOL  *File = mFile;
    mFile = nullptr;
    return File;
  }

  void
  Reset ();

private:
  EFI_FILE_PROTOCOL    *mFile = nullptr;
};

/// An EFI_FILE_INFO record taken apart.
struct FileInfoCopy {
  EFI_FILE_INFO     Fixed;
  std::u16string    Name;
};

inline constexpr UINT64  kRead   = EFI_FILE_MODE_READ;
inline constexpr UINT64  kWrite  = EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE;
inline constexpr UINT64  kCreate = EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE | EFI_FILE_MODE_CREATE;

class VolumeTest : public ::testing::Test {
protected:
  void
  SetUp () override;

  void
  TearDown () override;

  /// Replaces the volume by one with Options (Folder and the event hook are
  /// filled in) and opens its root.
  void
  OpenVolume (
    Kov::Host::FolderVolumeOptions  Options = {}
    );

  /// The volume's root, closed and reopened by OpenVolume.
  EFI_FILE_PROTOCOL *
  Root () const
  {
    return mRoot.Get ();
  }

  /// Open through From; the status.
  EFI_STATUS
  Open (
    EFI_FILE_PROTOCOL     *From,
    const std::u16string  &Name,
    UINT64                Mode,
    FileHandle            &Handle,
    UINT64                Attributes = 0
    );

  /// Creates a file through From and writes Content into it.
  void
  CreateFile (
    EFI_FILE_PROTOCOL     *From,
    const std::u16string  &Name,
    const std::string     &Content,
    UINT64                Attributes = 0
    );

  /// The whole record of InformationType, read with the size probe.
  std::vector<UINT8>
  Information (
    EFI_FILE_PROTOCOL  *File,
    const EFI_GUID     &InformationType
    );

  FileInfoCopy
  FileInfo (
    EFI_FILE_PROTOCOL  *File
    );

  /// SetInfo of a file-information record made of Info's fixed part and
  /// Name.
  EFI_STATUS
  SetFileInfo (
    EFI_FILE_PROTOCOL     *File,
    const EFI_FILE_INFO   &Info,
    const std::u16string  &Name
    );

  /// The names that reading the directory gives, in order.
  std::vector<std::u16string>
  DirectoryNames (
    EFI_FILE_PROTOCOL  *Directory
    );

  /// Reads the file from position 0 to its end.
  std::string
  Contents (
    EFI_FILE_PROTOCOL  *File
    );

  //
  // The host side.
  //
  std::filesystem::path
  HostPath (
    const std::string  &Relative
    ) const
  {
    return mFolder / Relative;
  }

  void
  WriteHostFile (
    const std::string  &Relative,
    const std::string  &Content
    ) const;

  std::string
  ReadHostFile (
    const std::string  &Relative
    ) const;

  std::filesystem::path                         mSandbox;   // holds the folder and a sibling "outside"
  std::filesystem::path                         mFolder;
  std::unique_ptr<Kov::Host::FolderVolume>      mVolume;
  std::vector<EFI_EVENT>                        mSignalled;

private:
  FileHandle    mRoot;
};

} // namespace Kov::Test

#endif // KOV_HOST_STORAGE_VOLUME_FIXTURE_H_
