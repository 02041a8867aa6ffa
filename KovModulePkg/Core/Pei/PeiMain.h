/** @file
  The foundation's private data.  It lives in the main routine's frame, and
  every service finds it from the services pointer it receives, which is
  the address of the Services field.

  The record holds, in their final order, the fields that the services
  written so far use; the PPI database, firmware-volume, dispatcher and
  migration fields join it with the services that need them.
**/

#ifndef KOV_PEI_MAIN_H_
#define KOV_PEI_MAIN_H_

#include <PiPei.h>

#include <Library/DebugLib.h>

#define PEI_FOUNDATION_SIGNATURE  SIGNATURE_32 ('P', 'e', 'i', 'C')

typedef struct {
  UINT32                       Signature;
  EFI_PEI_SERVICES             *Services;
  EFI_HOB_HANDOFF_INFO_TABLE   *HobList;
  BOOLEAN                      StackSwitchPending;
  BOOLEAN                      PeiMemoryInstalled;
  EFI_PEI_SERVICES             ServicesTable;
  EFI_PHYSICAL_ADDRESS         PhysicalMemoryBegin;
  UINT64                       PhysicalMemoryLength;
  EFI_PHYSICAL_ADDRESS         FreePhysicalMemoryTop;
} PEI_FOUNDATION_PRIVATE;

static_assert (PEI_FOUNDATION_SIGNATURE == 0x43696550, "PEI_FOUNDATION_SIGNATURE");

#define PEI_FOUNDATION_PRIVATE_FROM_SERVICES(PeiServices) \
  CR (PeiServices, PEI_FOUNDATION_PRIVATE, Services, PEI_FOUNDATION_SIGNATURE)

//
// HOB list and memory services.
//

/// Starts the HOB list at the base of the foundation's part of temporary
/// RAM: a PHIT describing [Base, Base + Size) and an end-of-list HOB.
VOID
InitializeMemoryServices (
  IN OUT PEI_FOUNDATION_PRIVATE  *PrivateData,
  IN     VOID                    *PeiTemporaryRamBase,
  IN     UINTN                   PeiTemporaryRamSize
  );

EFI_STATUS
EFIAPI
PeiGetHobList (
  IN CONST EFI_PEI_SERVICES  **PeiServices,
  OUT VOID                   **HobList
  );

EFI_STATUS
EFIAPI
PeiCreateHob (
  IN CONST EFI_PEI_SERVICES  **PeiServices,
  IN UINT16                  Type,
  IN UINT16                  Length,
  IN OUT VOID                **Hob
  );

EFI_STATUS
EFIAPI
PeiInstallPeiMemory (
  IN CONST EFI_PEI_SERVICES  **PeiServices,
  IN EFI_PHYSICAL_ADDRESS    MemoryBegin,
  IN UINT64                  MemoryLength
  );

EFI_STATUS
EFIAPI
PeiAllocatePages (
  IN CONST EFI_PEI_SERVICES  **PeiServices,
  IN EFI_MEMORY_TYPE         MemoryType,
  IN UINTN                   Pages,
  OUT EFI_PHYSICAL_ADDRESS   *Memory
  );

EFI_STATUS
EFIAPI
PeiFreePages (
  IN CONST EFI_PEI_SERVICES  **PeiServices,
  IN EFI_PHYSICAL_ADDRESS    Memory,
  IN UINTN                   Pages
  );

EFI_STATUS
EFIAPI
PeiAllocatePool (
  IN CONST EFI_PEI_SERVICES  **PeiServices,
  IN UINTN                   Size,
  OUT VOID                   **Buffer
  );

#endif // KOV_PEI_MAIN_H_
