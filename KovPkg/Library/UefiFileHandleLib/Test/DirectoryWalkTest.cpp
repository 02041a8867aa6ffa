/** @file
  Unit tests of the directory walk.
**/

#include <Library/FileHandleLib.h>
#include <Library/MemoryAllocationLib.h>

#include <FakeMachine.h>
#include <FakeUefi.h>

#include "FakeFile.h"

#include <string>
#include <vector>

namespace {

using Kov::Test::FakeFile;
using Kov::Test::FakeUefi;

// Checks the contract of a directory walk: DirHandleReadFirstEntry hands out a pool buffer,
// DirReadNextEntry refills it, and the end of the directory frees it. FakeFile plays the directory
// and can be told to fail a protocol member, while FakeUefi counts pool allocations. Nearly every
// test therefore ends by checking that no allocation is live, and the one walk that stops on an
// error frees the buffer itself.
class DirectoryWalkTest : public ::testing::Test {
protected:
  FakeUefi    Fake;
};

TEST_F (DirectoryWalkTest, WalkGivesEveryEntryThenFreesTheBuffer) {
  FakeFile  Directory ({ { u".", EFI_FILE_DIRECTORY, 0 },
                         { u"a.txt", EFI_FILE_ARCHIVE, 5 },
                         { u"b.efi", EFI_FILE_ARCHIVE, 7 } });

  //
  // The walk rewinds a directory that was read before.
  //
  Directory.Position = 2;

  EFI_FILE_INFO                *Entry  = nullptr;
  BOOLEAN                      NoFile  = FALSE;
  std::vector<std::u16string>  Names;
  EFI_STATUS                   Status;
  // The condition runs between a read and the body, so the call that sets NoFile never adds a
  // name: three entries give three names from four calls.
  for (Status = DirHandleReadFirstEntry (Directory.Handle (), &Entry);
       !EFI_ERROR (Status) && !NoFile;
       Status = DirReadNextEntry (Directory.Handle (), Entry, &NoFile))
  {
    Names.push_back (Entry->FileName);
  }

  EXPECT_EQ (Status, EFI_SUCCESS);
  EXPECT_TRUE (NoFile);
  EXPECT_EQ (Names, (std::vector<std::u16string> { u".", u"a.txt", u"b.efi" }));
  // Entry still holds the old address here; it may be compared but no longer dereferenced.
  EXPECT_FALSE (Fake.IsLiveAllocation (Entry)) << "the end of the directory frees the buffer";
  EXPECT_EQ (Fake.LiveAllocations (), 0u);
}

TEST_F (DirectoryWalkTest, EmptyDirectoryIsNotFound) {
  // The vector type is spelled out because a bare {} could also initialize the UINT64 of the
  // plain-file constructor.
  FakeFile       Directory (std::vector<FakeFile::Entry> {});
  // A non-null start value proves that the call itself clears Entry on failure.
  EFI_FILE_INFO  *Entry = reinterpret_cast<EFI_FILE_INFO *>(1);

  EXPECT_EQ (DirHandleReadFirstEntry (Directory.Handle (), &Entry), EFI_NOT_FOUND);
  EXPECT_EQ (Entry, nullptr);
  EXPECT_EQ (Fake.LiveAllocations (), 0u);
}

TEST_F (DirectoryWalkTest, FirstEntryTooLargeForTheBufferGetsALargerOne) {
  // With its terminator this name takes 401 * 2 = 802 bytes, more than the whole 602-byte first
  // buffer.
  std::u16string  LongName (400, u'n');
  FakeFile        Directory ({ { LongName, EFI_FILE_ARCHIVE, 1 }, { u"short", EFI_FILE_ARCHIVE, 2 } });
  EFI_FILE_INFO   *Entry  = nullptr;
  BOOLEAN         NoFile  = FALSE;

  ASSERT_EQ (DirHandleReadFirstEntry (Directory.Handle (), &Entry), EFI_SUCCESS);
  EXPECT_EQ (std::u16string (Entry->FileName), LongName);
  EXPECT_EQ (Fake.LastPoolSize, SIZE_OF_EFI_FILE_INFO + 401 * sizeof (CHAR16));
  EXPECT_EQ (Fake.LiveAllocations (), 1u) << "the first buffer is replaced, not leaked";

  ASSERT_EQ (DirReadNextEntry (Directory.Handle (), Entry, &NoFile), EFI_SUCCESS);
  EXPECT_FALSE (NoFile);
  // The enlarged buffer is reused for the short entry, so Entry stays valid across the call.
  EXPECT_EQ (std::u16string (Entry->FileName), u"short");
  ASSERT_EQ (DirReadNextEntry (Directory.Handle (), Entry, &NoFile), EFI_SUCCESS);
  EXPECT_TRUE (NoFile);
  EXPECT_EQ (Fake.LiveAllocations (), 0u);
}

TEST_F (DirectoryWalkTest, LaterEntryTooLargeIsAnErrorAndTheBufferStaysTheCallers) {
  // The second name needs 301 * 2 = 602 bytes by itself, which fills the buffer before the
  // record's fixed part is counted.
  FakeFile       Directory ({ { u"short", EFI_FILE_ARCHIVE, 2 }, { std::u16string (300, u'n'), EFI_FILE_ARCHIVE, 1 } });
  EFI_FILE_INFO  *Entry  = nullptr;
  // Starting from TRUE shows that the failing call writes FALSE, so a caller can tell an error
  // from the end of the directory.
  BOOLEAN        NoFile  = TRUE;

  ASSERT_EQ (DirHandleReadFirstEntry (Directory.Handle (), &Entry), EFI_SUCCESS);
  EXPECT_EQ (Fake.LastPoolSize, FIND_ENTRY_BUFFER_SIZE);
  EXPECT_EQ (FIND_ENTRY_BUFFER_SIZE, 602u);
  EXPECT_EQ (DirReadNextEntry (Directory.Handle (), Entry, &NoFile), EFI_BUFFER_TOO_SMALL);
  EXPECT_FALSE (NoFile);
  EXPECT_TRUE (Fake.IsLiveAllocation (Entry));
  // DirReadNextEntry frees the buffer at the end of the directory but not on this error, so the
  // caller has to.
  PoolFree (Entry);
}

TEST_F (DirectoryWalkTest, FailuresOfTheFirstEntryFreeTheBuffer) {
  struct FailureCase {
    const char    *Member;
    EFI_STATUS    Status;
  };

  const FailureCase  Cases[] = {
    { "SetPosition", EFI_DEVICE_ERROR },
    { "Read",        EFI_VOLUME_CORRUPTED },
  };

  for (const FailureCase &Case : Cases) {
    FakeFile       Directory ({ { u"a", EFI_FILE_ARCHIVE, 1 } });
    EFI_FILE_INFO  *Entry = nullptr;

    // FileIsDirectoryCheck uses neither of these members, only GetInfo, so the directory check
    // still passes and the failure strikes later.
    Directory.Fail[Case.Member] = Case.Status;
    EXPECT_EQ (DirHandleReadFirstEntry (Directory.Handle (), &Entry), Case.Status) << Case.Member;
    EXPECT_EQ (Entry, nullptr) << Case.Member;
    EXPECT_EQ (Fake.LiveAllocations (), 0u) << Case.Member;
  }
}

TEST_F (DirectoryWalkTest, OnlyDirectoriesAreWalked) {
  FakeFile       PlainFile (10);
  EFI_FILE_INFO  *Entry = nullptr;
  BOOLEAN        NoFile = FALSE;

  EXPECT_EQ (DirHandleReadFirstEntry (PlainFile.Handle (), &Entry), EFI_NOT_FOUND);
  EXPECT_EQ (Entry, nullptr);
  EXPECT_EQ (DirHandleReadFirstEntry (nullptr, &Entry), EFI_INVALID_PARAMETER);
  // Entry is still null from the failed calls above, so this call has no buffer to lose.
  EXPECT_EQ (DirReadNextEntry (nullptr, Entry, &NoFile), EFI_INVALID_PARAMETER);
  EXPECT_EQ (Fake.LiveAllocations (), 0u);
}

TEST_F (DirectoryWalkTest, NoMemoryForTheBuffer) {
  FakeFile       Directory ({ { u"a", EFI_FILE_ARCHIVE, 1 } });
  EFI_FILE_INFO  *Entry = nullptr;

  //
  // The directory check allocates first; then the entry buffer fails.
  //
  Fake.FailAllocationsAfter (1);
  EXPECT_EQ (DirHandleReadFirstEntry (Directory.Handle (), &Entry), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ (Entry, nullptr);
  Fake.AllowAllAllocations ();
  EXPECT_EQ (Fake.LiveAllocations (), 0u);
}

} // namespace
