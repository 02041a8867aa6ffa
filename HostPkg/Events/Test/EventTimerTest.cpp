/** @file
  Timers on the virtual clock: periods, one-shots, cancelling, the tick,
  firing order, and timers while the TPL is raised.
**/

#include "EventTestFixture.h"

namespace Kov::Host::Test {
namespace {

// Arms timers on the service, lets virtual time pass with Stall or AdvanceClock, and compares the
// times the probes noted with exact expected ones. Stall counts microseconds, while SetTimer,
// AdvanceClock and the clock count 100 ns units, so 10 ms is 10000 for the one and 10 *
// kMillisecond for the others. A signalled notification runs only when the current TPL is below
// its own, which is why several tests raise the level first and look at the log again after
// restoring it.
constexpr UINT32  kTimerNotify = EVT_TIMER | EVT_NOTIFY_SIGNAL;

// Scales to 100 ns units so that a list can be compared directly with the Times of a probe: 50
// becomes 500000.
std::vector<UINT64>
Milliseconds (
  std::initializer_list<UINT64>  Values
  )
{
  std::vector<UINT64>  Times;

  for (UINT64 Value : Values) {
    Times.push_back (Value * kMillisecond);
  }

  return Times;
}

TEST_F (EventTest, PeriodicTimerOverOneSecondFiresOncePerPeriodAtItsTime) {
  EFI_EVENT  Timer = MakeEvent (kTimerNotify, TPL_CALLBACK, "timer");

  ASSERT_EQ (Service.SetTimer (Timer, TimerPeriodic, 10 * kMillisecond), EFI_SUCCESS);
  ASSERT_EQ (Service.Stall (1000000), EFI_SUCCESS);

  const PROBE  &Probe = ProbeOf (Timer);

  ASSERT_EQ (Probe.Calls, 100U);
  for (UINTN Call = 0; Call < Probe.Calls; Call++) {
    // Call 0 is due at 10 ms and call 99 at 1000 ms, so a timer due exactly when the stall ends
    // must still fire within it.
    EXPECT_EQ (Probe.Times[Call], (Call + 1) * 10 * kMillisecond);
  }

  EXPECT_EQ (Clock.Now (), 1000 * kMillisecond);
}

TEST_F (EventTest, RelativeTimerFiresOnce) {
  EFI_EVENT  Timer = MakeEvent (kTimerNotify, TPL_CALLBACK, "timer");

  ASSERT_EQ (Service.SetTimer (Timer, TimerRelative, 50 * kMillisecond), EFI_SUCCESS);
  // The stall lasts twenty times the delay, so a timer that wrongly repeated would show up.
  Service.Stall (1000000);
  EXPECT_EQ (ProbeOf (Timer).Times, Milliseconds ({ 50 }));
  EXPECT_FALSE (Service.OpenEvents ().front ().TimerArmed);
}

TEST_F (EventTest, CancelledOrReplacedTimerDoesNotFireOnItsOldTime) {
  EFI_EVENT  Cancelled = MakeEvent (kTimerNotify, TPL_CALLBACK, "cancelled");
  EFI_EVENT  Replaced  = MakeEvent (kTimerNotify, TPL_CALLBACK, "replaced");
  EFI_EVENT  Periodic  = MakeEvent (kTimerNotify, TPL_CALLBACK, "periodic");

  Service.SetTimer (Cancelled, TimerRelative, 20 * kMillisecond);
  Service.SetTimer (Replaced, TimerRelative, 20 * kMillisecond);
  Service.SetTimer (Periodic, TimerPeriodic, 10 * kMillisecond);
  Service.Stall (5000);
  EXPECT_EQ (Service.SetTimer (Cancelled, TimerCancel, 0), EFI_SUCCESS);
  // Time stands at 5 ms here, so the new due time is 5 + 40 = 45 ms, and the old one at 20 ms must
  // be forgotten.
  EXPECT_EQ (Service.SetTimer (Replaced, TimerRelative, 40 * kMillisecond), EFI_SUCCESS);
  Service.Stall (30000);
  // Now at 35 ms: the periodic timer has run at 10, 20 and 30 ms and is cancelled before 40 ms.
  EXPECT_EQ (Service.SetTimer (Periodic, TimerCancel, 0), EFI_SUCCESS);
  Service.Stall (100000);

  EXPECT_TRUE (ProbeOf (Cancelled).Times.empty ());
  EXPECT_EQ (ProbeOf (Replaced).Times, Milliseconds ({ 45 }));
  EXPECT_EQ (ProbeOf (Periodic).Times, Milliseconds ({ 10, 20, 30 }));
}

TEST_F (EventTest, ZeroTimesFireAtTheNextTickAndAtEveryTick) {
  EFI_EVENT  Relative = MakeEvent (kTimerNotify, TPL_CALLBACK, "relative");
  EFI_EVENT  Periodic = MakeEvent (kTimerNotify, TPL_CALLBACK, "periodic");

  Service.Stall (300);           // off the tick: 0.3 ms
  ASSERT_EQ (Service.SetTimer (Relative, TimerRelative, 0), EFI_SUCCESS);
  ASSERT_EQ (Service.SetTimer (Periodic, TimerPeriodic, 0), EFI_SUCCESS);
  EXPECT_TRUE (Log.empty ());    // not inside SetTimer
  // From 0.3 ms to 4.3 ms the clock crosses the ticks at 1, 2, 3 and 4 ms. The relative timer
  // takes the first, the periodic one all four.
  Service.Stall (4000);

  EXPECT_EQ (ProbeOf (Relative).Times, Milliseconds ({ 1 }));
  EXPECT_EQ (ProbeOf (Periodic).Times, Milliseconds ({ 1, 2, 3, 4 }));
}

// b2 is armed before b1 with the same due time, so neither the names nor the due times alone would
// give the expected order. The timer at 31 ms shows that neighbouring ticks are kept apart.
TEST_F (EventTest, TimersFireInDueOrderAndEqualDuesInArmingOrder) {
  struct {
    const char    *Name;
    UINT64        Due;      // ms
  } const  Timers[] = {
    { "c", 30 }, { "a", 10 }, { "b2", 20 }, { "b1", 20 }, { "d", 31 },
  };

  for (const auto &Timer : Timers) {
    ASSERT_EQ (Service.SetTimer (MakeEvent (kTimerNotify, TPL_CALLBACK, Timer.Name), TimerRelative,
                                 Timer.Due * kMillisecond), EFI_SUCCESS);
  }

  Service.Stall (40000);
  EXPECT_EQ (Joined (), "a@8 b2@8 b1@8 c@8 d@8");
}

TEST_F (EventTest, TimerWithoutNotificationIsSeenByCheckEvent) {
  EFI_EVENT  Timer = MakeEvent (EVT_TIMER, 0, "timer");

  Service.SetTimer (Timer, TimerRelative, 2 * kMillisecond);
  EXPECT_EQ (Service.CheckEvent (Timer), EFI_NOT_READY);
  // One microsecond short of the 2 ms, so the event must not be signalled yet.
  Service.Stall (1999);
  EXPECT_EQ (Service.CheckEvent (Timer), EFI_NOT_READY);
  Service.Stall (1);
  EXPECT_EQ (Service.CheckEvent (Timer), EFI_SUCCESS);
  // The successful check before this one cleared the signalled state, and a one-shot timer does
  // not set it again.
  EXPECT_EQ (Service.CheckEvent (Timer), EFI_NOT_READY);
}

TEST_F (EventTest, SetTimerRefusesWhatIsNoArmableTimer) {
  EFI_EVENT  Plain  = MakeEvent (EVT_NOTIFY_SIGNAL, TPL_CALLBACK, "plain");
  EFI_EVENT  Timer  = MakeEvent (EVT_TIMER, 0, "timer");
  EFI_EVENT  Closed = MakeEvent (EVT_TIMER, 0, "closed");

  Service.CloseEvent (Closed);
  // An event without EVT_TIMER, a closed event and a null event are each refused, although the
  // delay type and time are valid.
  EXPECT_EQ (Service.SetTimer (Plain, TimerRelative, 1), EFI_INVALID_PARAMETER);
  EXPECT_EQ (Service.SetTimer (Closed, TimerRelative, 1), EFI_INVALID_PARAMETER);
  EXPECT_EQ (Service.SetTimer (nullptr, TimerRelative, 1), EFI_INVALID_PARAMETER);
  // The delay types end at TimerRelative, which is 2, so 3 is the first value outside the
  // enumeration.
  EXPECT_EQ (Service.SetTimer (Timer, static_cast<EFI_TIMER_DELAY> (3), 1), EFI_INVALID_PARAMETER);
  EXPECT_EQ (Service.SetTimer (Timer, TimerCancel, 0), EFI_SUCCESS);   // cancelling an idle timer is fine
}

TEST_F (EventTest, TimerIsMaskedAtHighLevelAndFiresOnceWithItsPhaseKept) {
  EFI_EVENT  Timer = MakeEvent (kTimerNotify, TPL_CALLBACK, "timer");

  Service.SetTimer (Timer, TimerPeriodic, 10 * kMillisecond);
  Service.RaiseTpl (TPL_HIGH_LEVEL);
  // The periods at 10 to 90 ms pass while the timer is masked. Restoring the level gives one call
  // at 95 ms, not nine, and the next calls come at 100 and 110 ms: the phase still counts from the
  // arming, not from the late call.
  Service.Stall (95000);
  EXPECT_TRUE (Log.empty ());
  Service.RestoreTpl (TPL_APPLICATION);
  EXPECT_EQ (ProbeOf (Timer).Times, Milliseconds ({ 95 }));
  Service.Stall (20000);
  EXPECT_EQ (ProbeOf (Timer).Times, Milliseconds ({ 95, 100, 110 }));
}

TEST_F (EventTest, PeriodicSignalsMergeWhileTheNotificationWaitsForTheLevel) {
  EFI_EVENT  Timer = MakeEvent (kTimerNotify, TPL_CALLBACK, "timer");

  Service.SetTimer (Timer, TimerPeriodic, 10 * kMillisecond);
  // Being at the notification's own level is enough to hold it back. Ten periods pass, but signals
  // of a pending event merge, so one call follows at the restore, at 100 ms.
  Service.RaiseTpl (TPL_CALLBACK);
  Service.Stall (100000);
  EXPECT_TRUE (Log.empty ());
  Service.RestoreTpl (TPL_APPLICATION);
  EXPECT_EQ (ProbeOf (Timer).Times, Milliseconds ({ 100 }));
}

TEST_F (EventTest, NotifyLevelTimerCountsTicksDuringStallsAtCallbackLevel) {
  //
  // How a network command measures its tick: at TPL_CALLBACK it stalls in
  // 1 ms steps while a 1 ms periodic timer at TPL_NOTIFY counts.
  //
  UINTN      Ticks = 0;
  UINTN      Stalls = 0;
  EFI_EVENT  Timer = MakeEvent (kTimerNotify, TPL_NOTIFY, "tick", [&] (EFI_EVENT) { Ticks++; });

  EFI_TPL  Old = Service.RaiseTpl (TPL_CALLBACK);

  Service.SetTimer (Timer, TimerPeriodic, kMillisecond);
  // TPL_NOTIFY lies above the raised level, so the count grows inside Stall. The bound on Stalls
  // ends the loop if the timer never fires.
  while (Ticks < 10 && Stalls < 1000) {
    Service.Stall (1000);
    Stalls++;
  }

  Service.RestoreTpl (Old);
  EXPECT_EQ (Stalls, 10U);
  EXPECT_EQ (Stalls / Ticks, 1U);
}

TEST_F (EventTest, ClosedTimerFiresNoMore) {
  EFI_EVENT  Timer = MakeEvent (kTimerNotify, TPL_CALLBACK, "timer");

  Service.SetTimer (Timer, TimerPeriodic, kMillisecond);
  // Up to 2.5 ms the timer fires at 1 and 2 ms; the 10 ms after closing must add nothing.
  Service.Stall (2500);
  ASSERT_EQ (Service.CloseEvent (Timer), EFI_SUCCESS);
  Service.Stall (10000);
  EXPECT_EQ (ProbeOf (Timer).Calls, 2U);
}

TEST_F (EventTest, TimerNotificationThatRearmsItselfSeesItsOwnTime) {
  UINTN      Rounds = 0;
  EFI_EVENT  Timer  = MakeEvent (kTimerNotify, TPL_CALLBACK, "timer", [&] (EFI_EVENT Self) {
                        if (++Rounds < 3) {
                          // Rounds 1 and 2 arm the timer again, round 3 does not. A zero delay
                          // means the tick after the current time, so the clock must read the
                          // timer's own due time here; if it already read 100 ms, the later calls
                          // would not come at 2 and 3 ms.
                          Service.SetTimer (Self, TimerRelative, 0);
                        }
                      });

  Service.SetTimer (Timer, TimerRelative, 0);
  Service.AdvanceClock (100 * kMillisecond);
  EXPECT_EQ (ProbeOf (Timer).Times, Milliseconds ({ 1, 2, 3 }));
  EXPECT_EQ (Clock.Now (), 100 * kMillisecond);
}

} // namespace
} // namespace Kov::Host::Test
