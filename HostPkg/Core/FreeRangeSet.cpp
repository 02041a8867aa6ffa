/** @file
  The set of free ranges.
**/

#include <Core/FreeRangeSet.h>

#include <algorithm>
#include <iterator>

namespace Kov::Host {

bool
FreeRangeSet::Contains (
  UINT64  Start,
  UINT64  Length
  ) const
{
  auto  Next = mRuns.upper_bound (Start);
  if (Next == mRuns.begin ()) {
    return false;
  }

  auto  Run = std::prev (Next);
  return Start - Run->first <= Run->second && Length <= Run->second - (Start - Run->first);
}

void
FreeRangeSet::Take (
  UINT64  Start,
  UINT64  Length
  )
{
  auto    Run      = std::prev (mRuns.upper_bound (Start));
  UINT64  RunStart = Run->first;
  UINT64  RunEnd   = RunStart + Run->second;
  UINT64  End      = Start + Length;

  mRuns.erase (Run);
  if (RunStart < Start) {
    mRuns[RunStart] = Start - RunStart;
  }

  if (End < RunEnd) {
    mRuns[End] = RunEnd - End;
  }
}

void
FreeRangeSet::Add (
  UINT64  Start,
  UINT64  Length
  )
{
  auto  Next = mRuns.lower_bound (Start);

  if (Next != mRuns.end () && Start + Length == Next->first) {
    Length += Next->second;
    Next    = mRuns.erase (Next);
  }

  if (Next != mRuns.begin ()) {
    auto  Previous = std::prev (Next);
    if (Previous->first + Previous->second == Start) {
      Previous->second += Length;
      return;
    }
  }

  mRuns[Start] = Length;
}

bool
FreeRangeSet::FindHighest (
  UINT64  Length,
  UINT64  Alignment,
  UINT64  Top,
  UINT64  &Start
  ) const
{
  for (auto Run = mRuns.rbegin (); Run != mRuns.rend (); ++Run) {
    UINT64  RunStart = Run->first;
    UINT64  RunEnd   = std::min (RunStart + Run->second, Top);

    if (RunEnd <= RunStart || RunEnd - RunStart < Length) {
      continue;
    }

    UINT64  Candidate = (RunEnd - Length) & ~(Alignment - 1);
    if (Candidate >= RunStart) {
      Start = Candidate;
      return true;
    }
  }

  return false;
}

UINT64
FreeRangeSet::Total () const
{
  UINT64  Total = 0;

  for (const auto &[Start, Length] : mRuns) {
    Total += Length;
  }

  return Total;
}

} // namespace Kov::Host
