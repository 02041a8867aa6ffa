/** @file
  Where an early-phase module finds the services table: the foundation keeps
  the CONST EFI_PEI_SERVICES ** in the pointer-sized slot right below the
  base of the interrupt descriptor table, so any module reaches it with one
  sidt and no fixed address.
**/

#ifndef KOV_PEI_SERVICES_TABLE_POINTER_LIB_H_
#define KOV_PEI_SERVICES_TABLE_POINTER_LIB_H_

#include <PiPei.h>

#include <Library/MachineLib.h>

/// Stores the interrupt descriptor table register into Idtr.
VOID
ReadIdtRegister (
  OUT MACHINE_DESCRIPTOR_REGISTER  *Idtr
  );

/// The services pointer in the slot below the IDT base; null is an assertion.
CONST EFI_PEI_SERVICES **
FetchPeiServicesPointer (
  VOID
  );

/// Writes PeiServicesTablePointer into the slot below the IDT base.
VOID
StorePeiServicesPointer (
  IN CONST EFI_PEI_SERVICES  **PeiServicesTablePointer
  );

/// Moves the slot and the IDT into boot-services-code pages of permanent
/// memory and loads the IDT register with the new base.
VOID
MoveServicesPointer (
  VOID
  );

#endif // KOV_PEI_SERVICES_TABLE_POINTER_LIB_H_
