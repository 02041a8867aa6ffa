/** @file
  SEC's internal interface: the entry called by the assembly, the exception
  report, and the steps that lead to the PEI foundation.
**/

#ifndef QEMU_SEC_H_
#define QEMU_SEC_H_

#include <Base.h>
#include <PiPei.h>

extern "C" {

/// Called by SecEntry on the fresh stack; never returns.
[[noreturn]]
VOID
SecStartup (
  VOID
  );

/// Called by every exception stub with its vector number; reports
/// "SEC: exception N" on the debug port and spins.
[[noreturn]]
VOID
SecExceptionReport (
  IN UINT32  Vector
  );

/// The 32 exception stubs, 8 bytes each.
extern UINT8  SecExceptionStubs[];

/// The member of SEC's temporary-RAM-support PPI (Ia32/SecMigration.S):
/// moves temporary RAM to PermanentMemoryBase (the stack half there, the
/// foundation's heap right above it) and returns on the moved stack; no
/// other register is changed.
EFI_STATUS
EFIAPI
SecTemporaryRamMigration (
  IN CONST EFI_PEI_SERVICES  **PeiServices,
  IN EFI_PHYSICAL_ADDRESS    TemporaryMemoryBase,
  IN EFI_PHYSICAL_ADDRESS    PermanentMemoryBase,
  IN UINTN                   CopySize
  );

/// Everything of the migration but the stack: checks the request, moves
/// the IDT with the services pointer and copies the heap.  Called by
/// SecTemporaryRamMigration, which copies the stack and switches to it
/// when this succeeds.  A SEC built with QEMU_SEC_MIGRATION_REFUSED
/// refuses every request here (EFI_ACCESS_DENIED).
EFI_STATUS
EFIAPI
SecPrepareMigration (
  IN CONST EFI_PEI_SERVICES  **PeiServices,
  IN EFI_PHYSICAL_ADDRESS    TemporaryMemoryBase,
  IN EFI_PHYSICAL_ADDRESS    PermanentMemoryBase,
  IN UINTN                   CopySize
  );

} // extern "C"

/// Builds the 32-gate IDT in temporary RAM, with the four bytes below its
/// base kept for the PEI services pointer, and loads it.
VOID
SecInstallIdt (
  VOID
  );

/// The IDT's base address (what the PEI foundation finds with sidt).
UINTN
SecIdtBase (
  VOID
  );

/// Ends the QEMU run through isa-debug-exit with status (Value << 1) | 1.
[[noreturn]]
VOID
SecExitQemu (
  IN UINT8  Value
  );

//
// The way into the PEI foundation, in the order SecStartup takes it.
//

/// Copies the PEI firmware volume from the flash to
/// QEMU_PEI_VOLUME_RAM_BASE and returns its RAM address.  EFI_NOT_FOUND
/// when the flash's PEI range holds no valid volume.
EFI_STATUS
SecCopyPeiVolume (
  OUT UINTN  *VolumeBase
  );

/// Places a valid firmware volume for the main firmware volume at
/// QEMU_MAIN_VOLUME_RAM_BASE.
EFI_STATUS
SecPlaceMainVolume (
  VOID
  );

/// Finds the PEI foundation's file in the volume at VolumeBase and returns
/// the entry point of its executable section.
EFI_STATUS
SecFindPeiFoundation (
  IN  UINTN  VolumeBase,
  OUT UINTN  *EntryPoint
  );

/// Calls the PEI foundation with the 36-byte hand-off record and SEC's PPI
/// list; returns only when the foundation cannot be entered.  The record's
/// heap must start at the linker symbol __SecTemporaryRamFree, above SEC's
/// data (the IDT and the services pointer below it), which the foundation
/// keeps using.
EFI_STATUS
SecCallPeiFoundation (
  IN UINTN  VolumeBase,
  IN UINTN  EntryPoint
  );

#endif // QEMU_SEC_H_
