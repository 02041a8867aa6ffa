/** @file
  Pages and pool of the early phase.  Pages are handed out downwards from
  the top of free memory and recorded in memory-allocation HOBs; freed pages
  become conventional-memory (type 7) allocation HOBs that later requests
  reuse, or go back to the top when they lie right below it.  Pool buffers
  are memory-pool HOBs and are never freed.
**/

#include "../PeiMain.h"

#include <Library/DebugLib.h>
#include <Library/HobLib.h>

namespace {

//
// The memory types that pages may be allocated as: reserved, loader,
// boot-services and runtime-services code and data, ACPI reclaim and NVS.
//
constexpr UINT32  kPageMemoryTypes = BIT0 | BIT1 | BIT2 | BIT3 | BIT4 | BIT5 | BIT6 | BIT9 | BIT10;

//
// The largest page count whose size in bytes fits 64 bits.
//
constexpr UINT64  kMaxPages = MAX_UINT64 >> EFI_PAGE_SHIFT;

BOOLEAN
IsPageMemoryType (
  IN EFI_MEMORY_TYPE  MemoryType
  )
{
  // The range test comes first because shifting a 32-bit value by 32 or more is undefined. Type 7,
  // EfiConventionalMemory, is not in the mask: it marks freed pages, so a caller allocating with
  // it would get pages that count as free.
  return (BOOLEAN)(((UINT32)MemoryType < 32) && ((kPageMemoryTypes & (1U << (UINT32)MemoryType)) != 0));
}

//
// Between InstallPeiMemory and the move out of temporary RAM, pages come
// from the top of permanent memory; otherwise from the PHIT's free range.
//
BOOLEAN
PagesFromPermanentMemory (
  IN CONST PEI_FOUNDATION_PRIVATE  *PrivateData
  )
{
  // PeiMemoryInstalled wins: once it is set, the pending flag no longer matters and the PHIT's
  // range is used.
  return (BOOLEAN)(!PrivateData->PeiMemoryInstalled && PrivateData->StackSwitchPending);
}

// Returns a pointer rather than a value, so that PeiAllocatePages can lower, and PeiFreePages
// raise, whichever top is in force.
EFI_PHYSICAL_ADDRESS *
FreeMemoryTop (
  IN PEI_FOUNDATION_PRIVATE  *PrivateData
  )
{
  return PagesFromPermanentMemory (PrivateData) ? &PrivateData->FreePhysicalMemoryTop
                                                : &PrivateData->HobList->EfiFreeMemoryTop;
}

// Walks the allocation HOBs with the descriptor inside the HOB as cursor; NULL starts at the PHIT,
// and NULL comes back at the end of the list.
EFI_HOB_MEMORY_ALLOCATION_HEADER *
NextAllocation (
  IN CONST PEI_FOUNDATION_PRIVATE     *PrivateData,
  IN EFI_HOB_MEMORY_ALLOCATION_HEADER *After OPTIONAL
  )
{
  EFI_PEI_HOB_POINTERS  Hob;

  if (After == NULL) {
    Hob.Raw = (UINT8 *)PrivateData->HobList;
  } else {
    // The descriptor directly follows the generic header, so stepping back by that header gives
    // the HOB. Its length must then be added, since NextHobOfType also returns the HOB it starts
    // at, and the walk would otherwise stay on the same one.
    Hob.Raw  = (UINT8 *)After - sizeof (EFI_HOB_GENERIC_HEADER);
    Hob.Raw += Hob.Header->HobLength;
  }

  Hob.Raw = (UINT8 *)NextHobOfType (EFI_HOB_TYPE_MEMORY_ALLOCATION, Hob.Raw);
  return (Hob.Raw == NULL) ? NULL : &Hob.MemoryAllocation->AllocDescriptor;
}

// Same cursor as NextAllocation, but stops only at freed ranges. After may be a HOB that has just
// been marked unused, because only its length is needed to go on.
EFI_HOB_MEMORY_ALLOCATION_HEADER *
NextFreeAllocation (
  IN CONST PEI_FOUNDATION_PRIVATE     *PrivateData,
  IN EFI_HOB_MEMORY_ALLOCATION_HEADER *After OPTIONAL
  )
{
  EFI_HOB_MEMORY_ALLOCATION_HEADER  *Allocation = After;

  while ((Allocation = NextAllocation (PrivateData, Allocation)) != NULL) {
    if (Allocation->MemoryType == EfiConventionalMemory) {
      return Allocation;
    }
  }

  return NULL;
}

// Changes the type alone. The length must stay, since walks step over the HOB with it;
// RecordAllocationHob can later fill the HOB again.
VOID
MarkUnused (
  IN EFI_HOB_MEMORY_ALLOCATION_HEADER  *Allocation
  )
{
  ((EFI_HOB_GENERIC_HEADER *)((UINT8 *)Allocation - sizeof (EFI_HOB_GENERIC_HEADER)))->HobType = EFI_HOB_TYPE_UNUSED;
}

//
// Narrows Allocation to [Base, Base + Length) of MemoryType; the parts of
// it before and after that range keep its old type in HOBs of their own.
//
VOID
SplitAllocation (
  IN EFI_HOB_MEMORY_ALLOCATION_HEADER  *Allocation,
  IN EFI_PHYSICAL_ADDRESS              Base,
  IN UINT64                            Length,
  IN EFI_MEMORY_TYPE                   MemoryType
  )
{
  EFI_PHYSICAL_ADDRESS  OldBase = Allocation->MemoryBaseAddress;
  EFI_PHYSICAL_ADDRESS  OldEnd  = OldBase + Allocation->MemoryLength;
  EFI_MEMORY_TYPE       OldType = Allocation->MemoryType;

  // Splitting [0x10000, 0x18000) at Base 0x12000 with Length 0x2000 records a tail of 0x4000 bytes
  // at 0x14000 and a head of 0x2000 bytes at 0x10000. An exact match records neither.
  if (Base + Length < OldEnd) {
    RecordAllocationHob (Base + Length, OldEnd - (Base + Length), OldType);
  }

  if (Base > OldBase) {
    RecordAllocationHob (OldBase, Base - OldBase, OldType);
  }

  // The original HOB becomes the middle part, so the caller's pointer now describes exactly the
  // requested range; PeiFreePages relies on this.
  Allocation->MemoryBaseAddress = Base;
  Allocation->MemoryLength      = Length;
  Allocation->MemoryType        = MemoryType;
}

// Takes the first freed range in list order that is large enough and cuts the pages from its upper
// end; what remains stays free.
BOOLEAN
AllocateFromFreedPages (
  IN  CONST PEI_FOUNDATION_PRIVATE  *PrivateData,
  IN  EFI_MEMORY_TYPE               MemoryType,
  IN  UINT64                        Bytes,
  OUT EFI_PHYSICAL_ADDRESS          *Memory
  )
{
  EFI_HOB_MEMORY_ALLOCATION_HEADER  *Free = NULL;
  EFI_PHYSICAL_ADDRESS              Start;

  while ((Free = NextFreeAllocation (PrivateData, Free)) != NULL) {
    // Also keeps the subtraction below from going under the start of the range.
    if (Free->MemoryLength < Bytes) {
      continue;
    }

    // A range of 0x3000 bytes at 0x10000 serves one page from 0x12000. If the end is not on a page
    // boundary, rounding down can put Start below the range, which is then skipped.
    Start = (Free->MemoryBaseAddress + Free->MemoryLength - Bytes) & ~(EFI_PHYSICAL_ADDRESS)EFI_PAGE_MASK;
    if (Start >= Free->MemoryBaseAddress) {
      SplitAllocation (Free, Start, Bytes, MemoryType);
      *Memory = Start;
      return TRUE;
    }
  }

  return FALSE;
}

//
// Joins each free range with a later free range that it touches; the
// earlier HOB becomes unused.  Returns whether anything was joined.
//
BOOLEAN
MergeFreedPages (
  IN CONST PEI_FOUNDATION_PRIVATE  *PrivateData
  )
{
  EFI_HOB_MEMORY_ALLOCATION_HEADER  *First  = NULL;
  EFI_HOB_MEMORY_ALLOCATION_HEADER  *Second = NULL;
  BOOLEAN                           Merged  = FALSE;

  // First may have become unused in the previous round; the walk continues from it all the same.
  // The joined range sits later in the list, so it is visited again as First and can grow further
  // in the same pass.
  while ((First = NextFreeAllocation (PrivateData, First)) != NULL) {
    Second = First;
    while ((Second = NextFreeAllocation (PrivateData, Second)) != NULL) {
      // First lies directly below Second: with First at 0x10000 and Second at 0x11000, one page
      // each, Second becomes 0x2000 bytes at 0x10000. When First lies directly above, Second's
      // base already fits and only its length grows.
      if (First->MemoryBaseAddress + First->MemoryLength == Second->MemoryBaseAddress) {
        Second->MemoryBaseAddress = First->MemoryBaseAddress;
      } else if (Second->MemoryBaseAddress + Second->MemoryLength != First->MemoryBaseAddress) {
        continue;
      }

      Second->MemoryLength += First->MemoryLength;
      MarkUnused (First);
      Merged = TRUE;
      break;
    }
  }

  // Each join retires one free HOB, so the retry loop in PeiAllocatePages comes to an end.
  return Merged;
}

} // namespace

// Only records the range. The stack and the HOB list stay where they are, and PeiMemoryInstalled
// is not set here.
EFI_STATUS
EFIAPI
PeiInstallPeiMemory (
  IN CONST EFI_PEI_SERVICES  **PeiServices,
  IN EFI_PHYSICAL_ADDRESS    MemoryBegin,
  IN UINT64                  MemoryLength
  )
{
  PEI_FOUNDATION_PRIVATE  *PrivateData = PEI_FOUNDATION_PRIVATE_FROM_SERVICES (PeiServices);

  DEBUG ((DEBUG_INFO, "PeiInstallPeiMemory MemoryBegin 0x%LX, MemoryLength 0x%LX\n", MemoryBegin, MemoryLength));
  if (PrivateData->PeiMemoryInstalled) {
    DEBUG ((DEBUG_ERROR, "ERROR: PeiInstallPeiMemory is called more than once!\n"));
    ASSERT (FALSE);
    return EFI_SUCCESS;
  }

  PrivateData->PhysicalMemoryBegin   = MemoryBegin;
  PrivateData->PhysicalMemoryLength  = MemoryLength;
  PrivateData->FreePhysicalMemoryTop = MemoryBegin + MemoryLength;
  // From here on, page requests are served from FreePhysicalMemoryTop downwards instead of from
  // the PHIT's free range.
  PrivateData->StackSwitchPending    = TRUE;
  return EFI_SUCCESS;
}

// Serves a request from the untouched space below the top first, and turns to freed ranges only
// when that space is too small.
EFI_STATUS
EFIAPI
PeiAllocatePages (
  IN CONST EFI_PEI_SERVICES  **PeiServices,
  IN EFI_MEMORY_TYPE         MemoryType,
  IN UINTN                   Pages,
  OUT EFI_PHYSICAL_ADDRESS   *Memory
  )
{
  PEI_FOUNDATION_PRIVATE  *PrivateData;
  EFI_PHYSICAL_ADDRESS    *Top;
  EFI_PHYSICAL_ADDRESS    Bottom;
  UINT64                  Padding;
  UINT64                  RemainingPages;
  UINT64                  Bytes;

  if (!IsPageMemoryType (MemoryType) || (Memory == NULL)) {
    return EFI_INVALID_PARAMETER;
  }

  PrivateData = PEI_FOUNDATION_PRIVATE_FROM_SERVICES (PeiServices);
  if (PrivateData->HobList == NULL) {
    return EFI_NOT_AVAILABLE_YET;
  }

  Top    = FreeMemoryTop (PrivateData);
  Bottom = PagesFromPermanentMemory (PrivateData) ? PrivateData->PhysicalMemoryBegin
                                                  : PrivateData->HobList->EfiFreeMemoryBottom;
  // A top of 0x20345 gives a padding of 0x345, and pages are handed out from 0x20000 downwards.
  Padding = *Top & EFI_PAGE_MASK;
  // The values are unsigned, so the first test must rule out a top below the bottom before the
  // second one subtracts.
  if ((*Top < Bottom) || (*Top - Bottom < Padding)) {
    DEBUG ((DEBUG_ERROR, "AllocatePages failed: Out of space after padding.\n"));
    return EFI_OUT_OF_RESOURCES;
  }

  *Top          -= Padding;
  RemainingPages = (*Top - Bottom) >> EFI_PAGE_SHIFT;
  // The size of such a request would overflow. RemainingPages cannot exceed kMaxPages, so the
  // first branch below is not taken, and no freed range of whole pages is as long as MAX_UINT64.
  if ((UINT64)Pages > kMaxPages) {
    Bytes = MAX_UINT64;
  } else {
    Bytes = EFI_PAGES_TO_SIZE ((UINT64)Pages);
  }

  // With the top at 0x20000 and the bottom at 0x1C800 three whole pages remain; a request for two
  // moves the top to 0x1E000. The top is lowered before the HOB is recorded, so that a HOB list
  // growing towards it cannot run into the new pages.
  if (RemainingPages >= Pages) {
    *Top   -= Bytes;
    *Memory = *Top;
    RecordAllocationHob (*Memory, Bytes, MemoryType);
    return EFI_SUCCESS;
  }

  // Joining is put off until no single freed range is large enough, and the search is repeated as
  // long as a pass joined something.
  do {
    if (AllocateFromFreedPages (PrivateData, MemoryType, Bytes, Memory)) {
      return EFI_SUCCESS;
    }
  } while (MergeFreedPages (PrivateData));

  DEBUG ((DEBUG_ERROR, "AllocatePages failed: No 0x%lx Pages is available.\n", (UINT64)Pages));
  DEBUG ((DEBUG_ERROR, "There is only left 0x%lx pages memory resource to be allocated.\n", RemainingPages));
  return EFI_OUT_OF_RESOURCES;
}

// Finds the allocation HOB that contains the whole range, cuts the range out as free, and gives it
// back to the free space if it borders on the top.
EFI_STATUS
EFIAPI
PeiFreePages (
  IN CONST EFI_PEI_SERVICES  **PeiServices,
  IN EFI_PHYSICAL_ADDRESS    Memory,
  IN UINTN                   Pages
  )
{
  PEI_FOUNDATION_PRIVATE            *PrivateData;
  EFI_HOB_MEMORY_ALLOCATION_HEADER  *Allocation = NULL;
  EFI_PHYSICAL_ADDRESS              *Top;
  UINT64                            Bytes;

  if ((Pages == 0) || ((UINT64)Pages > kMaxPages) || ((Memory & EFI_PAGE_MASK) != 0)) {
    return EFI_INVALID_PARAMETER;
  }

  Bytes = EFI_PAGES_TO_SIZE ((UINT64)Pages);
  // Refuses ranges that wrap around: 0x2000 bytes at 0xFFFFFFFFFFFFF000 have their last byte at
  // 0xFFF. Subtracting 1 still allows a range that ends exactly at the top of the address space.
  if (Memory + Bytes - 1 <= Memory) {
    return EFI_INVALID_PARAMETER;
  }

  PrivateData = PEI_FOUNDATION_PRIVATE_FROM_SERVICES (PeiServices);
  if (PrivateData->HobList == NULL) {
    return EFI_NOT_AVAILABLE_YET;
  }

  while ((Allocation = NextAllocation (PrivateData, Allocation)) != NULL) {
    // Skipping free ranges makes a second free of the same pages end in EFI_NOT_FOUND. The length
    // is compared before it is subtracted, and no sums are formed, so nothing can wrap. A range
    // spread over two HOBs is not found either.
    if ((Allocation->MemoryType != EfiConventionalMemory) &&
        (Memory >= Allocation->MemoryBaseAddress) &&
        (Allocation->MemoryLength >= Bytes) &&
        (Memory - Allocation->MemoryBaseAddress <= Allocation->MemoryLength - Bytes))
    {
      break;
    }
  }

  if (Allocation == NULL) {
    return EFI_NOT_FOUND;
  }

  SplitAllocation (Allocation, Memory, Bytes, EfiConventionalMemory);

  Top = FreeMemoryTop (PrivateData);
  // A range can rejoin the free space only if it starts exactly at the top. With the top at
  // 0x1C000 and 0x1D000 already free, freeing the page at 0x1C000 moves the top to 0x1D000, and
  // the next round moves it to 0x1E000.
  while ((Allocation != NULL) && (Allocation->MemoryBaseAddress == *Top)) {
    *Top += Allocation->MemoryLength;
    // Otherwise the same pages would be on offer twice, as a freed range and as part of the free
    // space.
    MarkUnused (Allocation);
    // Searches from the list's start, because the range that borders on the new top may have been
    // recorded anywhere.
    for (Allocation = NextFreeAllocation (PrivateData, NULL);
         (Allocation != NULL) && (Allocation->MemoryBaseAddress != *Top);
         Allocation = NextFreeAllocation (PrivateData, Allocation))
    {
    }
  }

  return EFI_SUCCESS;
}

// A buffer is the data part of a new memory-pool HOB, so pool uses up the same free range as the
// HOB list.
EFI_STATUS
EFIAPI
PeiAllocatePool (
  IN CONST EFI_PEI_SERVICES  **PeiServices,
  IN UINTN                   Size,
  OUT VOID                   **Buffer
  )
{
  VOID        *Hob = NULL;
  EFI_STATUS  Status;

  if (Buffer == NULL) {
    return EFI_INVALID_PARAMETER;
  }

  // With the 8-byte HOB header, 0xFFF0 gives 0xFFF8, the longest HOB that PeiCreateHob accepts.
  // The check must come before the cast to 16 bits, which would cut larger sizes down to small
  // ones.
  if (Size > 0xFFF0) {
    return EFI_OUT_OF_RESOURCES;
  }

  Status = PeiCreateHob (PeiServices, EFI_HOB_TYPE_MEMORY_POOL, (UINT16)(Size + sizeof (EFI_HOB_MEMORY_POOL)), &Hob);
  ASSERT_EFI_ERROR (Status);
  // Reached where assertions do not stop execution; the caller then gets a null buffer along with
  // the status.
  if (EFI_ERROR (Status)) {
    *Buffer = NULL;
    return Status;
  }

  *Buffer = (EFI_HOB_MEMORY_POOL *)Hob + 1;
  return EFI_SUCCESS;
}
