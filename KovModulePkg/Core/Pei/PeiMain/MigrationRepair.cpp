/** @file
  The repair after the move to permanent memory: the private data of the
  pass that moved is fixed in place, so that every pointer into the moved
  heap, stack, pages and the rest of temporary RAM points at the copies.
**/

#include "../PeiMain.h"

#include <Library/HobLib.h>
#include <Library/PeiServicesTablePointerLib.h>

namespace {

template <typename POINTER>
VOID
MoveBy (
  IN OUT POINTER  *Pointer,
  IN     UINTN    Offset,
  IN     BOOLEAN  MovedUp
  )
{
  if (*Pointer != NULL) {
    *Pointer = (POINTER)((UINT8 *)*Pointer + (MovedUp ? Offset : (UINTN)0 - Offset));
  }
}

// Moves Address when it lies in [Base, Base + Size).
VOID
MoveIfInRange (
  IN OUT UINTN    *Address,
  IN     UINT64   Base,
  IN     UINTN    Size,
  IN     UINTN    Offset,
  IN     BOOLEAN  MovedUp
  )
{
  if ((*Address >= Base) && (*Address - Base < Size)) {
    *Address = MovedUp ? *Address + Offset : *Address - Offset;
  }
}

// Every range that moved, applied in turn: the pages allocated before
// memory, the heap, the stack and the holes of temporary RAM.
template <typename POINTER>
VOID
ConvertPointer (
  IN     CONST EFI_SEC_PEI_HAND_OFF    *SecCoreData,
  IN     CONST PEI_FOUNDATION_PRIVATE  *PrivateData,
  IN OUT POINTER                       *Pointer
  )
{
  UINTN  Address = (UINTN)*Pointer;

  if (PrivateData->MemoryPages.Size != 0) {
    MoveIfInRange (&Address, PrivateData->MemoryPages.Base, PrivateData->MemoryPages.Size, PrivateData->MemoryPages.Offset, PrivateData->MemoryPages.MovedUp);
  }

  MoveIfInRange (&Address, (UINTN)SecCoreData->PeiTemporaryRamBase, SecCoreData->PeiTemporaryRamSize, PrivateData->HeapOffset, PrivateData->HeapMovedUp);
  MoveIfInRange (&Address, (UINTN)SecCoreData->StackBase, SecCoreData->StackSize, PrivateData->StackOffset, PrivateData->StackMovedUp);
  for (UINTN Index = 0; Index < 3; Index++) {
    CONST MEMORY_RANGE_MOVE  *Hole = &PrivateData->Holes[Index];

    if (Hole->Size != 0) {
      MoveIfInRange (&Address, Hole->Base, Hole->Size, Hole->Offset, Hole->MovedUp);
    }
  }

  *Pointer = (POINTER)Address;
}

} // namespace

VOID
RepairMovedPrivateData (
  IN CONST EFI_SEC_PEI_HAND_OFF  *SecCoreData,
  IN OUT PEI_FOUNDATION_PRIVATE  *PrivateData
  )
{
  UINTN                       HeapOffset = PrivateData->HeapOffset;
  BOOLEAN                     HeapUp     = PrivateData->HeapMovedUp;
  EFI_HOB_HANDOFF_INFO_TABLE  *Phit;
  EFI_PEI_HOB_POINTERS        Hob;

  PrivateData->Services = &PrivateData->ServicesTable;

  MoveBy (&PrivateData->HobList, HeapOffset, HeapUp);
  MoveBy (&PrivateData->PendingFvInfo, HeapOffset, HeapUp);
  MoveBy (&PrivateData->CurrentFileList, HeapOffset, HeapUp);
  MoveBy (&PrivateData->InstalledPpis.Entries, HeapOffset, HeapUp);
  MoveBy (&PrivateData->CallbackNotifies.Entries, HeapOffset, HeapUp);
  MoveBy (&PrivateData->DispatchNotifies.Entries, HeapOffset, HeapUp);
  MoveBy (&PrivateData->Fv, HeapOffset, HeapUp);
  MoveBy (&PrivateData->TempFileGuid, HeapOffset, HeapUp);
  MoveBy (&PrivateData->TempFileHandles, HeapOffset, HeapUp);

  //
  // A volume opened from a file before memory may lie in the pages that
  // moved, and with it the handles of its files: they follow the move
  // like every other pointer into temporary RAM.
  //
  for (UINTN Index = 0; Index < PrivateData->FvCount; Index++) {
    PEI_FV_RECORD  *Volume = &PrivateData->Fv[Index];

    MoveBy (&Volume->PeimState, HeapOffset, HeapUp);
    MoveBy (&Volume->FvFileHandles, HeapOffset, HeapUp);
    ConvertPointer (SecCoreData, PrivateData, &Volume->VolumeHeader);
    ConvertPointer (SecCoreData, PrivateData, &Volume->FvHandle);
    for (UINTN File = 0; (Volume->FvFileHandles != NULL) && (File < Volume->FileCount); File++) {
      ConvertPointer (SecCoreData, PrivateData, &Volume->FvFileHandles[File]);
    }
  }

  ConvertPointer (SecCoreData, PrivateData, &PrivateData->CurrentFile);

  //
  // Cached sections may have been extracted into temporary RAM, which is
  // given up after this pass.
  //
  PrivateData->SectionCache.Count    = 0;
  PrivateData->SectionCache.NextSlot = 0;

  StorePeiServicesPointer ((CONST EFI_PEI_SERVICES **)&PrivateData->Services);

  Phit                      = PrivateData->HobList;
  Phit->EfiEndOfHobList     = HeapUp ? Phit->EfiEndOfHobList + HeapOffset : Phit->EfiEndOfHobList - HeapOffset;
  Phit->EfiMemoryTop        = PrivateData->PhysicalMemoryBegin + PrivateData->PhysicalMemoryLength;
  Phit->EfiMemoryBottom     = PrivateData->PhysicalMemoryBegin;
  Phit->EfiFreeMemoryTop    = PrivateData->FreePhysicalMemoryTop;
  Phit->EfiFreeMemoryBottom = Phit->EfiEndOfHobList + sizeof (EFI_HOB_GENERIC_HEADER);

  if (PrivateData->MemoryPages.Size != 0) {
    for (Hob.Raw = (UINT8 *)Phit; (Hob.Raw = (UINT8 *)NextHobOfType (EFI_HOB_TYPE_MEMORY_ALLOCATION, Hob.Raw)) != NULL; Hob.Raw += Hob.Header->HobLength) {
      EFI_HOB_MEMORY_ALLOCATION_HEADER  *Allocation = &Hob.MemoryAllocation->AllocDescriptor;
      UINTN                             Base        = (UINTN)Allocation->MemoryBaseAddress;

      MoveIfInRange (&Base, PrivateData->MemoryPages.Base, PrivateData->MemoryPages.Size, PrivateData->MemoryPages.Offset, PrivateData->MemoryPages.MovedUp);
      Allocation->MemoryBaseAddress = Base;
    }
  }

  for (UINTN Index = 0; Index < PrivateData->InstalledPpis.Count; Index++) {
    EFI_PEI_PPI_DESCRIPTOR  **Entry = &PrivateData->InstalledPpis.Entries[Index];

    ConvertPointer (SecCoreData, PrivateData, Entry);
    ConvertPointer (SecCoreData, PrivateData, &(*Entry)->Guid);
    ConvertPointer (SecCoreData, PrivateData, &(*Entry)->Ppi);
  }

  for (UINTN Index = 0; Index < PrivateData->CallbackNotifies.Count; Index++) {
    EFI_PEI_NOTIFY_DESCRIPTOR  **Entry = &PrivateData->CallbackNotifies.Entries[Index];

    ConvertPointer (SecCoreData, PrivateData, Entry);
    ConvertPointer (SecCoreData, PrivateData, &(*Entry)->Guid);
    ConvertPointer (SecCoreData, PrivateData, &(*Entry)->Notify);
  }

  for (UINTN Index = 0; Index < PrivateData->DispatchNotifies.Count; Index++) {
    EFI_PEI_NOTIFY_DESCRIPTOR  **Entry = &PrivateData->DispatchNotifies.Entries[Index];

    ConvertPointer (SecCoreData, PrivateData, Entry);
    ConvertPointer (SecCoreData, PrivateData, &(*Entry)->Guid);
    ConvertPointer (SecCoreData, PrivateData, &(*Entry)->Notify);
  }

  PrivateData->PeiMemoryInstalled = TRUE;
  PrivateData->Reentered          = TRUE;
}
