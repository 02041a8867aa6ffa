/** @file
  CheckEvent and WaitForEvent: what each kind of event answers, when a wait
  event's notification runs, and how a wait passes time on the virtual
  clock.
**/

#include "EventTestFixture.h"

#include <algorithm>

namespace Kov::Host::Test {
namespace {

// Drives CheckEvent and WaitForEvent through events made by the fixture's MakeEvent and compares
// status, index, notification log and virtual clock with what the rules predict. The CheckEvent
// tests come first: which events are refused, how a signal is used up, and when a poll hook or
// wait notification runs. The wait tests then add levels, argument checks, timers and input hooks,
// with the clock moving only while there is nothing to answer. Notifications appear in Log as
// name@level, and Joined turns them into one string, so a single comparison covers order, level
// and number of calls.
TEST_F (EventTest, CheckEventRefusesSignalTypeAndUnknownEvents) {
  EFI_EVENT  Signal = MakeEvent (EVT_NOTIFY_SIGNAL, TPL_CALLBACK, "signal");
  EFI_EVENT  Closed = MakeEvent (0, 0, "closed");

  ASSERT_EQ (Service.CloseEvent (Closed), EFI_SUCCESS);
  EXPECT_EQ (Service.CheckEvent (Signal), EFI_INVALID_PARAMETER);
  EXPECT_EQ (Service.CheckEvent (Closed), EFI_INVALID_PARAMETER);
  EXPECT_EQ (Service.CheckEvent (nullptr), EFI_INVALID_PARAMETER);
  // The address of a local variable is not null, yet it was not handed out as an event, so the
  // value has to be recognised as unknown rather than followed as a pointer.
  EXPECT_EQ (Service.CheckEvent (reinterpret_cast<EFI_EVENT> (&Signal)), EFI_INVALID_PARAMETER);
}

TEST_F (EventTest, CheckEventConsumesTheSignal) {
  EFI_EVENT  Plain = MakeEvent (0, 0, "plain");

  EXPECT_EQ (Service.CheckEvent (Plain), EFI_NOT_READY);
  ASSERT_EQ (Service.SignalEvent (Plain), EFI_SUCCESS);
  // Signalling twice before the check shows that a signal is a state and not a count: the first
  // check takes it and the second already answers EFI_NOT_READY.
  ASSERT_EQ (Service.SignalEvent (Plain), EFI_SUCCESS);
  EXPECT_EQ (Service.CheckEvent (Plain), EFI_SUCCESS);
  EXPECT_EQ (Service.CheckEvent (Plain), EFI_NOT_READY);
  EXPECT_TRUE (Log.empty ());
}

TEST_F (EventTest, CheckEventLetsThePlatformDeliverInputFirst) {
  EFI_EVENT  Break = MakeEvent (0, 0, "break");
  UINTN      Polls = 0;

  //
  // The platform's input signals the event the image polls, as a key
  // notification would.
  //
  Service.Hooks ().Polling = [&] {
                               // The hook runs once in each CheckEvent and before the state is
                               // read. The first call makes Polls 1 and finds nothing; the second
                               // makes it 2, signals Break and answers EFI_SUCCESS in that same
                               // call.
                               if (++Polls == 2) {
                                 Service.SignalEvent (Break);
                               }
                             };
  EXPECT_EQ (Service.CheckEvent (Break), EFI_NOT_READY);
  EXPECT_EQ (Service.CheckEvent (Break), EFI_SUCCESS);
  EXPECT_EQ (Polls, 2u);
  // Checking is not waiting: two polls leave the virtual clock at zero.
  EXPECT_EQ (Clock.Now (), 0u);
}

TEST_F (EventTest, CheckEventRunsAWaitNotificationOnlyWhileUnsignalled) {
  UINTN      Polls = 0;
  EFI_EVENT  Key   = MakeEvent (EVT_NOTIFY_WAIT, TPL_NOTIFY, "key", [&] (EFI_EVENT Self) {
                       // The first run leaves the event unsignalled, so that check answers
                       // EFI_NOT_READY. The second run signals it, and because TPL_NOTIFY lies
                       // above the caller's application level, the run is finished before the same
                       // CheckEvent gives its answer.
                       if (++Polls == 2) {
                         Service.SignalEvent (Self);
                       }
                     });

  EXPECT_EQ (Service.CheckEvent (Key), EFI_NOT_READY);
  EXPECT_EQ (Service.CheckEvent (Key), EFI_SUCCESS);
  EXPECT_EQ (Joined (), "key@16 key@16");

  //
  // Signalled from outside: answered without asking the notification.
  //
  Log.clear ();
  ASSERT_EQ (Service.SignalEvent (Key), EFI_SUCCESS);
  // SignalEvent on a wait-type event only sets its state; unlike a signal-type event, it queues no
  // notification.
  EXPECT_TRUE (Log.empty ());
  EXPECT_EQ (Service.CheckEvent (Key), EFI_SUCCESS);
  EXPECT_TRUE (Log.empty ());
}

TEST_F (EventTest, CheckEventAtOrAboveTheNotifyLevelQueuesOnce) {
  EFI_EVENT  Key = MakeEvent (EVT_NOTIFY_WAIT, TPL_CALLBACK, "key", [&] (EFI_EVENT Self) {
                     Service.SignalEvent (Self);
                   });

  // At level 16 a notification of level 8 cannot run, so both checks can only leave it pending and
  // answer EFI_NOT_READY.
  Service.RaiseTpl (TPL_NOTIFY);
  EXPECT_EQ (Service.CheckEvent (Key), EFI_NOT_READY);
  EXPECT_EQ (Service.CheckEvent (Key), EFI_NOT_READY);
  EXPECT_TRUE (Log.empty ());
  Service.RestoreTpl (TPL_APPLICATION);
  // Two checks asked for the notification, but it was already queued at the second one, so
  // lowering the level gives one entry and not two. That one run signals Key, which the last check
  // then finds.
  EXPECT_EQ (Joined (), "key@8");
  EXPECT_EQ (Service.CheckEvent (Key), EFI_SUCCESS);
}

TEST_F (EventTest, CheckEventOfAnEventItsNotificationClosesIsRefused) {
  EFI_EVENT  Doomed = MakeEvent (EVT_NOTIFY_WAIT, TPL_CALLBACK, "doomed", [&] (EFI_EVENT Self) {
                        Service.CloseEvent (Self);
                      });

  // Doomed is open when the call starts and gone when its notification returns. The answer
  // therefore depends on looking the event up again after the notification; relying on the earlier
  // lookup would use an event that no longer exists.
  EXPECT_EQ (Service.CheckEvent (Doomed), EFI_INVALID_PARAMETER);
  EXPECT_FALSE (Service.IsEvent (Doomed));
}

TEST_F (EventTest, WaitForEventOnlyAtApplicationLevel) {
  EFI_EVENT  Plain = MakeEvent (0, 0, "plain");
  // 77 is no valid index for a list of one, so finding it unchanged shows that the refused wait
  // wrote nothing.
  UINTN      Index = 77;

  Service.SignalEvent (Plain);
  Service.RaiseTpl (TPL_CALLBACK);
  // Plain is already signalled, so only the raised level can cause this refusal. The signal is not
  // used up by it: the same wait succeeds at once after RestoreTpl.
  EXPECT_EQ (Service.WaitForEvent (1, &Plain, &Index), EFI_UNSUPPORTED);
  EXPECT_EQ (Index, 77U);
  Service.RestoreTpl (TPL_APPLICATION);
  EXPECT_EQ (Service.WaitForEvent (1, &Plain, &Index), EFI_SUCCESS);
  EXPECT_EQ (Index, 0U);
}

TEST_F (EventTest, WaitForEventRefusesBadArguments) {
  EFI_EVENT  Plain  = MakeEvent (0, 0, "plain");
  EFI_EVENT  Signal = MakeEvent (EVT_NOTIFY_SIGNAL, TPL_CALLBACK, "signal");
  EFI_EVENT  Closed = MakeEvent (0, 0, "closed");

  Service.CloseEvent (Closed);

  //
  // Plain is signalled, so a wait that looked only at the first event it
  // could answer would succeed: every event is checked before the wait.
  //
  Service.SignalEvent (Plain);

  // One refused call per row. Count decides how many entries of Events are looked at; slots a row
  // leaves out are null.
  struct {
    const char    *Name;
    UINTN         Count;
    EFI_EVENT     Events[3];
    bool          NullArray;
    bool          NullIndex;
    UINTN         ExpectedIndex;     // MAX_UINTN: left alone
  } const  Cases[] = {
    { "no events",       0, { Plain },                 false, false, MAX_UINTN },
    { "null array",      1, {},                        true,  false, MAX_UINTN },
    { "null index",      1, { Plain },                 false, true,  MAX_UINTN },
    { "signal type",     2, { Plain, Signal },         false, false, 1         },
    { "closed event",    3, { Plain, Plain, Closed },  false, false, 2         },
    { "not an event",    2, { Plain, &Log },           false, false, 1         },
  };

  for (const auto &Case : Cases) {
    // The rows are const, so each array is copied into a plain one that can be passed as the event
    // list.
    EFI_EVENT  Events[3];
    UINTN      Index = MAX_UINTN;

    std::copy (std::begin (Case.Events), std::end (Case.Events), Events);
    EXPECT_EQ (Service.WaitForEvent (Case.Count, Case.NullArray ? nullptr : Events, Case.NullIndex ? nullptr : &Index),
               EFI_INVALID_PARAMETER) << Case.Name;
    // Where the fault lies in one event, the index names its position: in "closed event" two good
    // entries come first and the answer is 2. Where the fault lies in the call itself, the index
    // keeps MAX_UINTN.
    EXPECT_EQ (Index, Case.ExpectedIndex) << Case.Name;
  }

  // Plain's signal was there before the loop and is still there after six refused waits, so
  // checking the list does not use up any signal.
  EXPECT_EQ (Service.CheckEvent (Plain), EFI_SUCCESS);
}

TEST_F (EventTest, WaitForEventAnswersTheSignalledEventAndConsumesItsSignal) {
  EFI_EVENT  Events[3] = { MakeEvent (0, 0, "a"), MakeEvent (0, 0, "b"), MakeEvent (0, 0, "c") };
  UINTN      Index     = MAX_UINTN;

  Service.SignalEvent (Events[1]);
  Service.SignalEvent (Events[2]);
  // Events 1 and 2 are both signalled. The lower index is answered and only its signal is taken,
  // which leaves event 2 for the next wait.
  EXPECT_EQ (Service.WaitForEvent (3, Events, &Index), EFI_SUCCESS);
  EXPECT_EQ (Index, 1U);
  EXPECT_EQ (Service.WaitForEvent (3, Events, &Index), EFI_SUCCESS);
  EXPECT_EQ (Index, 2U);
  EXPECT_EQ (Service.CheckEvent (Events[1]), EFI_NOT_READY);
  EXPECT_EQ (Clock.Now (), 0U);
}

TEST_F (EventTest, WaitForEventPassesVirtualTimeToTheFirstTimer) {
  EFI_EVENT  Events[3] = {
    MakeEvent (0, 0, "plain"),
    MakeEvent (EVT_TIMER, 0, "late"),
    MakeEvent (EVT_TIMER, 0, "early"),
  };
  UINTN      Index = MAX_UINTN;

  // The later timer is armed first, so the result has to come from the due times and not from the
  // order of arming or the position in the list.
  ASSERT_EQ (Service.SetTimer (Events[1], TimerRelative, 30 * kMillisecond), EFI_SUCCESS);
  ASSERT_EQ (Service.SetTimer (Events[2], TimerRelative, 20 * kMillisecond), EFI_SUCCESS);
  EXPECT_EQ (Service.WaitForEvent (3, Events, &Index), EFI_SUCCESS);
  EXPECT_EQ (Index, 2U);
  // The clock jumps straight to the first due time, 20 ms. The second wait adds only the 10 ms
  // left until the other timer, since both were counted from zero.
  EXPECT_EQ (Clock.Now (), 20 * kMillisecond);
  EXPECT_EQ (Service.WaitForEvent (3, Events, &Index), EFI_SUCCESS);
  EXPECT_EQ (Index, 1U);
  EXPECT_EQ (Clock.Now (), 30 * kMillisecond);
}

TEST_F (EventTest, WaitForEventPollsWaitEventsWhileOtherTimersMoveTheClock) {
  //
  // A key that "arrives" at 45 ms, seen by the wait event's poll; only an
  // unrelated periodic timer moves the clock, so the wait must go on
  // polling between its ticks.
  //
  EFI_EVENT  Ticker = MakeEvent (EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_CALLBACK, "tick");
  EFI_EVENT  Key    = MakeEvent (EVT_NOTIFY_WAIT, TPL_NOTIFY, "poll", [&] (EFI_EVENT Self) {
                        if (Clock.Now () >= 45 * kMillisecond) {
                          Service.SignalEvent (Self);
                        }
                      });
  UINTN      Index = MAX_UINTN;

  ASSERT_EQ (Service.SetTimer (Ticker, TimerPeriodic, 10 * kMillisecond), EFI_SUCCESS);
  EXPECT_EQ (Service.WaitForEvent (1, &Key, &Index), EFI_SUCCESS);
  EXPECT_EQ (Index, 0U);
  // The ticks come at 10, 20, 30, 40 and 50 ms. The poll at 40 ms is still too early for the key
  // and no timer stops the clock at 45, so the wait ends at the 50 ms tick.
  EXPECT_EQ (Clock.Now (), 50 * kMillisecond);
  EXPECT_EQ (ProbeOf (Ticker).Calls, 5U);
  // One poll at time zero plus one after each of the five ticks makes six.
  EXPECT_EQ (ProbeOf (Key).Calls, 6U);
}

TEST_F (EventTest, WaitForEventAsksTheInputHookBeforePassingTime) {
  EFI_EVENT            Key   = MakeEvent (0, 0, "key");
  EFI_EVENT            Timer = MakeEvent (EVT_TIMER, 0, "timer");
  std::vector<UINT64>  Timeouts;
  UINTN                Index = MAX_UINTN;

  // Timeout is the time left until the next timer, or kNoTimeout when none is armed. Returning
  // true tells the wait that input came, so it looks at its events again; returning false lets it
  // move the clock to the timer.
  Service.Hooks ().WaitForInput = [&] (UINT64 Timeout) {
                                    Timeouts.push_back (Timeout);
                                    if (Timeouts.size () == 2) {
                                      Service.SignalEvent (Key);
                                      return true;
                                    }

                                    return false;
                                  };

  //
  // First call: nothing pending, no input; the timer is due in 7 ms and the
  // clock moves there.  Second call: no timer left; the key comes.
  //
  ASSERT_EQ (Service.SetTimer (Timer, TimerRelative, 7 * kMillisecond), EFI_SUCCESS);
  EXPECT_EQ (Service.WaitForEvent (1, &Key, &Index), EFI_SUCCESS);
  EXPECT_EQ (Index, 0U);
  EXPECT_EQ (Timeouts, (std::vector<UINT64> { 7 * kMillisecond, kNoTimeout }));
  // The hook itself moves no time. The 7 ms come from the wait after the first false answer, and
  // the second call ends without adding any.
  EXPECT_EQ (Clock.Now (), 7 * kMillisecond);
}

TEST_F (EventTest, WaitThatCanNeverEndCallsTheHookAndFails) {
  EFI_EVENT  Key    = MakeEvent (EVT_NOTIFY_WAIT, TPL_CALLBACK, "poll");
  UINTN      Called = 0;
  UINTN      Index  = MAX_UINTN;

  // With no timer armed, no input hook and a notification that does not signal, nothing could end
  // this wait. The hook returns here, so the wait goes on to fail with EFI_DEVICE_ERROR.
  Service.Hooks ().WaitNeverEnds = [&] { Called++; };
  EXPECT_EQ (Service.WaitForEvent (1, &Key, &Index), EFI_DEVICE_ERROR);
  EXPECT_EQ (Called, 1U);
  EXPECT_TRUE (Reported ("can never end"));
  // The notification still gets its one chance to signal before the wait gives up.
  EXPECT_EQ (ProbeOf (Key).Calls, 1U);
}

TEST_F (EventTest, WaitedEventClosedByATimerNotificationIsReportedByItsIndex) {
  EFI_EVENT  Events[2] = { MakeEvent (0, 0, "plain"), MakeEvent (0, 0, "victim") };
  // Killer is not in the waited list. It runs when the clock reaches 1 ms, in the middle of the
  // wait, and closes an entry that was valid when the wait began.
  EFI_EVENT  Killer    = MakeEvent (EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_CALLBACK, "killer", [&] (EFI_EVENT) {
                           Service.CloseEvent (Events[1]);
                         });
  UINTN      Index = MAX_UINTN;

  ASSERT_EQ (Service.SetTimer (Killer, TimerRelative, kMillisecond), EFI_SUCCESS);
  // Both entries pass the check at the start, so this answer needs the list to be checked again
  // after timer notifications have run.
  EXPECT_EQ (Service.WaitForEvent (2, Events, &Index), EFI_INVALID_PARAMETER);
  EXPECT_EQ (Index, 1U);
}

} // namespace
} // namespace Kov::Host::Test
