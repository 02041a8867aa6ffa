/** @file
  Looking names up in another case than the host's while the directory
  changes between two opens, through the volume and behind its back: the
  index of a directory must never answer from a stale picture.
**/

#include "VolumeFixture.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>

namespace Kov::Test {
namespace {

namespace fs = std::filesystem;

/// Name in upper case (ASCII), as UTF-16.
std::u16string
Shouted (
  const std::string  &Name
  )
{
  std::u16string  Result;
  for (char Char : Name) {
    Result += (char16_t)((Char >= 'a' && Char <= 'z') ? Char - 'a' + 'A' : Char);
  }

  return Result;
}

class NameLookupProbe : public VolumeTest {
protected:
  /// The name of the entry that Name opens from the root, or "" when the
  /// open finds nothing.
  std::u16string
  Found (
    const std::u16string  &Name
    )
  {
    FileHandle  File;
    EFI_STATUS  Status = Open (Root (), Name, kRead, File);
    if (Status == EFI_NOT_FOUND) {
      return u"";
    }

    EXPECT_EQ (Status, EFI_SUCCESS);
    return File ? FileInfo (File.Get ()).Name : u"?";
  }
};

TEST_F (NameLookupProbe, FollowsChangesMadeOutsideTheVolume) {
  //
  // Each step changes the folder on the host, then looks a name up in
  // another case than the host's (so the exact name cannot answer).  The
  // first lookup misses, which is when a directory gets indexed.
  //
  struct STEP {
    const char        *What;
    void              (*Change)(const fs::path &Folder);
    std::u16string    Lookup;
    std::u16string    Expected;     // "" for not found
  };
  const STEP  Steps[] = {
    { "nothing there yet",        [](const fs::path &) {},
      u"REPORT.TXT", u"" },
    { "created",                  [](const fs::path &F) { std::ofstream (F / "Report.txt") << "1"; },
      u"report.TXT", u"Report.txt" },
    { "renamed",                  [](const fs::path &F) { fs::rename (F / "Report.txt", F / "Summary.txt"); },
      u"REPORT.txt", u"" },
    { "under its new name",       [](const fs::path &) {},
      u"summary.TXT", u"Summary.txt" },
    { "another case beside it",   [](const fs::path &F) { std::ofstream (F / "SUMMARY.txt") << "2"; },
      u"summary.txt", u"SUMMARY.txt" },
    { "that one deleted",         [](const fs::path &F) { fs::remove (F / "SUMMARY.txt"); },
      u"summary.txt", u"Summary.txt" },
    { "deleted",                  [](const fs::path &F) { fs::remove (F / "Summary.txt"); },
      u"SUMMARY.TXT", u"" },
    { "a link of the name",       [](const fs::path &F) { fs::create_symlink ("elsewhere", F / "Link.txt"); },
      u"link.txt", u"" },
    { "a new directory",          [](const fs::path &F) { fs::create_directory (F / "Logs"); },
      u"LOGS", u"Logs" },
    { "a file in it",             [](const fs::path &F) { std::ofstream (F / "Logs" / "Day.log") << "3"; },
      u"logs\\DAY.LOG", u"Day.log" },
    { "the directory renamed",    [](const fs::path &F) { fs::rename (F / "Logs", F / "Old"); },
      u"OLD\\day.log", u"Day.log" },
    { "a file put in by rename",  [](const fs::path &F) { fs::rename (F / "Old" / "Day.log", F / "Night.log"); },
      u"NIGHT.LOG", u"Night.log" },
    { "and gone from the other",  [](const fs::path &) {},
      u"old\\DAY.LOG", u"" },
  };

  for (const STEP &Step : Steps) {
    Step.Change (mFolder);
    EXPECT_EQ (Found (Step.Lookup), Step.Expected) << Step.What;
  }
}

TEST_F (NameLookupProbe, FollowsChangesMadeThroughTheVolume) {
  EXPECT_EQ (Found (u"alpha.txt"), u"");
  CreateFile (Root (), u"Alpha.txt", "a");
  EXPECT_EQ (Found (u"ALPHA.TXT"), u"Alpha.txt");

  FileHandle  File;
  ASSERT_EQ (Open (Root (), u"alpha.txt", kWrite, File), EFI_SUCCESS);
  ASSERT_EQ (SetFileInfo (File.Get (), FileInfo (File.Get ()).Fixed, u"Beta.txt"), EFI_SUCCESS);
  EXPECT_EQ (Found (u"ALPHA.TXT"), u"");
  EXPECT_EQ (Found (u"beta.TXT"), u"Beta.txt");

  EXPECT_EQ (File->Delete (File.Release ()), EFI_SUCCESS);
  EXPECT_EQ (Found (u"BETA.txt"), u"");

  //
  // A directory moved through the volume keeps its index (the entries are
  // the same), and sees what comes into it afterwards.
  //
  FileHandle  Dir;
  ASSERT_EQ (Open (Root (), u"Dir", kCreate, Dir, EFI_FILE_DIRECTORY), EFI_SUCCESS);
  CreateFile (Dir.Get (), u"x.txt", "x");
  EXPECT_EQ (Found (u"DIR\\X.TXT"), u"x.txt");
  EXPECT_EQ (Found (u"DIR\\Y.TXT"), u"");
  ASSERT_EQ (SetFileInfo (Dir.Get (), FileInfo (Dir.Get ()).Fixed, u"Moved"), EFI_SUCCESS);
  CreateFile (Dir.Get (), u"y.txt", "y");
  EXPECT_EQ (Found (u"moved\\Y.TXT"), u"y.txt");
  EXPECT_EQ (Found (u"MOVED\\x.TXT"), u"x.txt");
  EXPECT_EQ (Found (u"dir"), u"");
}

TEST_F (NameLookupProbe, StaysRightPastTheIndexLimitAndLostReports) {
  //
  // More directories than are kept indexed at once: the oldest indexes go,
  // and lookups in every directory stay right.
  //
  constexpr int  kDirectories = 80;
  for (int Index = 0; Index < kDirectories; Index++) {
    std::string  Name = "d" + std::to_string (Index);
    fs::create_directory (HostPath (Name));
    EXPECT_EQ (Found (Shouted (Name + "\\missing")), u"");
  }

  for (int Index = 0; Index < kDirectories; Index++) {
    std::string  Name = "d" + std::to_string (Index);
    WriteHostFile (Name + "/Here.txt", "x");
    EXPECT_EQ (Found (Shouted (Name + "\\here.txt")), u"Here.txt") << Name;
  }

  //
  // More changes than the host queues reports for: the lost reports must
  // not leave a stale index behind.
  //
  std::ifstream  Limit ("/proc/sys/fs/inotify/max_queued_events");
  long           MaxQueued = 0;
  if (!(Limit >> MaxQueued) || (MaxQueued > 100000)) {
    GTEST_SKIP () << "the host queues too many reports to overflow";
  }

  fs::create_directory (HostPath ("flood"));
  EXPECT_EQ (Found (u"FLOOD\\LAST.TXT"), u"");
  for (long Index = 0; Index <= MaxQueued; Index++) {
    int  Fd = open (HostPath ("flood/f" + std::to_string (Index)).c_str (), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE (Fd, 0);
    close (Fd);
  }

  WriteHostFile ("flood/Last.txt", "x");
  EXPECT_EQ (Found (u"flood\\LAST.TXT"), u"Last.txt");
  EXPECT_EQ (Found (u"FLOOD\\F0"), u"f0");
}

} // namespace
} // namespace Kov::Test
