/** @file
  The runtime services' time of day on the event service's clock, so that
  Stall, timers and GetTime share one notion of now: a stall of 2 s moves
  GetTime by 2 s on either clock.

    Kov::Host::VirtualEventClock    Clock;
    Kov::Host::EventTimeOfDayClock  TimeOfDay (Clock);
    Kov::Host::EventService         Events (Clock, ...);
    Kov::Host::HostRuntime          Runtime (VariableFile, TimeOfDay, ...);

  The virtual clock's 0 is VirtualClock::kDefaultStartNanoseconds (or the
  start given); the real clock's 0 is the host's real time when the
  adapter is made, less what the event clock had counted by then.
**/

#ifndef KOV_HOST_EVENT_TIME_SOURCE_H_
#define KOV_HOST_EVENT_TIME_SOURCE_H_

#include "HostEvents.h"
#include "HostRuntime.h"

namespace Kov::Host {

class EventTimeOfDayClock final : public HostClock {
public:
  explicit EventTimeOfDayClock (
    const EventClock  &Clock
    )
    : mClock (Clock),
      mStartNanoseconds (Clock.IsVirtual () ? VirtualClock::kDefaultStartNanoseconds
                                            : RealClock ().NowNanoseconds () - Clock.Now () * 100)
  {
  }

  /// The time of day (nanoseconds since 1970-01-01 00:00:00 UTC) at which
  /// the event clock reads 0.
  EventTimeOfDayClock (
    const EventClock  &Clock,
    UINT64            StartNanoseconds
    )
    : mClock (Clock),
      mStartNanoseconds (StartNanoseconds)
  {
  }

  UINT64
  NowNanoseconds () const override
  {
    return mStartNanoseconds + mClock.Now () * 100;
  }

private:
  const EventClock  &mClock;
  UINT64            mStartNanoseconds;
};

} // namespace Kov::Host

#endif // KOV_HOST_EVENT_TIME_SOURCE_H_
