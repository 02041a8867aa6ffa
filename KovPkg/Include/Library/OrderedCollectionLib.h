/** @file
  An ordered collection of caller-owned records, kept as a red-black tree.

  The collection orders the records it is given with the caller's
  UserStructCompare and finds them again by a standalone key with the
  caller's KeyCompare; both return a negative value, zero or a positive
  value like a string compare.  Two records that compare equal cannot both
  be stored, which is what lets the shell drop duplicate names while it
  sorts a file list.

  The collection owns its nodes and its SORT_TREE record, both taken from
  pool memory through the memory-allocation library that the image links;
  the records stay the caller's.  A node pointer stays valid until that node
  is deleted: no other insertion or deletion moves a record to another node.
**/

#ifndef KOV_ORDERED_COLLECTION_LIB_H_
#define KOV_ORDERED_COLLECTION_LIB_H_

#include <Base.h>

//
// Node colours.  They are enumerators rather than macros so that assertion
// texts quote them by name.
//
enum : UINT32 {
  RedBlackTreeRed   = 0,
  RedBlackTreeBlack = 1
};

typedef struct _SORT_TREE_NODE SORT_TREE_NODE;

struct _SORT_TREE_NODE {
  VOID              *UserStruct;
  SORT_TREE_NODE    *Parent;
  SORT_TREE_NODE    *Left;
  SORT_TREE_NODE    *Right;
  UINT32            Color;
};

/// Orders two stored records: negative when UserStruct1 sorts first, zero
/// when they are equal, positive when UserStruct2 sorts first.
typedef
INTN
(EFIAPI *SORT_TREE_USER_COMPARE)(
  IN CONST VOID  *UserStruct1,
  IN CONST VOID  *UserStruct2
  );

/// Orders a standalone key against a stored record, with the same sign
/// convention as SORT_TREE_USER_COMPARE.
typedef
INTN
(EFIAPI *SORT_TREE_KEY_COMPARE)(
  IN CONST VOID  *StandaloneKey,
  IN CONST VOID  *UserStruct
  );

typedef struct {
  SORT_TREE_NODE            *Root;
  SORT_TREE_USER_COMPARE    UserStructCompare;
  SORT_TREE_KEY_COMPARE     KeyCompare;
} SORT_TREE;

/// A new, empty collection; null when it cannot be allocated.
SORT_TREE *
OrderedCollectionInit (
  IN SORT_TREE_USER_COMPARE  UserStructCompare,
  IN SORT_TREE_KEY_COMPARE   KeyCompare
  );

/// Frees an empty collection; a collection that still holds nodes is an
/// assertion ("OrderedCollectionIsEmpty (Tree)").
VOID
OrderedCollectionUninit (
  IN SORT_TREE  *Tree
  );

/// TRUE when the collection holds no record.
BOOLEAN
OrderedCollectionIsEmpty (
  IN CONST SORT_TREE  *Tree
  );

/// Stores UserStruct.  RETURN_SUCCESS with the new node in *Node;
/// RETURN_ALREADY_STARTED when an equal record is stored already, with that
/// record's node in *Node and the collection unchanged;
/// RETURN_OUT_OF_RESOURCES when no node can be allocated (*Node untouched).
/// Node may be null when the caller does not need it.
RETURN_STATUS
OrderedCollectionInsert (
  IN OUT SORT_TREE       *Tree,
  OUT    SORT_TREE_NODE  **Node       OPTIONAL,
  IN     VOID            *UserStruct
  );

/// The node whose record equals StandaloneKey under KeyCompare; null when
/// there is none.
SORT_TREE_NODE *
OrderedCollectionFind (
  IN CONST SORT_TREE  *Tree,
  IN CONST VOID       *StandaloneKey
  );

/// The node of the first record in order; null when empty.
SORT_TREE_NODE *
OrderedCollectionMin (
  IN CONST SORT_TREE  *Tree
  );

/// The node of the last record in order; null when empty.
SORT_TREE_NODE *
OrderedCollectionMax (
  IN CONST SORT_TREE  *Tree
  );

/// The successor of Node in order; null for a null Node and for the last
/// node.
SORT_TREE_NODE *
TreeMinOrNext (
  IN CONST SORT_TREE_NODE  *Node
  );

/// The predecessor of Node in order; null for a null Node and for the first
/// node.
SORT_TREE_NODE *
TreeMaxOrPrev (
  IN CONST SORT_TREE_NODE  *Node
  );

/// Removes Node from the collection, frees it and returns its record.  Every
/// other node stays valid.
VOID *
OrderedCollectionDelete (
  IN OUT SORT_TREE       *Tree,
  IN     SORT_TREE_NODE  *Node
  );

/// The record stored in Node.
VOID *
OrderedCollectionUserStruct (
  IN CONST SORT_TREE_NODE  *Node
  );

#endif // KOV_ORDERED_COLLECTION_LIB_H_
