/** @file
  Reading directories of a folder volume: the entries and their order,
  the size probe, the end, and host entries that are not part of the
  volume.
**/

#include "VolumeFixture.h"

#include <cstring>
#include <sys/stat.h>

namespace Kov::Test {
namespace {

namespace fs = std::filesystem;

using DirectoryTest = VolumeTest;

// Puts entries into a folder, mostly straight on the host, and checks what a directory handle
// reports when it is read as a file. A successful read returns one EFI_FILE_INFO record and moves
// the handle on, so the tests depend on the order of their reads. DirectoryNames gathers the names
// of a whole listing, while the tests of sizes and dot entries call Read themselves to see single
// records.
TEST_F (DirectoryTest, ListsEntriesByNameAndDotEntriesInSubdirectories) {
  WriteHostFile ("b.TXT", "bb");
  WriteHostFile ("A.txt", "a");
  fs::create_directory (HostPath ("c"));
  WriteHostFile ("c/inner", "");

  // b.TXT was created first, so creation order would fail here. The root has no dot entries,
  // unlike the subdirectory below.
  EXPECT_EQ (DirectoryNames (Root ()), (std::vector<std::u16string> { u"A.txt", u"b.TXT", u"c" }));

  FileHandle  Sub;
  ASSERT_EQ (Open (Root (), u"c", kRead, Sub), EFI_SUCCESS);
  EXPECT_EQ (DirectoryNames (Sub.Get ()), (std::vector<std::u16string> { u".", u"..", u"inner" }));
}

TEST_F (DirectoryTest, SmallBufferGetsTheSizeAndTheEntryStays) {
  WriteHostFile ("only.txt", "12345");

  //
  // Too small, even for the fixed part: the size the entry needs, and the
  // position does not move.
  //
  UINTN  Needed = SIZE_OF_EFI_FILE_INFO + sizeof (u"only.txt");
  // Needed counts the terminator: 9 characters take 18 bytes after the fixed part. The last size
  // tried is one byte short of that.
  for (UINTN Given : { (UINTN)0, (UINTN)SIZE_OF_EFI_FILE_INFO, Needed - 1 }) {
    UINTN  Size = Given;
    // The extra byte keeps data () from being null when Given is 0, so the probe tests the size
    // and not a null buffer.
    std::vector<UINT8>  Small (Given + 1);
    EXPECT_EQ (Root ()->Read (Root (), &Size, Small.data ()), EFI_BUFFER_TOO_SMALL);
    EXPECT_EQ (Size, Needed);
  }

  // UINT64 elements give the alignment that EFI_FILE_INFO needs, and the division rounds the byte
  // count up to whole elements.
  std::vector<UINT64>  Buffer ((Needed + 7) / 8);
  UINTN                Size = Needed;
  ASSERT_EQ (Root ()->Read (Root (), &Size, Buffer.data ()), EFI_SUCCESS);
  EXPECT_EQ (Size, Needed);
  const EFI_FILE_INFO  *Entry = reinterpret_cast<const EFI_FILE_INFO *>(Buffer.data ());
  EXPECT_EQ (Entry->Size, Needed);
  EXPECT_EQ (Entry->FileSize, 5u);
  EXPECT_EQ (std::u16string (Entry->FileName), u"only.txt");
  EXPECT_EQ (Entry->Attribute, EFI_FILE_ARCHIVE);

  //
  // The end gives a size of 0, and keeps giving it.
  //
  for (int Repeat = 0; Repeat < 2; Repeat++) {
    // Read overwrites Size, so without this the second pass would offer a buffer of 0 bytes.
    Size = Needed;
    EXPECT_EQ (Root ()->Read (Root (), &Size, Buffer.data ()), EFI_SUCCESS);
    EXPECT_EQ (Size, 0u);
  }
}

TEST_F (DirectoryTest, DotEntriesDescribeTheDirectoryAndItsParent) {
  fs::create_directory (HostPath ("sub"));
  FileHandle  Sub;
  ASSERT_EQ (Open (Root (), u"sub", kRead, Sub), EFI_SUCCESS);

  alignas (8) UINT8  Buffer[512];
  for (const char16_t *Name : { u".", u".." }) {
    UINTN  Size = sizeof (Buffer);
    ASSERT_EQ (Sub->Read (Sub.Get (), &Size, Buffer), EFI_SUCCESS);
    const EFI_FILE_INFO  *Entry = reinterpret_cast<const EFI_FILE_INFO *>(Buffer);
    EXPECT_EQ (std::u16string (Entry->FileName), Name);
    EXPECT_EQ (Entry->Attribute, EFI_FILE_DIRECTORY);
    EXPECT_EQ (Entry->FileSize, 0u);
  }
}

TEST_F (DirectoryTest, RestartingAtZeroSeesNewEntries) {
  WriteHostFile ("first", "");
  EXPECT_EQ (DirectoryNames (Root ()), (std::vector<std::u16string> { u"first" }));
  // The listing above has already reached the end on this same handle, so the next one must start
  // afresh to show the new file.
  CreateFile (Root (), u"second", "");
  EXPECT_EQ (DirectoryNames (Root ()), (std::vector<std::u16string> { u"first", u"second" }));
}

TEST_F (DirectoryTest, HostEntriesOutsideFatRulesAreNotListed) {
  WriteHostFile ("visible.txt", "");
  WriteHostFile ("colon:name", "");
  WriteHostFile ("bad\xFF" "utf8", "");
  fs::create_symlink ("visible.txt", HostPath ("link.txt"));
  fs::create_directory_symlink ("/etc", HostPath ("etc"));
  // A FIFO is neither a file nor a directory. A plain blocking open of it for reading would wait
  // for a writer, so the lookup below has to refuse it without hanging.
  ASSERT_EQ (mkfifo (HostPath ("pipe").c_str (), 0600), 0);

  EXPECT_EQ (DirectoryNames (Root ()), (std::vector<std::u16string> { u"visible.txt" }));

  FileHandle  File;
  EXPECT_EQ (Open (Root (), u"pipe", kRead, File), EFI_NOT_FOUND);
  // The target is a visible regular file inside the folder, yet the link is refused: links are
  // hidden wherever they point.
  EXPECT_EQ (Open (Root (), u"link.txt", kRead, File), EFI_NOT_FOUND);
}

} // namespace
} // namespace Kov::Test
