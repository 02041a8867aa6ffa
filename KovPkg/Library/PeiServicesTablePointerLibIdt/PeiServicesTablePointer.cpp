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

VOID
MoveServicesPointer (
  VOID
  )
{
  CONST EFI_PEI_SERVICES       **PeiServices = FetchPeiServicesPointer ();
  MACHINE_DESCRIPTOR_REGISTER  Idtr;
  EFI_PHYSICAL_ADDRESS         Pages;
  UINTN                        Size;
  EFI_STATUS                   Status;

  //
  // The slot and the table move together, so the slot stays right below
  // the base the register names.
  //
  ReadIdtRegister (&Idtr);
  Size   = Idtr.Limit + 1 + sizeof (UINTN);
  Status = (*PeiServices)->AllocatePages (PeiServices, EfiBootServicesCode, EFI_SIZE_TO_PAGES (Size), &Pages);
  ASSERT_EFI_ERROR (Status);
  CopyBytes ((VOID *)(UINTN)Pages, (VOID *)(Idtr.Base - sizeof (UINTN)), Size);
  Idtr.Base = (UINTN)Pages + sizeof (UINTN);
  MachineWriteIdtr (&Idtr);
}
