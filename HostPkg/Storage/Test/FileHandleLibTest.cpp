/** @file
  The foundation's file-handle library over a folder volume: what the shell
  does with the volume goes through these routines.
**/

#include "VolumeFixture.h"

#include <Library/FileHandleLib.h>
#include <Library/MemoryAllocationLib.h>

#include <FakeUefi.h>

namespace Kov::Test {
namespace {

// Runs the file-handle library against the volume's protocol, so that its directory walk and its
// information calls meet real records. The library allocates the records it returns, and the fake
// firmware counts those allocations. Who frees a record depends on how far a walk gets: reaching
// the end frees it, while stopping early leaves that to the caller.
class FileHandleLibTest : public VolumeTest {
protected:
  FakeUefi    Fake;
};

TEST_F (FileHandleLibTest, WalksADirectoryOfThreeEntries) {
  CreateFile (Root (), u"b.efi", "bbbbbbb");
  CreateFile (Root (), u"a.txt", "aaaaa");
  FileHandle  Dir;
  ASSERT_EQ (Open (Root (), u"Docs", kCreate, Dir, EFI_FILE_DIRECTORY), EFI_SUCCESS);

  EFI_FILE_INFO                *Entry  = nullptr;
  BOOLEAN                      NoFile  = FALSE;
  std::vector<std::u16string>  Names;
  std::vector<UINT64>          Sizes;
  EFI_STATUS                   Status;
  // NoFile is tested before the body because the final call succeeds, frees Entry and sets NoFile.
  // Entry must not be used or freed after that.
  for (Status = DirHandleReadFirstEntry (Root (), &Entry);
       !EFI_ERROR (Status) && !NoFile;
       Status = DirReadNextEntry (Root (), Entry, &NoFile))
  {
    Names.push_back (Entry->FileName);
    Sizes.push_back (Entry->FileSize);
  }

  EXPECT_EQ (Status, EFI_SUCCESS);
  EXPECT_TRUE (NoFile);
  // Comparing character codes would put "Docs" first, since 'D' is below 'a'. The expected order
  // ignores case.
  EXPECT_EQ (Names, (std::vector<std::u16string> { u"a.txt", u"b.efi", u"Docs" }));
  EXPECT_EQ (Sizes, (std::vector<UINT64> { 5, 7, 0 }));
  EXPECT_EQ (Fake.LiveAllocations (), 0u) << "the end of the walk freed the buffer";

  //
  // A directory that holds only "." and ".." is not empty to the walk.
  //
  ASSERT_EQ (DirHandleReadFirstEntry (Dir.Get (), &Entry), EFI_SUCCESS);
  EXPECT_EQ (std::u16string (Entry->FileName), u".");
  // This walk stops at its first entry, so the buffer is still allocated and has to be freed here.
  PoolFree (Entry);
}

TEST_F (FileHandleLibTest, ReadsInformationThroughTheLibrary) {
  CreateFile (Root (), u"size.bin", "123456");
  FileHandle  File;
  ASSERT_EQ (Open (Root (), u"size.bin", kWrite, File), EFI_SUCCESS);

  UINT64  Size = 0;
  EXPECT_EQ (GetFileSize (File.Get (), &Size), EFI_SUCCESS);
  EXPECT_EQ (Size, 6u);
  // EFI_NOT_FOUND is how the library says that the handle is not a directory. The file itself was
  // found.
  EXPECT_EQ (FileIsDirectoryCheck (File.Get ()), EFI_NOT_FOUND);
  EXPECT_EQ (FileIsDirectoryCheck (Root ()), EFI_SUCCESS);

  EFI_FILE_INFO  *Info = GetFileInfo (File.Get ());
  ASSERT_NE (Info, nullptr);
  EXPECT_EQ (std::u16string (Info->FileName), u"size.bin");
  Info->FileSize = 2;
  // The leading :: selects the library's routine instead of the test helper of the same name.
  // Writing the record back with FileSize 2 cuts the six bytes to "12".
  EXPECT_EQ (::SetFileInfo (File.Get (), Info), EFI_SUCCESS);
  PoolFree (Info);
  EXPECT_EQ (ReadHostFile ("size.bin"), "12");
}

} // namespace
} // namespace Kov::Test
