/** @file
  The variable file: what survives a run, what a damaged file gives, and
  the atomic rewrite.
**/

#include "RuntimeFixture.h"

#include "../VariableFile.h"

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

namespace Kov::Host::Test {
namespace {

using VariablePersistenceTest = RuntimeTest;

// Sorts the names because directory_iterator promises no order, so callers can compare with a
// literal list. Folders are listed too, so a leftover ".tmp" of either kind shows up.
std::vector<std::string>
FolderEntries (
  const std::filesystem::path  &Folder
  )
{
  std::vector<std::string>  Names;

  for (const auto &Entry : std::filesystem::directory_iterator (Folder)) {
    Names.push_back (Entry.path ().filename ().string ());
  }

  std::sort (Names.begin (), Names.end ());
  return Names;
}

TEST_F (VariablePersistenceTest, NonVolatileVariablesSurviveTheRunAndVolatileOnesDoNot)
{
  // The explicit length 4 keeps the zero bytes: built from the literal alone, the string would end
  // after its first byte.
  ASSERT_EQ (Set (u"BootOrder", kNvBsRt, std::string ("\x01\x00\x00\x00", 4)), EFI_SUCCESS);
  ASSERT_EQ (Set (u"lasterror", kBs, "0x0"), EFI_SUCCESS);
  ASSERT_EQ (Set (u"path", kNvBs, "fs0:\\", kVendorB), EFI_SUCCESS);
  // The first append creates Log and the second extends it, so the file must end up with the
  // joined value and with attributes free of the append bit, which DecodeVariableFile would
  // refuse.
  ASSERT_EQ (Set (u"Log", kNvBs | EFI_VARIABLE_APPEND_WRITE, "one"), EFI_SUCCESS);
  ASSERT_EQ (Set (u"Log", kNvBs | EFI_VARIABLE_APPEND_WRITE, "two"), EFI_SUCCESS);
  ASSERT_EQ (Set (u"Gone", kNvBs, "soon"), EFI_SUCCESS);
  // Empty data without the append bit deletes. The deletion has to reach the file as well, or Gone
  // would come back in the next run.
  ASSERT_EQ (Set (u"Gone", kNvBs, ""), EFI_SUCCESS);

  StartRun ();

  EXPECT_EQ (Get (u"BootOrder"), std::string ("\x01\x00\x00\x00", 4));
  EXPECT_EQ (AttributesOf (u"BootOrder"), kNvBsRt);
  EXPECT_EQ (Get (u"path", kVendorB), "fs0:\\");
  EXPECT_EQ (Get (u"Log"), "onetwo");
  EXPECT_EQ (Get (u"lasterror"), Failed (EFI_NOT_FOUND));
  EXPECT_EQ (Get (u"Gone"), Failed (EFI_NOT_FOUND));

  // Creation order survives the file, since records are written and read back in sequence. The
  // volatile lasterror, created second, simply drops out from between its neighbours.
  const std::vector<WALKED_VARIABLE>  Expected = {
    { kVendorA, u"BootOrder" }, { kVendorB, u"path" }, { kVendorA, u"Log" },
  };
  EXPECT_EQ (Walk (), Expected);
  EXPECT_TRUE (Messages.empty ());
}

TEST_F (VariablePersistenceTest, EveryWriteLeavesOnlyTheFile)
{
  // Create, update and delete each rewrite the whole file through the temporary one. After the
  // last write no variable is left, yet the file stays, holding just a header and a CRC.
  ASSERT_EQ (Set (u"One", kNvBs, "1"), EFI_SUCCESS);
  ASSERT_EQ (Set (u"One", kNvBs, "2"), EFI_SUCCESS);
  ASSERT_EQ (Set (u"One", kNvBs, ""), EFI_SUCCESS);

  EXPECT_EQ (FolderEntries (Folder.Path ()), std::vector<std::string> { "variables.bin" });
}

TEST_F (VariablePersistenceTest, StaleTemporaryFileOfADeadRunIsReplaced)
{
  // The += adds to the file name itself, where / would add a path component. The result must match
  // the name that WriteFileAtomically builds.
  std::filesystem::path  Temporary = File;
  Temporary += ".tmp";
  // WriteTemporary creates its file exclusively, so this leftover would make the write fail if it
  // were not unlinked first.
  WriteBytes (Temporary, BytesOf ("half of an old write"));

  ASSERT_EQ (Set (u"One", kNvBs, "1"), EFI_SUCCESS);
  EXPECT_EQ (FolderEntries (Folder.Path ()), std::vector<std::string> { "variables.bin" });
  // A new run proves that the file holds the new record and not the stale bytes.
  StartRun ();
  EXPECT_EQ (Get (u"One"), "1");
}

TEST_F (VariablePersistenceTest, DamagedFileGivesAnEmptyStoreAndAReport)
{
  // These two give a file of 129 bytes: 20 for the header, 28 + 12 + 10 for First, 28 + 14 + 13
  // for Second and 4 for the CRC. The offsets in the cases below rest on this layout.
  ASSERT_EQ (Set (u"First", kNvBs, "some value"), EFI_SUCCESS);
  ASSERT_EQ (Set (u"Second", kNvBsRt, "another value"), EFI_SUCCESS);
  Runtime.reset ();
  const std::vector<UINT8>  Sound = ReadBytes (File);
  // Guards the cuts at 10 and 60 below, which would run past the end of a shorter sample.
  ASSERT_GT (Sound.size (), 100u);

  struct CASE {
    const char            *What;
    std::vector<UINT8>    Bytes;
  };
  // Changes a copy, so each case carries a single damage. The XOR with a non-zero mask changes the
  // byte whatever its value was.
  auto  Flipped = [&Sound] (size_t Offset) {
    std::vector<UINT8>  Bytes = Sound;
    Bytes[Offset] ^= 0x10;
    return Bytes;
  };
  // Ten bytes are fewer than the 24 of a header with its CRC, so that case fails on length. The
  // cut at 60 keeps a good header but ends in bytes that are not the CRC. Offset 20 + 28 + 2 is
  // the second character of the first name, and 20 + 24 the low byte of the first record's data
  // size.
  const CASE  Cases[] = {
    { "empty",                    {}                                                             },
    { "cut in the header",        { Sound.begin (), Sound.begin () + 10 }                        },
    { "cut in a record",          { Sound.begin (), Sound.begin () + 60 }                        },
    { "last byte missing",        { Sound.begin (), Sound.end () - 1 }                           },
    { "a byte too many",          [&Sound] { auto B = Sound; B.push_back (0); return B; } ()     },
    { "bit flipped in a name",    Flipped (20 + 28 + 2)                                          },
    { "bit flipped in a size",    Flipped (20 + 24)                                              },
    { "bit flipped in the CRC",   Flipped (Sound.size () - 1)                                    },
    { "another kind of file",     BytesOf ("#!/bin/sh\necho this is not a variable file\n")    },
  };

  for (const CASE &Case : Cases) {
    SCOPED_TRACE (Case.What);
    WriteBytes (File, Case.Bytes);
    Messages.clear ();
    StartRun ();

    // Nothing is salvaged: even records that lie before the damage are dropped.
    EXPECT_TRUE (Walk ().empty ());
    // An ASSERT, because the next line indexes the first message.
    ASSERT_EQ (Messages.size (), 1u);
    EXPECT_NE (Messages[0].find (File.string ()), std::string::npos) << Messages[0];
    // This write replaces the damaged file with a sound one, which the following run then reads.
    EXPECT_EQ (Set (u"After", kNvBs, "works"), EFI_SUCCESS) << "the store goes on working";
    StartRun ();
    EXPECT_EQ (Get (u"After"), "works");
    Runtime.reset ();
  }
}

/// Damages that keep the CRC sound: only the checks of the content can
/// find them.
TEST_F (VariablePersistenceTest, UnsoundContentUnderASoundCrcGivesAnEmptyStore)
{
  // Equal names under different GUIDs are two variables. Each record takes 28 + 10 + 4 = 42 bytes,
  // so the file has 20 + 84 + 4 = 108.
  const std::vector<VariableStore::VARIABLE>  Variables = {
    { kVendorA, u"Name", kNvBs, BytesOf ("data") },
    { kVendorB, u"Name", kNvBsRt, BytesOf ("more") },
  };
  const size_t  FirstRecord = sizeof (VARIABLE_FILE_HEADER);
  const size_t  FirstName   = FirstRecord + sizeof (VARIABLE_FILE_RECORD);

  // Recomputes the CRC over all but the last four bytes, so that DecodeVariableFile gets past its
  // CRC check to the checks behind it. An offset within those last four bytes would be overwritten
  // again.
  auto  Patched = [&] (size_t Offset, const void *Value, size_t Size) {
    std::vector<UINT8>  Bytes = EncodeVariableFile (Variables, 7);
    std::memcpy (Bytes.data () + Offset, Value, Size);
    UINT32  Crc = Crc32 (Bytes.data (), Bytes.size () - 4);
    std::memcpy (Bytes.data () + Bytes.size () - 4, &Crc, 4);
    return Bytes;
  };
  const UINT32  Volatile = kBs, One = 1, Two = 2, Odd = 9, Version = 2, ExtraRecord = 3;
  const UINT32  BeyondAnyVariable = 0x7FFFFFFF, PastTheEnd = 1000;
  const UINT16  Nul = 0;
  struct CASE {
    const char            *What;
    std::vector<UINT8>    Bytes;
  };
  // Within a record, offset 16 holds the attributes, 20 the name size and 24 the data size.
  // FirstName + 8 is the terminator of the four characters, and FirstName + 10 + 4 the GUID of the
  // second record, which then equals the first. A count of 3 runs out of bytes; a count of 1
  // leaves 42 bytes over.
  const CASE  Cases[] = {
    { "volatile attributes",       Patched (FirstRecord + 16, &Volatile, 4)                              },
    { "name size without a name",  Patched (FirstRecord + 20, &Two, 4)                                   },
    { "odd name size",             Patched (FirstRecord + 20, &Odd, 4)                                   },
    { "data size beyond any variable", Patched (FirstRecord + 24, &BeyondAnyVariable, 4)                 },
    { "data size past the end",    Patched (FirstRecord + 24, &PastTheEnd, 4)                            },
    { "NUL inside the name",       Patched (FirstName + 2, &Nul, 2)                                      },
    { "name not terminated",       [&] { UINT16 X = u'x'; return Patched (FirstName + 8, &X, 2); } ()    },
    { "same variable twice",       Patched (FirstName + 10 + 4, &kVendorA, sizeof (EFI_GUID))            },
    { "more records than stored",  Patched (OFFSET_OF (VARIABLE_FILE_HEADER, RecordCount), &ExtraRecord, 4) },
    { "fewer records than stored", Patched (OFFSET_OF (VARIABLE_FILE_HEADER, RecordCount), &One, 4)      },
    { "unknown version",           Patched (OFFSET_OF (VARIABLE_FILE_HEADER, Version), &Version, 4)     },
  };

  for (const CASE &Case : Cases) {
    SCOPED_TRACE (Case.What);
    WriteBytes (File, Case.Bytes);
    Messages.clear ();
    StartRun ();
    EXPECT_TRUE (Walk ().empty ());
    EXPECT_EQ (Messages.size (), 1u);
  }

  // The control: the same encoding without a patch loads silently, so the refusals above come from
  // the patches alone.
  WriteBytes (File, EncodeVariableFile (Variables, 7));
  Messages.clear ();
  StartRun ();
  EXPECT_EQ (Walk ().size (), 2u) << "the unpatched file is sound";
  EXPECT_TRUE (Messages.empty ());
}

/// A write that fails must leave the file and the store as they were and
/// no temporary file behind.
class VariableWriteFailureTest : public RuntimeTest {
protected:
  // Expects Kept to be stored as "old" and the folder to be already in a state that makes writes
  // fail. Tries an update, a creation and a deletion, since each must be undone in memory in its
  // own way.
  void
  ExpectRefusedWrite ()
  {
    const std::vector<UINT8>  Before = ReadBytes (File);
    Messages.clear ();

    EXPECT_EQ (Set (u"Kept", kNvBs, "new"), EFI_DEVICE_ERROR);
    EXPECT_EQ (Set (u"Added", kNvBs, "new"), EFI_DEVICE_ERROR);
    EXPECT_EQ (Set (u"Kept", kNvBs, ""), EFI_DEVICE_ERROR);
    // One report for each refused write.
    EXPECT_EQ (Messages.size (), 3u);
    EXPECT_EQ (Get (u"Kept"), "old");
    EXPECT_EQ (Get (u"Added"), Failed (EFI_NOT_FOUND));
    EXPECT_EQ (ReadBytes (File), Before);
    EXPECT_EQ (Set (u"Volatile", kBs, "fine"), EFI_SUCCESS) << "volatile variables need no file";
  }
};

TEST_F (VariableWriteFailureTest, ReadOnlyFolder)
{
  // Permission bits do not stop root, so the writes would succeed and the expectations fail.
  if (geteuid () == 0) {
    GTEST_SKIP () << "the superuser writes into read-only folders";
  }

  ASSERT_EQ (Set (u"Kept", kNvBs, "old"), EFI_SUCCESS);
  // Mode 0500 still lets the file be read, but no entry can be created, renamed or removed in the
  // folder. Kept has to be stored before this.
  ASSERT_EQ (chmod (Folder.Path ().c_str (), 0500), 0);
  ExpectRefusedWrite ();
  // Gives the write permission back, without which nothing in the folder could be deleted
  // afterwards.
  chmod (Folder.Path ().c_str (), 0700);
  EXPECT_EQ (FolderEntries (Folder.Path ()), std::vector<std::string> { "variables.bin" });
}

TEST_F (VariableWriteFailureTest, TemporaryNameTakenByAFolder)
{
  ASSERT_EQ (Set (u"Kept", kNvBs, "old"), EFI_SUCCESS);
  std::filesystem::path  Temporary = File;
  Temporary += ".tmp";
  // unlink does not remove a folder, and its error is not ENOENT, so WriteTemporary gives up at
  // its first step. The entry inside keeps the folder from being removed as an empty one.
  std::filesystem::create_directory (Temporary);
  std::filesystem::create_directory (Temporary / "inside");

  ExpectRefusedWrite ();
  StartRun ();
  EXPECT_EQ (Get (u"Kept"), "old") << "the old file is what the next run reads";
}

TEST_F (VariableWriteFailureTest, RenameOverAFolderFails)
{
  //
  // The temporary file is written, but cannot replace a folder standing
  // where the file should be: it must be removed again.
  //
  Runtime.reset ();
  std::filesystem::remove (File);
  std::filesystem::create_directory (File);
  Messages.clear ();
  StartRun ();
  EXPECT_EQ (Messages.size (), 2u) << "the unreadable file, then the counter that cannot be written";

  // Here the temporary file is complete and it is rename that fails, as a file cannot replace a
  // folder. The new variable must not stay in memory either.
  EXPECT_EQ (Set (u"Kept", kNvBs, "new"), EFI_DEVICE_ERROR);
  EXPECT_EQ (Get (u"Kept"), Failed (EFI_NOT_FOUND));
  EXPECT_EQ (FolderEntries (Folder.Path ()), std::vector<std::string> { "variables.bin" });
  EXPECT_TRUE (std::filesystem::is_directory (File));
}

TEST (VariableStoreWithoutFile, KeepsEverythingInMemory)
{
  TEMPORARY_FOLDER  Folder;
  std::vector<std::string> Messages;
  VirtualClock      Clock;
  std::filesystem::path     Previous = std::filesystem::current_path ();
  // Moves into an empty folder, so that a file written under a relative name would land there and
  // be found by the is_empty check.
  std::filesystem::current_path (Folder.Path ());
  {
    // The inner scope ends the runtime before the checks, so anything it wrote or reported while
    // being destroyed would count too.
    HostRuntime  Runtime ({}, Clock, {}, [&Messages] (std::string_view Message) { Messages.emplace_back (Message); });
    EXPECT_EQ (Runtime.Table ()->SetVariable (u"Nv", &kVendorA, kNvBs, 1, "x"), EFI_SUCCESS);
    UINT64  Count = 0;
    EXPECT_EQ (HostRuntime::GetNextMonotonicCountService (&Count), EFI_SUCCESS);
    // With no earlier run on record the high half of the count is 1 and the low half starts at 0,
    // which gives 0x100000000.
    EXPECT_EQ (Count, 1ULL << 32);
  }

  EXPECT_TRUE (Messages.empty ());
  EXPECT_TRUE (std::filesystem::is_empty (Folder.Path ()));
  // The current folder belongs to the whole process, so it is put back for the tests that follow.
  std::filesystem::current_path (Previous);
}

} // namespace
} // namespace Kov::Host::Test
