/** @file
  The service's life, and creating and closing events.
**/

#include "EventRecord.h"

#include <Guid/EventGroup.h>

#include <cstdio>
#include <cstdlib>

namespace Kov::Host {

namespace {

// Keeps the chain of live services and the table of each one's events. A constructor makes its
// service current and remembers the one before, which the destructor puts back, so services must
// be destroyed in the reverse order of construction. The create calls meet in CreateEventFor,
// which checks the arguments before it takes a number and stores the record. Find turns an opaque
// value back into its record, and CloseEvent takes the record out of the timers, the queue and the
// map.
EventService  *mCurrentService = nullptr;

//
// Numbers are counted for the whole process, so that an event of one
// service is never mistaken for an event of another (a test's second
// service, say).
//
UINT64  mNextEventNumber = 1;

// The legacy types do not fit this mask: EVT_SIGNAL_EXIT_BOOT_SERVICES is 0x201, and its bit 0 is
// not among these bits. CreateEventFor therefore compares whole values before it masks.
constexpr UINT32  kPlainTypeBits = EVT_TIMER | EVT_RUNTIME | EVT_NOTIFY_WAIT | EVT_NOTIFY_SIGNAL;

} // namespace

EventService::EventService (
  EventClock  &Clock,
  EventHooks  Hooks
  )
  : mClock (Clock),
    mHooks (std::move (Hooks)),
    mPrevious (mCurrentService)
{
  mCurrentService = this;
}

EventService::~EventService ()
{
  mCurrentService = mPrevious;
}

EventService &
EventService::Current ()
{
  if (mCurrentService == nullptr) {
    std::fprintf (stderr, "an event service was called before the platform made one\n");
    std::abort ();
  }

  return *mCurrentService;
}

EventService::EVENT_RECORD *
EventService::Find (
  EFI_EVENT  Event
  ) const
{
  UINT64  Number = EventNumber (Event);

  // 0 stands for no event: numbering starts at 1, and null or any value without the tag gives 0.
  if (Number == 0) {
    return nullptr;
  }

  auto  Found = mEvents.find (Number);
  return Found == mEvents.end () ? nullptr : Found->second.get ();
}

bool
EventService::IsEvent (
  EFI_EVENT  Event
  ) const
{
  return Find (Event) != nullptr;
}

EFI_STATUS
EventService::CreateEvent (
  IN  UINT32            Type,
  IN  EFI_TPL           NotifyTpl,
  IN  EFI_EVENT_NOTIFY  NotifyFunction OPTIONAL,
  IN  VOID              *NotifyContext OPTIONAL,
  OUT EFI_EVENT         *Event
  )
{
  return CreateEventEx (Type, NotifyTpl, NotifyFunction, NotifyContext, nullptr, Event);
}

EFI_STATUS
EventService::CreateEventEx (
  IN  UINT32            Type,
  IN  EFI_TPL           NotifyTpl,
  IN  EFI_EVENT_NOTIFY  NotifyFunction OPTIONAL,
  IN  CONST VOID        *NotifyContext OPTIONAL,
  IN  CONST EFI_GUID    *EventGroup OPTIONAL,
  OUT EFI_EVENT         *Event
  )
{
  EFI_HANDLE  Owner = mHooks.CurrentImage ? mHooks.CurrentImage () : nullptr;

  return CreateEventFor (Owner, Type, NotifyTpl, NotifyFunction, NotifyContext, EventGroup, Event);
}

EFI_STATUS
EventService::CreatePlatformEvent (
  IN  UINT32            Type,
  IN  EFI_TPL           NotifyTpl,
  IN  EFI_EVENT_NOTIFY  NotifyFunction OPTIONAL,
  IN  CONST VOID        *NotifyContext OPTIONAL,
  IN  CONST EFI_GUID    *EventGroup OPTIONAL,
  OUT EFI_EVENT         *Event
  )
{
  return CreateEventFor (nullptr, Type, NotifyTpl, NotifyFunction, NotifyContext, EventGroup, Event);
}

EFI_STATUS
EventService::CreateEventFor (
  EFI_HANDLE        Owner,
  UINT32            Type,
  EFI_TPL           NotifyTpl,
  EFI_EVENT_NOTIFY  NotifyFunction,
  CONST VOID        *NotifyContext,
  CONST EFI_GUID    *EventGroup,
  EFI_EVENT         *Event
  )
{
  const EFI_GUID  *Group = EventGroup;
  bool            NotifySignal;
  bool            NotifyWait;

  if (Event == nullptr) {
    return EFI_INVALID_PARAMETER;
  }

  //
  // The two legacy signal types are the event groups under another name; a
  // group given as well would make the event a member of two groups.
  //
  if ((Type == EVT_SIGNAL_EXIT_BOOT_SERVICES) || (Type == EVT_SIGNAL_VIRTUAL_ADDRESS_CHANGE)) {
    if (EventGroup != nullptr) {
      return EFI_INVALID_PARAMETER;
    }

    Group        = (Type == EVT_SIGNAL_EXIT_BOOT_SERVICES) ? &gEfiEventExitBootServicesGuid
                                                           : &gEfiEventVirtualAddressChangeGuid;
    NotifySignal = true;
    NotifyWait   = false;
  } else {
    if ((Type & ~kPlainTypeBits) != 0) {
      return EFI_INVALID_PARAMETER;
    }

    NotifySignal = (Type & EVT_NOTIFY_SIGNAL) != 0;
    NotifyWait   = (Type & EVT_NOTIFY_WAIT) != 0;
    if (NotifySignal && NotifyWait) {
      return EFI_INVALID_PARAMETER;
    }
  }

  if (NotifySignal || NotifyWait) {
    // Dispatch runs only levels strictly above the current one, so a notification at
    // TPL_APPLICATION would never run. The upper bound also keeps NotifyTpl within mPending.
    if ((NotifyFunction == nullptr) || (NotifyTpl < TPL_CALLBACK) || (NotifyTpl >= TPL_HIGH_LEVEL)) {
      return EFI_INVALID_PARAMETER;
    }
  } else {
    NotifyFunction = nullptr;
    NotifyTpl      = 0;
  }

  // A larger number would run into the tag bits, and EventNumber could not give it back.
  if (mNextEventNumber > kEventNumberMax) {
    return EFI_OUT_OF_RESOURCES;
  }

  auto  Record = std::make_unique<EVENT_RECORD> ();

  Record->Number         = mNextEventNumber++;
  Record->Owner          = Owner;
  Record->Type           = Type;
  Record->NotifySignal   = NotifySignal;
  Record->NotifyWait     = NotifyWait;
  Record->IsTimer        = (Type & EVT_TIMER) != 0;
  Record->NotifyTpl      = NotifyTpl;
  Record->NotifyFunction = NotifyFunction;
  Record->NotifyContext  = const_cast<VOID *> (NotifyContext);
  Record->InGroup        = Group != nullptr;
  // The GUID is copied, so the caller's may go away after the call. NotifyContext is kept as a
  // bare pointer and must stay valid for as long as the notification can run.
  Record->Group          = Group != nullptr ? *Group : EFI_GUID {};
  Record->Signalled      = false;
  Record->Queued         = false;
  Record->Armed          = false;
  Record->TimerKey       = {};
  Record->Period         = 0;

  *Event = EventValue (Record->Number);
  // The key is read through the record, which stays in place on the heap while its pointer moves
  // into the map.
  mEvents.emplace (Record->Number, std::move (Record));
  return EFI_SUCCESS;
}

EFI_STATUS
EventService::CloseEvent (
  IN EFI_EVENT  Event
  )
{
  EVENT_RECORD  *Record = Find (Event);

  if (Record == nullptr) {
    return EFI_INVALID_PARAMETER;
  }

  // The timer map and the queue hold bare event numbers, later looked up with at (), which throws
  // for a missing one. Both must let go of the number before the record is erased.
  Disarm (*Record);
  Unqueue (*Record);
  mEvents.erase (Record->Number);
  // The value is no longer an open event here: a hook that passes it back to the service gets
  // EFI_INVALID_PARAMETER.
  if (mHooks.EventClosed) {
    mHooks.EventClosed (Event);
  }

  return EFI_SUCCESS;
}

} // namespace Kov::Host
