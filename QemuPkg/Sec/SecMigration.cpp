/** @file
  What SEC's temporary-RAM-support PPI does besides switching the stack.
  The foundation has reserved its new stack below PermanentMemoryBase +
  the stack size and expects its heap (from the hand-off record's
  PeiTemporaryRamBase) right above that; SEC's own data below the heap
  holds only the IDT, which moves to pages of its own so that the growing
  HOB list cannot overwrite it.
**/

#include "Sec.h"

#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/PeiServicesTablePointerLib.h>
#include <QemuPlatform.h>

extern "C" {
extern UINT8  __SecTemporaryRamFree[];
}

EFI_STATUS
EFIAPI
SecPrepareMigration (
  IN CONST EFI_PEI_SERVICES  **PeiServices,
  IN EFI_PHYSICAL_ADDRESS    TemporaryMemoryBase,
  IN EFI_PHYSICAL_ADDRESS    PermanentMemoryBase,
  IN UINTN                   CopySize
  )
{
  UINTN  HeapBase = reinterpret_cast<UINTN>(__SecTemporaryRamFree);
  UINTN  NewHeap;

  if (QEMU_SEC_MIGRATION == QEMU_SEC_MIGRATION_REFUSED) {
    DEBUG ((DEBUG_ERROR, "SEC: refusing to move temporary RAM\n"));
    return EFI_ACCESS_DENIED;
  }

  //
  // Only SEC's own temporary RAM can move, to a place below 4 GiB that
  // does not overlap it.
  //
  if ((TemporaryMemoryBase != QEMU_TEMP_RAM_BASE) || (CopySize != QEMU_TEMP_RAM_SIZE) ||
      (PermanentMemoryBase > MAX_UINT32 - QEMU_TEMP_RAM_SIZE + 1) ||
      ((PermanentMemoryBase < QEMU_TEMP_RAM_TOP) && (PermanentMemoryBase + QEMU_TEMP_RAM_SIZE > QEMU_TEMP_RAM_BASE)))
  {
    DEBUG ((DEBUG_ERROR, "SEC: temporary RAM cannot move to 0x%lx (0x%x bytes from 0x%lx)\n", PermanentMemoryBase, (UINT32)CopySize, TemporaryMemoryBase));
    return EFI_INVALID_PARAMETER;
  }

  (VOID)PeiServices;
  NewHeap = static_cast<UINTN>(PermanentMemoryBase) + QEMU_TEMP_RAM_STACK_SIZE;
  DEBUG ((
    DEBUG_INFO,
    "SEC: moving temporary RAM: stack 0x%08x -> 0x%08x, heap 0x%08x -> 0x%08x\n",
    (UINT32)QEMU_TEMP_RAM_STACK_BASE,
    (UINT32)PermanentMemoryBase,
    (UINT32)HeapBase,
    (UINT32)NewHeap
    ));

  //
  // First: the pages' allocation HOB is written to the heap, which is
  // copied next.
  //
  MoveServicesPointer ();
  CopyBytes (reinterpret_cast<VOID *>(NewHeap), reinterpret_cast<VOID *>(HeapBase), QEMU_TEMP_RAM_STACK_BASE - HeapBase);
  return EFI_SUCCESS;
}
