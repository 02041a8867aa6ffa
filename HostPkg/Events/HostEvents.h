/** @file
  The test platform's events, timers, task priority levels and clock.

  How the platform uses it:

    Kov::Host::VirtualEventClock  Clock;          // RealEventClock on a terminal
    Kov::Host::EventService       Events (Clock, {
                                    .CurrentImage = [&] { return ...image running now...; },
                                    .ImageName    = [&] (EFI_HANDLE Image) { return ...; },
                                    .Report       = [&] (std::string_view Line) { ...platform log...; },
                                  });
    Events.FillBootServices (BootServices);       // RaiseTPL ... Stall, CreateEventEx

    // later, once the console exists:
    Events.Hooks ().WaitForInput  = [&] (UINT64 Timeout) { ...poll the terminal... };
    Events.Hooks ().WaitNeverEnds = [&] { ...end the run: the key script is used up... };

    // in every other boot service entry point (real clock):
    Events.Tick ();

    // end of the run:
    Events.ReportOpenEvents ();

  The boot services receive no pointer to their table, so the thunks reach
  the object through EventService::Current (): the service constructed
  last and still alive (a unit test's second service takes over until it is
  destroyed).  Each thunk first runs Tick (), so that timers are served
  whenever an image calls an event service.

  Time.  Every time here is in 100 ns units, the unit of SetTimer, counted
  from the clock's start.  The virtual clock moves only when Stall,
  WaitForEvent or the platform (AdvanceClock) let time pass; the real clock
  is the host's steady clock, and passing time sleeps.  Either way time is
  passed through the service, which steps from one due timer to the next
  so that every timer fires at its due time, in due order, and its
  notification runs at that moment when the TPL allows.  The timer tick is
  kTimerTick (1 ms), counted from the clock's start: a relative time of 0
  fires at the next tick, a periodic time of 0 at every tick.  A periodic
  timer that missed periods (the real clock lagged, or the TPL was at
  TPL_HIGH_LEVEL, which masks the timer as the interrupt would be masked)
  fires once and keeps its phase.  On the virtual clock a loop that only
  polls (CheckEvent, a protocol's Poll) lets no time pass: a platform
  service that such a loop calls should pass a little (AdvanceClock).

  The time of day of the runtime services follows the same clock through
  EventTimeOfDayClock (EventTimeSource.h).

  Events.  An EFI_EVENT is an opaque value, never reused within the process
  and never a valid address; every event an image passes is looked up, and
  an unknown or closed one is EFI_INVALID_PARAMETER.  Notification
  functions are EFIAPI function pointers into the images and are called as
  such.  EVT_SIGNAL_EXIT_BOOT_SERVICES and EVT_SIGNAL_VIRTUAL_ADDRESS_CHANGE
  make members of the exit-boot-services and virtual-address-change event
  groups: they are recorded and fire only when the platform signals the
  group (SignalEventGroup), as an image can signal any group.  Either type
  with an EventGroup as well is EFI_INVALID_PARAMETER, as are unknown type
  bits, EVT_NOTIFY_WAIT with EVT_NOTIFY_SIGNAL, and a notification type
  without a function or with a NotifyTpl outside TPL_CALLBACK to
  TPL_HIGH_LEVEL - 1.

  TPL.  Lowering the TPL with RaiseTPL, raising it with RestoreTPL, or a
  level above TPL_HIGH_LEVEL are faults the boot services leave undefined:
  the call is reported through the Report hook and changes nothing.  When
  the TPL drops, due timers fire first, then the pending notifications
  above the new level run, highest level first and in signal order within
  a level, each at its own NotifyTpl.  A notification that returns at
  another TPL is reported and its level is put back.
**/

#ifndef KOV_HOST_EVENTS_H_
#define KOV_HOST_EVENTS_H_

#include <Uefi.h>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Kov::Host {

/// SetTimer's unit (100 ns) per microsecond of Stall.
inline constexpr UINT64  kEventUnitsPerMicrosecond = 10;

/// The timer tick: 1 ms.
inline constexpr UINT64  kTimerTick = 10000;

/// "No timer pending" for the input hook's timeout.
inline constexpr UINT64  kNoTimeout = MAX_UINT64;

/// How long one idle step of a wait on the real clock lasts at most, so
/// that the notification functions of waited events are polled often.
inline constexpr UINT64  kRealIdleSlice = 10 * kTimerTick;

//
// Clocks.
//

class EventClock {
public:
  virtual ~EventClock () = default;

  /// 100 ns units since the clock started; never goes back.
  virtual UINT64
  Now () const = 0;

  /// TRUE for the virtual clock, whose waits take no real time.
  virtual bool
  IsVirtual () const = 0;

  /// Lets time pass until Now () >= Until (nothing when it is already
  /// there): the virtual clock jumps, the real clock sleeps.
  virtual void
  PassUntil (
    UINT64  Until
    ) = 0;
};

/// Headless runs: starts at 0 and moves only when time is passed.
class VirtualEventClock final : public EventClock {
public:
  UINT64
  Now () const override
  {
    return mNow;
  }

  bool
  IsVirtual () const override
  {
    return true;
  }

  void
  PassUntil (
    UINT64  Until
    ) override;

private:
  UINT64  mNow = 0;
};

/// Runs on a terminal: the host's steady clock from construction.
class RealEventClock final : public EventClock {
public:
  RealEventClock ();

  UINT64
  Now () const override;

  bool
  IsVirtual () const override
  {
    return false;
  }

  void
  PassUntil (
    UINT64  Until
    ) override;

private:
  std::chrono::steady_clock::time_point  mStart;
};

//
// What the service needs from the platform.  Every hook may be empty.
//

struct EventHooks {
  /// The image on whose behalf an event service is called (the owner of
  /// the events it creates).  Empty: no owner.
  std::function<EFI_HANDLE ()>                  CurrentImage = {};

  /// A name of an image for the report lines.  Empty: the handle in hex.
  std::function<std::string (EFI_HANDLE Image)> ImageName = {};

  /// The platform's log.  Empty: standard error.
  std::function<void (std::string_view Line)>   Report = {};

  /// Called by WaitForEvent when no event of the wait is signalled;
  /// Timeout is the time until the next due timer (kNoTimeout when none;
  /// on the real clock at most kRealIdleSlice).  Real clock: block until
  /// a key may have arrived or Timeout has passed; the wait checks its
  /// events after every call, so the answer does not matter.  Virtual
  /// clock: never block; return TRUE when input was delivered (the wait
  /// checks again before passing time).  Empty: the real clock sleeps, the
  /// virtual clock has no input.
  std::function<bool (UINT64 Timeout)>          WaitForInput = {};

  /// Called when a wait on the virtual clock can never end: no event of it
  /// is signalled, no input came and no timer is pending.  In the platform
  /// it ends the run and does not return; when it returns (or is empty),
  /// WaitForEvent reports the dead end and answers EFI_DEVICE_ERROR.  A
  /// periodic timer (the console's poll, say) keeps virtual time passing,
  /// so that this point is never reached: WaitForInput, which is asked in
  /// every round, is then the place to notice that input is used up.
  std::function<void ()>                        WaitNeverEnds = {};

  /// Told of every event that closes, after it closed (the handle
  /// database ends the protocol notifications registered with it).
  std::function<void (EFI_EVENT Event)>         EventClosed = {};

  /// Called by CheckEvent before it looks at the event.  An image that
  /// polls an event (the shell its break event, while a command runs) lets
  /// no virtual time pass, so no timer would deliver input meanwhile; here
  /// the platform delivers what has arrived, as an interrupt would have.
  std::function<void ()>                        Polling = {};
};

/// An open event, for the platform's reports.
struct OPEN_EVENT {
  EFI_EVENT     Event;
  EFI_HANDLE    Owner;          // null when the platform made it
  UINT32        Type;
  EFI_TPL       NotifyTpl;      // 0 for events without notification
  bool          TimerArmed;
};

class EventService {
public:
  EventService (
    EventClock  &Clock,
    EventHooks  Hooks = {}
    );

  ~EventService ();
  EventService (const EventService &)            = delete;
  EventService &operator= (const EventService &) = delete;

  /// The service constructed last and still alive.
  static EventService &
  Current ();

  EventHooks &
  Hooks ()
  {
    return mHooks;
  }

  EventClock &
  Clock ()
  {
    return mClock;
  }

  /// Stores the thunks in RaiseTPL, RestoreTPL, CreateEvent, SetTimer,
  /// WaitForEvent, SignalEvent, CloseEvent, CheckEvent, Stall and
  /// CreateEventEx; the other members are left as they are.
  static void
  FillBootServices (
    EFI_BOOT_SERVICES  &Table
    );

  //
  // The boot services, with their UEFI arguments and statuses.
  //

  EFI_TPL
  RaiseTpl (
    EFI_TPL  NewTpl
    );

  void
  RestoreTpl (
    EFI_TPL  OldTpl
    );

  EFI_STATUS
  CreateEvent (
    IN  UINT32            Type,
    IN  EFI_TPL           NotifyTpl,
    IN  EFI_EVENT_NOTIFY  NotifyFunction OPTIONAL,
    IN  VOID              *NotifyContext OPTIONAL,
    OUT EFI_EVENT         *Event
    );

  EFI_STATUS
  CreateEventEx (
    IN  UINT32            Type,
    IN  EFI_TPL           NotifyTpl,
    IN  EFI_EVENT_NOTIFY  NotifyFunction OPTIONAL,
    IN  CONST VOID        *NotifyContext OPTIONAL,
    IN  CONST EFI_GUID    *EventGroup OPTIONAL,
    OUT EFI_EVENT         *Event
    );

  EFI_STATUS
  SetTimer (
    IN EFI_EVENT        Event,
    IN EFI_TIMER_DELAY  Type,
    IN UINT64           TriggerTime
    );

  EFI_STATUS
  WaitForEvent (
    IN  UINTN      NumberOfEvents,
    IN  EFI_EVENT  *Event,
    OUT UINTN      *Index
    );

  EFI_STATUS
  SignalEvent (
    IN EFI_EVENT  Event
    );

  EFI_STATUS
  CloseEvent (
    IN EFI_EVENT  Event
    );

  EFI_STATUS
  CheckEvent (
    IN EFI_EVENT  Event
    );

  EFI_STATUS
  Stall (
    IN UINTN  Microseconds
    );

  //
  // For the platform.
  //

  /// CreateEventEx for the platform's own events (a console's WaitForKey,
  /// say): they have no owner, whatever image is running.
  EFI_STATUS
  CreatePlatformEvent (
    IN  UINT32            Type,
    IN  EFI_TPL           NotifyTpl,
    IN  EFI_EVENT_NOTIFY  NotifyFunction OPTIONAL,
    IN  CONST VOID        *NotifyContext OPTIONAL,
    IN  CONST EFI_GUID    *EventGroup OPTIONAL,
    OUT EFI_EVENT         *Event
    );

  /// The timer interrupt: fires the due timers (unless the TPL is at
  /// TPL_HIGH_LEVEL) and runs the notifications the TPL allows.  Time does
  /// not move.
  void
  Tick ();

  /// Lets Duration pass (the virtual clock jumps, the real one sleeps),
  /// firing timers on the way.
  void
  AdvanceClock (
    UINT64  Duration
    );

  /// Signals every event of Group (exit boot services, say), as
  /// SignalEvent of a member would.
  void
  SignalEventGroup (
    const EFI_GUID  &Group
    );

  EFI_TPL
  CurrentTpl () const
  {
    return mTpl;
  }

  /// TRUE when Event is an open event.
  bool
  IsEvent (
    EFI_EVENT  Event
    ) const;

  /// The open events, oldest first.
  std::vector<OPEN_EVENT>
  OpenEvents () const;

  /// Writes one line "events still open: N (image NAME)" per image that
  /// owns open events to the Report hook; returns the number of those
  /// events.  The platform's own events are not counted.
  size_t
  ReportOpenEvents () const;

  /// Closes every event Image owns (an unloaded image's timers must not
  /// call into freed memory); returns how many were closed.
  size_t
  CloseEventsOwnedBy (
    EFI_HANDLE  Image
    );

  //
  // The EFIAPI thunks, of the exact types of the boot-services members.
  //

  static EFI_TPL EFIAPI ThunkRaiseTpl (EFI_TPL NewTpl);
  static VOID EFIAPI ThunkRestoreTpl (EFI_TPL OldTpl);
  static EFI_STATUS EFIAPI ThunkCreateEvent (UINT32 Type, EFI_TPL NotifyTpl, EFI_EVENT_NOTIFY NotifyFunction,
                                             VOID *NotifyContext, EFI_EVENT *Event);
  static EFI_STATUS EFIAPI ThunkSetTimer (EFI_EVENT Event, EFI_TIMER_DELAY Type, UINT64 TriggerTime);
  static EFI_STATUS EFIAPI ThunkWaitForEvent (UINTN NumberOfEvents, EFI_EVENT *Event, UINTN *Index);
  static EFI_STATUS EFIAPI ThunkSignalEvent (EFI_EVENT Event);
  static EFI_STATUS EFIAPI ThunkCloseEvent (EFI_EVENT Event);
  static EFI_STATUS EFIAPI ThunkCheckEvent (EFI_EVENT Event);
  static EFI_STATUS EFIAPI ThunkStall (UINTN Microseconds);
  static EFI_STATUS EFIAPI ThunkCreateEventEx (UINT32 Type, EFI_TPL NotifyTpl, EFI_EVENT_NOTIFY NotifyFunction,
                                               CONST VOID *NotifyContext, CONST EFI_GUID *EventGroup,
                                               EFI_EVENT *Event);

private:
  struct EVENT_RECORD;

  /// Timers in firing order: due time, then the order of arming.
  using TIMER_KEY = std::pair<UINT64, UINT64>;

  EFI_STATUS
  CreateEventFor (
    EFI_HANDLE        Owner,
    UINT32            Type,
    EFI_TPL           NotifyTpl,
    EFI_EVENT_NOTIFY  NotifyFunction,
    CONST VOID        *NotifyContext,
    CONST EFI_GUID    *EventGroup,
    EFI_EVENT         *Event
    );

  static UINT32
  TimerKindOf (
    const EFI_TIMER_DELAY  &Type
    );

  EFI_STATUS
  SetTimerOfKind (
    EFI_EVENT  Event,
    UINT32     Kind,
    UINT64     TriggerTime
    );

  EVENT_RECORD *
  Find (
    EFI_EVENT  Event
    ) const;

  void
  SignalMembers (
    EVENT_RECORD  &Record
    );

  void
  SignalOne (
    EVENT_RECORD  &Record
    );

  void
  Queue (
    EVENT_RECORD  &Record
    );

  void
  Unqueue (
    EVENT_RECORD  &Record
    );

  void
  Disarm (
    EVENT_RECORD  &Record
    );

  void
  Arm (
    EVENT_RECORD  &Record,
    UINT64        Due,
    UINT64        Period
    );

  /// Signals every timer due at Now, at TPL_HIGH_LEVEL semantics (nothing
  /// runs here).
  void
  FireDueTimers ();

  /// Runs the pending notifications above the current TPL, then leaves the
  /// TPL where it was.
  void
  DispatchNotifications ();

  /// Passes time until Target, stopping at each due timer.
  void
  PassTimeUntil (
    UINT64  Target
    );

  /// The due time of the first timer, kNoTimeout when none is armed.
  UINT64
  NextTimerDue () const;

  void
  Tell (
    const std::string  &Line
    ) const;

  std::string
  NameOf (
    EFI_HANDLE  Image
    ) const;

  /// The image calling now, for report lines.
  std::string
  Caller () const;

  EventClock                                        &mClock;
  EventHooks                                        mHooks;
  EFI_TPL                                           mTpl = TPL_APPLICATION;
  UINT64                                            mNextSequence    = 1;
  std::map<UINT64, std::unique_ptr<EVENT_RECORD>>   mEvents;              // by event number
  std::map<TIMER_KEY, UINT64>                       mTimers;              // armed timers -> event number
  std::deque<UINT64>                                mPending[TPL_HIGH_LEVEL + 1];   // per NotifyTpl
  EventService                                      *mPrevious;
};

} // namespace Kov::Host

#endif // KOV_HOST_EVENTS_H_
