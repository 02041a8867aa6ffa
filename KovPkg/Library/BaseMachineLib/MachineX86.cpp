/** @file
  The machine layer on real processors: the privileged instructions
  themselves.  The same inline assembly serves IA-32 and x86-64.
**/

#include <Library/MachineLib.h>

// Issues the processor's own instructions through inline assembly, with constraints that tie the C
// values to the registers each instruction demands. No state is kept here; it lives in the
// processor and the devices. The volatile keyword keeps the compiler from dropping or merging
// accesses whose results look unused or equal.
VOID
MachineCpuid (
  IN  UINT32                   Leaf,
  IN  UINT32                   SubLeaf,
  OUT MACHINE_CPUID_REGISTERS  *Registers
  )
{
  // Some leaves select their answer by ECX, so the subleaf must be loaded even when it is 0;
  // otherwise a leftover register value would choose it.
  __asm__ __volatile__ (
    "cpuid"
    : "=a" (Registers->Eax), "=b" (Registers->Ebx), "=c" (Registers->Ecx), "=d" (Registers->Edx)
    : "a" (Leaf), "c" (SubLeaf)
    );
}

UINT64
MachineReadMsr64 (
  IN UINT32  Index
  )
{
  UINT32  Low;
  UINT32  High;

  __asm__ __volatile__ ("rdmsr" : "=a" (Low), "=d" (High) : "c" (Index));
  // RDMSR splits the value over EDX and EAX in 64-bit mode too. High is widened first because
  // shifting a 32-bit value by 32 is undefined.
  return ((UINT64)High << 32) | Low;
}

VOID
MachineWriteMsr64 (
  IN UINT32  Index,
  IN UINT64  Value
  )
{
  // The memory clobber keeps the compiler from moving memory accesses across the write, which may
  // change how the processor uses memory.
  __asm__ __volatile__ ("wrmsr" : : "c" (Index), "a" ((UINT32)Value), "d" ((UINT32)(Value >> 32)) : "memory");
}

UINT8
MachinePortRead8 (
  IN UINT16  Port
  )
{
  UINT8  Value;

  // The Nd constraint allows a constant port up to 255 inside the instruction and otherwise places
  // the port in DX.
  __asm__ __volatile__ ("inb %w1, %b0" : "=a" (Value) : "Nd" (Port));
  return Value;
}

UINT16
MachinePortRead16 (
  IN UINT16  Port
  )
{
  UINT16  Value;

  __asm__ __volatile__ ("inw %w1, %w0" : "=a" (Value) : "Nd" (Port));
  return Value;
}

UINT32
MachinePortRead32 (
  IN UINT16  Port
  )
{
  UINT32  Value;

  __asm__ __volatile__ ("inl %w1, %0" : "=a" (Value) : "Nd" (Port));
  return Value;
}

VOID
MachinePortWrite8 (
  IN UINT16  Port,
  IN UINT8   Value
  )
{
  __asm__ __volatile__ ("outb %b0, %w1" : : "a" (Value), "Nd" (Port));
}

VOID
MachinePortWrite16 (
  IN UINT16  Port,
  IN UINT16  Value
  )
{
  __asm__ __volatile__ ("outw %w0, %w1" : : "a" (Value), "Nd" (Port));
}

VOID
MachinePortWrite32 (
  IN UINT16  Port,
  IN UINT32  Value
  )
{
  __asm__ __volatile__ ("outl %0, %w1" : : "a" (Value), "Nd" (Port));
}

VOID
MachinePortReadString (
  IN  UINT16  Port,
  IN  UINTN   Width,
  IN  UINTN   Count,
  OUT VOID    *Buffer
  )
{
  // Count is in elements, not bytes, and a width other than 1 or 2 is treated as 4. The
  // instruction advances the pointer and counts down to zero, hence the in-out operands; a Count
  // of 0 transfers nothing.
  switch (Width) {
    case 1:
      __asm__ __volatile__ ("cld; rep insb" : "+D" (Buffer), "+c" (Count) : "d" (Port) : "memory");
      break;
    case 2:
      __asm__ __volatile__ ("cld; rep insw" : "+D" (Buffer), "+c" (Count) : "d" (Port) : "memory");
      break;
    default:
      __asm__ __volatile__ ("cld; rep insl" : "+D" (Buffer), "+c" (Count) : "d" (Port) : "memory");
      break;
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
  // The memory clobber makes the compiler finish its stores to the buffer before the device is fed
  // from it.
  switch (Width) {
    case 1:
      __asm__ __volatile__ ("cld; rep outsb" : "+S" (Buffer), "+c" (Count) : "d" (Port) : "memory");
      break;
    case 2:
      __asm__ __volatile__ ("cld; rep outsw" : "+S" (Buffer), "+c" (Count) : "d" (Port) : "memory");
      break;
    default:
      __asm__ __volatile__ ("cld; rep outsl" : "+S" (Buffer), "+c" (Count) : "d" (Port) : "memory");
      break;
  }
}

VOID
MachineBreakpoint (
  VOID
  )
{
  __asm__ __volatile__ ("int3");
}

VOID
MachineDeadLoop (
  VOID
  )
{
  for ( ; ;) {
    __asm__ __volatile__ ("pause");
  }
}

VOID
MachinePause (
  VOID
  )
{
  __asm__ __volatile__ ("pause");
}

VOID
MachineReadIdtr (
  OUT MACHINE_DESCRIPTOR_REGISTER  *Idtr
  )
{
  // SIDT writes a 16-bit limit directly followed by the base, so the structure must have that
  // layout without padding.
  __asm__ __volatile__ ("sidt %0" : "=m" (*Idtr));
}

VOID
MachineWriteIdtr (
  IN CONST MACHINE_DESCRIPTOR_REGISTER  *Idtr
  )
{
  // Only the limit and base are loaded; the table itself must stay in place while the register
  // points at it.
  __asm__ __volatile__ ("lidt %0" : : "m" (*Idtr));
}
