/** @file
  The host model behind the machine layer (host builds only).

  A test installs a MACHINE_MODEL whose members answer port reads, CPUID and
  MSR reads and observe writes and breakpoints.  Members left null behave as
  absent hardware: reads of ports give all ones, CPUID and MSRs give zero,
  writes are dropped.  Without a model, a breakpoint or a dead loop aborts
  the process, since nothing could continue after them.
**/

#ifndef KOV_MACHINE_MODEL_H_
#define KOV_MACHINE_MODEL_H_

#include <Library/MachineLib.h>

typedef struct {
  UINT32 (*PortRead)(VOID *Context, UINT16 Port, UINTN Width);
  VOID (*PortWrite)(VOID *Context, UINT16 Port, UINTN Width, UINT32 Value);
  // String I/O; when null, the model falls back to Count single accesses
  // through PortRead/PortWrite, so a test can tell the two apart.
  VOID (*PortReadString)(VOID *Context, UINT16 Port, UINTN Width, UINTN Count, VOID *Buffer);
  VOID (*PortWriteString)(VOID *Context, UINT16 Port, UINTN Width, UINTN Count, CONST VOID *Buffer);
  VOID (*Cpuid)(VOID *Context, UINT32 Leaf, UINT32 SubLeaf, MACHINE_CPUID_REGISTERS *Registers);
  UINT64 (*ReadMsr)(VOID *Context, UINT32 Index);
  VOID (*WriteMsr)(VOID *Context, UINT32 Index, UINT64 Value);
  // Called for the breakpoint instruction and for a dead loop.  A test model
  // usually throws from here so that the code under test is left.
  VOID (*Breakpoint)(VOID *Context);
  VOID (*DeadLoop)(VOID *Context);
  // Called for the pause instruction of a spin loop; a test model throws
  // from here to leave a spin that would otherwise never end.
  VOID (*Pause)(VOID *Context);
  VOID      *Context;
} MACHINE_MODEL;

/// Installs Model (null restores absent hardware) and returns the previous one.
CONST MACHINE_MODEL *
MachineModelInstall (
  IN CONST MACHINE_MODEL  *Model
  );

#endif // KOV_MACHINE_MODEL_H_
