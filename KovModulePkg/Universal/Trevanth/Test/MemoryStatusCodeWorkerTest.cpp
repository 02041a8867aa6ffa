/** @file
  The log as reports fill it: wrapping, the wrap count, a damaged header,
  a HOB list that moved and a log that cannot be found.
**/

#include "LogFixture.h"

#include <FakeMachine.h>

#include <cstring>

namespace Kov::Test {
namespace {

// Sends codes to the log callback and checks the result in the log HOB itself. The first fixture
// starts both modules before each test, so a test begins with an empty log and marked record
// space; the second leaves the start to the test, which must place other HOBs ahead of the log.
// The accessors search the HOB list on each call and so follow whichever list is current, while a
// saved pointer keeps naming the old place.
constexpr UINTN  kCapacity = STATUS_CODE_LOG_CAPACITY;

class MemoryStatusCodeWorkerTest : public LogFixture {
protected:
  void
  SetUp (
    ) override
  {
    LogFixture::SetUp ();
    StartModules ();
  }

  /// Reports the values [First, Last] in order, instance = value + 1.
  void
  ReportValues (
    UINT32  First,
    UINT32  Last
    )
  {
    // Instance differs from value so that a record with the two swapped is noticed. A failed
    // ASSERT_EQ leaves only this helper, not the calling test.
    for (UINT32 Value = First; Value <= Last; Value++) {
      ASSERT_EQ (Report (Value, EFI_DEBUG_CODE, Value + 1), EFI_SUCCESS);
    }
  }
};

// The log's state after a running total of reports. Rows must increase in Reports, as the test
// sends only the difference from the row before.
struct WRAP_CHECKPOINT {
  UINT32    Reports;        // reports made so far, valued 1, 2, ...
  UINT16    NextRecord;
  UINT16    WrapCount;
  UINT32    FirstSlotValue;
};

TEST_F (MemoryStatusCodeWorkerTest, FullLogWrapsAndOverwritesTheOldest)
{
  constexpr WRAP_CHECKPOINT  kCheckpoints[] = {
    { 1,   1,  0, 1  },
    { 84,  84, 0, 1  },
    { 85,  0,  1, 1  },     // the 85th fills the last slot
    { 86,  1,  1, 86 },     // the 86th overwrites the first
    { 170, 0,  2, 86 },
  };
  UINT32                     Reported = 0;

  for (const WRAP_CHECKPOINT &Checkpoint : kCheckpoints) {
    SCOPED_TRACE (Checkpoint.Reports);
    ReportValues (Reported + 1, Checkpoint.Reports);
    Reported = Checkpoint.Reports;

    // Report n lands in slot (n - 1) % 85: the 86th in slot 0, the 170th in slot 84.
    const STATUS_CODE_LOG_ENTRY  &Latest = Log ()->Records[(Reported - 1) % kCapacity];

    EXPECT_EQ (Header ().NextRecord, Checkpoint.NextRecord);
    EXPECT_EQ (Header ().WrapCount, Checkpoint.WrapCount);
    EXPECT_EQ (Header ().RecordCapacity, kCapacity);
    EXPECT_EQ (Log ()->Records[0].Value, Checkpoint.FirstSlotValue);
    EXPECT_EQ (Latest.CodeType, (UINT32)EFI_DEBUG_CODE);
    EXPECT_EQ (Latest.Value, Reported);
    EXPECT_EQ (Latest.Instance, Reported + 1);
    EXPECT_TRUE (Unwritten (Log ()->Unused, sizeof (Log ()->Unused))) << "the bytes after the records";
  }
}

TEST_F (MemoryStatusCodeWorkerTest, WrapCountStopsAtItsTop)
{
  //
  // Coming round to 0 would make a reader take a full log for one that
  // never wrapped and read only its first NextRecord records.
  //
  Header ().WrapCount  = MAX_UINT16 - 1;
  // From slot 84 one report wraps and takes the count from 65534 to 65535; the 85 reports after it
  // make one more full lap, which must leave the count alone.
  Header ().NextRecord = kCapacity - 1;
  ReportValues (1, 1);
  EXPECT_EQ (Header ().WrapCount, MAX_UINT16);
  ReportValues (2, kCapacity + 1);
  EXPECT_EQ (Header ().WrapCount, MAX_UINT16);
  EXPECT_EQ (Header ().NextRecord, 0U);
}

struct DAMAGED_HEADER_CASE {
  UINT32    RecordCapacity;
  UINT16    NextRecord;
  UINTN     WrittenSlot;
  UINT16    NextRecordAfter;
  UINT16    WrapCountAfter;
};

TEST_F (MemoryStatusCodeWorkerTest, DamagedHeaderNeverMovesARecordOutOfTheLog)
{
  // With capacity 0 no index is below it, so slot 0 is written and the step to 1 counts at once as
  // a wrap.
  constexpr DAMAGED_HEADER_CASE  kCases[] = {
    { kCapacity, 500,           0,             1, 0 },   // index past the records
    { 1000,      kCapacity - 1, kCapacity - 1, 0, 1 },   // capacity past the record space
    { 10,        9,             9,             0, 1 },   // a smaller capacity holds
    { 0,         0,             0,             0, 1 },
  };

  for (const DAMAGED_HEADER_CASE &Case : kCases) {
    SCOPED_TRACE (::testing::Message () << "capacity " << Case.RecordCapacity << " next " << Case.NextRecord);
    // Two cases write slot 0; without a fresh fill the 7 left by the first could pass for the
    // record of the last.
    FillBytes (Log ()->Records, sizeof (Log ()->Records) + sizeof (Log ()->Unused), kUnwritten);
    Header ().RecordCapacity = Case.RecordCapacity;
    Header ().NextRecord     = Case.NextRecord;
    Header ().WrapCount      = 0;
    ReportValues (7, 7);

    EXPECT_EQ (Log ()->Records[Case.WrittenSlot].Value, 7U);
    EXPECT_EQ (Header ().NextRecord, Case.NextRecordAfter);
    EXPECT_EQ (Header ().WrapCount, Case.WrapCountAfter);
    EXPECT_TRUE (Unwritten (Log ()->Unused, sizeof (Log ()->Unused)));
  }
}

TEST_F (MemoryStatusCodeWorkerTest, LogIsFoundAnewAfterTheHobListMoves)
{
  auto                  *Start  = (UINT8 *)Phit ();
  // EfiEndOfHobList addresses the end marker, so its header is added to copy the marker too; a
  // search of the copy stops there.
  UINTN                 Length  = (UINTN)Phit ()->EfiEndOfHobList + sizeof (EFI_HOB_GENERIC_HEADER) - (UINTN)Start;
  std::vector<UINT64>   Moved ((Length + 7) / 8);
  STATUS_CODE_LOG_HOB   *Before = Log ();

  std::memcpy (Moved.data (), Start, Length);
  Private.HobList = (EFI_HOB_HANDOFF_INFO_TABLE *)Moved.data ();
  ReportValues (9, 9);

  ASSERT_NE (Log (), Before);
  EXPECT_EQ (Header ().NextRecord, 1U);
  EXPECT_EQ (Log ()->Records[0].Value, 9U);
  EXPECT_EQ (Before->PacketHeader.NextRecord, 0U) << "the old copy is left alone";
}

TEST_F (MemoryStatusCodeWorkerTest, MissingLogIsAnAssertion)
{
  // One flipped GUID bit is enough for the search to pass the log over and return null.
  Log ()->Header.Name.Data1 ^= 1;
  EXPECT_ASSERTION (Report (1), "Hob.Raw != ((void *) 0)");
}

class MemoryStatusCodeLogSearchTest : public LogFixture {};

TEST_F (MemoryStatusCodeLogSearchTest, HobOfTheLogNameTooShortForTheRecordsIsNotTheLog)
{
  // Room for the name and the log header but no records: record 3 would start at byte 68, inside
  // the marked pool HOB that follows these 32 bytes. Both are created before the modules start, so
  // the search meets the short one first.
  auto  *Short = (STATUS_CODE_LOG_HOB *)HobCreate (EFI_HOB_TYPE_GUID_EXTENSION, sizeof (EFI_HOB_GUID_TYPE) + 8);
  auto  *After = (UINT8 *)HobCreate (EFI_HOB_TYPE_MEMORY_POOL, 64);

  Short->Header.Name                 = gMemoryStatusCodeRecordGuid;
  Short->PacketHeader                = { 0, 3, kCapacity };
  FillBytes (After + sizeof (EFI_HOB_GENERIC_HEADER), 64 - sizeof (EFI_HOB_GENERIC_HEADER), kUnwritten);
  StartModules ();

  ASSERT_NE (Log (), Short);
  ASSERT_EQ (Report (1), EFI_SUCCESS);
  EXPECT_EQ (Header ().NextRecord, 1U);
  EXPECT_TRUE (Unwritten (After + sizeof (EFI_HOB_GENERIC_HEADER), 64 - sizeof (EFI_HOB_GENERIC_HEADER)));
}

} // namespace
} // namespace Kov::Test
