/** @file
  The EFIAPI entry points that the boot services table holds.  Each serves
  the due timers first, as the timer interrupt would have done by now.
**/

#include "HostEvents.h"

#include <type_traits>

namespace Kov::Host {

// Connects the boot services table to the service object. The thunks are static and receive no
// object, so each takes the current service, runs Tick () and forwards its arguments to the
// matching method. Tick may run notifications that signal or close events, so an event is looked
// up only afterwards, in the method called. The assertions stop the build when a thunk's type
// differs from its table member's.
static_assert (std::is_same_v<decltype (&EventService::ThunkRaiseTpl), EFI_RAISE_TPL>);
static_assert (std::is_same_v<decltype (&EventService::ThunkRestoreTpl), EFI_RESTORE_TPL>);
static_assert (std::is_same_v<decltype (&EventService::ThunkCreateEvent), EFI_CREATE_EVENT>);
static_assert (std::is_same_v<decltype (&EventService::ThunkSetTimer), EFI_SET_TIMER>);
static_assert (std::is_same_v<decltype (&EventService::ThunkWaitForEvent), EFI_WAIT_FOR_EVENT>);
static_assert (std::is_same_v<decltype (&EventService::ThunkSignalEvent), EFI_SIGNAL_EVENT>);
static_assert (std::is_same_v<decltype (&EventService::ThunkCloseEvent), EFI_CLOSE_EVENT>);
static_assert (std::is_same_v<decltype (&EventService::ThunkCheckEvent), EFI_CHECK_EVENT>);
static_assert (std::is_same_v<decltype (&EventService::ThunkStall), EFI_STALL>);
static_assert (std::is_same_v<decltype (&EventService::ThunkCreateEventEx), EFI_CREATE_EVENT_EX>);

// The table gets plain function pointers and no service, so a table filled once serves whichever
// service is current at each call.
void
EventService::FillBootServices (
  EFI_BOOT_SERVICES  &Table
  )
{
  Table.RaiseTPL      = ThunkRaiseTpl;
  Table.RestoreTPL    = ThunkRestoreTpl;
  Table.CreateEvent   = ThunkCreateEvent;
  Table.SetTimer      = ThunkSetTimer;
  Table.WaitForEvent  = ThunkWaitForEvent;
  Table.SignalEvent   = ThunkSignalEvent;
  Table.CloseEvent    = ThunkCloseEvent;
  Table.CheckEvent    = ThunkCheckEvent;
  Table.Stall         = ThunkStall;
  Table.CreateEventEx = ThunkCreateEventEx;
}

EFI_TPL EFIAPI
EventService::ThunkRaiseTpl (
  EFI_TPL  NewTpl
  )
{
  EventService  &Service = Current ();

  // This runs at the old level: once the TPL is raised, a notification at or below NewTpl would
  // have to wait.
  Service.Tick ();
  return Service.RaiseTpl (NewTpl);
}

VOID EFIAPI
EventService::ThunkRestoreTpl (
  EFI_TPL  OldTpl
  )
{
  EventService  &Service = Current ();

  // This runs at the level still held; RestoreTpl fires timers and dispatches again after lowering
  // the TPL.
  Service.Tick ();
  Service.RestoreTpl (OldTpl);
}

EFI_STATUS EFIAPI
EventService::ThunkCreateEvent (
  UINT32            Type,
  EFI_TPL           NotifyTpl,
  EFI_EVENT_NOTIFY  NotifyFunction,
  VOID              *NotifyContext,
  EFI_EVENT         *Event
  )
{
  EventService  &Service = Current ();

  Service.Tick ();
  return Service.CreateEvent (Type, NotifyTpl, NotifyFunction, NotifyContext, Event);
}

EFI_STATUS EFIAPI
EventService::ThunkSetTimer (
  EFI_EVENT        Event,
  EFI_TIMER_DELAY  Type,
  UINT64           TriggerTime
  )
{
  EventService  &Service = Current ();

  // Below TPL_HIGH_LEVEL, a timer already due fires before it is cancelled or set anew; the other
  // order would lose that expiry.
  Service.Tick ();
  return Service.SetTimerOfKind (Event, TimerKindOf (Type), TriggerTime);
}

EFI_STATUS EFIAPI
EventService::ThunkWaitForEvent (
  UINTN      NumberOfEvents,
  EFI_EVENT  *Event,
  UINTN      *Index
  )
{
  EventService  &Service = Current ();

  Service.Tick ();
  return Service.WaitForEvent (NumberOfEvents, Event, Index);
}

EFI_STATUS EFIAPI
EventService::ThunkSignalEvent (
  EFI_EVENT  Event
  )
{
  EventService  &Service = Current ();

  Service.Tick ();
  return Service.SignalEvent (Event);
}

EFI_STATUS EFIAPI
EventService::ThunkCloseEvent (
  EFI_EVENT  Event
  )
{
  EventService  &Service = Current ();

  // A notification run here may close Event itself; CloseEvent then finds no record and answers
  // EFI_INVALID_PARAMETER.
  Service.Tick ();
  return Service.CloseEvent (Event);
}

EFI_STATUS EFIAPI
EventService::ThunkCheckEvent (
  EFI_EVENT  Event
  )
{
  EventService  &Service = Current ();

  Service.Tick ();
  return Service.CheckEvent (Event);
}

EFI_STATUS EFIAPI
EventService::ThunkStall (
  UINTN  Microseconds
  )
{
  EventService  &Service = Current ();

  // Callbacks of overdue timers run before Stall reads the clock for its end time, so on the real
  // clock their running time does not shorten the stall.
  Service.Tick ();
  return Service.Stall (Microseconds);
}

EFI_STATUS EFIAPI
EventService::ThunkCreateEventEx (
  UINT32            Type,
  EFI_TPL           NotifyTpl,
  EFI_EVENT_NOTIFY  NotifyFunction,
  CONST VOID        *NotifyContext,
  CONST EFI_GUID    *EventGroup,
  EFI_EVENT         *Event
  )
{
  EventService  &Service = Current ();

  // The new event does not exist yet, so a group signalled by a timer due now reaches only the
  // members made earlier.
  Service.Tick ();
  return Service.CreateEventEx (Type, NotifyTpl, NotifyFunction, NotifyContext, EventGroup, Event);
}

} // namespace Kov::Host
