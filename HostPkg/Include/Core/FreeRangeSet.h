/** @file
  A set of free address ranges that merges neighbours: the free pages of the
  arena and the free space inside each pool chunk.

  The runs are kept twice, by address and by length, so that a search for
  the highest place that fits need not walk past every run too small for
  it: a pool chunk cut into thousands of small pieces is the common case.
**/

#ifndef HOST_CORE_FREE_RANGE_SET_H_
#define HOST_CORE_FREE_RANGE_SET_H_

#include <Base.h>

#include <map>
#include <set>
#include <utility>

namespace Kov::Host {

class FreeRangeSet {
public:
  /// Whether [Start, Start + Length) is wholly free.
  bool
  Contains (
    UINT64  Start,
    UINT64  Length
    ) const;

  /// Removes [Start, Start + Length), which must be wholly free.
  void
  Take (
    UINT64  Start,
    UINT64  Length
    );

  /// Adds [Start, Start + Length), which must not be free, merging it with
  /// free neighbours.
  void
  Add (
    UINT64  Start,
    UINT64  Length
    );

  /// The highest start of Length free bytes, aligned to Alignment (a power
  /// of two), that ends at or below Top.  False when there is none.
  bool
  FindHighest (
    UINT64  Length,
    UINT64  Alignment,
    UINT64  Top,
    UINT64  &Start
    ) const;

  /// The number of free bytes.
  UINT64
  Total () const
  {
    return mTotal;
  }

  /// The length of the longest free run (0 when nothing is free).
  UINT64
  Largest () const
  {
    return mBySize.empty () ? 0 : mBySize.rbegin ()->first;
  }

  bool
  Empty () const
  {
    return mRuns.empty ();
  }

  /// Free runs in address order: start -> length.
  const std::map<UINT64, UINT64> &
  Runs () const
  {
    return mRuns;
  }

private:
  using RUN = std::map<UINT64, UINT64>::iterator;

  void
  Insert (
    UINT64  Start,
    UINT64  Length
    );

  void
  Erase (
    RUN  Run
    );

  /// Makes Run the run [Start, Start + Length), which overlaps no other.
  void
  Replace (
    RUN     Run,
    UINT64  Start,
    UINT64  Length
    );

  std::map<UINT64, UINT64>                  mRuns;     // start -> length
  std::set<std::pair<UINT64, UINT64> >      mBySize;   // (length, start)
  UINT64                                    mTotal = 0;
};

} // namespace Kov::Host

#endif // HOST_CORE_FREE_RANGE_SET_H_
