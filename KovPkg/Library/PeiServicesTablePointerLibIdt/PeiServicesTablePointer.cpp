/** @file
  The services pointer in the slot right below the IDT base.  The slot is
  read anew on every fetch: the foundation moves the IDT and the slot when
  it leaves temporary RAM, and a cached copy would then point into memory
  that is gone.
**/

#include <Library/PeiServicesTablePointerLib.h>

#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>

namespace {

VOID *
ServicesPointerSlot (
  VOID
  )
{
  MACHINE_DESCRIPTOR_REGISTER  Idtr;

  ReadIdtRegister (&Idtr);
  return (VOID *)(Idtr.Base - sizeof (UINTN));
}

} // namespace

VOID
ReadIdtRegister (
  OUT MACHINE_DESCRIPTOR_REGISTER  *Idtr
  )
{
  MachineReadIdtr (Idtr);
}

CONST EFI_PEI_SERVICES **
FetchPeiServicesPointer (
  VOID
  )
{
  CONST EFI_PEI_SERVICES  **PeiServices;

  //
  // The slot need not be aligned for a pointer: the IDT base is whatever
  // SEC chose.
  //
  CopyBytes (&PeiServices, ServicesPointerSlot (), sizeof (PeiServices));
  ASSERT (PeiServices != NULL);
  return PeiServices;
}

VOID
StorePeiServicesPointer (
  IN CONST EFI_PEI_SERVICES  **PeiServicesTablePointer
  )
{
  CopyBytes (ServicesPointerSlot (), &PeiServicesTablePointer, sizeof (PeiServicesTablePointer));
}
