/** @file
  The loop variables of a running script ("%a" and its value), kept in the
  script's list for the command-line expansion to replace.  Their names
  compare case-sensitively: %a and %A are two loops.
**/

#include <Library/BaseLib.h>
#include <Library/MemoryAllocationLib.h>

#include "UefiShellLevel1CommandsLib.h"

namespace {

// Keeps each loop variable as a heap record in a list the caller owns, with a linear, exact-name
// search behind the existence test, the update and the removal. Setting a name that is present
// replaces its value in place, so the list gains no duplicates this way. Records own copies of
// both strings, and removal releases them with the record.
SHELL_ALIAS_RECORD *
FindLoopVariable (
  IN CONST CHAR16     *Name,
  IN CONST LIST_LINK  *List
  )
{
  LIST_LINK  *Link;

  for (Link = GetFirstNode (List); !ListIsHead (List, Link); Link = ListNext (List, Link)) {
    SHELL_ALIAS_RECORD  *Variable = BASE_CR (Link, SHELL_ALIAS_RECORD, Link);

    if (WideStrCompare (Variable->Alias, Name) == 0) {
      return Variable;
    }
  }

  return NULL;
}

} // namespace

BOOLEAN
LoopVariableExists (
  IN CONST CHAR16     *Name,
  IN CONST LIST_LINK  *List
  )
{
  return (BOOLEAN)(FindLoopVariable (Name, List) != NULL);
}

EFI_STATUS
SetLoopVariable (
  IN     CONST CHAR16  *Name,
  IN     CONST CHAR16  *Value,
  IN OUT LIST_LINK     *List
  )
{
  SHELL_ALIAS_RECORD  *Variable;
  CHAR16              *ValueCopy;

  // Copied before the old value is freed: a failed allocation leaves the variable as it was, and
  // Value may even point at the text being replaced.
  ValueCopy = static_cast<CHAR16 *>(PoolAllocCopy (StrSize (Value), Value));
  if (ValueCopy == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }

  Variable = FindLoopVariable (Name, List);
  if (Variable != NULL) {
    PoolFree (Variable->CommandString);
    Variable->CommandString = ValueCopy;
    return EFI_SUCCESS;
  }

  Variable = static_cast<SHELL_ALIAS_RECORD *>(PoolAllocZeroed (sizeof (SHELL_ALIAS_RECORD)));
  if (Variable != NULL) {
    Variable->Alias = static_cast<CHAR16 *>(PoolAllocCopy (StrSize (Name), Name));
  }

  // Covers failure of either allocation; nothing is linked yet, so freeing the pieces leaves the
  // list unchanged.
  if ((Variable == NULL) || (Variable->Alias == NULL)) {
    if (Variable != NULL) {
      PoolFree (Variable);
    }

    PoolFree (ValueCopy);
    return EFI_OUT_OF_RESOURCES;
  }

  Variable->CommandString = ValueCopy;
  ListPushBack (List, &Variable->Link);
  return EFI_SUCCESS;
}

BOOLEAN
RemoveLoopVariable (
  IN     CONST CHAR16  *Name,
  IN OUT LIST_LINK     *List
  )
{
  SHELL_ALIAS_RECORD  *Variable;

  Variable = FindLoopVariable (Name, List);
  if (Variable == NULL) {
    return FALSE;
  }

  // The link lies inside the record, so it must leave the list before the record is freed.
  ListUnlink (&Variable->Link);
  PoolFree (Variable->CommandString);
  PoolFree (Variable->Alias);
  PoolFree (Variable);
  return TRUE;
}
