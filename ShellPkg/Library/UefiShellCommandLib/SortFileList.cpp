/** @file
  Sorting a file list by name, case-insensitively, with the entries whose
  name is already listed moved aside.
**/

#include <Library/BaseLib.h>
#include <Library/DebugLib.h>
#include <Library/OrderedCollectionLib.h>
#include <Library/SortLib.h>

#include "UefiShellCommandLibInternal.h"

namespace {

/// One distinct name and the entries that carry it.  The name pointer
/// comes first, so that CollationCompare can compare records through
/// pointers to them as it compares a pointer to a name pointer.
typedef struct {
  CONST CHAR16    *Name;
  LIST_LINK       SameNameList;
} UNIQUE_NAME;

INTN
EFIAPI
CompareUniqueNames (
  IN CONST VOID  *UserStruct1,
  IN CONST VOID  *UserStruct2
  )
{
  return CollationCompare (UserStruct1, UserStruct2);
}

INTN
EFIAPI
CompareKeyToUniqueName (
  IN CONST VOID  *StandaloneKey,
  IN CONST VOID  *UserStruct
  )
{
  return CollationCompare (StandaloneKey, UserStruct);
}

CONST CHAR16 *
NameOf (
  IN CONST EFI_SHELL_FILE_INFO  *Entry,
  IN UINT32                     Order
  )
{
  return (Order == 0) ? Entry->FileName : Entry->FullName;
}

EFI_SHELL_FILE_INFO *
EntryOfLink (
  IN LIST_LINK  *Link
  )
{
  return BASE_CR (Link, EFI_SHELL_FILE_INFO, Link);
}

/// Deletes every record of the tree (freeing each) and the tree.
VOID
FreeUniqueNames (
  IN SORT_TREE  *Tree
  )
{
  SORT_TREE_NODE  *Node;
  UNIQUE_NAME     *Record;

  while ((Node = OrderedCollectionMin (Tree)) != NULL) {
    Record = (UNIQUE_NAME *)OrderedCollectionDelete (Tree, Node);
    ASSERT (IsListEmpty (&Record->SameNameList));
    PoolFree (Record);
  }

  OrderedCollectionUninit (Tree);
}

} // namespace

EFI_STATUS
SortFileListUnique (
  IN OUT EFI_SHELL_FILE_INFO  **FileList,
  OUT    EFI_SHELL_FILE_INFO  **Duplicates OPTIONAL,
  IN     UINT32               Order
  )
{
  SORT_TREE            *Tree;
  SORT_TREE_NODE       *TreeNode;
  LIST_LINK            *List;
  LIST_LINK            *Link;
  LIST_LINK            *Next;
  UNIQUE_NAME          *Record;
  CONST CHAR16         *Name;
  EFI_SHELL_FILE_INFO  *DuplicateHead;
  RETURN_STATUS        Status;

  if (Duplicates != NULL) {
    *Duplicates = NULL;
  }

  if (FileList == NULL) {
    return EFI_SUCCESS;
  }

  if (*FileList == NULL) {
    return EFI_INVALID_PARAMETER;
  }

  Tree = OrderedCollectionInit (CompareUniqueNames, CompareKeyToUniqueName);
  if (Tree == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }

  List = &(*FileList)->Link;
  for (Link = GetFirstNode (List); !ListIsHead (List, Link); Link = ListNext (List, Link)) {
    Record = (UNIQUE_NAME *)PoolAlloc (sizeof (*Record));
    if (Record == NULL) {
      FreeUniqueNames (Tree);
      return EFI_OUT_OF_RESOURCES;
    }

    Record->Name = NameOf (EntryOfLink (Link), Order);
    ListInit (&Record->SameNameList);
    Status = OrderedCollectionInsert (Tree, NULL, Record);
    if (Status == RETURN_SUCCESS) {
      continue;
    }

    PoolFree (Record);
    if (Status == RETURN_OUT_OF_RESOURCES) {
      FreeUniqueNames (Tree);
      return EFI_OUT_OF_RESOURCES;
    }

    ASSERT (Status == RETURN_ALREADY_STARTED);
  }

  DuplicateHead = NULL;
  if (Duplicates != NULL) {
    DuplicateHead = (EFI_SHELL_FILE_INFO *)PoolAllocZeroed (sizeof (*DuplicateHead));
    if (DuplicateHead == NULL) {
      FreeUniqueNames (Tree);
      return EFI_OUT_OF_RESOURCES;
    }

    ListInit (&DuplicateHead->Link);
  }

  //
  // Every entry moves to the bucket of its name, in list order, so that
  // the first entry of each name is the one that stays in the list.
  //
  for (Link = GetFirstNode (List); !ListIsHead (List, Link); Link = Next) {
    Next     = ListNext (List, Link);
    Name     = NameOf (EntryOfLink (Link), Order);
    TreeNode = OrderedCollectionFind (Tree, &Name);
    ASSERT (TreeNode != NULL);
    if (TreeNode == NULL) {
      continue;
    }

    ListUnlink (Link);
    ListPushBack (&((UNIQUE_NAME *)OrderedCollectionUserStruct (TreeNode))->SameNameList, Link);
  }

  for (TreeNode = OrderedCollectionMin (Tree); TreeNode != NULL; TreeNode = TreeMinOrNext (TreeNode)) {
    Record = (UNIQUE_NAME *)OrderedCollectionUserStruct (TreeNode);
    Link   = GetFirstNode (&Record->SameNameList);
    ListUnlink (Link);
    ListPushBack (List, Link);
    while (!IsListEmpty (&Record->SameNameList)) {
      Link = GetFirstNode (&Record->SameNameList);
      ListUnlink (Link);
      ListPushBack ((DuplicateHead != NULL) ? &DuplicateHead->Link : List, Link);
    }
  }

  FreeUniqueNames (Tree);
  if (DuplicateHead != NULL) {
    if (IsListEmpty (&DuplicateHead->Link)) {
      PoolFree (DuplicateHead);
      DuplicateHead = NULL;
    }

    *Duplicates = DuplicateHead;
  }

  return EFI_SUCCESS;
}
