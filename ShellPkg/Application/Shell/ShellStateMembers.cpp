/** @file
  The shell protocol's status queries and page-break control, and the list
  of strings that members hand out and the shell frees after each command
  line.
**/

#include "ShellProtocolMembers.h"

#include "Shell.h"

#include <Library/BaseLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/ShellCommandLib.h>

BOOLEAN
EFIAPI
BatchIsActive (
  VOID
  )
{
  return (BOOLEAN)(CurrentScript () != NULL);
}

BOOLEAN
EFIAPI
IsRootShell (
  VOID
  )
{
  return ShellInfoObject.RootInstance;
}

VOID
EFIAPI
EnablePageBreak (
  VOID
  )
{
  ShellInfoObject.PageBreakEnabled = TRUE;
}

VOID
EFIAPI
DisablePageBreak (
  VOID
  )
{
  ShellInfoObject.PageBreakEnabled = FALSE;
}

BOOLEAN
EFIAPI
GetPageBreak (
  VOID
  )
{
  return ShellInfoObject.PageBreakEnabled;
}

VOID *
TrackBufferToFree (
  IN VOID  *Buffer OPTIONAL
  )
{
  if (Buffer == NULL) {
    return NULL;
  }

  //
  // A string that cannot be tracked would never be freed; the caller
  // reports it as not available instead of leaking it.
  //
  SHELL_PENDING_FREE_NODE  *Node = (SHELL_PENDING_FREE_NODE *)PoolAllocZeroed (sizeof (SHELL_PENDING_FREE_NODE));

  if (Node == NULL) {
    PoolFree (Buffer);
    return NULL;
  }

  Node->Buffer = Buffer;
  ListPushBack (&ShellInfoObject.PendingFreeList, &Node->Link);
  return Buffer;
}
