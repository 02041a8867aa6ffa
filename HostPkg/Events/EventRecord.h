/** @file
  The record behind each event, and how an event's opaque value is made.
**/

#ifndef KOV_HOST_EVENT_RECORD_H_
#define KOV_HOST_EVENT_RECORD_H_

#include "HostEvents.h"

namespace Kov::Host {

struct EventService::EVENT_RECORD {
  UINT64              Number;
  EFI_HANDLE          Owner;
  UINT32              Type;             // as the creator gave it
  bool                NotifySignal;     // EVT_NOTIFY_SIGNAL, also for the two group types
  bool                NotifyWait;
  bool                IsTimer;
  EFI_TPL             NotifyTpl;
  EFI_EVENT_NOTIFY    NotifyFunction;
  VOID                *NotifyContext;
  bool                InGroup;
  EFI_GUID            Group;
  bool                Signalled;
  bool                Queued;           // its notification waits in mPending[NotifyTpl]
  bool                Armed;
  TIMER_KEY           TimerKey;
  UINT64              Period;           // 0 for a one-shot timer
};

//
// An event's value carries a tag in its top bits that makes it a
// non-canonical address: an image that dereferences an event faults at
// once instead of reading something.  The event number sits below the tag,
// shifted so that the value looks like an aligned pointer.
//
inline constexpr UINT64  kEventValueTag   = 0xE7E0000000000000ULL;
inline constexpr UINT64  kEventValueShift = 4;
inline constexpr UINT64  kEventNumberMax  = (1ULL << (52 - kEventValueShift)) - 1;

inline EFI_EVENT
EventValue (
  UINT64  Number
  )
{
  return reinterpret_cast<EFI_EVENT> (static_cast<uintptr_t> (kEventValueTag | (Number << kEventValueShift)));
}

/// The number behind Event, 0 when it cannot be an event's value.
inline UINT64
EventNumber (
  EFI_EVENT  Event
  )
{
  UINT64  Value = static_cast<UINT64> (reinterpret_cast<uintptr_t> (Event));

  if (((Value & ~(kEventNumberMax << kEventValueShift)) != kEventValueTag)) {
    return 0;
  }

  return Value >> kEventValueShift & kEventNumberMax;
}

} // namespace Kov::Host

#endif // KOV_HOST_EVENT_RECORD_H_
