/** @file
  The two clocks: virtual for headless runs, the host's steady clock on a
  terminal.
**/

#include "HostEvents.h"

#include <thread>

namespace Kov::Host {

namespace {

using UNITS = std::chrono::duration<UINT64, std::ratio<1, 10000000>>;

} // namespace

void
VirtualEventClock::PassUntil (
  UINT64  Until
  )
{
  if (Until > mNow) {
    mNow = Until;
  }
}

RealEventClock::RealEventClock ()
  : mStart (std::chrono::steady_clock::now ())
{
}

UINT64
RealEventClock::Now () const
{
  return std::chrono::duration_cast<UNITS> (std::chrono::steady_clock::now () - mStart).count ();
}

void
RealEventClock::PassUntil (
  UINT64  Until
  )
{
  //
  // sleep_until may wake early on some hosts; the loop makes the promise
  // Now () >= Until hold.  A time too far ahead for the steady clock's
  // duration is slept in steps of a century, which for a caller is the
  // same as forever.
  //
  const UINT64  Century = std::chrono::duration_cast<UNITS> (std::chrono::hours (24 * 365 * 100)).count ();

  for (UINT64 Current = Now (); Current < Until; Current = Now ()) {
    UINT64  Target = (Until - Current < Century) ? Until : Current + Century;

    std::this_thread::sleep_until (mStart + std::chrono::duration_cast<std::chrono::steady_clock::duration> (
                                                UNITS (Target)));
  }
}

} // namespace Kov::Host
