/** @file
  Signalling events and event groups, checking them, and the queue of
  pending notifications they feed.
**/

#include "EventRecord.h"

#include <cstring>

namespace Kov::Host {

namespace {

bool
SameGuid (
  const EFI_GUID  &Left,
  const EFI_GUID  &Right
  )
{
  return std::memcmp (&Left, &Right, sizeof (EFI_GUID)) == 0;
}

} // namespace

void
EventService::Queue (
  EVENT_RECORD  &Record
  )
{
  if (!Record.Queued) {
    mPending[Record.NotifyTpl].push_back (Record.Number);
    Record.Queued = true;
  }
}

void
EventService::Unqueue (
  EVENT_RECORD  &Record
  )
{
  if (Record.Queued) {
    std::erase (mPending[Record.NotifyTpl], Record.Number);
    Record.Queued = false;
  }
}

void
EventService::SignalOne (
  EVENT_RECORD  &Record
  )
{
  if (Record.Signalled) {
    return;
  }

  Record.Signalled = true;
  if (Record.NotifySignal) {
    Queue (Record);
  }
}

void
EventService::SignalMembers (
  EVENT_RECORD  &Record
  )
{
  if (!Record.InGroup) {
    SignalOne (Record);
    return;
  }

  //
  // SignalOne runs no notification, so the walk cannot see the map change.
  //
  const EFI_GUID  Group = Record.Group;

  for (auto &[Number, Member] : mEvents) {
    if (Member->InGroup && SameGuid (Member->Group, Group)) {
      SignalOne (*Member);
    }
  }
}

EFI_STATUS
EventService::SignalEvent (
  IN EFI_EVENT  Event
  )
{
  EVENT_RECORD  *Record = Find (Event);

  if (Record == nullptr) {
    return EFI_INVALID_PARAMETER;
  }

  SignalMembers (*Record);
  DispatchNotifications ();
  return EFI_SUCCESS;
}

void
EventService::SignalEventGroup (
  const EFI_GUID  &Group
  )
{
  for (auto &[Number, Member] : mEvents) {
    if (Member->InGroup && SameGuid (Member->Group, Group)) {
      SignalOne (*Member);
    }
  }

  DispatchNotifications ();
}

EFI_STATUS
EventService::CheckEvent (
  IN EFI_EVENT  Event
  )
{
  if (mHooks.Polling) {
    mHooks.Polling ();
  }

  EVENT_RECORD  *Record = Find (Event);

  if ((Record == nullptr) || Record->NotifySignal) {
    return EFI_INVALID_PARAMETER;
  }

  if (!Record->Signalled && Record->NotifyWait) {
    //
    // The notification runs now when its level is above the caller's; it
    // may signal the event, or close it.
    //
    Queue (*Record);
    DispatchNotifications ();
    Record = Find (Event);
    if (Record == nullptr) {
      return EFI_INVALID_PARAMETER;
    }
  }

  if (Record->Signalled) {
    Record->Signalled = false;
    return EFI_SUCCESS;
  }

  return EFI_NOT_READY;
}

} // namespace Kov::Host
