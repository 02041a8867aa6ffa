/** @file
  Timers, the passing of time (Stall, the platform's advances) and the wait
  for events.
**/

#include "EventRecord.h"

#include <cstring>

namespace Kov::Host {

namespace {

UINT64
SaturatingAdd (
  UINT64  Left,
  UINT64  Right
  )
{
  return (Left > MAX_UINT64 - Right) ? MAX_UINT64 : Left + Right;
}

/// The first tick strictly after Now.
UINT64
NextTick (
  UINT64  Now
  )
{
  return SaturatingAdd (Now - Now % kTimerTick, kTimerTick);
}

} // namespace

void
EventService::Arm (
  EVENT_RECORD  &Record,
  UINT64        Due,
  UINT64        Period
  )
{
  Record.TimerKey = { Due, mNextSequence++ };
  Record.Period   = Period;
  Record.Armed    = true;
  mTimers.emplace (Record.TimerKey, Record.Number);
}

void
EventService::Disarm (
  EVENT_RECORD  &Record
  )
{
  if (Record.Armed) {
    mTimers.erase (Record.TimerKey);
    Record.Armed = false;
  }
}

UINT64
EventService::NextTimerDue () const
{
  return mTimers.empty () ? kNoTimeout : mTimers.begin ()->first.first;
}

EFI_STATUS
EventService::SetTimer (
  IN EFI_EVENT        Event,
  IN EFI_TIMER_DELAY  Type,
  IN UINT64           TriggerTime
  )
{
  return SetTimerOfKind (Event, TimerKindOf (Type), TriggerTime);
}

UINT32
EventService::TimerKindOf (
  const EFI_TIMER_DELAY  &Type
  )
{
  //
  // The type comes from an image and may hold any 32-bit value, which is
  // no valid value of the enumeration: its bits are read, never the
  // enumeration itself.
  //
  UINT32  Kind;

  static_assert (sizeof (Kind) == sizeof (EFI_TIMER_DELAY));
  std::memcpy (&Kind, &Type, sizeof (Kind));
  return Kind;
}

EFI_STATUS
EventService::SetTimerOfKind (
  EFI_EVENT  Event,
  UINT32     Kind,
  UINT64     TriggerTime
  )
{
  EVENT_RECORD  *Record = Find (Event);

  if ((Record == nullptr) || !Record->IsTimer) {
    return EFI_INVALID_PARAMETER;
  }

  if ((Kind != TimerCancel) && (Kind != TimerPeriodic) && (Kind != TimerRelative)) {
    return EFI_INVALID_PARAMETER;
  }

  Disarm (*Record);

  const UINT64  Now = mClock.Now ();

  if (Kind == TimerRelative) {
    Arm (*Record, TriggerTime == 0 ? NextTick (Now) : SaturatingAdd (Now, TriggerTime), 0);
  } else if (Kind == TimerPeriodic) {
    if (TriggerTime == 0) {
      Arm (*Record, NextTick (Now), kTimerTick);
    } else {
      Arm (*Record, SaturatingAdd (Now, TriggerTime), TriggerTime);
    }
  }

  return EFI_SUCCESS;
}

void
EventService::FireDueTimers ()
{
  const UINT64  Now = mClock.Now ();

  while (!mTimers.empty () && (mTimers.begin ()->first.first <= Now)) {
    const UINT64  Due     = mTimers.begin ()->first.first;
    EVENT_RECORD  &Record = *mEvents.at (mTimers.begin ()->second);

    mTimers.erase (mTimers.begin ());
    Record.Armed = false;

    //
    // A periodic timer that missed periods fires once and keeps its phase:
    // the next due time is the first one after Now.
    //
    if (Record.Period != 0) {
      UINT64  Next = SaturatingAdd (Due, Record.Period);

      if (Next <= Now) {
        Next = SaturatingAdd (Due, ((Now - Due) / Record.Period + 1) * Record.Period);
      }

      Arm (Record, Next, Record.Period);
    }

    SignalMembers (Record);
  }
}

void
EventService::Tick ()
{
  if (mTpl < TPL_HIGH_LEVEL) {
    FireDueTimers ();
  }

  DispatchNotifications ();
}

void
EventService::PassTimeUntil (
  UINT64  Target
  )
{
  //
  // Stepping from one due timer to the next lets each notification run at
  // its own time, so that a callback sees the clock of its timer and a
  // periodic timer fires once per period.  At TPL_HIGH_LEVEL the timer is
  // masked and time passes in one step.
  //
  for ( ; ;) {
    UINT64  Stop = Target;

    if ((mTpl < TPL_HIGH_LEVEL) && (NextTimerDue () < Stop)) {
      Stop = NextTimerDue ();
    }

    mClock.PassUntil (Stop);
    Tick ();
    if (mClock.Now () >= Target) {
      return;
    }
  }
}

EFI_STATUS
EventService::Stall (
  IN UINTN  Microseconds
  )
{
  const UINT64  Units = (Microseconds > MAX_UINT64 / kEventUnitsPerMicrosecond)
                        ? MAX_UINT64
                        : static_cast<UINT64> (Microseconds) * kEventUnitsPerMicrosecond;

  PassTimeUntil (SaturatingAdd (mClock.Now (), Units));
  return EFI_SUCCESS;
}

void
EventService::AdvanceClock (
  UINT64  Duration
  )
{
  PassTimeUntil (SaturatingAdd (mClock.Now (), Duration));
}

EFI_STATUS
EventService::WaitForEvent (
  IN  UINTN      NumberOfEvents,
  IN  EFI_EVENT  *Event,
  OUT UINTN      *Index
  )
{
  if (mTpl != TPL_APPLICATION) {
    return EFI_UNSUPPORTED;
  }

  if ((NumberOfEvents == 0) || (Event == nullptr) || (Index == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }

  for (UINTN Position = 0; Position < NumberOfEvents; Position++) {
    EVENT_RECORD  *Record = Find (Event[Position]);

    if ((Record == nullptr) || Record->NotifySignal) {
      *Index = Position;
      return EFI_INVALID_PARAMETER;
    }
  }

  for ( ; ;) {
    Tick ();

    //
    // CheckEvent may run notifications that close an event of the array;
    // it then answers EFI_INVALID_PARAMETER for that index.
    //
    for (UINTN Position = 0; Position < NumberOfEvents; Position++) {
      EFI_STATUS  Status = CheckEvent (Event[Position]);

      if (Status != EFI_NOT_READY) {
        *Index = Position;
        return Status;
      }
    }

    const UINT64  Now     = mClock.Now ();
    const UINT64  Due     = NextTimerDue ();
    UINT64        Timeout = (Due == kNoTimeout) ? kNoTimeout : (Due > Now ? Due - Now : 0);

    if (!mClock.IsVirtual ()) {
      if (Timeout > kRealIdleSlice) {
        Timeout = kRealIdleSlice;
      }

      if (mHooks.WaitForInput) {
        mHooks.WaitForInput (Timeout);
      } else {
        mClock.PassUntil (SaturatingAdd (Now, Timeout));
      }

      continue;
    }

    if (mHooks.WaitForInput && mHooks.WaitForInput (Timeout)) {
      continue;
    }

    if (Due != kNoTimeout) {
      PassTimeUntil (Due);
      continue;
    }

    if (mHooks.WaitNeverEnds) {
      mHooks.WaitNeverEnds ();
    }

    Tell ("WaitForEvent on " + std::to_string (NumberOfEvents) + " event(s) can never end (image " + Caller () +
          "): nothing is signalled, no input came and no timer is pending");
    return EFI_DEVICE_ERROR;
  }
}

} // namespace Kov::Host
