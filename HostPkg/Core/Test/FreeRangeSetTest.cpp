/** @file
  The set of free ranges under long runs of takes and adds: the runs never
  overlap and are always merged, the counts kept beside them stay true, and
  the search finds exactly the place a walk down from the top would.
**/

#include <Core/FreeRangeSet.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace Kov::Host::Test {

namespace {

constexpr UINT64  kSpaceStart = 0x100000;
constexpr UINT64  kSpaceSize  = 0x40000;

/// The highest fit by a plain walk down the runs: what the search must
/// agree with.
bool
HighestByWalk (
  const FreeRangeSet  &Set,
  UINT64              Length,
  UINT64              Alignment,
  UINT64              Top,
  UINT64              &Start
  )
{
  const auto  &Runs = Set.Runs ();
  for (auto Run = Runs.rbegin (); Run != Runs.rend (); ++Run) {
    UINT64  RunEnd = std::min (Run->first + Run->second, Top);
    if (RunEnd > Run->first && RunEnd - Run->first >= Length) {
      UINT64  Candidate = (RunEnd - Length) & ~(Alignment - 1);
      if (Candidate >= Run->first) {
        Start = Candidate;
        return true;
      }
    }
  }

  return false;
}

struct TAKEN {
  UINT64    Start;
  UINT64    Length;
};

/// Checks the runs against the taken pieces: together they tile the space
/// exactly, no two runs touch, and Total and Largest agree with the runs.
void
ExpectConsistent (
  const FreeRangeSet        &Set,
  const std::vector<TAKEN>  &Taken
  )
{
  std::vector<TAKEN>  Pieces = Taken;
  UINT64              Total   = 0;
  UINT64              Largest = 0;
  UINT64              LastEnd = 0;

  for (const auto &[Start, Length] : Set.Runs ()) {
    ASSERT_GT (Length, 0u);
    ASSERT_TRUE (LastEnd == 0 || Start > LastEnd) << std::hex << "runs at " << Start << " overlap or were not merged";
    LastEnd = Start + Length;
    Total  += Length;
    Largest = std::max (Largest, Length);
    Pieces.push_back ({ Start, Length });
  }

  EXPECT_EQ (Set.Total (), Total);
  EXPECT_EQ (Set.Largest (), Largest);
  EXPECT_EQ (Set.Empty (), Set.Runs ().empty ());

  std::sort (Pieces.begin (), Pieces.end (), [] (const TAKEN &Left, const TAKEN &Right) { return Left.Start < Right.Start; });
  UINT64  Next = kSpaceStart;
  for (const TAKEN &Piece : Pieces) {
    ASSERT_EQ (Piece.Start, Next) << std::hex << "a hole or an overlap at " << Next;
    Next += Piece.Length;
  }

  EXPECT_EQ (Next, kSpaceStart + kSpaceSize);
}

} // namespace

TEST (FreeRangeSetTest, MergesNeighboursOnEverySide)
{
  struct CASE {
    UINT64    Start;
    UINT64    Length;
    size_t    Runs;      // afterwards
  };
  //
  // The space starts as [0, 0x100) taken in four pieces of 0x40; adding
  // them back in this order touches no neighbour, then one on the left,
  // one on the right, and both.
  //
  const CASE  Cases[] = {
    { 0x00, 0x40, 1 },
    { 0x80, 0x40, 2 },
    { 0xC0, 0x40, 2 },
    { 0x40, 0x40, 1 },
  };
  FreeRangeSet  Set;

  for (const CASE &Case : Cases) {
    Set.Add (Case.Start, Case.Length);
    EXPECT_EQ (Set.Runs ().size (), Case.Runs) << std::hex << Case.Start;
  }

  EXPECT_EQ (Set.Total (), 0x100u);
  EXPECT_EQ (Set.Largest (), 0x100u);
  Set.Take (0x10, 0x20);
  EXPECT_EQ (Set.Runs ().size (), 2u);
  EXPECT_EQ (Set.Largest (), 0xD0u);
  EXPECT_TRUE (Set.Contains (0x30, 0xD0));
  EXPECT_FALSE (Set.Contains (0x20, 0x20));
}

TEST (FreeRangeSetTest, SearchAgreesWithAWalkDownUnderRandomUse)
{
  //
  // Blocks of pool sizes (multiples of 8) and of page sizes with page
  // alignments and limits, taken where the search says and added back in
  // random order, so that the space is cut into many pieces of all sizes.
  //
  std::mt19937_64     Random (20261227);
  FreeRangeSet        Set;
  std::vector<TAKEN>  Taken;

  Set.Add (kSpaceStart, kSpaceSize);
  for (int Step = 0; Step < 20000; Step++) {
    bool    Pages     = Random () % 4 == 0;
    UINT64  Length    = Pages ? (1 + Random () % 4) * 0x1000 : (1 + Random () % 64) * 8;
    UINT64  Alignment = Pages ? (0x1000ull << (Random () % 3)) : 8;
    UINT64  Top       = (Random () % 3 == 0) ? kSpaceStart + (Random () % (kSpaceSize / 0x1000)) * 0x1000 : MAX_UINT64;

    UINT64  Expected = 0;
    UINT64  Start    = 0;
    bool    Fits     = HighestByWalk (Set, Length, Alignment, Top, Expected);
    ASSERT_EQ (Set.FindHighest (Length, Alignment, Top, Start), Fits) << "step " << Step;
    if (Fits) {
      ASSERT_EQ (Start, Expected) << "step " << Step;
    }

    //
    // Keep the space about half full: take while there is room, give back
    // more often as it fills.
    //
    bool  Give = !Taken.empty () && (!Fits || Random () % kSpaceSize < kSpaceSize - Set.Total ());
    if (Give) {
      size_t  Index = Random () % Taken.size ();
      Set.Add (Taken[Index].Start, Taken[Index].Length);
      Taken[Index] = Taken.back ();
      Taken.pop_back ();
    } else if (Fits) {
      Set.Take (Start, Length);
      Taken.push_back ({ Start, Length });
    }

    if (Step % 500 == 0) {
      ExpectConsistent (Set, Taken);
    }
  }

  ExpectConsistent (Set, Taken);
  for (const TAKEN &Piece : Taken) {
    Set.Add (Piece.Start, Piece.Length);
  }

  ASSERT_EQ (Set.Runs ().size (), 1u);
  EXPECT_EQ (Set.Runs ().begin ()->first, kSpaceStart);
  EXPECT_EQ (Set.Total (), kSpaceSize);
}

} // namespace Kov::Host::Test
