/** @file
  Removal from the ordered collection, with red-black rebalancing.
**/

#include <Library/DebugLib.h>
#include <Library/MemoryAllocationLib.h>

#include "RedBlackTreeInternal.h"

//
// Restores equal black heights after a black node left the position that
// Child (possibly null) now holds below Parent.  That position is one black
// node short; the shortage moves up by recolouring the sibling or is made
// good by rotations through the sibling.
//
static VOID
TreeDeleteRebalance (
  IN OUT SORT_TREE       *Tree,
  IN     SORT_TREE_NODE  *Child   OPTIONAL,
  IN     SORT_TREE_NODE  *Parent  OPTIONAL
  )
{
  SORT_TREE_NODE  *Sibling;
  SORT_TREE_NODE  *LeftNephew;
  SORT_TREE_NODE  *RightNephew;
  SORT_TREE_NODE  *FarNephew;
  TREE_SIDE       Side;
  TREE_SIDE       OtherSide;

  while (Child != Tree->Root && TreeNodeIsBlack (Child)) {
    //
    // Child may be null, so its side is told by comparing it with the left
    // child.  That cannot mislead: a short position has a sibling at least
    // one black node high, so Parent never has two null children here.
    //
    Side      = (Child == Parent->Left) ? TreeSideLeft : TreeSideRight;
    OtherSide = TreeOtherSide (Side);

    //
    // The other side is at least one black node high, so the sibling
    // exists.
    //
    Sibling = TreeChild (Parent, OtherSide);
    ASSERT (Sibling != NULL);
    if (Sibling->Color == RedBlackTreeRed) {
      Sibling->Color = RedBlackTreeBlack;
      Parent->Color  = RedBlackTreeRed;
      TreeRotate (Parent, Side, &Tree->Root);
      Sibling = TreeChild (Parent, OtherSide);
      ASSERT (Sibling != NULL);
    }

    ASSERT (Sibling->Color == RedBlackTreeBlack);

    LeftNephew  = Sibling->Left;
    RightNephew = Sibling->Right;
    if (TreeNodeIsBlack (LeftNephew) && TreeNodeIsBlack (RightNephew)) {
      Sibling->Color = RedBlackTreeRed;
      Child          = Parent;
      Parent         = Child->Parent;
      continue;
    }

    if (TreeNodeIsBlack (TreeChild (Sibling, OtherSide))) {
      //
      // Only the near nephew is red: turn it into the sibling, so that the
      // far nephew is red below.
      //
      TreeChild (Sibling, Side)->Color = RedBlackTreeBlack;
      Sibling->Color                   = RedBlackTreeRed;
      TreeRotate (Sibling, OtherSide, &Tree->Root);
      Sibling     = TreeChild (Parent, OtherSide);
      LeftNephew  = Sibling->Left;
      RightNephew = Sibling->Right;
    }

    if (Side == TreeSideLeft) {
      ASSERT (RightNephew != NULL);
      ASSERT (RightNephew->Color == RedBlackTreeRed);
      FarNephew = RightNephew;
    } else {
      ASSERT (LeftNephew != NULL);
      ASSERT (LeftNephew->Color == RedBlackTreeRed);
      FarNephew = LeftNephew;
    }

    Sibling->Color   = Parent->Color;
    Parent->Color    = RedBlackTreeBlack;
    FarNephew->Color = RedBlackTreeBlack;
    TreeRotate (Parent, Side, &Tree->Root);
    Child = Tree->Root;
  }

  if (Child != NULL) {
    Child->Color = RedBlackTreeBlack;
  }
}

VOID *
OrderedCollectionDelete (
  IN OUT SORT_TREE       *Tree,
  IN     SORT_TREE_NODE  *Node
  )
{
  VOID            *UserStruct;
  SORT_TREE_NODE  *Spliced;
  SORT_TREE_NODE  *Child;
  SORT_TREE_NODE  *Parent;
  UINT32          SplicedColor;

  UserStruct = Node->UserStruct;

  //
  // The node that leaves its position is Node itself when it has at most
  // one child, else its successor, which has no left child.
  //
  if (Node->Left == NULL || Node->Right == NULL) {
    Spliced = Node;
  } else {
    Spliced = TreeExtreme (Node->Right, TreeSideLeft);
  }

  Child        = (Spliced->Left != NULL) ? Spliced->Left : Spliced->Right;
  Parent       = Spliced->Parent;
  SplicedColor = Spliced->Color;
  TreeReplaceChild (Parent, Spliced, Child, &Tree->Root);

  if (Spliced != Node) {
    //
    // The successor's node is moved into Node's place with Node's colour,
    // rather than its record copied into Node, so that the caller's pointer
    // to the successor's node stays valid.
    //
    if (Parent == Node) {
      Parent = Spliced;
    }

    Spliced->Left  = Node->Left;
    Spliced->Right = Node->Right;
    Spliced->Color = Node->Color;
    if (Spliced->Left != NULL) {
      Spliced->Left->Parent = Spliced;
    }

    if (Spliced->Right != NULL) {
      Spliced->Right->Parent = Spliced;
    }

    TreeReplaceChild (Node->Parent, Node, Spliced, &Tree->Root);
  }

  if (SplicedColor == RedBlackTreeBlack) {
    TreeDeleteRebalance (Tree, Child, Parent);
  }

  PoolFree (Node);
  return UserStruct;
}
