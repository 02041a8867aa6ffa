/** @file
  Pool memory.

  Every buffer comes from the firmware's pool as boot-services data and
  belongs to the caller, who frees it with PoolFree.  An allocation that
  fails gives null and leaves the caller's data as it was.
**/

#ifndef KOV_MEMORY_ALLOCATION_LIB_H_
#define KOV_MEMORY_ALLOCATION_LIB_H_

#include <Base.h>

/// AllocationSize bytes of boot-services data straight from the boot
/// services, not zeroed; null on any failure.
VOID *
PoolAllocateBootServicesData (
  IN UINTN  AllocationSize
  );

/// AllocationSize bytes of pool memory, not zeroed; null on failure.
VOID *
PoolAlloc (
  IN UINTN  AllocationSize
  );

/// AllocationSize bytes of pool memory filled with zeros; null on failure.
VOID *
PoolAllocZeroed (
  IN UINTN  AllocationSize
  );

/// A new buffer holding a copy of AllocationSize bytes of Buffer; null on
/// failure.  A null Buffer, or a range that passes the top of the address
/// space, is an assertion.
VOID *
PoolAllocCopy (
  IN UINTN       AllocationSize,
  IN CONST VOID  *Buffer
  );

/// A new zeroed buffer of NewSize bytes holding the first
/// min (OldSize, NewSize) bytes of OldBuffer (which may be null), which is
/// then freed.  On failure the result is null and OldBuffer is untouched.
VOID *
PoolRealloc (
  IN UINTN  OldSize,
  IN UINTN  NewSize,
  IN VOID   *OldBuffer OPTIONAL
  );

/// Returns Buffer to the pool; a pointer the pool does not know is an
/// assertion.
VOID
PoolFree (
  IN VOID  *Buffer
  );

#endif // KOV_MEMORY_ALLOCATION_LIB_H_
