/** @file
  GetTime of the runtime services on the event clock: stalls move the time
  of day.
**/

#include "EventTimeSource.h"

#include <gtest/gtest.h>

namespace Kov::Host::Test {
namespace {

// Checks that the time of day follows the event clock beneath it: virtual time that passes shows
// up in GetTime, the real clock stays near the host's, and a given start is counted on from.
TEST (EventTimeOfDayTest, VirtualStallsMoveGetTime) {
  VirtualEventClock    Clock;
  EventTimeOfDayClock  Source (Clock);
  EventService         Service (Clock);
  TimeOfDay            Time (Source);
  EFI_TIME             Now {};

  ASSERT_EQ (Time.GetTime (&Now, nullptr), EFI_SUCCESS);
  EXPECT_EQ (Now.Year, 2026);
  EXPECT_EQ (Now.Month, 1);
  EXPECT_EQ (Now.Day, 1);
  EXPECT_EQ (Now.Second, 0);

  // Stall takes microseconds: 2.5 s pass, read back as second 2 plus 500000000 ns.
  Service.Stall (2500000);
  ASSERT_EQ (Time.GetTime (&Now, nullptr), EFI_SUCCESS);
  EXPECT_EQ (Now.Second, 2);
  EXPECT_EQ (Now.Nanosecond, 500000000U);

  Service.AdvanceClock (3600ULL * 10000000ULL);
  ASSERT_EQ (Time.GetTime (&Now, nullptr), EFI_SUCCESS);
  EXPECT_EQ (Now.Hour, 1);
}

TEST (EventTimeOfDayTest, RealClockFollowsTheHostTime) {
  RealEventClock       Clock;
  EventTimeOfDayClock  Source (Clock);
  RealClock            Host;
  // The unsigned difference is cast to signed, so either clock may be read ahead.
  const INT64          Difference = static_cast<INT64> (Source.NowNanoseconds () - Host.NowNanoseconds ());

  EXPECT_LT (Difference < 0 ? -Difference : Difference, 1000000000LL);
}

TEST (EventTimeOfDayTest, ExplicitStart) {
  VirtualEventClock    Clock;
  EventTimeOfDayClock  Source (Clock, 1000);

  // 7 units of 100 ns add 700 ns to the start of 1000 ns.
  Clock.PassUntil (7);
  EXPECT_EQ (Source.NowNanoseconds (), 1700U);
}

} // namespace
} // namespace Kov::Host::Test
