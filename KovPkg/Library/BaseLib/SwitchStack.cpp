/** @file
  Continuing on another stack: the early phase leaves temporary RAM this
  way.
**/

#include <Library/BaseLib.h>
#include <Library/DebugLib.h>

VOID
ChangeStack (
  IN SWITCH_STACK_ENTRY_POINT  EntryPoint,
  IN VOID                      *Context1 OPTIONAL,
  IN VOID                      *Context2 OPTIONAL,
  IN VOID                      *NewStack
  )
{
  ASSERT (EntryPoint != NULL);
  ASSERT (NewStack != NULL);
  ASSERT (((UINTN)NewStack & (sizeof(UINTN) - 1)) == 0);
  JumpToNewStack (EntryPoint, Context1, Context2, NewStack);
}
