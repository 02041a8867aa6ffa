/** @file
  The machine layer: the privileged instructions the library needs.

  Firmware images execute the real instructions.  Host builds link a model
  instead (MachineModel.h), which unit tests set up: a debug port that is
  present or absent, memory encryption on or off, a breakpoint that a test
  can observe.  Nothing above this layer knows which of the two it runs on.
**/

#ifndef KOV_MACHINE_LIB_H_
#define KOV_MACHINE_LIB_H_

#include <Base.h>

typedef struct {
  UINT32    Eax;
  UINT32    Ebx;
  UINT32    Ecx;
  UINT32    Edx;
} MACHINE_CPUID_REGISTERS;

/// CPUID with the given leaf and sub-leaf.
VOID
MachineCpuid (
  IN  UINT32                   Leaf,
  IN  UINT32                   SubLeaf,
  OUT MACHINE_CPUID_REGISTERS  *Registers
  );

UINT64
MachineReadMsr64 (
  IN UINT32  Index
  );

VOID
MachineWriteMsr64 (
  IN UINT32  Index,
  IN UINT64  Value
  );

UINT8
MachinePortRead8 (
  IN UINT16  Port
  );

UINT16
MachinePortRead16 (
  IN UINT16  Port
  );

UINT32
MachinePortRead32 (
  IN UINT16  Port
  );

VOID
MachinePortWrite8 (
  IN UINT16  Port,
  IN UINT8   Value
  );

VOID
MachinePortWrite16 (
  IN UINT16  Port,
  IN UINT16  Value
  );

VOID
MachinePortWrite32 (
  IN UINT16  Port,
  IN UINT32  Value
  );

//
// Repeated string I/O (rep ins / rep outs) of Count elements of Width bytes
// (1, 2 or 4), with the direction flag cleared first.
//
VOID
MachinePortReadString (
  IN  UINT16  Port,
  IN  UINTN   Width,
  IN  UINTN   Count,
  OUT VOID    *Buffer
  );

VOID
MachinePortWriteString (
  IN UINT16      Port,
  IN UINTN       Width,
  IN UINTN       Count,
  IN CONST VOID  *Buffer
  );

//
// The descriptor-table register as sidt stores it and lidt loads it: a
// 16-bit limit followed by the base of the processor's word size.
//
#pragma pack(push, 1)
typedef struct {
  UINT16    Limit;
  UINTN     Base;
} MACHINE_DESCRIPTOR_REGISTER;
#pragma pack(pop)

static_assert (sizeof (MACHINE_DESCRIPTOR_REGISTER) == 2 + sizeof (UINTN), "MACHINE_DESCRIPTOR_REGISTER layout");

/// sidt: the interrupt descriptor table register.  In host builds the model
/// keeps a register of its own, zero until MachineWriteIdtr sets it.
VOID
MachineReadIdtr (
  OUT MACHINE_DESCRIPTOR_REGISTER  *Idtr
  );

/// lidt: loads the interrupt descriptor table register.
VOID
MachineWriteIdtr (
  IN CONST MACHINE_DESCRIPTOR_REGISTER  *Idtr
  );

/// The breakpoint instruction (int3).
VOID
MachineBreakpoint (
  VOID
  );

/// Spins forever with the pause instruction.
[[noreturn]]
VOID
MachineDeadLoop (
  VOID
  );

/// The pause instruction.
VOID
MachinePause (
  VOID
  );

#endif // KOV_MACHINE_LIB_H_
