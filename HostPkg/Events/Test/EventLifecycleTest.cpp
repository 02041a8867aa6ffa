/** @file
  Creating and closing events: the parameter rules, closing events whose
  notification is pending, the values images see, the platform's report of
  open events, and the boot-services thunks.
**/

#include "EventTestFixture.h"

#include <Guid/EventGroup.h>

#include <set>

namespace Kov::Host::Test {
namespace {

// Checks the life of an event from creation to closing, first through a table of parameter
// combinations and then through single scenarios. CreateTest runs each row of the table against
// CreateEventEx, and against CreateEvent when the row has no group. The later tests close events
// that are pending, running or owned by an image, and check that a closed event's value stays
// refused. The last two go through a boot services table, whose entries reach whichever service is
// current and let due timers fire before they answer.
VOID EFIAPI
IgnoreNotify (
  EFI_EVENT  Event,
  VOID       *Context
  )
{
}

constexpr EFI_GUID  kSomeGroup = {
  0x0C3E9D7A, 0x61F2, 0x4B35, { 0x8E, 0x44, 0x12, 0x9A, 0xC7, 0x3D, 0x50, 0x6E }
};

// One creation attempt. WithNotify chooses between IgnoreNotify and a null function, and a null
// Group makes the row run through CreateEvent as well.
struct CREATE_CASE {
  const char        *Name;
  UINT32            Type;
  EFI_TPL           NotifyTpl;
  bool              WithNotify;
  const EFI_GUID    *Group;
  EFI_STATUS        Expected;
};

// The accepted rows come first, then the refused ones. Notification levels 8 to 30 pass, while 4,
// 7, 31 and 32 are refused. A level of 99 passes in "PlainIgnoresTpl" because the type asks for no
// notification. The two legacy signal types count as whole values: they take no timer bit and no
// group, not even the group they stand for.
constexpr CREATE_CASE  kCreateCases[] = {
  { "Plain",                 0,                                          0,                  false, nullptr, EFI_SUCCESS },
  { "PlainIgnoresTpl",       0,                                          99,                 true,  nullptr, EFI_SUCCESS },
  { "Timer",                 EVT_TIMER,                                  0,                  false, nullptr, EFI_SUCCESS },
  { "TimerSignal",           EVT_TIMER | EVT_NOTIFY_SIGNAL,              TPL_CALLBACK,       true,  nullptr, EFI_SUCCESS },
  { "TimerWait",             EVT_TIMER | EVT_NOTIFY_WAIT,                TPL_NOTIFY,         true,  nullptr, EFI_SUCCESS },
  { "RuntimeSignal",         EVT_RUNTIME | EVT_NOTIFY_SIGNAL,            TPL_NOTIFY,         true,  nullptr, EFI_SUCCESS },
  { "SignalAt30",            EVT_NOTIFY_SIGNAL,                          TPL_HIGH_LEVEL - 1, true,  nullptr, EFI_SUCCESS },
  { "ExitBootServices",      EVT_SIGNAL_EXIT_BOOT_SERVICES,              TPL_CALLBACK,       true,  nullptr, EFI_SUCCESS },
  { "AddressChange",         EVT_SIGNAL_VIRTUAL_ADDRESS_CHANGE,          TPL_NOTIFY,         true,  nullptr, EFI_SUCCESS },
  { "GroupPlain",            0,                                          0,                  false, &kSomeGroup, EFI_SUCCESS },
  { "GroupExitSignal",       EVT_NOTIFY_SIGNAL,                          TPL_CALLBACK,       true,  &gEfiEventExitBootServicesGuid,
    EFI_SUCCESS },
  { "WaitAndSignal",         EVT_NOTIFY_WAIT | EVT_NOTIFY_SIGNAL,        TPL_CALLBACK,       true,  nullptr, EFI_INVALID_PARAMETER },
  { "UnknownBit",            0x00000001,                                 0,                  false, nullptr, EFI_INVALID_PARAMETER },
  { "TimerUnknownBit",       EVT_TIMER | 0x00000400,                     0,                  false, nullptr, EFI_INVALID_PARAMETER },
  { "TimerWithExitType",     EVT_TIMER | EVT_SIGNAL_EXIT_BOOT_SERVICES,  TPL_CALLBACK,       true,  nullptr, EFI_INVALID_PARAMETER },
  { "SignalNoFunction",      EVT_NOTIFY_SIGNAL,                          TPL_CALLBACK,       false, nullptr, EFI_INVALID_PARAMETER },
  { "WaitNoFunction",        EVT_NOTIFY_WAIT,                            TPL_CALLBACK,       false, nullptr, EFI_INVALID_PARAMETER },
  { "ExitTypeNoFunction",    EVT_SIGNAL_EXIT_BOOT_SERVICES,              TPL_CALLBACK,       false, nullptr, EFI_INVALID_PARAMETER },
  { "SignalAtApplication",   EVT_NOTIFY_SIGNAL,                          TPL_APPLICATION,    true,  nullptr, EFI_INVALID_PARAMETER },
  { "WaitBelowCallback",     EVT_NOTIFY_WAIT,                            TPL_CALLBACK - 1,   true,  nullptr, EFI_INVALID_PARAMETER },
  { "SignalAtHigh",          EVT_NOTIFY_SIGNAL,                          TPL_HIGH_LEVEL,     true,  nullptr, EFI_INVALID_PARAMETER },
  { "WaitAboveHigh",         EVT_NOTIFY_WAIT,                            TPL_HIGH_LEVEL + 1, true,  nullptr, EFI_INVALID_PARAMETER },
  { "ExitTypeInGroup",       EVT_SIGNAL_EXIT_BOOT_SERVICES,              TPL_CALLBACK,       true,  &kSomeGroup,
    EFI_INVALID_PARAMETER },
  { "AddressTypeInGroup",    EVT_SIGNAL_VIRTUAL_ADDRESS_CHANGE,          TPL_CALLBACK,       true,
    &gEfiEventVirtualAddressChangeGuid, EFI_INVALID_PARAMETER },
};

// Each row runs in a fresh fixture, so the service starts without events left by other rows.
class CreateTest : public EventTest, public ::testing::WithParamInterface<CREATE_CASE> {};

TEST_P (CreateTest, FollowsTheParameterRules) {
  const CREATE_CASE  &Case    = GetParam ();
  EFI_EVENT_NOTIFY   Function = Case.WithNotify ? IgnoreNotify : nullptr;
  // A recognisable value that no creation put there; a refused call has to leave it as it is.
  EFI_EVENT          Event    = reinterpret_cast<EFI_EVENT> (0x1234);

  EXPECT_EQ (Service.CreateEventEx (Case.Type, Case.NotifyTpl, Function, nullptr, Case.Group, &Event), Case.Expected);
  if (Case.Expected == EFI_SUCCESS) {
    EXPECT_TRUE (Service.IsEvent (Event));
    EXPECT_EQ (Service.CloseEvent (Event), EFI_SUCCESS);
  } else {
    EXPECT_EQ (Event, reinterpret_cast<EFI_EVENT> (0x1234));
    // A refusal must also leave nothing half made behind in the list of open events.
    EXPECT_TRUE (Service.OpenEvents ().empty ());
  }

  //
  // CreateEvent is CreateEventEx without a group.
  //
  if (Case.Group == nullptr) {
    EXPECT_EQ (Service.CreateEvent (Case.Type, Case.NotifyTpl, Function, nullptr, &Event), Case.Expected);
  }

  // A missing place for the result is refused whatever the other parameters are, so this holds for
  // the valid rows too.
  EXPECT_EQ (Service.CreateEventEx (Case.Type, Case.NotifyTpl, Function, nullptr, Case.Group, nullptr),
             EFI_INVALID_PARAMETER);
}

// The row's Name becomes part of the test name, so names have to be unique and made only of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P (Cases, CreateTest, ::testing::ValuesIn (kCreateCases),
                          [] (const auto &Info) { return std::string (Info.param.Name); });

TEST_F (EventTest, ClosingAPendingEventDropsOnlyItsNotification) {
  EFI_EVENT  First  = MakeEvent (EVT_NOTIFY_SIGNAL, TPL_CALLBACK, "first");
  EFI_EVENT  Second = MakeEvent (EVT_NOTIFY_SIGNAL, TPL_CALLBACK, "second");
  EFI_EVENT  Third  = MakeEvent (EVT_NOTIFY_SIGNAL, TPL_CALLBACK, "third");

  // Raised to level 16, the three level 8 notifications queue up instead of running, which lets
  // the middle one be closed while it is pending. The two around it must keep their place and
  // order.
  Service.RaiseTpl (TPL_NOTIFY);
  Service.SignalEvent (First);
  Service.SignalEvent (Second);
  Service.SignalEvent (Third);
  ASSERT_EQ (Service.CloseEvent (Second), EFI_SUCCESS);
  Service.RestoreTpl (TPL_APPLICATION);
  EXPECT_EQ (Joined (), "first@8 third@8");
}

TEST_F (EventTest, NotificationMayCloseItsOwnEventAndPendingOnes) {
  // Victim is created after Closer so that it runs second. The lambda captures the variable by
  // reference and therefore sees the event assigned later, not this null.
  EFI_EVENT  Victim = nullptr;
  EFI_EVENT  Closer = MakeEvent (EVT_NOTIFY_SIGNAL, TPL_CALLBACK, "closer", [&] (EFI_EVENT Self) {
                        EXPECT_EQ (Service.CloseEvent (Victim), EFI_SUCCESS);
                        // The event closed here is the one whose notification is running, so the
                        // service cannot rely on it still existing once the function returns.
                        EXPECT_EQ (Service.CloseEvent (Self), EFI_SUCCESS);
                      });

  Victim = MakeEvent (EVT_NOTIFY_SIGNAL, TPL_CALLBACK, "victim");
  Service.RaiseTpl (TPL_NOTIFY);
  Service.SignalEvent (Closer);
  Service.SignalEvent (Victim);
  Service.RestoreTpl (TPL_APPLICATION);
  // Both notifications were pending at RestoreTpl. The closer ran first and took the victim's away
  // before its turn.
  EXPECT_EQ (Joined (), "closer@8");
  EXPECT_TRUE (Service.OpenEvents ().empty ());
}

TEST_F (EventTest, EventValuesAreNeverReusedAndUnknownOnesAreRefused) {
  std::set<EFI_EVENT>  Seen;

  for (int Round = 0; Round < 50; Round++) {
    EFI_EVENT  Event = MakeEvent (EVT_TIMER, 0, "timer");

    // insert reports false for a value already in the set, so a single reuse within the fifty
    // rounds fails here.
    EXPECT_TRUE (Seen.insert (Event).second);
    ASSERT_EQ (Service.CloseEvent (Event), EFI_SUCCESS);
    // Because values are not handed out again, a stale one is refused instead of hitting a newer
    // event.
    EXPECT_EQ (Service.CloseEvent (Event), EFI_INVALID_PARAMETER);
    EXPECT_EQ (Service.SignalEvent (Event), EFI_INVALID_PARAMETER);
  }

  EFI_EVENT  Live  = MakeEvent (0, 0, "live");
  uintptr_t  Value = reinterpret_cast<uintptr_t> (Live);

  //
  // Null, a real address, a value next to a live event's, and one with an
  // event's form that was never handed out.
  //
  for (EFI_EVENT Stranger : { static_cast<EFI_EVENT> (nullptr), static_cast<EFI_EVENT> (&Seen),
                              reinterpret_cast<EFI_EVENT> (Value + 1), reinterpret_cast<EFI_EVENT> (Value + 16 * 1000) }) {
    EXPECT_EQ (Service.CloseEvent (Stranger), EFI_INVALID_PARAMETER);
    EXPECT_EQ (Service.SignalEvent (Stranger), EFI_INVALID_PARAMETER);
    EXPECT_FALSE (Service.IsEvent (Stranger));
  }

  // None of the refused calls touched the live event, although one of them used the value right
  // next to it.
  EXPECT_TRUE (Service.IsEvent (Live));
}

TEST_F (EventTest, OpenEventsAreReportedPerOwningImage) {
  // The handles are plain numbers that serve only as identities to compare; nothing in this test
  // follows them as pointers.
  EFI_HANDLE  Shell  = reinterpret_cast<EFI_HANDLE> (0x1000);
  EFI_HANDLE  Driver = reinterpret_cast<EFI_HANDLE> (0x2000);
  EFI_HANDLE  Running = Shell;
  EFI_EVENT   Platform;

  // The hook reads Running at the time of the call, so changing that variable changes the owner of
  // the events made afterwards.
  Service.Hooks ().CurrentImage = [&] { return Running; };
  Service.Hooks ().ImageName    = [&] (EFI_HANDLE Image) { return std::string (Image == Shell ? "Shell" : "Driver"); };

  EFI_EVENT  ShellTimer = MakeEvent (EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_CALLBACK, "shell-timer");

  MakeEvent (0, 0, "shell-plain");
  Running = Driver;
  MakeEvent (0, 0, "driver-plain");
  // Made while Driver is the running image, yet its owner is null: platform events are not charged
  // to any image.
  ASSERT_EQ (Service.CreatePlatformEvent (0, 0, nullptr, nullptr, nullptr, &Platform), EFI_SUCCESS);
  Service.SetTimer (ShellTimer, TimerPeriodic, kMillisecond);

  const std::vector<OPEN_EVENT>  Open = Service.OpenEvents ();

  // The list follows the order of creation: 0 and 1 belong to Shell, 2 to Driver and 3 to the
  // platform.
  ASSERT_EQ (Open.size (), 4U);
  EXPECT_EQ (Open[0].Owner, Shell);
  EXPECT_EQ (Open[0].Type, static_cast<UINT32> (EVT_TIMER | EVT_NOTIFY_SIGNAL));
  EXPECT_EQ (Open[0].NotifyTpl, static_cast<EFI_TPL> (TPL_CALLBACK));
  EXPECT_TRUE (Open[0].TimerArmed);
  EXPECT_EQ (Open[2].Owner, Driver);
  EXPECT_EQ (Open[3].Owner, nullptr);

  // Four events are open but three are counted, since the platform's own is left out. Each owning
  // image gets one line.
  EXPECT_EQ (Service.ReportOpenEvents (), 3U);
  EXPECT_EQ (Reports, (std::vector<std::string> { "events still open: 2 (image Shell)",
                                                  "events still open: 1 (image Driver)" }));

  //
  // An unloaded image's periodic timer must stop calling into it, and the
  // platform hears of each event that closes (once).
  //
  std::vector<EFI_EVENT>  Closed;

  Service.Hooks ().EventClosed = [&] (EFI_EVENT Event) {
                                   // By the time the hook runs the event is already gone, so a
                                   // listener can use the value only to tell which event it was.
                                   EXPECT_FALSE (Service.IsEvent (Event));
                                   Closed.push_back (Event);
                                 };
  EXPECT_EQ (Service.CloseEventsOwnedBy (Shell), 2U);
  EXPECT_EQ (Service.CloseEvent (ShellTimer), EFI_INVALID_PARAMETER);
  ASSERT_EQ (Closed.size (), 2U);
  EXPECT_EQ (Closed[0], ShellTimer);
  // Five milliseconds would have given the 1 ms periodic timer five ticks, so an empty log shows
  // it was disarmed along with its event.
  Service.Stall (5000);
  EXPECT_TRUE (Log.empty ());
  // Driver's event and the platform's remain of the four.
  EXPECT_EQ (Service.OpenEvents ().size (), 2U);
}

TEST_F (EventTest, ThunksServeTheBootServicesTableAndTickFirst) {
  EFI_BOOT_SERVICES  Table {};
  EFI_EVENT          Timer  = nullptr;
  EFI_EVENT          Signal = nullptr;
  // The probe is created by hand because the table's CreateEventEx takes the raw function and
  // context that MakeEvent would otherwise supply.
  PROBE              &Seen  = Probe ("signal");

  EventService::FillBootServices (Table);
  ASSERT_EQ (Table.CreateEvent (EVT_TIMER, 0, nullptr, nullptr, &Timer), EFI_SUCCESS);
  ASSERT_EQ (Table.CreateEventEx (EVT_NOTIFY_SIGNAL, TPL_CALLBACK, ProbeNotify, &Seen, &kSomeGroup, &Signal),
             EFI_SUCCESS);
  ASSERT_EQ (Table.SetTimer (Timer, TimerRelative, 3 * kMillisecond), EFI_SUCCESS);

  // RaiseTPL returns the level that was in force before, which is the value to hand back to
  // RestoreTPL.
  EXPECT_EQ (Table.RaiseTPL (TPL_NOTIFY), static_cast<EFI_TPL> (TPL_APPLICATION));
  EXPECT_EQ (Table.SignalEvent (Signal), EFI_SUCCESS);
  EXPECT_TRUE (Log.empty ());
  Table.RestoreTPL (TPL_APPLICATION);
  EXPECT_EQ (Joined (), "signal@8");

  EXPECT_EQ (Table.Stall (1000), EFI_SUCCESS);
  // Stall counts microseconds, so 1000 of them equal one kMillisecond on the clock.
  EXPECT_EQ (Clock.Now (), kMillisecond);

  //
  // Time that passed behind the service's back is served by the next call.
  //
  Clock.PassUntil (3 * kMillisecond);
  EXPECT_EQ (Table.CheckEvent (Timer), EFI_SUCCESS);

  UINTN  Index = MAX_UINTN;

  // Relative to the present 3 ms, so the wait has to pass one more millisecond before the timer
  // ends it.
  ASSERT_EQ (Table.SetTimer (Timer, TimerRelative, kMillisecond), EFI_SUCCESS);
  EXPECT_EQ (Table.WaitForEvent (1, &Timer, &Index), EFI_SUCCESS);
  EXPECT_EQ (Index, 0U);
  EXPECT_EQ (Table.CloseEvent (Timer), EFI_SUCCESS);
  EXPECT_EQ (Table.CloseEvent (Timer), EFI_INVALID_PARAMETER);
}

TEST_F (EventTest, ASecondServiceServesTheThunksWhileItLives) {
  EFI_BOOT_SERVICES  Table {};

  // The table is filled once, before the second service exists, and not again. Its entries
  // therefore have to find the service at the time of each call.
  EventService::FillBootServices (Table);
  {
    // The clock is declared before the service that uses it, so it is destroyed after it.
    VirtualEventClock  OtherClock;
    EventService       Other (OtherClock);

    // Constructing a service makes it the current one, and its destruction at the end of this
    // block gives the place back to the fixture's.
    EXPECT_EQ (&EventService::Current (), &Other);
    Table.Stall (1000);
    EXPECT_EQ (OtherClock.Now (), kMillisecond);
    EXPECT_EQ (Clock.Now (), 0U);
  }

  EXPECT_EQ (&EventService::Current (), &Service);
  Table.Stall (2000);
  // Only the second stall counts here; the millisecond passed inside the block went to OtherClock.
  EXPECT_EQ (Clock.Now (), 2 * kMillisecond);
}

} // namespace
} // namespace Kov::Host::Test
