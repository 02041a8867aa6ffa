/** @file
  SEC's C++ entry: the exception table, the banner, and the way into the
  PEI foundation.  SEC runs from read-only flash before anything can
  relocate it, so it is linked at its flash address and keeps its writable
  data in the temporary RAM (see Sec.lds).
**/

#include "Sec.h"

#include <Library/DebugLib.h>
#include <Library/MachineLib.h>
#include <QemuPlatform.h>

VOID
SecExitQemu (
  IN UINT8  Value
  )
{
  MachinePortWrite8 (QEMU_DEBUG_EXIT_PORT, Value);
  //
  // Without the exit device the write does nothing; stay here rather than
  // run on into code that expects a hand-off.
  //
  MachineDeadLoop ();
}

VOID
SecExceptionReport (
  IN UINT32  Vector
  )
{
  DEBUG ((DEBUG_ERROR, "SEC: exception %u\n", Vector));
  MachineDeadLoop ();
}

VOID
SecStartup (
  VOID
  )
{
  EFI_STATUS  Status;
  UINTN       VolumeBase;
  UINTN       EntryPoint;

  SecInstallIdt ();
  DEBUG ((
    DEBUG_INFO,
    "SEC: flat protected mode, temporary RAM 0x%08x-0x%08x, stack from 0x%08x, IDT at 0x%08x\n",
    (UINT32)QEMU_TEMP_RAM_BASE,
    (UINT32)(QEMU_TEMP_RAM_TOP - 1),
    (UINT32)QEMU_TEMP_RAM_TOP,
    (UINT32)SecIdtBase ()
    ));

  Status = SecCopyPeiVolume (&VolumeBase);
  if (Status == EFI_NOT_FOUND) {
    //
    // A flash built with the reset vector and SEC only: SEC's own work is
    // done and there is nothing to hand off to.
    //
    DEBUG ((DEBUG_INFO, "SEC: no PEI volume in the flash, stopping\n"));
    SecExitQemu (QEMU_EXIT_SEC_DONE);
  }

  if (EFI_ERROR (Status)) {
    goto Failed;
  }

  DEBUG ((DEBUG_INFO, "SEC: PEI volume copied to 0x%08x\n", (UINT32)VolumeBase));
  Status = SecPlaceMainVolume ();
  if (EFI_ERROR (Status)) {
    goto Failed;
  }

  Status = SecFindPeiFoundation (VolumeBase, &EntryPoint);
  if (EFI_ERROR (Status)) {
    goto Failed;
  }

  Status = SecCallPeiFoundation (VolumeBase, EntryPoint);

Failed:
  DEBUG ((DEBUG_ERROR, "SEC: cannot enter the PEI foundation: %r\n", Status));
  SecExitQemu (QEMU_EXIT_SEC_FAILED);
}
