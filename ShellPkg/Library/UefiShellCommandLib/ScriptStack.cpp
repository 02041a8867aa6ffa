/** @file
  The stack of running scripts, newest first.
**/

#include <Library/BaseLib.h>
#include <Library/DebugLib.h>

#include "UefiShellCommandLibInternal.h"

namespace {

typedef struct {
  LIST_LINK              Link;
  SHELL_SCRIPT_RECORD    *Script;
} SHELL_SCRIPT_STACK_NODE;

/// Unlinks and frees every node of List with the buffers FreeEntry frees.
template <typename TYPE, typename FREE_ENTRY>
VOID
FreeList (
  IN OUT LIST_LINK   *List,
  IN     FREE_ENTRY  FreeEntry
  )
{
  LIST_LINK  *Node;

  while (!IsListEmpty (List)) {
    Node = GetFirstNode (List);
    ListUnlink (Node);
    FreeEntry (BASE_CR (Node, TYPE, Link));
    PoolFree (BASE_CR (Node, TYPE, Link));
  }
}

} // namespace

LIST_LINK  mScriptStack = { &mScriptStack, &mScriptStack };

SHELL_SCRIPT_RECORD *
CurrentScript (
  VOID
  )
{
  if (IsListEmpty (&mScriptStack)) {
    return NULL;
  }

  return BASE_CR (GetFirstNode (&mScriptStack), SHELL_SCRIPT_STACK_NODE, Link)->Script;
}

SHELL_SCRIPT_RECORD *
PushOrPopScript (
  IN SHELL_SCRIPT_RECORD  *Script OPTIONAL
  )
{
  SHELL_SCRIPT_STACK_NODE  *Node;

  if (Script != NULL) {
    Node = (SHELL_SCRIPT_STACK_NODE *)PoolAllocZeroed (sizeof (*Node));
    if (Node == NULL) {
      return NULL;
    }

    Node->Script = Script;
    ListPushFront (&mScriptStack, &Node->Link);
    return CurrentScript ();
  }

  if (IsListEmpty (&mScriptStack)) {
    return NULL;
  }

  Node = BASE_CR (GetFirstNode (&mScriptStack), SHELL_SCRIPT_STACK_NODE, Link);
  ListUnlink (&Node->Link);
  ScriptEnded ();
  FreeScriptRecord (Node->Script);
  PoolFree (Node);
  return CurrentScript ();
}

VOID
FreeScriptRecord (
  IN SHELL_SCRIPT_RECORD  *Script OPTIONAL
  )
{
  UINTN  Index;

  if (Script == NULL) {
    return;
  }

  //
  // Only the first ten arguments are ever filled, while Argc keeps the full
  // count: the entries beyond are null and must be passed over.
  //
  if (Script->Argv != NULL) {
    for (Index = 0; Index < Script->Argc; Index++) {
      FreeIfSet (Script->Argv[Index]);
    }

    PoolFree (Script->Argv);
  }

  //
  // A record whose lists were never set up (all zero) has nothing linked.
  //
  if (Script->Lines.ForwardLink != NULL) {
    FreeList<SHELL_SCRIPT_LINE> (&Script->Lines, [] (SHELL_SCRIPT_LINE *Line) {
      FreeIfSet (Line->Text);
      FreeIfSet (Line->State);
    });
  }

  if (Script->LoopVariables.ForwardLink != NULL) {
    FreeList<SHELL_ALIAS_RECORD> (&Script->LoopVariables, [] (SHELL_ALIAS_RECORD *Variable) {
      FreeIfSet (Variable->CommandString);
      FreeIfSet (Variable->Alias);
    });
  }

  FreeIfSet (Script->ScriptName);
  PoolFree (Script);
}

VOID
FreeScriptStack (
  VOID
  )
{
  while (CurrentScript () != NULL) {
    PushOrPopScript (NULL);
  }
}
