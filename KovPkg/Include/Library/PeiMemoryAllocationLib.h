/** @file
  Pool and page allocation for early-phase modules, over the services
  table.  Pool memory comes from HOBs and is never freed.
**/

#ifndef KOV_PEI_MEMORY_ALLOCATION_LIB_H_
#define KOV_PEI_MEMORY_ALLOCATION_LIB_H_

#include <PiPei.h>

/// AllocationSize bytes of pool, or null.
VOID *
PoolAllocate (
  IN UINTN  AllocationSize
  );

/// AllocationSize zeroed bytes of pool, or null.
VOID *
PoolAllocateZeroed (
  IN UINTN  AllocationSize
  );

/// A pool copy of AllocationSize bytes at Buffer, or null.
VOID *
PoolAllocateCopy (
  IN UINTN       AllocationSize,
  IN CONST VOID  *Buffer
  );

/// Pages of boot-services data whose address is a multiple of Alignment
/// (a power of two; 0 means a page), or null.
VOID *
PagesAllocateAligned (
  IN UINTN  Pages,
  IN UINTN  Alignment
  );

#endif // KOV_PEI_MEMORY_ALLOCATION_LIB_H_
