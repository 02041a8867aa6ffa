/** @file
  The machine layer in host builds: every instruction is answered by the
  installed MACHINE_MODEL (see MachineModel.h).
**/

#include <Library/MachineModel.h>

#include <stdlib.h>

namespace {

// Answers CPUID, MSR, port and stop requests through a table of optional callbacks, which get the
// model's Context back. Without a model, or with the callback null, port reads return all ones,
// CPUID and MSR reads return zero, writes and pauses do nothing, and a breakpoint or dead loop
// aborts. String transfers without a callback of their own become single accesses through
// ModelPortRead and ModelPortWrite. Only the pointer is kept, so a model must stay alive while it
// is installed, and nothing here locks the globals.
const MACHINE_MODEL  *mModel = nullptr;

//
// The model's interrupt descriptor table register.  It belongs to the
// machine rather than to an installed model, as the real register does: a
// test points it at a buffer of its own with MachineWriteIdtr.
//
MACHINE_DESCRIPTOR_REGISTER  mIdtr = {};

UINT32
ModelPortRead (
  UINT16  Port,
  UINTN   Width
  )
{
  if ((mModel == nullptr) || (mModel->PortRead == nullptr)) {
    // All ones is what a PC reads from a port where no device answers. A width other than 2 or 4
    // gets the byte value.
    return (Width == 4) ? 0xFFFFFFFF : ((Width == 2) ? 0xFFFF : 0xFF);
  }

  return mModel->PortRead (mModel->Context, Port, Width);
}

VOID
ModelPortWrite (
  UINT16  Port,
  UINTN   Width,
  UINT32  Value
  )
{
  if ((mModel != nullptr) && (mModel->PortWrite != nullptr)) {
    mModel->PortWrite (mModel->Context, Port, Width, Value);
  }
}

} // namespace

CONST MACHINE_MODEL *
MachineModelInstall (
  IN CONST MACHINE_MODEL  *Model
  )
{
  CONST MACHINE_MODEL  *Previous = mModel;

  mModel = Model;
  // With the old model in hand a caller can put it back later, so installations can nest. Passing
  // null removes the model.
  return Previous;
}

VOID
MachineCpuid (
  IN  UINT32                   Leaf,
  IN  UINT32                   SubLeaf,
  OUT MACHINE_CPUID_REGISTERS  *Registers
  )
{
  *Registers = MACHINE_CPUID_REGISTERS{};
  // The registers are already zero here, so a callback that fills only some of them leaves no
  // stale values in the rest.
  if ((mModel != nullptr) && (mModel->Cpuid != nullptr)) {
    mModel->Cpuid (mModel->Context, Leaf, SubLeaf, Registers);
  }
}

UINT64
MachineReadMsr64 (
  IN UINT32  Index
  )
{
  if ((mModel == nullptr) || (mModel->ReadMsr == nullptr)) {
    return 0;
  }

  return mModel->ReadMsr (mModel->Context, Index);
}

VOID
MachineWriteMsr64 (
  IN UINT32  Index,
  IN UINT64  Value
  )
{
  if ((mModel != nullptr) && (mModel->WriteMsr != nullptr)) {
    mModel->WriteMsr (mModel->Context, Index, Value);
  }
}

UINT8
MachinePortRead8 (
  IN UINT16  Port
  )
{
  return (UINT8)ModelPortRead (Port, 1);
}

UINT16
MachinePortRead16 (
  IN UINT16  Port
  )
{
  return (UINT16)ModelPortRead (Port, 2);
}

UINT32
MachinePortRead32 (
  IN UINT16  Port
  )
{
  return ModelPortRead (Port, 4);
}

VOID
MachinePortWrite8 (
  IN UINT16  Port,
  IN UINT8   Value
  )
{
  ModelPortWrite (Port, 1, Value);
}

VOID
MachinePortWrite16 (
  IN UINT16  Port,
  IN UINT16  Value
  )
{
  ModelPortWrite (Port, 2, Value);
}

VOID
MachinePortWrite32 (
  IN UINT16  Port,
  IN UINT32  Value
  )
{
  ModelPortWrite (Port, 4, Value);
}

VOID
MachinePortReadString (
  IN  UINT16  Port,
  IN  UINTN   Width,
  IN  UINTN   Count,
  OUT VOID    *Buffer
  )
{
  if ((mModel != nullptr) && (mModel->PortReadString != nullptr)) {
    mModel->PortReadString (mModel->Context, Port, Width, Count, Buffer);
    return;
  }

  UINT8  *Bytes = static_cast<UINT8 *>(Buffer);
  for (UINTN Index = 0; Index < Count; Index++) {
    UINT32  Value = ModelPortRead (Port, Width);
    for (UINTN Byte = 0; Byte < Width; Byte++) {
      // Lowest byte first: with Width 2, the value 0x1234 for element 3 puts 0x34 in Bytes[6] and
      // 0x12 in Bytes[7]. Storing bytes also allows an unaligned Buffer.
      Bytes[Index * Width + Byte] = (UINT8)(Value >> (8 * Byte));
    }
  }
}

VOID
MachinePortWriteString (
  IN UINT16      Port,
  IN UINTN       Width,
  IN UINTN       Count,
  IN CONST VOID  *Buffer
  )
{
  if ((mModel != nullptr) && (mModel->PortWriteString != nullptr)) {
    mModel->PortWriteString (mModel->Context, Port, Width, Count, Buffer);
    return;
  }

  CONST UINT8  *Bytes = static_cast<CONST UINT8 *>(Buffer);
  for (UINTN Index = 0; Index < Count; Index++) {
    UINT32  Value = 0;
    for (UINTN Byte = 0; Byte < Width; Byte++) {
      // The cast must come before the shift: a UINT8 is promoted to signed int, which cannot hold
      // 0x80 shifted by 24.
      Value |= (UINT32)Bytes[Index * Width + Byte] << (8 * Byte);
    }

    ModelPortWrite (Port, Width, Value);
  }
}

VOID
MachineBreakpoint (
  VOID
  )
{
  if ((mModel != nullptr) && (mModel->Breakpoint != nullptr)) {
    mModel->Breakpoint (mModel->Context);
    return;
  }

  abort ();
}

VOID
MachineDeadLoop (
  VOID
  )
{
  if ((mModel != nullptr) && (mModel->DeadLoop != nullptr)) {
    mModel->DeadLoop (mModel->Context);
  }

  // Unlike in MachineBreakpoint, a callback that returns still ends in the abort, so the caller
  // never sees a normal return.
  abort ();
}

VOID
MachinePause (
  VOID
  )
{
  if ((mModel != nullptr) && (mModel->Pause != nullptr)) {
    mModel->Pause (mModel->Context);
  }
}

VOID
MachineReadIdtr (
  OUT MACHINE_DESCRIPTOR_REGISTER  *Idtr
  )
{
  *Idtr = mIdtr;
}

VOID
MachineWriteIdtr (
  IN CONST MACHINE_DESCRIPTOR_REGISTER  *Idtr
  )
{
  mIdtr = *Idtr;
}
