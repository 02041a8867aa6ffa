/** @file
  SetInfo with file information on a folder volume: renaming and moving
  through the file name, truncating and extending, times, and the
  requests it must refuse.
**/

#include "VolumeFixture.h"

#include <Guid/FileSystemInfo.h>

#include <cstring>
#include <sys/stat.h>

namespace Kov::Test {
namespace {

namespace fs = std::filesystem;

using SetInfoTest = VolumeTest;

// One handle works through the table in order, so each row renames the file from wherever the row
// before left it. Reordering or dropping a row changes the starting directory of the rows after
// it.
TEST_F (SetInfoTest, RenamesWithinAndAcrossDirectories) {
  fs::create_directory (HostPath ("sub"));
  struct CASE {
    std::u16string    NewName;      // what SetInfo gets, from a file in sub
    std::string       HostPath;     // where the file lands
    std::u16string    Reported;     // its name afterwards
  };
  const CASE  Cases[] = {
    { u"renamed.txt",          "sub/renamed.txt",  u"renamed.txt"  },
    { u"RENAMED.TXT",          "sub/RENAMED.TXT",  u"RENAMED.TXT"  },
    { u"..\\up.txt",           "up.txt",           u"up.txt"       },
    { u"\\sub\\back.txt",      "sub/back.txt",     u"back.txt"     },
    { u"\\SUB\\.\\again.txt",  "sub/again.txt",    u"again.txt"    },
  };

  CreateFile (Root (), u"sub\\file.txt", "content");
  FileHandle  File;
  ASSERT_EQ (Open (Root (), u"sub\\file.txt", kWrite, File), EFI_SUCCESS);
  std::string  Previous = "sub/file.txt";
  for (const CASE &Case : Cases) {
    // The record is read afresh for every row, so the fixed part agrees with the file and the name
    // is the only change asked for.
    FileInfoCopy  Info = FileInfo (File.Get ());
    ASSERT_EQ (SetFileInfo (File.Get (), Info.Fixed, Case.NewName), EFI_SUCCESS) << Case.HostPath;
    EXPECT_EQ (ReadHostFile (Case.HostPath), "content");
    // For the second row this looks for sub/renamed.txt after the move to sub/RENAMED.TXT, so the
    // test needs a host file system that tells letter case apart.
    EXPECT_FALSE (fs::exists (HostPath (Previous))) << Previous;
    EXPECT_EQ (FileInfo (File.Get ()).Name, Case.Reported);
    Previous = Case.HostPath;
  }

  //
  // The handle follows its file: relative opens start where it is now.
  //
  FileHandle  Parent;
  // Here ".." is applied to the file's own path: from sub/again.txt it gives sub. In a rename it
  // is applied to the directory holding the file, which is why the third row above left sub
  // altogether.
  ASSERT_EQ (Open (File.Get (), u"..", kRead, Parent), EFI_SUCCESS);
  EXPECT_EQ (FileInfo (Parent.Get ()).Name, u"sub");
}

// The handles on a.txt and dir are opened with write access, so these refusals come from the
// requested names and not from the handles' modes.
TEST_F (SetInfoTest, RefusesRenamesThatCannotBe) {
  CreateFile (Root (), u"a.txt", "a");
  CreateFile (Root (), u"b.txt", "b");
  FileHandle  Dir;
  ASSERT_EQ (Open (Root (), u"dir", kCreate, Dir, EFI_FILE_DIRECTORY), EFI_SUCCESS);
  FileHandle  Child;
  ASSERT_EQ (Open (Dir.Get (), u"child", kCreate, Child, EFI_FILE_DIRECTORY), EFI_SUCCESS);
  FileHandle  A;
  ASSERT_EQ (Open (Root (), u"a.txt", kWrite, A), EFI_SUCCESS);

  struct CASE {
    EFI_FILE_PROTOCOL    *File;
    std::u16string       NewName;
    EFI_STATUS           Expected;
  };
  // An occupied target, a directory moved below itself and a rename of the root give access
  // denied; a missing parent gives not found; a name with no usable last part or with a colon is
  // an invalid parameter. "B.TXT" is occupied by b.txt because case is ignored. For Dir,
  // "dir\child\moved" reaches its own child, while "child\moved" is looked up beside dir, in the
  // root, where there is no child.
  const CASE  Cases[] = {
    { A.Get (),    u"B.TXT",                   EFI_ACCESS_DENIED     },
    { A.Get (),    u"dir",                     EFI_ACCESS_DENIED     },
    { A.Get (),    u"\\missing\\a.txt",        EFI_NOT_FOUND         },
    { A.Get (),    u"sub\\",                   EFI_INVALID_PARAMETER },
    { A.Get (),    u"..",                      EFI_INVALID_PARAMETER },
    { A.Get (),    u"a:b.txt",                 EFI_INVALID_PARAMETER },
    { Dir.Get (),  u"\\dir\\child\\dir",       EFI_ACCESS_DENIED     },
    { Dir.Get (),  u"dir\\child\\moved",       EFI_ACCESS_DENIED     },
    { Dir.Get (),  u"child\\moved",            EFI_NOT_FOUND         },
    { Root (),     u"volume",                  EFI_ACCESS_DENIED     },
  };

  // The rows share their handles, and each one counts on the earlier refusals having left names
  // and places as they were.
  for (const CASE &Case : Cases) {
    FileInfoCopy  Info = FileInfo (Case.File);
    EXPECT_EQ (SetFileInfo (Case.File, Info.Fixed, Case.NewName), Case.Expected)
      << std::string (Case.NewName.begin (), Case.NewName.end ());
  }

  // Both contents are compared because a wrongly accepted rename to "B.TXT" could replace b.txt or
  // take a.txt away.
  EXPECT_EQ (ReadHostFile ("a.txt"), "a");
  EXPECT_EQ (ReadHostFile ("b.txt"), "b");
  EXPECT_TRUE (fs::is_directory (HostPath ("dir/child")));
}

// Three handles are open on one branch, and only the topmost is renamed. The other two must end up
// at the new place without any call being made on them.
TEST_F (SetInfoTest, OpenEntriesBelowAMovedDirectoryMoveAlong) {
  fs::create_directories (HostPath ("old/deep"));
  WriteHostFile ("old/deep/f.txt", "f");
  FileHandle  Dir;
  FileHandle  Deep;
  FileHandle  File;
  ASSERT_EQ (Open (Root (), u"old", kWrite, Dir), EFI_SUCCESS);
  ASSERT_EQ (Open (Root (), u"old\\deep", kRead, Deep), EFI_SUCCESS);
  ASSERT_EQ (Open (Root (), u"old\\deep\\f.txt", kWrite, File), EFI_SUCCESS);

  fs::create_directory (HostPath ("target"));
  FileInfoCopy  Info = FileInfo (Dir.Get ());
  ASSERT_EQ (SetFileInfo (Dir.Get (), Info.Fixed, u"\\target\\new"), EFI_SUCCESS);
  EXPECT_TRUE (fs::exists (HostPath ("target/new/deep/f.txt")));

  FileHandle  Sibling;
  // The path climbs from deep to the moved directory and comes down again. If the handle still
  // stood for old/deep, the open would fail, since old is gone by now.
  ASSERT_EQ (Open (Deep.Get (), u"..\\deep\\f.txt", kRead, Sibling), EFI_SUCCESS);
  EXPECT_EQ (Contents (Sibling.Get ()), "f");
  // Delete also closes the handle, so Release gives it up; otherwise the destructor would close it
  // a second time. File->Delete is evaluated before the argument under C++17 rules, so the pointer
  // is read before Release clears it.
  EXPECT_EQ (File->Delete (File.Release ()), EFI_SUCCESS);
  EXPECT_FALSE (fs::exists (HostPath ("target/new/deep/f.txt")));
}

// The name is passed back unchanged each time, so the requests ask for a new size and no rename.
// The five bytes of "hello" are cut to "he", then grown to six bytes, and the four added ones must
// read as zero.
TEST_F (SetInfoTest, TruncatesAndExtendsByFileSize) {
  CreateFile (Root (), u"size.bin", "hello");
  FileHandle  File;
  ASSERT_EQ (Open (Root (), u"size.bin", kWrite, File), EFI_SUCCESS);

  FileInfoCopy  Info = FileInfo (File.Get ());
  Info.Fixed.FileSize = 2;
  ASSERT_EQ (SetFileInfo (File.Get (), Info.Fixed, Info.Name), EFI_SUCCESS);
  EXPECT_EQ (ReadHostFile ("size.bin"), "he");

  Info.Fixed.FileSize = 6;
  ASSERT_EQ (SetFileInfo (File.Get (), Info.Fixed, Info.Name), EFI_SUCCESS);
  // The length is given explicitly because a string built from the literal alone would end at the
  // first zero byte and hold just "he".
  EXPECT_EQ (ReadHostFile ("size.bin"), std::string ("he\0\0\0\0", 6));
  EXPECT_EQ (FileInfo (File.Get ()).Fixed.FileSize, 6u);
}

TEST_F (SetInfoTest, SetsTimes) {
  CreateFile (Root (), u"times.txt", "t");
  FileHandle  File;
  ASSERT_EQ (Open (Root (), u"times.txt", kWrite, File), EFI_SUCCESS);

  EFI_TIME  Created  = { 1999, 12, 31, 23, 59, 58, 0, 0, EFI_UNSPECIFIED_TIMEZONE, 0, 0 };
  EFI_TIME  Modified = { 2001, 2, 3, 4, 5, 6, 0, 0, EFI_UNSPECIFIED_TIMEZONE, 0, 0 };
  // A UEFI time zone is the number of minutes to add to local time to get UTC: 05:05:06 with -60
  // is 04:05:06 UTC.
  EFI_TIME  Zoned    = { 2001, 2, 3, 5, 5, 6, 0, 0, -60, 0, 0 };   // the same moment as Modified
  FileInfoCopy  Info = FileInfo (File.Get ());
  Info.Fixed.CreateTime       = Created;
  Info.Fixed.ModificationTime = Zoned;
  std::memset (&Info.Fixed.LastAccessTime, 0, sizeof (EFI_TIME));   // stays as it is
  ASSERT_EQ (SetFileInfo (File.Get (), Info.Fixed, Info.Name), EFI_SUCCESS);

  FileInfoCopy  After = FileInfo (File.Get ());
  // Comparing whole structures also covers the zone, daylight and nanosecond fields. The zoned
  // time must therefore come back as Modified, converted to UTC with an unspecified zone, and not
  // as it was passed in.
  EXPECT_EQ (std::memcmp (&After.Fixed.CreateTime, &Created, sizeof (EFI_TIME)), 0);
  EXPECT_EQ (std::memcmp (&After.Fixed.ModificationTime, &Modified, sizeof (EFI_TIME)), 0);
  // The keyword struct is needed because the function stat hides the type of the same name.
  struct stat  Host;
  ASSERT_EQ (stat (HostPath ("times.txt").c_str (), &Host), 0);
  EXPECT_EQ (Host.st_mtime, 981173106) << "2001-02-03 04:05:06 UTC";

  // The record is otherwise the one accepted above, so the month, which may run from 1 to 12, is
  // the reason for the refusal.
  Info.Fixed.ModificationTime.Month = 13;
  EXPECT_EQ (SetFileInfo (File.Get (), Info.Fixed, Info.Name), EFI_INVALID_PARAMETER);
}

// Each request starts from a copy of a valid record and changes one thing, so a refusal can be
// traced to that one field or name.
TEST_F (SetInfoTest, RefusesWhatTheHandleOrTheEntryDoesNotAllow) {
  CreateFile (Root (), u"file.txt", "data");
  fs::create_directory (HostPath ("dir"));
  FileHandle  Reader;
  FileHandle  Dir;
  ASSERT_EQ (Open (Root (), u"file.txt", kRead, Reader), EFI_SUCCESS);
  ASSERT_EQ (Open (Root (), u"dir", kWrite, Dir), EFI_SUCCESS);

  //
  // A handle opened for reading may change the attributes only.
  //
  FileInfoCopy  Info = FileInfo (Reader.Get ());
  EXPECT_EQ (SetFileInfo (Reader.Get (), Info.Fixed, u"other.txt"), EFI_ACCESS_DENIED);
  EFI_FILE_INFO  Shorter = Info.Fixed;
  Shorter.FileSize = 1;
  EXPECT_EQ (SetFileInfo (Reader.Get (), Shorter, Info.Name), EFI_ACCESS_DENIED);
  EFI_FILE_INFO  Hidden = Info.Fixed;
  Hidden.Attribute |= EFI_FILE_HIDDEN;
  EXPECT_EQ (SetFileInfo (Reader.Get (), Hidden, Info.Name), EFI_SUCCESS);
  EXPECT_EQ (FileInfo (Reader.Get ()).Fixed.Attribute & EFI_FILE_HIDDEN, EFI_FILE_HIDDEN);

  //
  // The directory attribute stays what it is, and directories have no
  // size to set.
  //
  EFI_FILE_INFO  MadeDirectory = Info.Fixed;
  // The same handle has just changed an attribute successfully, so this refusal is about the
  // directory bit and not about the read mode.
  MadeDirectory.Attribute |= EFI_FILE_DIRECTORY;
  EXPECT_EQ (SetFileInfo (Reader.Get (), MadeDirectory, Info.Name), EFI_ACCESS_DENIED);
  FileInfoCopy   DirInfo     = FileInfo (Dir.Get ());
  EFI_FILE_INFO  MadeFile    = DirInfo.Fixed;
  MadeFile.Attribute &= ~EFI_FILE_DIRECTORY;
  EXPECT_EQ (SetFileInfo (Dir.Get (), MadeFile, DirInfo.Name), EFI_ACCESS_DENIED);
  EFI_FILE_INFO  Sized = DirInfo.Fixed;
  Sized.FileSize = 4096;
  EXPECT_EQ (SetFileInfo (Dir.Get (), Sized, DirInfo.Name), EFI_ACCESS_DENIED);
  EFI_FILE_INFO  Invalid = DirInfo.Fixed;
  // Bit 0x40 is not a defined file attribute, so the answer is an invalid parameter and not a
  // denied access.
  Invalid.Attribute |= 0x40;
  EXPECT_EQ (SetFileInfo (Dir.Get (), Invalid, DirInfo.Name), EFI_INVALID_PARAMETER);
  EXPECT_EQ (ReadHostFile ("file.txt"), "data");
}

TEST_F (SetInfoTest, RecordsThatDoNotHoldTogetherAreRefused) {
  CreateFile (Root (), u"file.txt", "data");
  FileHandle  File;
  ASSERT_EQ (Open (Root (), u"file.txt", kWrite, File), EFI_SUCCESS);
  FileInfoCopy  Info = FileInfo (File.Get ());

  // The eight bytes after the fixed part make four CHAR16 units of 0xAAAA. None of them is zero,
  // so the name never ends inside the record.
  std::vector<UINT8>  Record (SIZE_OF_EFI_FILE_INFO + 8, 0xAA);
  std::memcpy (Record.data (), &Info.Fixed, SIZE_OF_EFI_FILE_INFO);
  // Size is the record's first field, so writing the first eight bytes replaces it and nothing
  // else.
  auto  SetSize = [&](UINT64 Size) {
                    std::memcpy (Record.data (), &Size, sizeof (Size));
                  };

  SetSize (Record.size ());
  EXPECT_EQ (File->SetInfo (File.Get (), &gEfiFileInfoGuid, SIZE_OF_EFI_FILE_INFO + 1, Record.data ()), EFI_BAD_BUFFER_SIZE);
  EXPECT_EQ (File->SetInfo (File.Get (), &gEfiFileInfoGuid, Record.size () - 2, Record.data ()), EFI_BAD_BUFFER_SIZE)
    << "Size claims more than the buffer holds";
  // Size and buffer length agree now, which gets the record past the length checks and leaves the
  // unterminated name as the cause.
  EXPECT_EQ (File->SetInfo (File.Get (), &gEfiFileInfoGuid, Record.size (), Record.data ()), EFI_INVALID_PARAMETER)
    << "the name has no terminator";
  EXPECT_EQ (File->SetInfo (File.Get (), &gEfiFileInfoGuid, Record.size (), nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ (File->SetInfo (File.Get (), nullptr, Record.size (), Record.data ()), EFI_INVALID_PARAMETER);

  //
  // A record in a buffer at an odd address is read all the same.
  //
  std::vector<UINT8>  Odd (1 + SIZE_OF_EFI_FILE_INFO + sizeof (u"odd.txt"));
  // Size leaves out the leading pad byte, which only serves to shift the record to an odd address.
  Info.Fixed.Size = Odd.size () - 1;
  std::memcpy (Odd.data () + 1, &Info.Fixed, SIZE_OF_EFI_FILE_INFO);
  std::memcpy (Odd.data () + 1 + SIZE_OF_EFI_FILE_INFO, u"odd.txt", sizeof (u"odd.txt"));
  // The record carries a new name, so success also renames file.txt, and the next check finds the
  // content under odd.txt.
  EXPECT_EQ (File->SetInfo (File.Get (), &gEfiFileInfoGuid, Odd.size () - 1, Odd.data () + 1), EFI_SUCCESS);
  EXPECT_EQ (ReadHostFile ("odd.txt"), "data");
}

// The file is written from the host side because a read-only volume could not create it.
TEST_F (SetInfoTest, ReadOnlyVolumeRefusesChanges) {
  WriteHostFile ("file.txt", "x");
  Kov::Host::FolderVolumeOptions  Options;
  Options.ReadOnly = true;
  OpenVolume (Options);

  FileHandle  File;
  ASSERT_EQ (Open (Root (), u"file.txt", kRead, File), EFI_SUCCESS);
  FileInfoCopy  Info = FileInfo (File.Get ());
  // An attribute change is allowed to a read handle on a writable volume, so the status here must
  // come from the volume being read-only.
  Info.Fixed.Attribute |= EFI_FILE_HIDDEN;
  EXPECT_EQ (SetFileInfo (File.Get (), Info.Fixed, Info.Name), EFI_WRITE_PROTECTED);
}

} // namespace
} // namespace Kov::Test
