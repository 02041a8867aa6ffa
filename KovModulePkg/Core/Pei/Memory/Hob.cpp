/** @file
  The HOB list: its start in temporary RAM and the services that hand it
  out and grow it.  The list grows upwards from the PHIT; the new end-of-list
  HOB always follows the newest HOB, and the free memory starts right after
  it.
**/

#include "../PeiMain.h"

#include <Library/DebugLib.h>

namespace {

//
// The PHIT's addresses are 64 bits wide even on a 32-bit processor.  One
// whose range this processor cannot reach is refused rather than truncated
// into a pointer to some other memory.
//
UINT8 *
HobListPointer (
  IN EFI_PHYSICAL_ADDRESS  Address,
  IN UINT64                Length
  )
{
  if ((Address > MAX_ADDRESS) || (Length > MAX_ADDRESS - Address)) {
    return NULL;
  }

  return (UINT8 *)(UINTN)Address;
}

VOID
WriteEndOfHobList (
  IN UINT8  *Where
  )
{
  EFI_HOB_GENERIC_HEADER  *End = (EFI_HOB_GENERIC_HEADER *)Where;

  End->HobType   = EFI_HOB_TYPE_END_OF_HOB_LIST;
  End->HobLength = sizeof (EFI_HOB_GENERIC_HEADER);
  End->Reserved  = 0;
}

} // namespace

VOID
InitializeMemoryServices (
  IN OUT PEI_FOUNDATION_PRIVATE  *PrivateData,
  IN     VOID                    *PeiTemporaryRamBase,
  IN     UINTN                   PeiTemporaryRamSize
  )
{
  EFI_HOB_HANDOFF_INFO_TABLE  *Phit = (EFI_HOB_HANDOFF_INFO_TABLE *)PeiTemporaryRamBase;
  EFI_PHYSICAL_ADDRESS        Base  = (UINTN)PeiTemporaryRamBase;

  PrivateData->StackSwitchPending = FALSE;
  PrivateData->PeiMemoryInstalled = FALSE;
  PrivateData->HobList            = Phit;

  Phit->Header.HobType      = EFI_HOB_TYPE_HANDOFF;
  Phit->Header.HobLength    = sizeof (EFI_HOB_HANDOFF_INFO_TABLE);
  Phit->Header.Reserved     = 0;
  Phit->Version             = EFI_HOB_HANDOFF_TABLE_VERSION;
  Phit->BootMode            = BOOT_WITH_FULL_CONFIGURATION;
  Phit->EfiMemoryTop        = Base + PeiTemporaryRamSize;
  Phit->EfiMemoryBottom     = Base;
  Phit->EfiFreeMemoryTop    = Base + PeiTemporaryRamSize;
  Phit->EfiEndOfHobList     = Base + sizeof (EFI_HOB_HANDOFF_INFO_TABLE);
  Phit->EfiFreeMemoryBottom = Phit->EfiEndOfHobList + sizeof (EFI_HOB_GENERIC_HEADER);
  WriteEndOfHobList ((UINT8 *)(Phit + 1));
}

EFI_STATUS
EFIAPI
PeiGetHobList (
  IN CONST EFI_PEI_SERVICES  **PeiServices,
  OUT VOID                   **HobList
  )
{
  PEI_FOUNDATION_PRIVATE  *PrivateData;

  if (HobList == NULL) {
    return EFI_INVALID_PARAMETER;
  }

  PrivateData = PEI_FOUNDATION_PRIVATE_FROM_SERVICES (PeiServices);
  *HobList    = PrivateData->HobList;
  return EFI_SUCCESS;
}

EFI_STATUS
EFIAPI
PeiCreateHob (
  IN CONST EFI_PEI_SERVICES  **PeiServices,
  IN UINT16                  Type,
  IN UINT16                  Length,
  IN OUT VOID                **Hob
  )
{
  EFI_HOB_HANDOFF_INFO_TABLE  *HandOffHob;
  EFI_HOB_GENERIC_HEADER      *NewHob;
  UINT64                      FreeMemory;
  UINT8                       *NewEnd;
  EFI_STATUS                  Status;

  Status = PeiGetHobList (PeiServices, (VOID **)&HandOffHob);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  //
  // A HOB shorter than its header would stop every walk of the list on
  // the spot, and one without an out pointer could never be used.
  //
  if ((Hob == NULL) || (Length > 0xFFF8) || (Length < sizeof (EFI_HOB_GENERIC_HEADER))) {
    return EFI_INVALID_PARAMETER;
  }

  Length     = (UINT16)ALIGN_VALUE (Length, 8);
  FreeMemory = HandOffHob->EfiFreeMemoryTop - HandOffHob->EfiFreeMemoryBottom;
  if ((HandOffHob->EfiFreeMemoryTop < HandOffHob->EfiFreeMemoryBottom) || (FreeMemory < Length)) {
    DEBUG ((DEBUG_ERROR, "PeiCreateHob fail: Length - 0x%08x\n", (UINT32)Length));
    DEBUG ((DEBUG_ERROR, "  FreeMemoryTop    - 0x%08x\n", (UINT32)HandOffHob->EfiFreeMemoryTop));
    DEBUG ((DEBUG_ERROR, "  FreeMemoryBottom - 0x%08x\n", (UINT32)HandOffHob->EfiFreeMemoryBottom));
    return EFI_OUT_OF_RESOURCES;
  }

  NewHob = (EFI_HOB_GENERIC_HEADER *)HobListPointer (HandOffHob->EfiEndOfHobList,
                                                     (UINT64)Length + sizeof (EFI_HOB_GENERIC_HEADER));
  if (NewHob == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }

  NewHob->HobType   = Type;
  NewHob->HobLength = Length;
  NewHob->Reserved  = 0;

  NewEnd = (UINT8 *)NewHob + Length;
  WriteEndOfHobList (NewEnd);
  HandOffHob->EfiEndOfHobList     = (UINTN)NewEnd;
  HandOffHob->EfiFreeMemoryBottom = HandOffHob->EfiEndOfHobList + sizeof (EFI_HOB_GENERIC_HEADER);

  *Hob = NewHob;
  return EFI_SUCCESS;
}
