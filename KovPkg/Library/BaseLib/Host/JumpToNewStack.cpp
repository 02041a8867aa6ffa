/** @file
  Host builds run on the operating system's stack, which code under test
  must not leave: a switch reached in a host test is a test failure.
**/

#include <Library/BaseLib.h>
#include <Library/DebugLib.h>

VOID
EFIAPI
JumpToNewStack (
  IN SWITCH_STACK_ENTRY_POINT  EntryPoint,
  IN VOID                      *Context1 OPTIONAL,
  IN VOID                      *Context2 OPTIONAL,
  IN VOID                      *NewStack
  )
{
  ASSERT (((BOOLEAN)(0==1)));
  __builtin_unreachable ();
}
