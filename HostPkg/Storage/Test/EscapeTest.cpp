/** @file
  Names that try to leave a folder volume, or that FAT could not hold:
  every one is refused and nothing outside the folder changes.
**/

#include "VolumeFixture.h"

#include <fstream>

namespace Kov::Test {
namespace {

namespace fs = std::filesystem;

// Plants symbolic links in the volume's folder and a file beside it, then tries to get out through
// opens, creations and renames. SetUp builds this layout before each test, and
// ExpectOutsideUntouched compares the surroundings with it at the end. A status alone would not
// show a file created by a call that then failed, so the tests check both the status and the
// host's folders.
class EscapeTest : public VolumeTest {
protected:
  void
  SetUp () override
  {
    // This has to come first: the lines below build inside the sandbox it prepares, and the stream
    // that writes the secret cannot create a missing directory.
    VolumeTest::SetUp ();
    fs::create_directory (HostPath ("sub"));
    fs::create_directory_symlink ("/etc", HostPath ("etc"));
    fs::create_directory_symlink (mSandbox / "outside", HostPath ("out"));
    fs::create_directory_symlink ("../outside", HostPath ("sub/up"));
    fs::create_symlink ("/etc/passwd", HostPath ("passwd"));
    std::ofstream (mSandbox / "outside" / "secret") << "secret";
  }

  /// Everything outside the folder is as SetUp left it.
  void
  ExpectOutsideUntouched ()
  {
    std::vector<std::string>  Names;
    for (const fs::directory_entry &Entry : fs::directory_iterator (mSandbox / "outside")) {
      Names.push_back (Entry.path ().filename ().string ());
    }

    EXPECT_EQ (Names, (std::vector<std::string> { "secret" }));
    // Counts the entries directly in the sandbox, of which "outside" is one. A file made through
    // "\..\x" would be a third.
    EXPECT_EQ (std::distance (fs::directory_iterator (mSandbox), fs::directory_iterator ()), 2);
  }
};

TEST_F (EscapeTest, PathsNeverLeaveTheFolder) {
  struct CASE {
    std::u16string    Name;
    UINT64            Mode;
    UINT64            Attributes;
    EFI_STATUS        Expected;
  };
  // A link in the middle of a path gives EFI_NOT_FOUND even when creating, as in "out\new". A link
  // as the last name is not found by a read, but creating over it gives EFI_ACCESS_DENIED, because
  // the host name is already taken.
  const CASE  Cases[] = {
    { u"..\\..\\etc",                kRead,   0,                  EFI_NOT_FOUND     },
    { u"..\\outside\\secret",        kRead,   0,                  EFI_NOT_FOUND     },
    { u"\\..\\outside\\new",         kCreate, 0,                  EFI_NOT_FOUND     },
    { u"sub\\..\\..\\outside",       kRead,   0,                  EFI_NOT_FOUND     },
    { u"etc\\passwd",                kRead,   0,                  EFI_NOT_FOUND     },
    { u"etc",                        kRead,   0,                  EFI_NOT_FOUND     },
    { u"passwd",                     kRead,   0,                  EFI_NOT_FOUND     },
    { u"passwd",                     kCreate, 0,                  EFI_ACCESS_DENIED },
    { u"out\\secret",                kRead,   0,                  EFI_NOT_FOUND     },
    { u"out\\new",                   kCreate, 0,                  EFI_NOT_FOUND     },
    { u"out",                        kCreate, EFI_FILE_DIRECTORY, EFI_ACCESS_DENIED },
    { u"sub\\up\\secret",            kRead,   0,                  EFI_NOT_FOUND     },
    { u"sub\\up\\new",               kCreate, 0,                  EFI_NOT_FOUND     },
  };

  for (const CASE &Case : Cases) {
    FileHandle  File;
    EXPECT_EQ (Open (Root (), Case.Name, Case.Mode, File, Case.Attributes), Case.Expected)
      << std::string (Case.Name.begin (), Case.Name.end ());
  }

  ExpectOutsideUntouched ();
}

TEST_F (EscapeTest, NamesFatCannotHoldAreInvalid) {
  // The last two names show that the limit of 255 applies to a single component, not just to a
  // whole path.
  std::vector<std::u16string>  Names = {
    u"a:b", u"a/b", u"a*b", u"a?b", u"a\"b", u"a<b", u"a>b", u"a|b", u"tab\there", u"bell\a",
    u"\xD800lone", u"lone\xDC00", std::u16string (256, u'n'), u"sub\\" + std::u16string (256, u'n'),
  };
  for (const std::u16string &Name : Names) {
    FileHandle  File;
    EXPECT_EQ (Open (Root (), Name, kCreate, File), EFI_INVALID_PARAMETER) << Name.size ();
    // None of these names exists, so a read would give EFI_NOT_FOUND if the name were looked up
    // before it was checked.
    EXPECT_EQ (Open (Root (), Name, kRead, File), EFI_INVALID_PARAMETER) << Name.size ();
  }

  //
  // 255 characters are allowed, and so are characters outside the basic
  // plane.
  //
  CreateFile (Root (), std::u16string (255, u'n'), "long");
  EXPECT_EQ (ReadHostFile (std::string (255, 'n')), "long");
  // The surrogate pair is one character, U+1F600, which becomes four bytes of UTF-8 on the host.
  CreateFile (Root (), u"emoji\xD83D\xDE00.txt", "smile");
  EXPECT_EQ (ReadHostFile ("emoji\xF0\x9F\x98\x80.txt"), "smile");

  FileHandle  File;
  // Empty components are accepted when a path is split and "x" is a valid name, so the total of
  // 32769 characters is what gets this path refused.
  std::u16string  TooLong = std::u16string (32768, u'\\') + u"x";
  EXPECT_EQ (Open (Root (), TooLong, kRead, File), EFI_INVALID_PARAMETER) << "a path longer than any accepted";
  ExpectOutsideUntouched ();
}

TEST_F (EscapeTest, RenamesNeverLeaveTheFolder) {
  CreateFile (Root (), u"sub\\file.txt", "mine");
  FileHandle  File;
  ASSERT_EQ (Open (Root (), u"sub\\file.txt", kWrite, File), EFI_SUCCESS);
  // The record is read once and passed back unchanged with each target, so the new name is the one
  // thing that can make SetFileInfo fail.
  FileInfoCopy  Info = FileInfo (File.Get ());

  // The first two targets climb with "..", the other two name links planted by SetUp.
  const std::u16string  Targets[] = { u"..\\..\\outside\\file.txt", u"\\..\\x", u"up\\file.txt", u"\\out\\file.txt" };
  for (const std::u16string &Target : Targets) {
    EXPECT_EQ (SetFileInfo (File.Get (), Info.Fixed, Target), EFI_NOT_FOUND) << std::string (Target.begin (), Target.end ());
  }

  // A refused rename must leave the file under its old name with its data.
  EXPECT_EQ (ReadHostFile ("sub/file.txt"), "mine");
  ExpectOutsideUntouched ();
}

} // namespace
} // namespace Kov::Test
