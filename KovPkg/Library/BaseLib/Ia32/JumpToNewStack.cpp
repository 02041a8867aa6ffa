/** @file
  The stack switch itself, on IA-32: the entry finds its two arguments
  above a zero return address on the new stack, as if called from nowhere.
**/

#include <Library/BaseLib.h>

__attribute__ ((naked))
VOID
EFIAPI
JumpToNewStack (
  IN SWITCH_STACK_ENTRY_POINT  EntryPoint,
  IN VOID                      *Context1 OPTIONAL,
  IN VOID                      *Context2 OPTIONAL,
  IN VOID                      *NewStack
  )
{
  __asm__ (
    "movl  4(%esp), %eax\n"     // EntryPoint
    "movl  8(%esp), %ecx\n"     // Context1
    "movl  12(%esp), %edx\n"    // Context2
    "movl  16(%esp), %esp\n"    // NewStack
    "pushl %edx\n"
    "pushl %ecx\n"
    "pushl $0\n"
    "jmp   *%eax\n"
    );
}
