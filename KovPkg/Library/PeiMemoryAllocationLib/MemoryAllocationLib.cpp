/** @file
  Pool and page allocation over the services table.
**/

#include <Library/PeiMemoryAllocationLib.h>

#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/PeiServicesTablePointerLib.h>

namespace {

//
// An address the services hand back is 64 bits wide; one that this
// processor cannot reach must not become a pointer.
//
VOID *
AddressToPointer (
  IN EFI_PHYSICAL_ADDRESS  Address
  )
{
  if (Address > MAX_ADDRESS) {
    return NULL;
  }

  return (VOID *)(UINTN)Address;
}

// Gives back one end of an oversized allocation. Zero pages is a normal request, made when the
// block already began on the alignment.
VOID
FreeUnalignedPages (
  IN CONST EFI_PEI_SERVICES  **PeiServices,
  IN EFI_PHYSICAL_ADDRESS    Memory,
  IN UINTN                   Pages
  )
{
  EFI_STATUS  Status;

  if (Pages == 0) {
    return;
  }

  Status = (*PeiServices)->FreePages (PeiServices, Memory, Pages);
  ASSERT_EFI_ERROR (Status);
}

} // namespace

// Reports failure by returning null, without an assertion; callers must test the result.
VOID *
PoolAllocate (
  IN UINTN  AllocationSize
  )
{
  CONST EFI_PEI_SERVICES  **PeiServices = FetchPeiServicesPointer ();
  VOID                    *Buffer       = NULL;
  EFI_STATUS              Status;

  Status = (*PeiServices)->AllocatePool (PeiServices, AllocationSize, &Buffer);
  return EFI_ERROR (Status) ? NULL : Buffer;
}

VOID *
PoolAllocateZeroed (
  IN UINTN  AllocationSize
  )
{
  VOID  *Buffer = PoolAllocate (AllocationSize);

  if (Buffer != NULL) {
    ZeroBytes (Buffer, AllocationSize);
  }

  return Buffer;
}

VOID *
PoolAllocateCopy (
  IN UINTN       AllocationSize,
  IN CONST VOID  *Buffer
  )
{
  VOID  *Copy;

  ASSERT (Buffer != NULL);
  // The source range must not wrap past the top of the address space: with 32-bit addresses, a
  // Buffer of 0xFFFFFFF0 allows at most 0x10 bytes.
  ASSERT (AllocationSize <= (MAX_ADDRESS - (UINTN) Buffer + 1));
  Copy = PoolAllocate (AllocationSize);
  if (Copy != NULL) {
    CopyBytes (Copy, Buffer, AllocationSize);
  }

  return Copy;
}

// For an alignment above the page size, allocates enough extra pages to be sure of an aligned
// start, then frees what lies before and after, so the caller owns exactly Pages pages.
VOID *
PagesAllocateAligned (
  IN UINTN  Pages,
  IN UINTN  Alignment
  )
{
  CONST EFI_PEI_SERVICES  **PeiServices;
  EFI_PHYSICAL_ADDRESS    Memory;
  EFI_PHYSICAL_ADDRESS    AlignedMemory;
  UINTN                   RealPages;
  UINTN                   AlignmentMask;
  UINTN                   PagesBefore;
  EFI_STATUS              Status;

  // Accepts powers of two and zero: 0x4000 & 0x3FFF is 0, but 0x3000 & 0x2FFF leaves 0x2000.
  ASSERT ((Alignment & (Alignment - 1)) == 0);
  if (Pages == 0) {
    return NULL;
  }

  PeiServices = FetchPeiServicesPointer ();
  // The service returns page-aligned memory, so nothing needs trimming here.
  if (Alignment <= EFI_PAGE_SIZE) {
    Status = (*PeiServices)->AllocatePages (PeiServices, EfiBootServicesData, Pages, &Memory);
    return EFI_ERROR (Status) ? NULL : AddressToPointer (Memory);
  }

  RealPages = Pages + EFI_SIZE_TO_PAGES (Alignment);
  ASSERT (RealPages > Pages);
  // A sum that wrapped around would allocate too little for the trimming below.
  if (RealPages <= Pages) {
    return NULL;
  }

  Status = (*PeiServices)->AllocatePages (PeiServices, EfiBootServicesData, RealPages, &Memory);
  if (EFI_ERROR (Status)) {
    return NULL;
  }

  AlignmentMask = Alignment - 1;
  // With Pages 2 and Alignment 0x4000, six pages are allocated. If they start at 0x101000, the
  // aligned address is 0x104000: three pages are freed before it and one after it, at 0x106000.
  // The mask is widened before it is inverted; a 32-bit complement would clear the upper half of
  // the address.
  AlignedMemory = (Memory + AlignmentMask) & ~(EFI_PHYSICAL_ADDRESS)AlignmentMask;
  PagesBefore   = (UINTN)EFI_SIZE_TO_PAGES (AlignedMemory - Memory);
  FreeUnalignedPages (PeiServices, Memory, PagesBefore);
  FreeUnalignedPages (PeiServices, AlignedMemory + EFI_PAGES_TO_SIZE ((UINT64)Pages), RealPages - PagesBefore - Pages);
  return AddressToPointer (AlignedMemory);
}
