/** @file
  The clock sources of the time services: the host's real-time clock and the
  virtual clock of headless runs.
**/

#include "HostRuntime.h"

#include <time.h>

namespace Kov::Host {

UINT64
RealClock::NowNanoseconds () const
{
  struct timespec  Now {};

  clock_gettime (CLOCK_REALTIME, &Now);
  return static_cast<UINT64> (Now.tv_sec) * 1000000000ULL + static_cast<UINT64> (Now.tv_nsec);
}

VirtualClock::VirtualClock (
  UINT64  StartNanoseconds
  )
  : mNow (StartNanoseconds)
{
}

UINT64
VirtualClock::NowNanoseconds () const
{
  return mNow.load ();
}

void
VirtualClock::Advance (
  UINT64  Nanoseconds
  )
{
  mNow.fetch_add (Nanoseconds);
}

} // namespace Kov::Host
