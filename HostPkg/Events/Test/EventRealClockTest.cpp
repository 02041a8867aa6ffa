/** @file
  The real clock: time passes by sleeping, timers fire on the way, and a
  wait idles through the input hook in bounded slices.
**/

#include "HostEvents.h"

#include <gtest/gtest.h>

#include <thread>

namespace Kov::Host::Test {
namespace {

constexpr UINT64  kMillisecond = 10000;

VOID EFIAPI
CountNotify (
  EFI_EVENT  Event,
  VOID       *Context
  )
{
  ++*static_cast<UINTN *> (Context);
}

TEST (RealClockTest, StallSleepsAndFiresTimersOnTheWay) {
  RealEventClock  Clock;
  EventService    Service (Clock);
  UINTN           Calls = 0;
  EFI_EVENT       Timer;

  ASSERT_EQ (Service.CreateEvent (EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_CALLBACK, CountNotify, &Calls, &Timer),
             EFI_SUCCESS);
  ASSERT_EQ (Service.SetTimer (Timer, TimerPeriodic, kMillisecond), EFI_SUCCESS);

  const auto  Start = std::chrono::steady_clock::now ();

  ASSERT_EQ (Service.Stall (5000), EFI_SUCCESS);
  EXPECT_GE (std::chrono::steady_clock::now () - Start, std::chrono::milliseconds (5));
  EXPECT_GE (Clock.Now (), 5 * kMillisecond);

  //
  // A loaded host may oversleep a step, and a late periodic timer fires
  // once for the periods it missed: never more than one call per period.
  //
  EXPECT_GE (Calls, 1U);
  EXPECT_LE (Calls, 5U);
  Service.CloseEvent (Timer);
}

TEST (RealClockTest, WaitIdlesThroughTheInputHookUntilTheTimer) {
  RealEventClock       Clock;
  EventService         Service (Clock);
  std::vector<UINT64>  Timeouts;
  EFI_EVENT            Timer;
  UINTN                Index = MAX_UINTN;

  Service.Hooks ().WaitForInput = [&] (UINT64 Timeout) {
                                    Timeouts.push_back (Timeout);
                                    std::this_thread::sleep_for (std::chrono::microseconds (Timeout / 10));
                                    return false;
                                  };

  ASSERT_EQ (Service.CreateEvent (EVT_TIMER, 0, nullptr, nullptr, &Timer), EFI_SUCCESS);
  ASSERT_EQ (Service.SetTimer (Timer, TimerRelative, 25 * kMillisecond), EFI_SUCCESS);
  ASSERT_EQ (Service.WaitForEvent (1, &Timer, &Index), EFI_SUCCESS);
  EXPECT_EQ (Index, 0U);
  EXPECT_GE (Clock.Now (), 25 * kMillisecond);

  //
  // 25 ms in slices of at most 10 ms: at least three calls.
  //
  ASSERT_GE (Timeouts.size (), 3U);
  for (UINT64 Timeout : Timeouts) {
    EXPECT_LE (Timeout, kRealIdleSlice);
  }
}

} // namespace
} // namespace Kov::Host::Test
