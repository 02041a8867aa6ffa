/** @file
  Deleting through file handles of a folder volume: what goes, what stays
  with EFI_WARN_DELETE_FAILURE, and that the handle is closed either way.
**/

#include "VolumeFixture.h"

namespace Kov::Test {
namespace {

namespace fs = std::filesystem;

using DeleteTest = VolumeTest;

// Deletes entries through their file handles, then looks at the host folder to see whether they
// are gone. Delete closes the handle whatever it returns, so each call passes Release (), which
// takes the handle out of its wrapper and keeps it from being closed twice. A refusal is the
// warning EFI_WARN_DELETE_FAILURE. The tests go from single entries to the root and a read-only
// volume, and end with a second handle on a deleted file.
TEST_F (DeleteTest, DeletesWhatItMayAndClosesTheHandleAlways) {
  struct CASE {
    const char        *What;
    std::u16string    Name;
    UINT64            Mode;
    EFI_STATUS        Expected;
    const char        *HostName;
  };
  const CASE  Cases[] = {
    { "a file",                    u"file.txt",  kWrite, EFI_SUCCESS,             "file.txt" },
    { "an empty directory",        u"empty",     kWrite, EFI_SUCCESS,             "empty"    },
    { "a directory with entries",  u"full",      kWrite, EFI_WARN_DELETE_FAILURE, "full"     },
    { "a file opened to read",     u"kept.txt",  kRead,  EFI_WARN_DELETE_FAILURE, "kept.txt" },
  };

  WriteHostFile ("file.txt", "x");
  WriteHostFile ("kept.txt", "x");
  fs::create_directory (HostPath ("empty"));
  fs::create_directory (HostPath ("full"));
  WriteHostFile ("full/child", "x");

  for (const CASE &Case : Cases) {
    FileHandle  File;
    ASSERT_EQ (Open (Root (), Case.Name, Case.Mode, File), EFI_SUCCESS) << Case.What;
    // Counted while this handle is open, so exactly one fewer must remain, however many others
    // there are.
    size_t  Before = mVolume->OpenFileCount ();
    // File is used on the left and emptied on the right. This works because C++17 evaluates the
    // function to call before its arguments.
    EXPECT_EQ (File->Delete (File.Release ()), Case.Expected) << Case.What;
    EXPECT_EQ (mVolume->OpenFileCount (), Before - 1) << Case.What << ": the handle is closed";
    EXPECT_EQ (fs::exists (HostPath (Case.HostName)), Case.Expected != EFI_SUCCESS) << Case.What;
  }

  EXPECT_TRUE (fs::exists (HostPath ("full/child")));
}

TEST_F (DeleteTest, RootAndReadOnlyVolumesStay) {
  FileHandle  Root2;
  // A lone backslash names the root, which gives a second handle to delete through while the one
  // from Root () stays open.
  ASSERT_EQ (Open (Root (), u"\\", kWrite, Root2), EFI_SUCCESS);
  EXPECT_EQ (Root2->Delete (Root2.Release ()), EFI_WARN_DELETE_FAILURE);
  EXPECT_TRUE (fs::exists (mFolder));

  WriteHostFile ("file.txt", "x");
  Kov::Host::FolderVolumeOptions  Options;
  Options.ReadOnly = true;
  OpenVolume (Options);
  FileHandle  File;
  ASSERT_EQ (Open (Root (), u"file.txt", kRead, File), EFI_SUCCESS);
  EXPECT_EQ (File->Delete (File.Release ()), EFI_WARN_DELETE_FAILURE);
  EXPECT_TRUE (fs::exists (HostPath ("file.txt")));
}

TEST_F (DeleteTest, OtherHandlesOfADeletedFileReportADeviceError) {
  CreateFile (Root (), u"gone.txt", "x");
  FileHandle  Doomed;
  FileHandle  Other;
  ASSERT_EQ (Open (Root (), u"gone.txt", kWrite, Doomed), EFI_SUCCESS);
  // Spelled in capitals, the name still finds the same file, so both handles refer to one host
  // file.
  ASSERT_EQ (Open (Root (), u"GONE.TXT", kRead, Other), EFI_SUCCESS);
  ASSERT_EQ (Doomed->Delete (Doomed.Release ()), EFI_SUCCESS);

  char   Byte;
  UINTN  Size = 1;
  // A size of 0 would normally be answered with EFI_BUFFER_TOO_SMALL. The missing file has to be
  // noticed before that.
  UINTN  InfoSize = 0;
  EXPECT_EQ (Other->Read (Other.Get (), &Size, &Byte), EFI_DEVICE_ERROR);
  EXPECT_EQ (Other->GetInfo (Other.Get (), &gEfiFileInfoGuid, &InfoSize, nullptr), EFI_DEVICE_ERROR);
  // Nothing is left to delete, so this is a warning, unlike the device error of the calls above.
  EXPECT_EQ (Other->Delete (Other.Release ()), EFI_WARN_DELETE_FAILURE);

  //
  // The name is free again.
  //
  CreateFile (Root (), u"gone.txt", "new");
  EXPECT_EQ (ReadHostFile ("gone.txt"), "new");
}

} // namespace
} // namespace Kov::Test
