/** @file
  A tiny x86-64 driver built the way every image is built (a freestanding
  position-independent ELF file turned into PE/COFF by ElfToPe), for the
  tests that run a real image on the test platform.

  It probes the debug port, writes a line through it with rep outsb, reads
  an MSR, keeps a call count in a global, computes with SSE and, when the
  image handle is 3, fails an assertion the way the shell does: the
  assertion line, then a breakpoint.  The line it writes is chosen through
  a table of pointers, which only holds the right addresses once the
  loader has applied the base relocations.
**/

#include <Uefi.h>

namespace {

CONST CHAR8 *CONST  mLines[] = { "probe: no debug port\n", "probe: debug port present\n" };
volatile UINT64     mCalls;
volatile double     mScale = 2.5;

UINT8
PortRead8 (
  UINT16  Port
  )
{
  UINT8  Value;

  __asm__ __volatile__ ("inb %w1, %b0" : "=a" (Value) : "Nd" (Port));
  return Value;
}

VOID
DebugWrite (
  CONST CHAR8  *Text
  )
{
  UINTN  Length = 0;

  while (Text[Length] != '\0') {
    Length++;
  }

  __asm__ __volatile__ ("cld; rep outsb" : "+S" (Text), "+c" (Length) : "d" ((UINT16)0x402) : "memory");
}

UINT64
ReadMsr (
  UINT32  Index
  )
{
  UINT32  Low;
  UINT32  High;

  __asm__ __volatile__ ("rdmsr" : "=a" (Low), "=d" (High) : "c" (Index));
  return ((UINT64)High << 32) | Low;
}

} // namespace

extern "C"
EFI_STATUS
EFIAPI
_ModuleEntryPoint (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
  mCalls = mCalls + 1;
  DebugWrite (mLines[PortRead8 (0x402) == 0xE9 ? 1 : 0]);

  if ((UINTN)ImageHandle == 3) {
    DebugWrite ("ASSERT HostPkg/Core/Test/TrapProbeImage.cpp(73): ImageHandle != 3\n");
    __asm__ __volatile__ ("int3");
  }

  double  Scaled = mScale * (double)mCalls * 2.0;
  return (EFI_STATUS)Scaled + ReadMsr (0x10) + PortRead8 (0x80);
}
