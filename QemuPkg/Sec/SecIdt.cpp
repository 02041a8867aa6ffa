/** @file
  The exception table SEC hands to the PEI foundation: 32 interrupt gates
  in temporary RAM, every one leading to a stub that reports its vector.
  The PEI foundation finds its services pointer in the four bytes just
  below the table's base, so the table is laid out with room there.
**/

#include "Sec.h"

#include <Library/MachineLib.h>

#include <QemuPlatform.h>

namespace {

constexpr UINT32  kExceptionCount    = 32;
constexpr UINT32  kExceptionStubSize = 8;
//
// Present, ring 0, 32-bit interrupt gate: interrupts stay off in the
// handler.
//
constexpr UINT8  kInterruptGate32 = 0x8E;

struct IA32_IDT_GATE {
  UINT16    OffsetLow;
  UINT16    Selector;
  UINT8     Reserved;
  UINT8     TypeAttributes;
  UINT16    OffsetHigh;
};
static_assert (sizeof (IA32_IDT_GATE) == 8);

struct SEC_IDT_TABLE {
  UINT32           Reserved;
  UINT32           PeiServices;    // the four bytes below the IDT base
  IA32_IDT_GATE    Gates[kExceptionCount];
};
static_assert (OFFSET_OF (SEC_IDT_TABLE, PeiServices) + sizeof (UINT32) == OFFSET_OF (SEC_IDT_TABLE, Gates));
static_assert (sizeof (SEC_IDT_TABLE) == 8 + 32 * 8);

//
// In .bss, which the SEC linker script places in temporary RAM.
//
alignas (8) SEC_IDT_TABLE  mIdtTable;

} // namespace

UINTN
SecIdtBase (
  VOID
  )
{
  return reinterpret_cast<UINTN>(&mIdtTable.Gates[0]);
}

VOID
SecInstallIdt (
  VOID
  )
{
  MACHINE_DESCRIPTOR_REGISTER  Descriptor;
  UINT32                       Handler;
  UINT32                       Vector;

  for (Vector = 0; Vector < kExceptionCount; Vector++) {
    Handler = static_cast<UINT32>(reinterpret_cast<UINTN>(SecExceptionStubs)) + Vector * kExceptionStubSize;
    mIdtTable.Gates[Vector] = IA32_IDT_GATE {
      static_cast<UINT16>(Handler),
      QEMU_CODE_SELECTOR,
      0,
      kInterruptGate32,
      static_cast<UINT16>(Handler >> 16)
    };
  }

  mIdtTable.PeiServices = 0;
  Descriptor.Limit      = static_cast<UINT16>(sizeof (mIdtTable.Gates) - 1);
  Descriptor.Base       = static_cast<UINT32>(SecIdtBase ());
  MachineWriteIdtr (&Descriptor);
}
