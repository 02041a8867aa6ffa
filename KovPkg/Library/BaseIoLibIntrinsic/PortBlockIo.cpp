/** @file
  Block port I/O that stays correct under memory encryption.
**/

#include <Library/IoLib.h>
#include <Library/MachineLib.h>

#include "IoLibInternal.h"

// Moves blocks of 8-, 16- or 32-bit elements between one I/O port and a memory buffer. The public
// routines only fix the element width and pass on to PortReadBlock or PortWriteBlock, which ask
// StringIoNeedsUnrolling whether to use a string instruction or a loop of single-register
// accesses. That answer comes from CPUID and an MSR on first use and is then kept in two file-wide
// flags.
#define CPUID_VERSION_INFO               0x00000001
#define CPUID_HYPERVISOR_PRESENT         BIT31
#define CPUID_EXTENDED_FUNCTION          0x80000000
#define CPUID_MEMORY_ENCRYPTION_INFO     0x8000001F
#define CPUID_MEMORY_ENCRYPTION_SEV      BIT1
#define MSR_SEV_STATUS                   0xC0010131
#define MSR_SEV_STATUS_ENCRYPTION_STATE  0x3
#define MSR_SEV_STATUS_SEV_ONLY          0x1

namespace {

// Starts out FALSE as static storage, so the first query probes; mUnrollingNeeded has meaning only
// while this is TRUE.
BOOLEAN  mUnrollingDecided;
BOOLEAN  mUnrollingNeeded;

BOOLEAN
ProbeStringIoUnrolling (
  VOID
  )
{
  MACHINE_CPUID_REGISTERS  Registers;

  MachineCpuid (CPUID_VERSION_INFO, 0, &Registers);
  if ((Registers.Ecx & CPUID_HYPERVISOR_PRESENT) == 0) {
    return FALSE;
  }

  // This leaf returns the highest supported extended leaf in Eax. It must be checked first,
  // because the contents of a leaf above that limit are not meaningful.
  MachineCpuid (CPUID_EXTENDED_FUNCTION, 0, &Registers);
  if (Registers.Eax < CPUID_MEMORY_ENCRYPTION_INFO) {
    return FALSE;
  }

  MachineCpuid (CPUID_MEMORY_ENCRYPTION_INFO, 0, &Registers);
  // Guards the MSR read below: reading an MSR that the processor does not implement raises a
  // general protection fault.
  if ((Registers.Eax & CPUID_MEMORY_ENCRYPTION_SEV) == 0) {
    return FALSE;
  }

  //
  // Encryption active without encrypted register state: the hypervisor
  // cannot read the guest's string buffers, so every element must pass
  // through a register.
  //
  return (MachineReadMsr64 (MSR_SEV_STATUS) & MSR_SEV_STATUS_ENCRYPTION_STATE) == MSR_SEV_STATUS_SEV_ONLY;
}

// Width is 1, 2 or 4 bytes; the default case handles 4. The port stays the same for the whole
// block while the buffer advances: Width 2 and Count 3 fill offsets 0, 2 and 4. In the loop, a
// Count of 0 touches neither port nor buffer.
VOID
PortReadBlock (
  UINTN  Port,
  UINTN  Width,
  UINTN  Count,
  VOID   *Buffer
  )
{
  if (!StringIoNeedsUnrolling ()) {
    MachinePortReadString ((UINT16)Port, Width, Count, Buffer);
    return;
  }

  UINT8  *Element = static_cast<UINT8 *>(Buffer);
  for ( ; Count > 0; Count--, Element += Width) {
    switch (Width) {
      case 1:
        *Element = MachinePortRead8 ((UINT16)Port);
        break;
      case 2:
        *reinterpret_cast<UINT16 *>(Element) = MachinePortRead16 ((UINT16)Port);
        break;
      default:
        *reinterpret_cast<UINT32 *>(Element) = MachinePortRead32 ((UINT16)Port);
        break;
    }
  }
}

VOID
PortWriteBlock (
  UINTN       Port,
  UINTN       Width,
  UINTN       Count,
  CONST VOID  *Buffer
  )
{
  if (!StringIoNeedsUnrolling ()) {
    MachinePortWriteString ((UINT16)Port, Width, Count, Buffer);
    return;
  }

  CONST UINT8  *Element = static_cast<CONST UINT8 *>(Buffer);
  for ( ; Count > 0; Count--, Element += Width) {
    switch (Width) {
      case 1:
        MachinePortWrite8 ((UINT16)Port, *Element);
        break;
      case 2:
        MachinePortWrite16 ((UINT16)Port, *reinterpret_cast<CONST UINT16 *>(Element));
        break;
      default:
        MachinePortWrite32 ((UINT16)Port, *reinterpret_cast<CONST UINT32 *>(Element));
        break;
    }
  }
}

} // namespace

BOOLEAN
StringIoNeedsUnrolling (
  VOID
  )
{
  if (!mUnrollingDecided) {
    // The result is stored before the flag that declares it valid.
    mUnrollingNeeded  = ProbeStringIoUnrolling ();
    mUnrollingDecided = TRUE;
  }

  return mUnrollingNeeded;
}

#if defined (VORL_HOST_BUILD)
VOID
IoLibForgetUnrollingDecision (
  VOID
  )
{
  // Clearing this flag is enough, since the next query overwrites mUnrollingNeeded before
  // returning it.
  mUnrollingDecided = FALSE;
}

#endif

VOID
PortReadBlock8 (
  IN  UINTN  Port,
  IN  UINTN  Count,
  OUT UINT8  *Buffer
  )
{
  // Count is in elements, not bytes, here and in the sibling routines.
  PortReadBlock (Port, sizeof (UINT8), Count, Buffer);
}

VOID
PortReadBlock16 (
  IN  UINTN   Port,
  IN  UINTN   Count,
  OUT UINT16  *Buffer
  )
{
  PortReadBlock (Port, sizeof (UINT16), Count, Buffer);
}

VOID
PortReadBlock32 (
  IN  UINTN   Port,
  IN  UINTN   Count,
  OUT UINT32  *Buffer
  )
{
  PortReadBlock (Port, sizeof (UINT32), Count, Buffer);
}

VOID
PortWriteBlock8 (
  IN UINTN        Port,
  IN UINTN        Count,
  IN CONST UINT8  *Buffer
  )
{
  PortWriteBlock (Port, sizeof (UINT8), Count, Buffer);
}

VOID
PortWriteBlock16 (
  IN UINTN         Port,
  IN UINTN         Count,
  IN CONST UINT16  *Buffer
  )
{
  PortWriteBlock (Port, sizeof (UINT16), Count, Buffer);
}

VOID
PortWriteBlock32 (
  IN UINTN         Port,
  IN UINTN         Count,
  IN CONST UINT32  *Buffer
  )
{
  PortWriteBlock (Port, sizeof (UINT32), Count, Buffer);
}
