/** @file
  Life cycle, lookup and in-order walk of the ordered collection.
**/

#include <Library/DebugLib.h>
#include <Library/MemoryAllocationLib.h>

#include "RedBlackTreeInternal.h"

SORT_TREE *
OrderedCollectionInit (
  IN SORT_TREE_USER_COMPARE  UserStructCompare,
  IN SORT_TREE_KEY_COMPARE   KeyCompare
  )
{
  SORT_TREE  *Tree;

  Tree = (SORT_TREE *)PoolAllocZeroed (sizeof (SORT_TREE));
  if (Tree == NULL) {
    return NULL;
  }

  Tree->Root              = NULL;
  Tree->UserStructCompare = UserStructCompare;
  Tree->KeyCompare        = KeyCompare;
  return Tree;
}

VOID
OrderedCollectionUninit (
  IN SORT_TREE  *Tree
  )
{
  //
  // The collection cannot free the caller's records, so tearing down a
  // collection that still holds some would lose them with their nodes.
  //
  ASSERT (OrderedCollectionIsEmpty (Tree));
  PoolFree (Tree);
}

BOOLEAN
OrderedCollectionIsEmpty (
  IN CONST SORT_TREE  *Tree
  )
{
  return (BOOLEAN)(Tree->Root == NULL);
}

VOID *
OrderedCollectionUserStruct (
  IN CONST SORT_TREE_NODE  *Node
  )
{
  return Node->UserStruct;
}

SORT_TREE_NODE *
OrderedCollectionFind (
  IN CONST SORT_TREE  *Tree,
  IN CONST VOID       *StandaloneKey
  )
{
  SORT_TREE_NODE  *Node;
  INTN            Result;

  Node = Tree->Root;
  while (Node != NULL) {
    Result = Tree->KeyCompare (StandaloneKey, Node->UserStruct);
    if (Result == 0) {
      return Node;
    }

    Node = (Result < 0) ? Node->Left : Node->Right;
  }

  return NULL;
}

SORT_TREE_NODE *
TreeExtreme (
  IN SORT_TREE_NODE  *Node,
  IN TREE_SIDE       Side
  )
{
  SORT_TREE_NODE  *Next;

  for (Next = TreeChild (Node, Side); Next != NULL; Next = TreeChild (Node, Side)) {
    Node = Next;
  }

  return Node;
}

SORT_TREE_NODE *
TreeStep (
  IN CONST SORT_TREE_NODE  *Node,
  IN TREE_SIDE             Side
  )
{
  SORT_TREE_NODE        *Walk;
  CONST SORT_TREE_NODE  *Child;

  if (Node == NULL) {
    return NULL;
  }

  //
  // The nearest node of the subtree on Side, when there is one.
  //
  Walk = TreeChild (Node, Side);
  if (Walk != NULL) {
    return TreeExtreme (Walk, TreeOtherSide (Side));
  }

  //
  // Otherwise the nearest ancestor whose subtree on the other side holds
  // Node.
  //
  Child = Node;
  Walk  = Node->Parent;
  while (Walk != NULL && Child == TreeChild (Walk, Side)) {
    Child = Walk;
    Walk  = Walk->Parent;
  }

  return Walk;
}

SORT_TREE_NODE *
OrderedCollectionMin (
  IN CONST SORT_TREE  *Tree
  )
{
  return (Tree->Root == NULL) ? NULL : TreeExtreme (Tree->Root, TreeSideLeft);
}

SORT_TREE_NODE *
OrderedCollectionMax (
  IN CONST SORT_TREE  *Tree
  )
{
  return (Tree->Root == NULL) ? NULL : TreeExtreme (Tree->Root, TreeSideRight);
}

SORT_TREE_NODE *
TreeMinOrNext (
  IN CONST SORT_TREE_NODE  *Node
  )
{
  return TreeStep (Node, TreeSideRight);
}

SORT_TREE_NODE *
TreeMaxOrPrev (
  IN CONST SORT_TREE_NODE  *Node
  )
{
  return TreeStep (Node, TreeSideLeft);
}
