/** @file
  Unit tests of the doubly linked list.
**/

#include <Library/BaseLib.h>

#include <FakeMachine.h>

#include <functional>
#include <vector>

namespace {

// The expected orders in the tests below are written for exactly four entries, and Shape() uses
// this count as the bound that stops a broken walk. A change here means revising those tables too.
constexpr int  kEntryCount = 4;

//
// A head and four entries.  Shape() walks the list both ways and checks
// every link against its neighbour, so a test that compares shapes also
// checks that the list is well formed.
//
class ListTest : public ::testing::Test {
protected:
  void
  SetUp () override
  {
    // Only the head is set up. The links of the entries stay uninitialised until a push writes
    // them, so a test must not follow the links of an entry it has not pushed.
    ListInit (&Head);
  }

  void
  PushAll ()
  {
    // Pushing at the back in array order makes list order equal index order, so Shape() gives 0,
    // 1, 2, 3 afterwards. The head must be empty first, because pushing an entry that is already
    // linked would corrupt the ring.
    for (LIST_LINK &Entry : Entries) {
      ListPushBack (&Head, &Entry);
    }
  }

  int
  IndexOf (
    const LIST_LINK  *Link
    )
  {
    // Entries are told apart by address, as the links carry no payload. A foreign link is recorded
    // as a failure that does not stop the test, and -1 then shows up in the shape.
    for (int Index = 0; Index < kEntryCount; Index++) {
      if (Link == &Entries[Index]) {
        return Index;
      }
    }

    ADD_FAILURE () << "link " << Link << " is neither the head nor an entry";
    return -1;
  }

  std::vector<int>
  Shape ()
  {
    std::vector<int>  Forward;
    std::vector<int>  Backward;

    for (LIST_LINK *Link = Head.ForwardLink; Link != &Head; Link = Link->ForwardLink) {
      // The neighbour may be the head itself, so these two checks also cover the links that close
      // the ring at both ends.
      EXPECT_EQ (Link->ForwardLink->BackLink, Link);
      EXPECT_EQ (Link->BackLink->ForwardLink, Link);
      Forward.push_back (IndexOf (Link));
      // At most four different entries can be linked, so a fifth step means a cycle that bypasses
      // the head. Without the break the walk would never end.
      if (Forward.size () > kEntryCount) {
        ADD_FAILURE () << "the forward walk does not come back to the head";
        break;
      }
    }

    for (LIST_LINK *Link = Head.BackLink; Link != &Head; Link = Link->BackLink) {
      // Inserting at the front turns the backward visit 3, 2, 1, 0 into 0, 1, 2, 3, which can be
      // compared directly with the forward walk.
      Backward.insert (Backward.begin (), IndexOf (Link));
      if (Backward.size () > kEntryCount) {
        ADD_FAILURE () << "the backward walk does not come back to the head";
        break;
      }
    }

    EXPECT_EQ (Forward, Backward) << "the two directions disagree";
    return Forward;
  }

  LIST_LINK    Head;
  LIST_LINK    Entries[kEntryCount];
};

TEST_F (ListTest, InitialisedHeadIsEmpty) {
  EXPECT_EQ (ListInit (&Head), &Head);
  EXPECT_TRUE (IsListEmpty (&Head));
  // An empty list answers with the head and not with null, so callers have to test the result with
  // ListIsHead before they treat it as an entry.
  EXPECT_EQ (GetFirstNode (&Head), &Head);
  EXPECT_TRUE (ListIsHead (&Head, GetFirstNode (&Head)));
  EXPECT_EQ (Shape (), std::vector<int>{});
}

TEST_F (ListTest, PushFrontAndBackPlaceEntriesAtEitherEnd) {
  // Both pushes return the list head, not the entry. Entry 1 goes in first, 0 is put before it and
  // 2 after it, which gives 0, 1, 2.
  EXPECT_EQ (ListPushBack (&Head, &Entries[1]), &Head);
  EXPECT_EQ (ListPushFront (&Head, &Entries[0]), &Head);
  ListPushBack (&Head, &Entries[2]);

  EXPECT_FALSE (IsListEmpty (&Head));
  EXPECT_EQ (Shape (), (std::vector<int>{ 0, 1, 2 }));
}

TEST_F (ListTest, WalkVisitsEntriesInOrderAndEndsAtHead) {
  PushAll ();

  EXPECT_EQ (GetFirstNode (&Head), &Entries[0]);
  EXPECT_EQ (ListNext (&Head, &Entries[1]), &Entries[2]);
  EXPECT_EQ (ListPrevious (&Head, &Entries[1]), &Entries[0]);
  // Stepping before the first entry or past the last one lands on the head.
  EXPECT_EQ (ListPrevious (&Head, &Entries[0]), &Head);
  EXPECT_TRUE (ListIsHead (&Head, ListNext (&Head, &Entries[kEntryCount - 1])));
  EXPECT_FALSE (ListIsHead (&Head, &Entries[0]));
}

TEST_F (ListTest, UnlinkJoinsNeighboursAndKeepsEntryLinks) {
  PushAll ();

  EXPECT_EQ (ListUnlink (&Entries[1]), &Entries[2]);
  EXPECT_EQ (Shape (), (std::vector<int>{ 0, 2, 3 }));
  // The removed entry still points at its former neighbours, although they no longer point back at
  // it.
  EXPECT_EQ (Entries[1].ForwardLink, &Entries[2]);
  EXPECT_EQ (Entries[1].BackLink, &Entries[0]);

  EXPECT_EQ (ListUnlink (&Entries[3]), &Head);
  EXPECT_EQ (Shape (), (std::vector<int>{ 0, 2 }));
}

TEST_F (ListTest, UnlinkOfOnlyEntryEmptiesList) {
  ListPushBack (&Head, &Entries[0]);

  EXPECT_EQ (ListUnlink (&Entries[0]), &Head);
  EXPECT_TRUE (IsListEmpty (&Head));
  // The backward link is checked as well, so that both directions are known to have returned to
  // the head.
  EXPECT_EQ (Head.BackLink, &Head);
}

struct EXCHANGE_CASE {
  int                 First;
  int                 Second;
  std::vector<int>    Expected;
};

TEST_F (ListTest, ExchangeSwapsPlaces) {
  // Adjacent pairs are the delicate ones: there a neighbour link of one entry is the other entry,
  // so swapping the links blindly would leave an entry pointing at itself.
  const EXCHANGE_CASE  Cases[] = {
    { 1, 2, { 0, 2, 1, 3 } },   // second directly follows first
    { 2, 1, { 0, 2, 1, 3 } },   // first directly follows second
    { 0, 3, { 3, 1, 2, 0 } },   // first and last
    { 3, 0, { 3, 1, 2, 0 } },   // last and first
    { 0, 2, { 2, 1, 0, 3 } },   // apart
    { 3, 1, { 0, 3, 2, 1 } },   // apart, backwards
    { 2, 2, { 0, 1, 2, 3 } },   // the same entry
  };

  for (const EXCHANGE_CASE &Case : Cases) {
    SCOPED_TRACE (::testing::Message () << "exchange " << Case.First << " and " << Case.Second);
    // Each expected order starts from 0, 1, 2, 3, so the list is rebuilt to undo the previous
    // exchange.
    ListInit (&Head);
    PushAll ();

    EXPECT_EQ (ListExchange (&Entries[Case.First], &Entries[Case.Second]), &Entries[Case.Second]);
    EXPECT_EQ (Shape (), Case.Expected);
  }
}

TEST_F (ListTest, ExchangeInTwoEntryListGoesBothWays) {
  //
  // With two entries each one is both the other's successor and (through
  // the head) its predecessor's predecessor.
  //
  ListPushBack (&Head, &Entries[0]);
  ListPushBack (&Head, &Entries[1]);

  // The same call is made twice: at first entry 0 precedes entry 1, the second time it follows it,
  // and the original order comes back.
  ListExchange (&Entries[0], &Entries[1]);
  EXPECT_EQ (Shape (), (std::vector<int>{ 1, 0 }));
  ListExchange (&Entries[0], &Entries[1]);
  EXPECT_EQ (Shape (), (std::vector<int>{ 0, 1 }));
}

// Expression is compared with the text of the failed check after macro expansion, which is why
// NULL appears as ((void *) 0). Rewording a check in the library means changing this table.
struct ASSERTION_CASE {
  const char                  *Name;
  std::function<void (void)>  Run;
  const char                  *Expression;
};

TEST_F (ListTest, BrokenListsAreAssertions) {
  // HalfSet has a valid forward link, so it gets past the ForwardLink check and reaches the one on
  // BackLink, which Unset can never do.
  LIST_LINK             Unset   = { nullptr, nullptr };
  LIST_LINK             HalfSet = { &Head, nullptr };
  const ASSERTION_CASE  Cases[] = {
    { "init of null",            [] { ListInit (nullptr); },                          "ListHead != ((void *) 0)"          },
    { "push front on null",      [&] { ListPushFront (nullptr, &Entries[0]); },       "List != ((void *) 0)"              },
    { "push back unset",         [&] { ListPushBack (&Unset, &Entries[0]); },         "List->ForwardLink != ((void *) 0)" },
    { "first node of half set",  [&] { GetFirstNode (&HalfSet); },                    "List->BackLink != ((void *) 0)"    },
    { "next in unset",           [&] { ListNext (&Unset, &Entries[0]); },             "List->ForwardLink != ((void *) 0)" },
    { "previous in null",        [&] { ListPrevious (nullptr, &Entries[0]); },        "List != ((void *) 0)"              },
    { "is empty of unset",       [&] { IsListEmpty (&Unset); },                       "List->ForwardLink != ((void *) 0)" },
    { "is head of null",         [&] { ListIsHead (nullptr, &Head); },                "List != ((void *) 0)"              },
    { "unlink of empty head",    [&] { ListUnlink (&Head); },                         "!IsListEmpty (Entry)"              },
    { "unlink of unset",         [&] { ListUnlink (&Unset); },                        "List->ForwardLink != ((void *) 0)" },
    { "exchange of unset",       [&] { ListExchange (&Unset, &Entries[0]); },         "List->ForwardLink != ((void *) 0)" },
  };

  for (const ASSERTION_CASE &Case : Cases) {
    SCOPED_TRACE (Case.Name);
    EXPECT_ASSERTION (Case.Run (), Case.Expression);
  }

  EXPECT_TRUE (IsListEmpty (&Head)) << "a failed check must not change the list";
}

} // namespace
