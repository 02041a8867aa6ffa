/** @file
  The in-memory cache of shell variables: lookup, update and removal of
  single entries and the release of whole lists.  The store itself (the
  firmware's variables) is ShellVariableStore.cpp's.
**/

#include "ShellVariables.h"

#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/MemoryAllocationLib.h>

// Keeps shell variables as a linked list of nodes that each own a separately allocated key and
// value. Updates and removals go through one linear lookup by name, while a reload empties the
// list and refills it from the store. Nothing here writes to the store, so a caller that changes a
// variable has to update both. The head starts out linked to itself, which makes it a valid empty
// list before any set-up code runs.
LIST_LINK  mShellVarCache = { &mShellVarCache, &mShellVarCache };

static SHELL_VAR_NODE *
ShellVarNodeOf (
  IN LIST_LINK  *Link
  )
{
  return BASE_CR (Link, SHELL_VAR_NODE, Link);
}

VOID
FreeShellVarList (
  IN OUT LIST_LINK  *List
  )
{
  ASSERT (List != NULL);
  while (!IsListEmpty (List)) {
    SHELL_VAR_NODE  *Node = ShellVarNodeOf (GetFirstNode (List));

    ASSERT (Node != NULL);
    ListUnlink (&Node->Link);
    if (Node->Key != NULL) {
      PoolFree (Node->Key);
    }

    if (Node->Value != NULL) {
      PoolFree (Node->Value);
    }

    PoolFree (Node);
  }
}

// Returns the cache's own node, not a copy: its Value is freed when the variable is cached again,
// and the whole node when it is removed or the cache reloaded.
SHELL_VAR_NODE *
FindCachedShellVar (
  IN CONST CHAR16  *Key
  )
{
  if (Key == NULL) {
    return NULL;
  }

  for (LIST_LINK *Link = GetFirstNode (&mShellVarCache);
       !ListIsHead (&mShellVarCache, Link);
       Link = ListNext (&mShellVarCache, Link))
  {
    SHELL_VAR_NODE  *Node = ShellVarNodeOf (Link);

    if (WideStrCompare (Node->Key, Key) == 0) {
      return Node;
    }
  }

  return NULL;
}

EFI_STATUS
CacheShellVar (
  IN CONST CHAR16  *Key,
  IN CONST CHAR16  *Value,
  IN UINTN         ValueSize,
  IN UINT32        Attributes
  )
{
  if ((Key == NULL) || (Value == NULL) || (ValueSize == 0)) {
    return EFI_INVALID_PARAMETER;
  }

  //
  // One character more than asked for, zeroed, so that a value without its
  // terminator still reads as a string.
  //
  CHAR16  *NewValue = (CHAR16 *)PoolAllocZeroed (ValueSize + sizeof (CHAR16));

  if (NewValue == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }

  // ValueSize counts bytes: two characters without a terminator give 4, so 6 are allocated and the
  // last two stay zero. Copying before the old value is freed lets Value point into the entry
  // being replaced.
  CopyBytes (NewValue, Value, ValueSize);

  SHELL_VAR_NODE  *Node = FindCachedShellVar (Key);

  if (Node != NULL) {
    PoolFree (Node->Value);
    Node->Value      = NewValue;
    Node->Attributes = Attributes;
    return EFI_SUCCESS;
  }

  Node = (SHELL_VAR_NODE *)PoolAllocZeroed (sizeof (SHELL_VAR_NODE));
  if (Node != NULL) {
    Node->Key = (CHAR16 *)PoolAllocCopy (StrSize (Key), Key);
  }

  if ((Node == NULL) || (Node->Key == NULL)) {
    if (Node != NULL) {
      PoolFree (Node);
    }

    PoolFree (NewValue);
    return EFI_OUT_OF_RESOURCES;
  }

  Node->Value      = NewValue;
  Node->Attributes = Attributes;
  ListPushBack (&mShellVarCache, &Node->Link);
  return EFI_SUCCESS;
}

VOID
UncacheShellVar (
  IN CONST CHAR16  *Key OPTIONAL
  )
{
  SHELL_VAR_NODE  *Node;

  // A null Key finds nothing, so the loop ends at once and the cache is unchanged.
  while ((Node = FindCachedShellVar (Key)) != NULL) {
    ListUnlink (&Node->Link);
    PoolFree (Node->Key);
    PoolFree (Node->Value);
    PoolFree (Node);
  }
}

EFI_STATUS
ReloadShellVarCache (
  VOID
  )
{
  // Loading appends without looking for duplicates, so the old entries must go first. If loading
  // fails, the cache is left empty.
  FreeShellVarList (&mShellVarCache);
  return LoadShellVarList (&mShellVarCache);
}
