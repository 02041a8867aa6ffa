/** @file
  Unit tests of the forwarders and the file-information routines.
**/

#include <Library/BaseMemoryLib.h>
#include <Library/FileHandleLib.h>
#include <Library/MemoryAllocationLib.h>

#include <FakeMachine.h>
#include <FakeUefi.h>

#include "FakeFile.h"

#include <functional>
#include <string>

namespace {

using Kov::Test::FakeFile;
using Kov::Test::FakeUefi;

// Runs the forwarders and the file-information routines against FakeFile. The forwarder tests loop
// over one table that pairs a protocol member's name with a call to its forwarder; the name is at
// once the key into Fail, the entry expected in Calls and the label of a failed check. The
// information tests add a FakeUefi, through which they check buffer sizes, failed allocations and
// leaks.
struct ForwarderCase {
  const char                                         *Member;
  std::function<EFI_STATUS (SHELL_FILE_HANDLE)>      Call;
};

// The table and the buffers its calls use are static, because the lambdas capture nothing and run
// after this function has returned. A forwarder added here is covered by both the null-handle test
// and the result test.
const std::vector<ForwarderCase> &
Forwarders ()
{
  // The Read and Write cases set this again before each call, since a read overwrites it with the
  // count it delivered.
  static UINTN          Size;
  static UINT8          Data[8];
  static UINT64         Position;
  static const auto     Info = Kov::Test::FileInfoRecord (u"a.txt", 0, 0);
  static const std::vector<ForwarderCase>  Cases = {
    { "Read",        [] (SHELL_FILE_HANDLE File) { Size = sizeof (Data); return ReadFile (File, &Size, Data); } },
    { "Write",       [] (SHELL_FILE_HANDLE File) { Size = sizeof (Data); return WriteFile (File, &Size, Data); } },
    { "Close",       [] (SHELL_FILE_HANDLE File) { return FileProtocolClose (File); } },
    { "Delete",      [] (SHELL_FILE_HANDLE File) { return DeleteFile (File); } },
    { "SetPosition", [] (SHELL_FILE_HANDLE File) { return SetFilePosition (File, 5); } },
    { "GetPosition", [] (SHELL_FILE_HANDLE File) { return GetFilePosition (File, &Position); } },
    { "Flush",       [] (SHELL_FILE_HANDLE File) { return FlushFile (File); } },
    { "SetInfo",     [] (SHELL_FILE_HANDLE File) {
        return SetFileInfo (File, reinterpret_cast<const EFI_FILE_INFO *>(Info.data ()));
      } },
  };

  return Cases;
}

TEST (FileHandleForwarderTest, NullHandleIsAnInvalidParameter) {
  for (const ForwarderCase &Case : Forwarders ()) {
    EXPECT_EQ (Case.Call (nullptr), EFI_INVALID_PARAMETER) << Case.Member;
  }

  FakeFile  File (10);
  EXPECT_EQ (GetFilePosition (File.Handle (), nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ (SetFileInfo (File.Handle (), nullptr), EFI_INVALID_PARAMETER);
  // An empty log shows that both null arguments were refused before a protocol member was reached.
  EXPECT_TRUE (File.Calls.empty ());
}

TEST (FileHandleForwarderTest, EachForwarderReturnsItsMembersResult) {
  for (const ForwarderCase &Case : Forwarders ()) {
    FakeFile  File (10);

    EXPECT_EQ (Case.Call (File.Handle ()), EFI_SUCCESS) << Case.Member;
    // The same handle is used again, so the only difference between the two calls is the failure
    // set here.
    File.Fail[Case.Member] = EFI_WRITE_PROTECTED;
    EXPECT_EQ (Case.Call (File.Handle ()), EFI_WRITE_PROTECTED) << Case.Member;
    // Two entries for two calls mean that each call reached its member once and no other, the
    // failing call included.
    EXPECT_EQ (File.Calls, (std::vector<std::string> { Case.Member, Case.Member }));
  }
}

TEST (FileHandleForwarderTest, ArgumentsReachTheMember) {
  FakeFile  File (10);
  UINT64    Position = 0;
  UINT8     Data[4];
  UINTN     Size     = sizeof (Data);

  EXPECT_EQ (SetFilePosition (File.Handle (), 7), EFI_SUCCESS);
  EXPECT_EQ (GetFilePosition (File.Handle (), &Position), EFI_SUCCESS);
  EXPECT_EQ (Position, 7u);
  EXPECT_EQ (ReadFile (File.Handle (), &Size, Data), EFI_SUCCESS);
  // The file has 10 bytes and the position is 7, so a request for 4 is cut to 3.
  EXPECT_EQ (Size, 3u) << "three bytes were left";

  //
  // SetInfo gets the file-information GUID and the record's own size, not
  // the size of the structure.
  //
  auto  Info = Kov::Test::FileInfoRecord (u"longer-name.txt", 0, 0);
  EXPECT_EQ (SetFileInfo (File.Handle (), reinterpret_cast<const EFI_FILE_INFO *>(Info.data ())), EFI_SUCCESS);
  EXPECT_TRUE (CompareGuid (&File.SetInfoType, &gEfiFileInfoGuid));
  // The name has 15 characters, so the record is 16 * 2 = 32 bytes longer than its fixed part.
  EXPECT_EQ (File.SetInfoSize, Info.size ());
  // Equal pointers show that the caller's record is passed on without a copy.
  EXPECT_EQ (File.SetInfoBuffer, Info.data ());
}

class FileInformationTest : public ::testing::Test {
protected:
  FakeUefi    Fake;
};

TEST_F (FileInformationTest, InformationRecordIsReadIntoANewBuffer) {
  FakeFile       File (1234);
  EFI_FILE_INFO  *Info = GetFileInfo (File.Handle ());

  ASSERT_NE (Info, nullptr);
  EXPECT_EQ (Info->FileSize, 1234u);
  EXPECT_EQ (std::u16string (Info->FileName), u"self");
  // The buffer is exactly as large as the probe asked for, with nothing added.
  EXPECT_EQ (Fake.LastPoolSize, Info->Size);
  PoolFree (Info);

  EXPECT_EQ (GetFileInfo (nullptr), nullptr);
}

TEST_F (FileInformationTest, UnreadableInformationGivesNothing) {
  FakeFile  File (1234);
  // An arbitrary start value, to show below that a failed GetFileSize leaves the output alone.
  UINT64    Size = 99;

  //
  // Only the size probe's EFI_BUFFER_TOO_SMALL leads to a read.
  //
  File.Fail["GetInfo"] = EFI_DEVICE_ERROR;
  EXPECT_EQ (GetFileInfo (File.Handle ()), nullptr);
  EXPECT_EQ (GetFileSize (File.Handle (), &Size), EFI_DEVICE_ERROR);
  EXPECT_EQ (Size, 99u);
  // FileIsDirectoryCheck sees only a NULL record, so a device error reaches its caller as an
  // invalid parameter.
  EXPECT_EQ (FileIsDirectoryCheck (File.Handle ()), EFI_INVALID_PARAMETER);

  File.Fail.clear ();
  // With the failure cleared the size probe works again, so this time it is the allocation that
  // stops GetFileInfo.
  Fake.FailAllocationsAfter (0);
  EXPECT_EQ (GetFileInfo (File.Handle ()), nullptr);
  Fake.AllowAllAllocations ();
  EXPECT_EQ (Fake.LiveAllocations (), 0u);
}

TEST_F (FileInformationTest, SizeComesFromTheInformationRecord) {
  // The value needs more than 32 bits; cut to 32 it would read 0x23456789 and the comparison would
  // fail.
  FakeFile  File (0x123456789ULL);
  UINT64    Size = 0;

  EXPECT_EQ (GetFileSize (File.Handle (), &Size), EFI_SUCCESS);
  EXPECT_EQ (Size, 0x123456789ULL);
  EXPECT_EQ (GetFileSize (nullptr, &Size), EFI_INVALID_PARAMETER);
  EXPECT_EQ (GetFileSize (File.Handle (), nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ (Fake.LiveAllocations (), 0u);
}

TEST_F (FileInformationTest, DirectoryCheckLooksAtTheDirectoryAttribute) {
  // Having no entries does not matter, because the check reads the directory's own record and not
  // its contents.
  FakeFile  Directory (std::vector<FakeFile::Entry> {});
  FakeFile  PlainFile (3);

  EXPECT_EQ (FileIsDirectoryCheck (Directory.Handle ()), EFI_SUCCESS);
  EXPECT_EQ (FileIsDirectoryCheck (PlainFile.Handle ()), EFI_NOT_FOUND);
  EXPECT_EQ (FileIsDirectoryCheck (nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ (Fake.LiveAllocations (), 0u);
}

} // namespace
