/** @file
  State that the files of the command library share.
**/

#ifndef SHELL_COMMAND_LIB_INTERNAL_H_
#define SHELL_COMMAND_LIB_INTERNAL_H_

#include <Library/MemoryAllocationLib.h>
#include <Library/ShellCommandLib.h>

/// PoolFree for buffers that may never have been allocated: freeing null
/// through the boot services is an error.
inline VOID
FreeIfSet (
  IN VOID  *Buffer OPTIONAL
  )
{
  if (Buffer != NULL) {
    PoolFree (Buffer);
  }
}

/// The registry's lists, defined in their own files and emptied by
/// FreeCommandLibState.
extern LIST_LINK  mCommandRegistry;
extern LIST_LINK  mBuiltInAliases;
extern LIST_LINK  mMapList;
extern LIST_LINK  mScriptStack;
extern LIST_LINK  mOpenFileList;

/// Frees the profile list.
VOID
FreeProfileList (
  VOID
  );

/// Forgets the chosen collation protocol.
VOID
ForgetCollation (
  VOID
  );

/// Pops and frees every script still on the stack.
VOID
FreeScriptStack (
  VOID
  );

/// Frees every mapping and forgets the current one.
VOID
FreeMapList (
  VOID
  );

/// Frees a mapping node with its three strings.
VOID
FreeMapNode (
  IN SHELL_MAP_NODE  *Node
  );

#if defined (VORL_HOST_BUILD)
/// Puts the exit request and the echo flag back to their start values, so
/// that host tests start from a fresh image.
VOID
ResetExitAndEchoState (
  VOID
  );
#endif

/// The current script leaves the stack: unless an "exit /b" ended it, it
/// reports 0.
VOID
ScriptEnded (
  VOID
  );

#endif // SHELL_COMMAND_LIB_INTERNAL_H_
