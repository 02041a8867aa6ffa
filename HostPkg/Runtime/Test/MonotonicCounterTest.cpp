/** @file
  The monotonic counter across runs, within a run and at its limits.
**/

#include "RuntimeFixture.h"

#include "../VariableFile.h"

namespace Kov::Host::Test {
namespace {

using MonotonicCounterTest = RuntimeTest;

// Follows the 64-bit count, high part in the upper 32 bits and low part in the lower, through the
// service and through a counter built directly on a store. The fixture has already started one run
// before a test body begins, so a new file stands at high part 1 there. StartRun then ends that
// run and opens the next over the same file, which is how the tests see what was kept.
UINT64
NextCount ()
{
  UINT64  Count = 0;

  EXPECT_EQ (HostRuntime::GetNextMonotonicCountService (&Count), EFI_SUCCESS);
  return Count;
}

TEST_F (MonotonicCounterTest, HighPartRisesWithEveryRunAndLowPartCountsWithinIt)
{
  EXPECT_EQ (NextCount (), 0x0000000100000000ULL);
  EXPECT_EQ (NextCount (), 0x0000000100000001ULL);
  // Setting a volatile variable must not disturb the kept high part: the next run still gets 2.
  ASSERT_EQ (Set (u"Volatile", kBs, "x"), EFI_SUCCESS);

  StartRun ();
  EXPECT_EQ (NextCount (), 0x0000000200000000ULL);

  UINT32  High = 0;
  ASSERT_EQ (Rt->GetNextHighMonotonicCount (&High), EFI_SUCCESS);
  EXPECT_EQ (High, 3u);
  // One count was taken in this run, so the low part stands at 1 and is not reset when the high
  // part goes from 2 to 3.
  EXPECT_EQ (NextCount (), 0x0000000300000001ULL) << "the low part goes on counting";

  StartRun ();
  EXPECT_EQ (NextCount (), 0x0000000400000000ULL) << "a raised high part is kept too";
}

TEST_F (MonotonicCounterTest, HighPartSurvivesBesideTheVariables)
{
  ASSERT_EQ (Set (u"Nv", kNvBs, "x"), EFI_SUCCESS);
  StartRun ();
  ASSERT_EQ (Set (u"Nv", kNvBs, ""), EFI_SUCCESS);
  StartRun ();
  // The fixture's run took 1 and the two StartRun calls took 2 and 3; the variable writes between
  // them must not lose the number.
  EXPECT_EQ (NextCount () >> 32, 3u);
}

TEST_F (MonotonicCounterTest, NullPointersAreRefused)
{
  EXPECT_EQ (HostRuntime::GetNextMonotonicCountService (nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ (Rt->GetNextHighMonotonicCount (nullptr), EFI_INVALID_PARAMETER);
}

TEST_F (MonotonicCounterTest, WrapOfTheLowPartRaisesTheHighPart)
{
  Runtime.reset ();
  VariableStore     Store (File, {});
  // The fixture's run stored 1, so this constructor raises the high part to 2. Starting at
  // 0xFFFFFFFE leaves two counts before the low part wraps.
  MonotonicCounter  Counter (Store, 0xFFFFFFFE);
  UINT64            Count = 0;

  ASSERT_EQ (Counter.GetNextMonotonicCount (&Count), EFI_SUCCESS);
  EXPECT_EQ (Count, 0x00000002FFFFFFFEULL);
  ASSERT_EQ (Counter.GetNextMonotonicCount (&Count), EFI_SUCCESS);
  EXPECT_EQ (Count, 0x00000002FFFFFFFFULL);
  ASSERT_EQ (Counter.GetNextMonotonicCount (&Count), EFI_SUCCESS);
  EXPECT_EQ (Count, 0x0000000300000000ULL);
  // A second store reads the file afresh, so this does not merely repeat what the first one holds
  // in memory.
  EXPECT_EQ (VariableStore (File, {}).MonotonicHigh (), 3u) << "the raised high part is in the file";
}

TEST_F (MonotonicCounterTest, CounterThatCannotRiseIsSpent)
{
  struct CASE {
    UINT32    StoredHigh;
    bool      CountsLeft;
  };
  const CASE  Cases[] = {
    { 0xFFFFFFFE, true  },   // the run takes the last high part
    { 0xFFFFFFFF, false },   // nothing above the last run's counts
  };

  for (const CASE &Case : Cases) {
    SCOPED_TRACE (Case.StoredHigh);
    Runtime.reset ();
    // The file is replaced between two runs: the old runtime is gone, and the next one reads the
    // planted value as it starts.
    WriteBytes (File, EncodeVariableFile ({}, Case.StoredHigh));
    StartRun ();

    UINT64  Count = 0;
    UINT32  High  = 0;
    EXPECT_EQ (HostRuntime::GetNextMonotonicCountService (&Count), Case.CountsLeft ? EFI_SUCCESS : EFI_DEVICE_ERROR);
    if (Case.CountsLeft) {
      EXPECT_EQ (Count, 0xFFFFFFFF00000000ULL);
    }

    // Fails in both cases: the first run has already raised 0xFFFFFFFE to 0xFFFFFFFF, and the
    // second found it there.
    EXPECT_EQ (Rt->GetNextHighMonotonicCount (&High), EFI_DEVICE_ERROR);
  }
}

} // namespace
} // namespace Kov::Host::Test
