/** @file
  Rebalancing and walking primitives shared by the collection's routines.

  Every case of the red-black algorithms has a mirror image with left and
  right exchanged.  The routines here take the side as a value, so that one
  body serves both mirror images instead of two copies that could drift
  apart.
**/

#ifndef KOV_RED_BLACK_TREE_INTERNAL_H_
#define KOV_RED_BLACK_TREE_INTERNAL_H_

#include <Library/OrderedCollectionLib.h>

typedef enum {
  TreeSideLeft,
  TreeSideRight
} TREE_SIDE;

inline TREE_SIDE
TreeOtherSide (
  IN TREE_SIDE  Side
  )
{
  return (Side == TreeSideLeft) ? TreeSideRight : TreeSideLeft;
}

inline SORT_TREE_NODE *
TreeChild (
  IN CONST SORT_TREE_NODE  *Node,
  IN TREE_SIDE             Side
  )
{
  return (Side == TreeSideLeft) ? Node->Left : Node->Right;
}

inline VOID
TreeSetChild (
  IN OUT SORT_TREE_NODE  *Node,
  IN     TREE_SIDE       Side,
  IN     SORT_TREE_NODE  *Child  OPTIONAL
  )
{
  if (Side == TreeSideLeft) {
    Node->Left = Child;
  } else {
    Node->Right = Child;
  }
}

/// TRUE for a missing (null) child, which counts as black, or a black node.
BOOLEAN
TreeNodeIsBlack (
  IN CONST SORT_TREE_NODE  *Node
  );

/// Moves Pivot down to Side: the child on the other side takes Pivot's
/// place, Pivot becomes that child's Side child and takes over the child's
/// former Side subtree.  *Root follows when Pivot was the root.
VOID
TreeRotate (
  IN OUT SORT_TREE_NODE  *Pivot,
  IN     TREE_SIDE       Side,
  IN OUT SORT_TREE_NODE  **Root
  );

/// Lifts Pivot's right child into Pivot's place (TreeRotate to the left).
VOID
TreeRotateLeft (
  IN OUT SORT_TREE_NODE  *Pivot,
  IN OUT SORT_TREE_NODE  **Root
  );

/// Lifts Pivot's left child into Pivot's place (TreeRotate to the right).
VOID
TreeRotateRight (
  IN OUT SORT_TREE_NODE  *Pivot,
  IN OUT SORT_TREE_NODE  **Root
  );

/// Puts NewChild where OldChild hung below Parent (at the root when Parent
/// is null) and makes Parent NewChild's parent.
VOID
TreeReplaceChild (
  IN OUT SORT_TREE_NODE  *Parent      OPTIONAL,
  IN     SORT_TREE_NODE  *OldChild,
  IN OUT SORT_TREE_NODE  *NewChild    OPTIONAL,
  IN OUT SORT_TREE_NODE  **Root
  );

/// The last node reached from Node by following Side children: the minimum
/// (left) or maximum (right) of Node's subtree.
SORT_TREE_NODE *
TreeExtreme (
  IN SORT_TREE_NODE  *Node,
  IN TREE_SIDE       Side
  );

/// The in-order neighbour of Node towards Side: the successor for the
/// right, the predecessor for the left; null for a null Node and at the end.
SORT_TREE_NODE *
TreeStep (
  IN CONST SORT_TREE_NODE  *Node,
  IN TREE_SIDE             Side
  );

#endif // KOV_RED_BLACK_TREE_INTERNAL_H_
