/** @file
  Leaving temporary RAM once a module installed permanent memory: a new
  stack at the bottom of permanent memory, the heap (the HOB list), the
  stack, the pages allocated before memory and the rest of temporary RAM
  moved there, and the foundation entered again on the new stack, where
  the moved data is repaired (see the foundation's later passes).

  SEC's temporary-RAM-support PPI does the copy and the switch when it is
  there; otherwise the foundation does both itself.
**/

#include "../PeiMain.h"

#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/HobLib.h>
#include <Library/PeiServicesTablePointerLib.h>
#include <Ppi/TemporaryRamSupport.h>

namespace {

constexpr UINT32  kStackFillPattern  = 0x5AA55AA5;
constexpr UINTN   kLargestStack      = 0x20000;

CONST EFI_PEI_SERVICES **
ServicesOf (
  IN PEI_FOUNDATION_PRIVATE  *PrivateData
  )
{
  return (CONST EFI_PEI_SERVICES **)&PrivateData->Services;
}

// The distance from From to To, and whether it goes up.
UINTN
Distance (
  IN  UINT64   From,
  IN  UINT64   To,
  OUT BOOLEAN  *MovedUp
  )
{
  *MovedUp = (BOOLEAN)(To >= From);
  return (UINTN)(*MovedUp ? To - From : From - To);
}

VOID *
Moved (
  IN VOID     *Pointer,
  IN UINTN    Offset,
  IN BOOLEAN  MovedUp
  )
{
  return (UINT8 *)Pointer + (MovedUp ? Offset : (UINTN)0 - Offset);
}

VOID
ReportTemporaryMemoryUse (
  IN CONST EFI_SEC_PEI_HAND_OFF  *SecCoreData,
  IN PEI_FOUNDATION_PRIVATE      *PrivateData
  )
{
  EFI_HOB_HANDOFF_INFO_TABLE  *Phit  = PrivateData->HobList;
  CONST UINT32                *Stack = (CONST UINT32 *)SecCoreData->StackBase;
  UINTN                       Unused = 0;
  EFI_PEI_HOB_POINTERS        Hob;

  while ((Unused < SecCoreData->StackSize) && (Stack[Unused / sizeof (UINT32)] == kStackFillPattern)) {
    Unused += sizeof (UINT32);
  }

  DEBUG ((DEBUG_INFO, "Temp Stack : BaseAddress=0x%p Length=0x%X\n", SecCoreData->StackBase, (UINT32)SecCoreData->StackSize));
  DEBUG ((DEBUG_INFO, "Temp Heap  : BaseAddress=0x%p Length=0x%X\n", SecCoreData->PeiTemporaryRamBase, (UINT32)SecCoreData->PeiTemporaryRamSize));
  DEBUG ((DEBUG_INFO, "Total temporary memory:    %d bytes.\n", (UINT32)SecCoreData->TemporaryRamSize));
  DEBUG ((DEBUG_INFO, "  temporary memory stack ever used:       %d bytes.\n", (UINT32)(SecCoreData->StackSize - Unused)));
  DEBUG ((DEBUG_INFO, "  temporary memory heap used for HobList: %d bytes.\n", (UINT32)(Phit->EfiFreeMemoryBottom - (UINTN)Phit)));
  DEBUG ((DEBUG_INFO, "  temporary memory heap occupied by memory pages: %d bytes.\n", (UINT32)(Phit->EfiMemoryTop - Phit->EfiFreeMemoryTop)));
  for (Hob.Raw = (UINT8 *)Phit; (Hob.Raw = (UINT8 *)NextHobOfType (EFI_HOB_TYPE_MEMORY_ALLOCATION, Hob.Raw)) != NULL; Hob.Raw += Hob.Header->HobLength) {
    EFI_HOB_MEMORY_ALLOCATION_HEADER  *Allocation = &Hob.MemoryAllocation->AllocDescriptor;

    DEBUG ((
      DEBUG_INFO,
      "Memory Allocation 0x%08x 0x%0lx - 0x%0lx\n",
      (UINT32)Allocation->MemoryType,
      Allocation->MemoryBaseAddress,
      Allocation->MemoryBaseAddress + Allocation->MemoryLength - 1
      ));
  }
}

// The entry on the new stack: the foundation again, with the private
// data of the pass that just ended.
VOID
EFIAPI
StackSwitchEntry (
  IN VOID  *Context1,
  IN VOID  *Context2
  )
{
  PeiFoundationMain ((CONST EFI_SEC_PEI_HAND_OFF *)Context1, NULL, (PEI_FOUNDATION_PRIVATE *)Context2);
}

// Copies the parts of temporary RAM that are neither heap nor stack, in
// address order, to the free space from Destination on.
VOID
MoveHoles (
  IN PEI_FOUNDATION_PRIVATE      *PrivateData,
  IN CONST EFI_SEC_PEI_HAND_OFF  *SecCoreData,
  IN UINT64                      Destination
  )
{
  UINT64  HeapStart  = (UINTN)SecCoreData->PeiTemporaryRamBase;
  UINT64  StackStart = (UINTN)SecCoreData->StackBase;
  UINT64  FirstStart, FirstEnd, SecondStart, SecondEnd;
  UINT64  RamStart   = (UINTN)SecCoreData->TemporaryRamBase;
  UINT64  RamEnd     = RamStart + SecCoreData->TemporaryRamSize;

  if (HeapStart <= StackStart) {
    FirstStart  = HeapStart;
    FirstEnd    = HeapStart + SecCoreData->PeiTemporaryRamSize;
    SecondStart = StackStart;
    SecondEnd   = StackStart + SecCoreData->StackSize;
  } else {
    FirstStart  = StackStart;
    FirstEnd    = StackStart + SecCoreData->StackSize;
    SecondStart = HeapStart;
    SecondEnd   = HeapStart + SecCoreData->PeiTemporaryRamSize;
  }

  CONST UINT64  Starts[3] = { RamStart, FirstEnd, SecondEnd };
  CONST UINT64  Ends[3]   = { FirstStart, SecondStart, RamEnd };

  for (UINTN Index = 0; Index < 3; Index++) {
    MEMORY_RANGE_MOVE  *Hole = &PrivateData->Holes[Index];

    if (Ends[Index] <= Starts[Index]) {
      continue;
    }

    Hole->Base   = Starts[Index];
    Hole->Size   = (UINTN)(Ends[Index] - Starts[Index]);
    Hole->Offset = Distance (Hole->Base, Destination, &Hole->MovedUp);
    DEBUG ((DEBUG_INFO, "Hole %d: BaseAddress=0x%lX Length=0x%X -> 0x%lX\n", (UINT32)Index, Hole->Base, (UINT32)Hole->Size, Destination));
    CopyBytes ((VOID *)(UINTN)Destination, (VOID *)(UINTN)Hole->Base, Hole->Size);
    Destination += Hole->Size;
  }
}

} // namespace

VOID
MovePrememoryPages (
  IN PEI_FOUNDATION_PRIVATE  *PrivateData,
  IN BOOLEAN                 TemporaryRamMoved
  )
{
  EFI_HOB_HANDOFF_INFO_TABLE  *Phit = PrivateData->HobList;
  EFI_PHYSICAL_ADDRESS        NewMemPagesBase;
  VOID                        *Source;

  PrivateData->MemoryPages.Size = (UINTN)(Phit->EfiMemoryTop - Phit->EfiFreeMemoryTop);
  if (PrivateData->MemoryPages.Size == 0) {
    return;
  }

  PrivateData->MemoryPages.Base = Phit->EfiFreeMemoryTop;
  ASSERT (PrivateData->MemoryPages.Size <= PrivateData->FreePhysicalMemoryTop);
  NewMemPagesBase = (PrivateData->FreePhysicalMemoryTop - PrivateData->MemoryPages.Size) & ~(UINT64)EFI_PAGE_MASK;
  ASSERT (NewMemPagesBase >= PrivateData->PhysicalMemoryBegin);

  //
  // A migration that copied temporary RAM took the pages along by the
  // heap's offset.
  //
  Source = (VOID *)(UINTN)PrivateData->MemoryPages.Base;
  if (TemporaryRamMoved) {
    Source = Moved (Source, PrivateData->HeapOffset, PrivateData->HeapMovedUp);
  }

  CopyBytes ((VOID *)(UINTN)NewMemPagesBase, Source, PrivateData->MemoryPages.Size);
  PrivateData->MemoryPages.Offset = Distance (PrivateData->MemoryPages.Base, NewMemPagesBase, &PrivateData->MemoryPages.MovedUp);
  DEBUG ((DEBUG_INFO, "Pages Offset = 0x%lX\n", (UINT64)PrivateData->MemoryPages.Offset));
  PrivateData->FreePhysicalMemoryTop = NewMemPagesBase;
}

VOID
CheckForStackSwitch (
  IN CONST EFI_SEC_PEI_HAND_OFF  *SecCoreData,
  IN PEI_FOUNDATION_PRIVATE      *PrivateData
  )
{
  EFI_PEI_TEMPORARY_RAM_SUPPORT_PPI  *TemporaryRamSupport;
  UINTN                              NewStackSize;
  EFI_PHYSICAL_ADDRESS               TopOfNewStack;
  EFI_PHYSICAL_ADDRESS               TopOfOldStack;
  EFI_PHYSICAL_ADDRESS               BaseOfNewHeap;

  if (!PrivateData->StackSwitchPending) {
    return;
  }

  ReportTemporaryMemoryUse (SecCoreData, PrivateData);

  NewStackSize = MIN (kLargestStack, ALIGN_VALUE ((UINTN)(PrivateData->PhysicalMemoryLength / 2), (UINTN)EFI_PAGE_SIZE));
  DEBUG ((DEBUG_INFO, "Old Stack size %d, New stack size %d\n", (UINT32)SecCoreData->StackSize, (UINT32)NewStackSize));
  ASSERT (NewStackSize >= SecCoreData->StackSize);

  TopOfNewStack            = PrivateData->PhysicalMemoryBegin + NewStackSize;
  TopOfOldStack            = (UINTN)SecCoreData->StackBase + SecCoreData->StackSize;
  PrivateData->StackOffset = Distance (TopOfOldStack, TopOfNewStack, &PrivateData->StackMovedUp);

  DEBUG ((DEBUG_INFO, "Stack Hob: BaseAddress=0x%lX Length=0x%lX\n", PrivateData->PhysicalMemoryBegin, (UINT64)NewStackSize));
  BuildStackHob (PrivateData->PhysicalMemoryBegin, NewStackSize);

  if (!EFI_ERROR ((*ServicesOf (PrivateData))->LocatePpi (ServicesOf (PrivateData), &gEfiTemporaryRamSupportPpiGuid, 0, NULL, (VOID **)&TemporaryRamSupport))) {
    CONST EFI_SEC_PEI_HAND_OFF  *MovedSecCoreData;
    PEI_FOUNDATION_PRIVATE      *MovedPrivate;
    EFI_STATUS                  Status;

    BaseOfNewHeap           = TopOfNewStack;
    PrivateData->HeapOffset = Distance ((UINTN)SecCoreData->PeiTemporaryRamBase, BaseOfNewHeap, &PrivateData->HeapMovedUp);
    DEBUG ((DEBUG_INFO, "Heap Offset = 0x%lX Stack Offset = 0x%lX\n", (UINT64)PrivateData->HeapOffset, (UINT64)PrivateData->StackOffset));

    //
    // Both records live on the stack, which the migration moves: after it
    // returns, on the new stack, they are read at their new places.
    //
    MovedSecCoreData = (CONST EFI_SEC_PEI_HAND_OFF *)Moved ((VOID *)SecCoreData, PrivateData->StackOffset, PrivateData->StackMovedUp);
    MovedPrivate     = (PEI_FOUNDATION_PRIVATE *)Moved (PrivateData, PrivateData->StackOffset, PrivateData->StackMovedUp);
    Status = TemporaryRamSupport->TemporaryRamMigration (
                                    ServicesOf (PrivateData),
                                    (UINTN)SecCoreData->TemporaryRamBase,
                                    TopOfNewStack - SecCoreData->StackSize,
                                    SecCoreData->TemporaryRamSize
                                    );
    //
    // A refused migration has copied nothing and returned on the old
    // stack: the moved pointers would lead to memory that holds no copy,
    // and there is no way on.
    //
    ASSERT_EFI_ERROR (Status);
    if (EFI_ERROR (Status)) {
      SpinForever ();
    }

    MovePrememoryPages (MovedPrivate, TRUE);
    PeiFoundationMain (MovedSecCoreData, NULL, MovedPrivate);
  }

  UINTN  HoleSize;
  UINTN  HeapTemporaryRamSize;

  MovePrememoryPages (PrivateData, FALSE);
  MoveServicesPointer ();

  HoleSize      = SecCoreData->TemporaryRamSize - SecCoreData->PeiTemporaryRamSize - SecCoreData->StackSize;
  BaseOfNewHeap = (HoleSize == 0) ? TopOfNewStack : ALIGN_VALUE (TopOfNewStack + HoleSize, 8);
  PrivateData->HeapOffset = Distance ((UINTN)SecCoreData->PeiTemporaryRamBase, BaseOfNewHeap, &PrivateData->HeapMovedUp);
  DEBUG ((DEBUG_INFO, "Heap Offset = 0x%lX Stack Offset = 0x%lX\n", (UINT64)PrivateData->HeapOffset, (UINT64)PrivateData->StackOffset));

  HeapTemporaryRamSize = (UINTN)(PrivateData->HobList->EfiFreeMemoryBottom - PrivateData->HobList->EfiMemoryBottom);
  ASSERT (BaseOfNewHeap + HeapTemporaryRamSize <= PrivateData->FreePhysicalMemoryTop);
  CopyBytes ((VOID *)(UINTN)BaseOfNewHeap, (VOID *)(UINTN)PrivateData->HobList->EfiMemoryBottom, HeapTemporaryRamSize);
  CopyBytes ((VOID *)(UINTN)(TopOfNewStack - SecCoreData->StackSize), SecCoreData->StackBase, SecCoreData->StackSize);

  if (HoleSize != 0) {
    MoveHoles (PrivateData, SecCoreData, TopOfNewStack);
  }

  ChangeStack (StackSwitchEntry, (VOID *)SecCoreData, PrivateData, (VOID *)(UINTN)TopOfNewStack);
}
