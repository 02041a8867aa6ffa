/** @file
  Colour test, child replacement and rotations of the red-black tree.
**/

#include "RedBlackTreeInternal.h"

// Relinks tree nodes in both directions, child and parent, and leaves recolouring to the callers.
// TreeRotate uses TreeReplaceChild to hang the risen child where the pivot hung, which also
// updates the root; the left and right variants only fix the side.
BOOLEAN
TreeNodeIsBlack (
  IN CONST SORT_TREE_NODE  *Node
  )
{
  return (BOOLEAN)(Node == NULL || Node->Color == RedBlackTreeBlack);
}

VOID
TreeReplaceChild (
  IN OUT SORT_TREE_NODE  *Parent      OPTIONAL,
  IN     SORT_TREE_NODE  *OldChild,
  IN OUT SORT_TREE_NODE  *NewChild    OPTIONAL,
  IN OUT SORT_TREE_NODE  **Root
  )
{
  if (NewChild != NULL) {
    NewChild->Parent = Parent;
  }

  if (Parent == NULL) {
    *Root = NewChild;
  } else if (Parent->Left == OldChild) {
    Parent->Left = NewChild;
  } else {
    Parent->Right = NewChild;
  }
}

// The child opposite Side must exist, as it is dereferenced. Rotating 10 left, with right child 20
// whose left child is 15, puts 20 on top, 10 to its left and 15 to the right of 10.
VOID
TreeRotate (
  IN OUT SORT_TREE_NODE  *Pivot,
  IN     TREE_SIDE       Side,
  IN OUT SORT_TREE_NODE  **Root
  )
{
  TREE_SIDE       Rising;
  SORT_TREE_NODE  *Child;
  SORT_TREE_NODE  *Inner;

  Rising = TreeOtherSide (Side);
  Child  = TreeChild (Pivot, Rising);
  Inner  = TreeChild (Child, Side);

  TreeSetChild (Pivot, Rising, Inner);
  if (Inner != NULL) {
    Inner->Parent = Pivot;
  }

  TreeReplaceChild (Pivot->Parent, Pivot, Child, Root);
  TreeSetChild (Child, Side, Pivot);
  Pivot->Parent = Child;
}

VOID
TreeRotateLeft (
  IN OUT SORT_TREE_NODE  *Pivot,
  IN OUT SORT_TREE_NODE  **Root
  )
{
  TreeRotate (Pivot, TreeSideLeft, Root);
}

VOID
TreeRotateRight (
  IN OUT SORT_TREE_NODE  *Pivot,
  IN OUT SORT_TREE_NODE  **Root
  )
{
  TreeRotate (Pivot, TreeSideRight, Root);
}
