/** @file
  Insertion into the ordered collection, with red-black rebalancing.
**/

#include <Library/DebugLib.h>
#include <Library/MemoryAllocationLib.h>

#include "RedBlackTreeInternal.h"

//
// Restores the invariants after Child was linked as a red leaf: the only
// possible fault is a red node with a red parent, which is pushed up the
// tree by recolouring or resolved by at most two rotations.
//
static VOID
TreeInsertRebalance (
  IN OUT SORT_TREE       *Tree,
  IN     SORT_TREE_NODE  *Child
  )
{
  SORT_TREE_NODE  *Parent;
  SORT_TREE_NODE  *GrandParent;
  SORT_TREE_NODE  *Uncle;
  TREE_SIDE       Side;

  //
  // A red parent is never the root, so the grandparent exists.
  //
  while (Child->Parent != NULL && Child->Parent->Color == RedBlackTreeRed) {
    Parent      = Child->Parent;
    GrandParent = Parent->Parent;
    Side        = (Parent == GrandParent->Left) ? TreeSideLeft : TreeSideRight;
    Uncle       = TreeChild (GrandParent, TreeOtherSide (Side));

    if (!TreeNodeIsBlack (Uncle)) {
      Parent->Color      = RedBlackTreeBlack;
      Uncle->Color       = RedBlackTreeBlack;
      GrandParent->Color = RedBlackTreeRed;
      Child              = GrandParent;
      continue;
    }

    if (Child == TreeChild (Parent, TreeOtherSide (Side))) {
      //
      // An inner grandchild is first turned into an outer one, so that the
      // rotation at the grandparent below lifts the middle value.
      //
      Child = Parent;
      TreeRotate (Child, Side, &Tree->Root);
      Parent = Child->Parent;
      ASSERT (GrandParent == Parent->Parent);
    }

    Parent->Color      = RedBlackTreeBlack;
    GrandParent->Color = RedBlackTreeRed;
    TreeRotate (GrandParent, TreeOtherSide (Side), &Tree->Root);
  }

  Tree->Root->Color = RedBlackTreeBlack;
}

RETURN_STATUS
OrderedCollectionInsert (
  IN OUT SORT_TREE       *Tree,
  OUT    SORT_TREE_NODE  **Node       OPTIONAL,
  IN     VOID            *UserStruct
  )
{
  SORT_TREE_NODE  *Parent;
  SORT_TREE_NODE  *Walk;
  SORT_TREE_NODE  *NewNode;
  TREE_SIDE       Side;
  INTN            Result;

  Parent = NULL;
  Side   = TreeSideLeft;
  for (Walk = Tree->Root; Walk != NULL; Walk = TreeChild (Walk, Side)) {
    Result = Tree->UserStructCompare (UserStruct, Walk->UserStruct);
    if (Result == 0) {
      if (Node != NULL) {
        *Node = Walk;
      }

      return RETURN_ALREADY_STARTED;
    }

    Parent = Walk;
    Side   = (Result < 0) ? TreeSideLeft : TreeSideRight;
  }

  NewNode = (SORT_TREE_NODE *)PoolAllocZeroed (sizeof (SORT_TREE_NODE));
  if (NewNode == NULL) {
    return RETURN_OUT_OF_RESOURCES;
  }

  NewNode->UserStruct = UserStruct;
  NewNode->Parent     = Parent;
  NewNode->Left       = NULL;
  NewNode->Right      = NULL;
  NewNode->Color      = RedBlackTreeRed;
  if (Parent == NULL) {
    Tree->Root = NewNode;
  } else {
    TreeSetChild (Parent, Side, NewNode);
  }

  TreeInsertRebalance (Tree, NewNode);

  if (Node != NULL) {
    *Node = NewNode;
  }

  return RETURN_SUCCESS;
}
