/** @file
  The set of free ranges.
**/

#include <Core/FreeRangeSet.h>

#include <algorithm>
#include <iterator>

namespace Kov::Host {

namespace {

/// Where Length bytes aligned to Alignment start at the highest in the run
/// [RunStart, RunStart + RunLength) below Top; false when they do not fit.
bool
HighestFit (
  UINT64  RunStart,
  UINT64  RunLength,
  UINT64  Length,
  UINT64  Alignment,
  UINT64  Top,
  UINT64  &Start
  )
{
  UINT64  RunEnd = std::min (RunStart + RunLength, Top);

  if (RunEnd <= RunStart || RunEnd - RunStart < Length) {
    return false;
  }

  UINT64  Candidate = (RunEnd - Length) & ~(Alignment - 1);
  if (Candidate < RunStart) {
    return false;
  }

  Start = Candidate;
  return true;
}

} // namespace

void
FreeRangeSet::Insert (
  UINT64  Start,
  UINT64  Length
  )
{
  mRuns[Start] = Length;
  mBySize.insert ({ Length, Start });
  mTotal += Length;
}

void
FreeRangeSet::Erase (
  RUN  Run
  )
{
  mBySize.erase ({ Run->second, Run->first });
  mTotal -= Run->second;
  mRuns.erase (Run);
}

void
FreeRangeSet::Replace (
  RUN     Run,
  UINT64  Start,
  UINT64  Length
  )
{
  //
  // The nodes are moved rather than freed and made again: a pool block
  // taken or freed is one such change, and it happens all the time.
  //
  auto  BySize = mBySize.extract ({ Run->second, Run->first });
  BySize.value () = { Length, Start };
  mBySize.insert (std::move (BySize));
  mTotal = mTotal - Run->second + Length;
  if (Run->first == Start) {
    Run->second = Length;
    return;
  }

  auto  ByStart = mRuns.extract (Run);
  ByStart.key ()    = Start;
  ByStart.mapped () = Length;
  mRuns.insert (std::move (ByStart));
}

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

  if (RunStart < Start) {
    Replace (Run, RunStart, Start - RunStart);
    if (End < RunEnd) {
      Insert (End, RunEnd - End);
    }
  } else if (End < RunEnd) {
    Replace (Run, End, RunEnd - End);
  } else {
    Erase (Run);
  }
}

void
FreeRangeSet::Add (
  UINT64  Start,
  UINT64  Length
  )
{
  auto  Next        = mRuns.lower_bound (Start);
  bool  JoinsNext   = Next != mRuns.end () && Start + Length == Next->first;
  auto  Previous    = (Next != mRuns.begin ()) ? std::prev (Next) : mRuns.end ();
  bool  JoinsBefore = Previous != mRuns.end () && Previous->first + Previous->second == Start;

  if (JoinsBefore) {
    UINT64  Joined = Previous->second + Length;
    if (JoinsNext) {
      Joined += Next->second;
      Erase (Next);
    }

    Replace (Previous, Previous->first, Joined);
  } else if (JoinsNext) {
    Replace (Next, Start, Length + Next->second);
  } else {
    Insert (Start, Length);
  }
}

bool
FreeRangeSet::FindHighest (
  UINT64  Length,
  UINT64  Alignment,
  UINT64  Top,
  UINT64  &Start
  ) const
{
  //
  // Two walks in step: down from Top by address, where the first fit is
  // the answer, and through the runs long enough for Length, where the
  // highest fit is the answer once they are all seen.  Whichever ends
  // first decides, so a search costs the shorter of the two: few steps for
  // a small block (most runs fit) and for a large one (few runs are long
  // enough).
  //
  auto    Down  = mRuns.lower_bound (Top);
  auto    Long  = mBySize.lower_bound ({ Length, 0 });
  bool    Found = false;
  UINT64  Best  = 0;

  while (Long != mBySize.end () && Down != mRuns.begin ()) {
    UINT64  Candidate;
    if (HighestFit (Long->second, Long->first, Length, Alignment, Top, Candidate) && (!Found || Candidate > Best)) {
      Best  = Candidate;
      Found = true;
    }

    ++Long;
    --Down;
    if (HighestFit (Down->first, Down->second, Length, Alignment, Top, Candidate)) {
      Start = Candidate;
      return true;
    }
  }

  //
  // Either every long enough run was seen, or every run below Top was (and
  // none fitted, so Found is false).
  //
  if (Found) {
    Start = Best;
  }

  return Found;
}

} // namespace Kov::Host
