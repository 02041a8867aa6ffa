/** @file
  The ordered collection against std::set, with the red-black invariants
  checked after every operation.
**/

#include <Library/MemoryAllocationLib.h>
#include <Library/OrderedCollectionLib.h>

#include <FakeMachine.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "../RedBlackTreeInternal.h"
#include "TestPool.h"

namespace {

// Runs the ordered collection on int records and holds it against a std::set model and the
// red-black rules. The fixture owns the records and gives each test a fresh tree, ordered by the
// two comparison callbacks. The model tests call CheckTree after their changes; it verifies links,
// order and colours before it walks the tree both ways. Where nothing may change, snapshots of the
// exact nodes are compared instead. TearDown empties the tree before releasing it, and expects the
// pool's live allocations to be back at the count SetUp found.
INTN
Sign (
  int  Left,
  int  Right
  )
{
  // Gives 1, 0 or -1; subtracting the values instead could overflow for ints that lie far apart.
  return (Left > Right) - (Left < Right);
}

INTN
EFIAPI
CompareRecords (
  IN CONST VOID  *UserStruct1,
  IN CONST VOID  *UserStruct2
  )
{
  return Sign (*static_cast<const int *>(UserStruct1), *static_cast<const int *>(UserStruct2));
}

// The key comes first: OrderedCollectionFind goes left on a negative result, so swapped arguments
// would send it down the wrong side. The order has to agree with CompareRecords, which is why both
// use Sign.
INTN
EFIAPI
CompareKeyToRecord (
  IN CONST VOID  *StandaloneKey,
  IN CONST VOID  *UserStruct
  )
{
  return Sign (*static_cast<const int *>(StandaloneKey), *static_cast<const int *>(UserStruct));
}

int
RecordValue (
  const SORT_TREE_NODE  *Node
  )
{
  return *static_cast<const int *>(OrderedCollectionUserStruct (Node));
}

//
// Checks one subtree: parent links, order within (Low, High), no red node
// with a red child, equal black heights.  Returns the subtree's black height
// (missing children count 1) or -1 with Error set.
//
int
CheckSubtree (
  const SORT_TREE_NODE  *Node,
  const SORT_TREE_NODE  *Parent,
  const int             *Low,
  const int             *High,
  std::string           &Error
  )
{
  if (Node == nullptr) {
    return 1;
  }

  std::ostringstream  Where;
  const int           Value = RecordValue (Node);

  Where << "node " << Value << ": ";
  if (Node->Parent != Parent) {
    Error = Where.str () + "parent link is wrong";
    return -1;
  }

  // The limits come from all ancestors, not just the parent. With 50 at the root and 20 to its
  // left, a 60 placed right of 20 suits its parent but breaks the High of 50. A null limit means
  // that side is open, and equal values count as out of order.
  if ((Low != nullptr && *Low >= Value) || (High != nullptr && Value >= *High)) {
    Error = Where.str () + "out of order";
    return -1;
  }

  if (Node->Color != RedBlackTreeRed && Node->Color != RedBlackTreeBlack) {
    Error = Where.str () + "colour is neither red nor black";
    return -1;
  }

  if (Node->Color == RedBlackTreeRed && !(TreeNodeIsBlack (Node->Left) && TreeNodeIsBlack (Node->Right))) {
    Error = Where.str () + "red node with a red child";
    return -1;
  }

  // The address of Value serves as a limit for the levels below; it stays valid because this call
  // outlives them.
  const int  LeftHeight = CheckSubtree (Node->Left, Node, Low, &Value, Error);
  if (LeftHeight < 0) {
    return -1;
  }

  const int  RightHeight = CheckSubtree (Node->Right, Node, &Value, High, Error);
  if (RightHeight < 0) {
    return -1;
  }

  if (LeftHeight != RightHeight) {
    Error = Where.str () + "black heights differ";
    return -1;
  }

  // A black leaf returns 2 and a red leaf 1, so a black node with one black leaf and one empty
  // side is caught as 2 against 1.
  return LeftHeight + (Node->Color == RedBlackTreeBlack ? 1 : 0);
}

//
// Every invariant of the tree, its contents against Expected in both walk
// directions, and the nodes the test holds against the records they carry.
// Returns "" when all hold.
//
std::string
CheckTree (
  const SORT_TREE                            *Tree,
  const std::set<int>                        &Expected,
  const std::map<int, SORT_TREE_NODE *>      &HeldNodes = {}
  )
{
  std::string  Error;

  // The root's colour needs its own check, because CheckSubtree accepts a red node as long as its
  // children are black.
  if (Tree->Root != nullptr) {
    if (Tree->Root->Parent != nullptr) {
      return "root has a parent";
    }

    if (Tree->Root->Color != RedBlackTreeBlack) {
      return "root is red";
    }
  }

  // The links are verified before the walks below, which follow child and parent pointers and
  // might never end on a damaged tree.
  if (CheckSubtree (Tree->Root, nullptr, nullptr, nullptr, Error) < 0) {
    return Error;
  }

  if ((OrderedCollectionIsEmpty (Tree) != FALSE) != Expected.empty ()) {
    return "emptiness differs";
  }

  std::vector<int>  Forward;
  for (SORT_TREE_NODE *Node = OrderedCollectionMin (Tree); Node != nullptr; Node = TreeMinOrNext (Node)) {
    Forward.push_back (RecordValue (Node));
  }

  if (Forward != std::vector<int>(Expected.begin (), Expected.end ())) {
    return "forward walk differs from the model";
  }

  std::vector<int>  Backward;
  for (SORT_TREE_NODE *Node = OrderedCollectionMax (Tree); Node != nullptr; Node = TreeMaxOrPrev (Node)) {
    Backward.push_back (RecordValue (Node));
  }

  if (Backward != std::vector<int>(Expected.rbegin (), Expected.rend ())) {
    return "backward walk differs from the model";
  }

  // Callers that keep no node pointers pass nothing, and the loop is then skipped.
  for (const auto &[Value, Node] : HeldNodes) {
    if (RecordValue (Node) != Value) {
      return "a held node carries another record: " + std::to_string (Value);
    }
  }

  return "";
}

//
// The tree's exact shape and colours, for "unchanged" checks.
//
using SHAPE = std::vector<std::tuple<const void *, const void *, const void *, const void *, UINT32> >;

void
AppendShape (
  const SORT_TREE_NODE  *Node,
  SHAPE                 &Shape
  )
{
  if (Node == nullptr) {
    return;
  }

  // Records addresses rather than values, parent before children, so two shapes are equal only if
  // the same nodes carry the same records in the same places.
  Shape.emplace_back (Node, Node->UserStruct, Node->Left, Node->Right, Node->Color);
  AppendShape (Node->Left, Shape);
  AppendShape (Node->Right, Shape);
}

SHAPE
ShapeOf (
  const SORT_TREE  *Tree
  )
{
  SHAPE  Shape;

  AppendShape (Tree->Root, Shape);
  return Shape;
}

int
TreeHeight (
  const SORT_TREE_NODE  *Node
  )
{
  // Counts nodes, not edges: an empty tree has height 0 and a single node height 1.
  return (Node == nullptr) ? 0 : 1 + std::max (TreeHeight (Node->Left), TreeHeight (Node->Right));
}

class OrderedCollectionTest : public ::testing::Test {
protected:
  void
  SetUp () override
  {
    Kov::Test::Pool::ResetFailures ();
    // Counted before the tree is allocated, so the collection itself has to be released too for
    // the numbers to match in TearDown.
    mLiveAtStart = Kov::Test::Pool::LiveAllocations ();
    std::iota (Values.begin (), Values.end (), 0);
    Tree = OrderedCollectionInit (CompareRecords, CompareKeyToRecord);
    ASSERT_NE (Tree, nullptr);
  }

  void
  TearDown () override
  {
    // The allocation failure test ends with its injected failure still set.
    Kov::Test::Pool::ResetFailures ();
    if (Tree != nullptr) {
      // OrderedCollectionUninit asserts that the tree is empty, and a test may end early with
      // nodes still in it.
      while (!OrderedCollectionIsEmpty (Tree)) {
        OrderedCollectionDelete (Tree, Tree->Root);
      }

      OrderedCollectionUninit (Tree);
    }

    EXPECT_EQ (Kov::Test::Pool::LiveAllocations (), mLiveAtStart) << "nodes leaked";
  }

  void
  InsertAll (
    const std::vector<int>  &Order
    )
  {
    for (int Value : Order) {
      // A failed check leaves only this helper, not the test that called it. Each value is also
      // its record's index, so it must lie between 0 and 1000.
      ASSERT_EQ (OrderedCollectionInsert (Tree, nullptr, &Values[Value]), RETURN_SUCCESS);
    }
  }

  // Records owned by the test; Values[i] == i.
  std::vector<int>    Values = std::vector<int>(1001);
  // Stays null if SetUp could not create the collection, which TearDown allows for.
  SORT_TREE           *Tree  = nullptr;

private:
  std::size_t    mLiveAtStart = 0;
};

TEST_F (OrderedCollectionTest, EmptyCollectionHasNoNodes) {
  int  Key = 5;

  EXPECT_TRUE (OrderedCollectionIsEmpty (Tree));
  EXPECT_EQ (OrderedCollectionMin (Tree), nullptr);
  EXPECT_EQ (OrderedCollectionMax (Tree), nullptr);
  EXPECT_EQ (OrderedCollectionFind (Tree, &Key), nullptr);
  EXPECT_EQ (TreeMinOrNext (nullptr), nullptr);
  EXPECT_EQ (TreeMaxOrPrev (nullptr), nullptr);
}

//
// Seeded random inserts, deletes and lookups, each checked against a
// std::set.  The test holds on to every node Insert returned and deletes
// through those pointers, so a deletion that moves records between nodes is
// caught.
//
class OrderedCollectionRandomTest : public OrderedCollectionTest,
                                    public ::testing::WithParamInterface<unsigned> {};

TEST_P (OrderedCollectionRandomTest, MatchesStdSet) {
  std::mt19937                     Random (GetParam ());
  std::set<int>                    Model;
  std::map<int, SORT_TREE_NODE *>  Nodes;
  // Few keys for many steps: with 4000 operations on 300 keys, refused duplicates and deletions of
  // stored keys come up often.
  constexpr int                    KeyRange   = 300;
  constexpr int                    Operations = 4000;

  for (int Step = 0; Step < Operations; Step++) {
    int             Key    = static_cast<int>(Random () % KeyRange);
    // Of ten values, 0 to 4 insert, 5 to 8 delete and 9 looks up, so insertions slightly outweigh
    // deletions.
    const unsigned  Choice = Random () % 10;
    const bool      Stored = Model.count (Key) != 0;

    if (Choice < 5) {
      SORT_TREE_NODE       *Node  = nullptr;
      const RETURN_STATUS  Status = OrderedCollectionInsert (Tree, &Node, &Values[Key]);
      if (Stored) {
        ASSERT_EQ (Status, RETURN_ALREADY_STARTED) << "step " << Step;
        // A refused insert still sets the node pointer, to the node already holding the key.
        ASSERT_EQ (Node, Nodes[Key]) << "step " << Step;
      } else {
        ASSERT_EQ (Status, RETURN_SUCCESS) << "step " << Step;
        ASSERT_NE (Node, nullptr);
        ASSERT_EQ (OrderedCollectionUserStruct (Node), &Values[Key]);
        Model.insert (Key);
        Nodes[Key] = Node;
      }
    } else if (Choice < 9) {
      if (Stored) {
        ASSERT_EQ (OrderedCollectionDelete (Tree, Nodes[Key]), &Values[Key]) << "step " << Step;
        Model.erase (Key);
        Nodes.erase (Key);
      } else {
        // Deletion takes a node, not a key, so for an absent key there is nothing to delete and
        // the step becomes a lookup that must fail.
        ASSERT_EQ (OrderedCollectionFind (Tree, &Key), nullptr) << "step " << Step;
      }
    } else {
      ASSERT_EQ (OrderedCollectionFind (Tree, &Key), Stored ? Nodes[Key] : nullptr) << "step " << Step;
    }

    // Checking after every step pins a failure to the operation that caused it, and the seed in
    // the message lets the same sequence be run again.
    ASSERT_EQ (CheckTree (Tree, Model, Nodes), "") << "after step " << Step << " (seed " << GetParam () << ")";
  }
}

INSTANTIATE_TEST_SUITE_P (Seeds, OrderedCollectionRandomTest, ::testing::Values (1u, 7u, 42u, 2024u, 65537u));

//
// Insertion orders that degenerate an unbalanced tree into a list.  The
// in-order walk must give the values back sorted, every root-to-leaf path
// must hold the same number of black nodes, and the height stays within the
// red-black bound 2 log2 (n + 1).
//
TEST_F (OrderedCollectionTest, DegenerateInsertOrdersStayBalanced) {
  struct {
    const char    *Name;
    bool          Descending;
    bool          Alternating;
  } const  Cases[] = {
    { "ascending 1 to 1000",  false, false },
    { "descending",           true,  false },
    { "outside in",           false, true  },
  };

  for (const auto &Case : Cases) {
    SCOPED_TRACE (Case.Name);
    std::vector<int>  Order (1000);
    std::iota (Order.begin (), Order.end (), 1);
    if (Case.Descending) {
      std::reverse (Order.begin (), Order.end ());
    }

    if (Case.Alternating) {
      std::vector<int>  Zigzag;
      // Takes values from both ends in turn: 1, 1000, 2, 999 and so on to 500, 501. The indices
      // then cross and the loop stops; the inner test keeps a middle element from being added
      // twice when the count is odd.
      for (std::size_t Low = 0, High = Order.size () - 1; Low <= High; Low++, High--) {
        Zigzag.push_back (Order[Low]);
        if (Low != High) {
          Zigzag.push_back (Order[High]);
        }
      }

      Order = Zigzag;
    }

    InsertAll (Order);
    ASSERT_EQ (CheckTree (Tree, std::set<int>(Order.begin (), Order.end ())), "");
    // For 1000 nodes the bound is about 19.9, so a height of 19 passes, while a tree degenerated
    // into a list would have 1000.
    EXPECT_LE (TreeHeight (Tree->Root), 2 * std::log2 (1000 + 1));
    EXPECT_EQ (RecordValue (OrderedCollectionMin (Tree)), 1);
    EXPECT_EQ (RecordValue (OrderedCollectionMax (Tree)), 1000);

    // The cases share the fixture's tree, and the next one would have its values refused as
    // duplicates if these stayed.
    while (!OrderedCollectionIsEmpty (Tree)) {
      OrderedCollectionDelete (Tree, Tree->Root);
    }
  }
}

TEST_F (OrderedCollectionTest, EqualRecordIsRefusedWithTheStoredNode) {
  InsertAll ({ 50, 20, 80, 10, 30, 70, 90, 25 });
  int             Key       = 30;
  SORT_TREE_NODE  *Stored   = OrderedCollectionFind (Tree, &Key);
  const SHAPE     Before    = ShapeOf (Tree);
  // Equal in value but at another address, so the test can tell whether the stored record was
  // replaced by the new one.
  int             Twin      = 30;
  SORT_TREE_NODE  *Returned = nullptr;

  ASSERT_NE (Stored, nullptr);
  EXPECT_EQ (OrderedCollectionInsert (Tree, &Returned, &Twin), RETURN_ALREADY_STARTED);
  EXPECT_EQ (Returned, Stored);
  EXPECT_EQ (OrderedCollectionUserStruct (Returned), &Values[30]) << "the stored record must stay";
  EXPECT_EQ (ShapeOf (Tree), Before);

  // Without a node pointer the refusal is the same.
  EXPECT_EQ (OrderedCollectionInsert (Tree, nullptr, &Twin), RETURN_ALREADY_STARTED);
  EXPECT_EQ (ShapeOf (Tree), Before);
}

TEST_F (OrderedCollectionTest, DeletingEveryNodeInRandomOrderEmptiesTheTree) {
  std::mt19937      Random (99);
  std::vector<int>  Order (600);
  std::iota (Order.begin (), Order.end (), 0);
  std::shuffle (Order.begin (), Order.end (), Random);

  std::set<int>                    Model (Order.begin (), Order.end ());
  std::map<int, SORT_TREE_NODE *>  Nodes;
  for (int Value : Order) {
    SORT_TREE_NODE  *Node = nullptr;
    ASSERT_EQ (OrderedCollectionInsert (Tree, &Node, &Values[Value]), RETURN_SUCCESS);
    Nodes[Value] = Node;
  }

  // Shuffled again, so that the order of deletion has no relation to the order of insertion.
  std::shuffle (Order.begin (), Order.end (), Random);
  for (int Value : Order) {
    ASSERT_EQ (OrderedCollectionDelete (Tree, Nodes[Value]), &Values[Value]);
    Model.erase (Value);
    Nodes.erase (Value);
    ASSERT_EQ (CheckTree (Tree, Model, Nodes), "") << "after deleting " << Value;
  }

  EXPECT_TRUE (OrderedCollectionIsEmpty (Tree));
  EXPECT_EQ (Tree->Root, nullptr);
  EXPECT_EQ (OrderedCollectionMin (Tree), nullptr);
  EXPECT_EQ (OrderedCollectionMax (Tree), nullptr);
}

TEST_F (OrderedCollectionTest, AllocationFailureLeavesTheTreeUnchanged) {
  InsertAll ({ 4, 2, 6 });
  const SHAPE     Before = ShapeOf (Tree);
  // Its address serves as a recognisable value: an insert that stored null or any other node on
  // failure would be noticed.
  SORT_TREE_NODE  Marker = {};
  SORT_TREE_NODE  *Node  = &Marker;

  // With 0, the very next allocation is expected to fail, and the setting also has to hold for the
  // OrderedCollectionInit call at the end. It is set after InsertAll, which needs its three nodes.
  Kov::Test::Pool::FailAfter (0);
  EXPECT_EQ (OrderedCollectionInsert (Tree, &Node, &Values[5]), RETURN_OUT_OF_RESOURCES);
  EXPECT_EQ (Node, &Marker) << "the node pointer is untouched";
  EXPECT_EQ (ShapeOf (Tree), Before);
  EXPECT_EQ (OrderedCollectionInit (CompareRecords, CompareKeyToRecord), nullptr);
}

TEST_F (OrderedCollectionTest, TearingDownANonEmptyCollectionAsserts) {
  InsertAll ({ 1 });
  // TearDown goes on to empty and release the same tree, so this relies on the assertion ending
  // the call before PoolFree is reached.
  EXPECT_ASSERTION (OrderedCollectionUninit (Tree), "OrderedCollectionIsEmpty (Tree)");
}

//
// Rotations on a hand-built subtree P (A, C (B, D)) hanging at the root or
// below a grandparent on either side: a left rotation lifts C, the right
// rotation that follows restores the original links.
//
TEST_F (OrderedCollectionTest, RotationsRelinkChildrenParentsAndRoot) {
  enum HANG { AtRoot, LeftOfGrandParent, RightOfGrandParent };

  for (HANG Hang : { AtRoot, LeftOfGrandParent, RightOfGrandParent }) {
    SCOPED_TRACE (static_cast<int>(Hang));
    // These nodes live on the stack and are linked by hand; they never enter the fixture's tree,
    // which stays empty for TearDown.
    SORT_TREE_NODE  G = {}, P = {}, A = {}, B = {}, C = {}, D = {};
    SORT_TREE_NODE  *Root;

    P.Left = &A;
    A.Parent = &P;
    P.Right  = &C;
    C.Parent = &P;
    C.Left   = &B;
    B.Parent = &C;
    C.Right  = &D;
    D.Parent = &C;
    if (Hang == AtRoot) {
      Root = &P;
    } else {
      Root     = &G;
      P.Parent = &G;
      (Hang == LeftOfGrandParent ? G.Left : G.Right) = &P;
    }

    // After the left rotation C stands where P stood: it becomes the root if P was, and otherwise
    // hangs below G, which stays the root.
    SORT_TREE_NODE *const  ExpectedParent = (Hang == AtRoot) ? nullptr : &G;
    SORT_TREE_NODE *const  ExpectedRoot   = (Hang == AtRoot) ? &C : &G;

    TreeRotateLeft (&P, &Root);
    EXPECT_EQ (Root, ExpectedRoot);
    EXPECT_EQ (C.Parent, ExpectedParent);
    if (Hang != AtRoot) {
      EXPECT_EQ (Hang == LeftOfGrandParent ? G.Left : G.Right, &C);
    }

    EXPECT_EQ (C.Left, &P);
    EXPECT_EQ (C.Right, &D);
    EXPECT_EQ (P.Parent, &C);
    EXPECT_EQ (P.Left, &A);
    // B changes sides, from C's left to P's right. It lies between P and C in order, so the
    // sequence A, P, B, C, D is the same before and after.
    EXPECT_EQ (P.Right, &B);
    EXPECT_EQ (B.Parent, &P);
    EXPECT_EQ (D.Parent, &C);

    // The pivot is now C, the node on top; turning it down to the right lifts P back.
    TreeRotateRight (&C, &Root);
    EXPECT_EQ (Root, (Hang == AtRoot) ? &P : &G);
    EXPECT_EQ (P.Parent, ExpectedParent);
    EXPECT_EQ (P.Left, &A);
    EXPECT_EQ (P.Right, &C);
    EXPECT_EQ (C.Parent, &P);
    EXPECT_EQ (C.Left, &B);
    EXPECT_EQ (B.Parent, &C);
    EXPECT_EQ (C.Right, &D);
  }
}

TEST_F (OrderedCollectionTest, MissingChildCountsAsBlack) {
  SORT_TREE_NODE  Red   = {};
  SORT_TREE_NODE  Black = {};

  Red.Color   = RedBlackTreeRed;
  Black.Color = RedBlackTreeBlack;
  EXPECT_TRUE (TreeNodeIsBlack (nullptr));
  EXPECT_TRUE (TreeNodeIsBlack (&Black));
  EXPECT_FALSE (TreeNodeIsBlack (&Red));
}

//
// Trees whose black heights were broken behind the collection's back: the
// deletion's sibling checks catch them.
//
TEST_F (OrderedCollectionTest, DeletionDetectsBrokenBlackHeights) {
  struct NODE_SPEC {
    int       Value;
    int       Parent;     // -1 for the root
    bool      Red;
  };

  // In the first case, removing black 1 leaves the left side of 2 short of a black node with no
  // sibling to repair it from. In the second, the sibling 4 is red, so the usual repair rotates it
  // up and brings its inner child 3 beside the gap; 3 would have to be black there, but is red.
  struct {
    // Parents must be listed before their children, since the building loop looks up each parent
    // among the nodes already built.
    std::vector<NODE_SPEC>    Nodes;
    int                       Delete;
    const char                *Assertion;
  } const  Cases[] = {
    // A black leaf without a sibling.
    { { { 2, -1, false }, { 1, 2, false } }, 1, "Sibling != ((void *) 0)" },
    // A red sibling whose inner child is red as well.
    { { { 2, -1, false }, { 1, 2, false }, { 4, 2, true }, { 3, 4, true }, { 5, 4, false } },
      1, "Sibling->Color == RedBlackTreeBlack" },
  };

  for (const auto &Case : Cases) {
    SCOPED_TRACE (Case.Assertion);
    std::map<int, SORT_TREE_NODE *>  Built;
    for (const NODE_SPEC &Spec : Case.Nodes) {
      // Taken from the pool because the nodes go back through PoolFree, and zeroed so that links
      // not set below are null.
      auto  *Node = static_cast<SORT_TREE_NODE *>(PoolAllocZeroed (sizeof (SORT_TREE_NODE)));
      Node->UserStruct = &Values[Spec.Value];
      Node->Color      = Spec.Red ? RedBlackTreeRed : RedBlackTreeBlack;
      Built[Spec.Value] = Node;
      if (Spec.Parent < 0) {
        // Written straight into the tree, as OrderedCollectionInsert would rebalance and never
        // produce these shapes.
        Tree->Root = Node;
      } else {
        SORT_TREE_NODE  *Parent = Built.at (Spec.Parent);
        Node->Parent = Parent;
        (Spec.Value < Spec.Parent ? Parent->Left : Parent->Right) = Node;
      }
    }

    EXPECT_ASSERTION (OrderedCollectionDelete (Tree, Built.at (Case.Delete)), Case.Assertion);

    // The deletion stopped half-way; the nodes are freed by hand.
    for (const auto &Entry : Built) {
      // Every node is freed here, the one being deleted included, so the assertion has to fire
      // before the deletion releases it.
      PoolFree (Entry.second);
    }

    // The root would otherwise point at freed memory, which TearDown would then try to delete
    // from.
    Tree->Root = nullptr;
  }
}

} // namespace
