/** @file
  Pages of the arena: the UEFI page allocation types, a memory type per page
  and the memory map.

  The allocator keeps its books on the host side only, never inside the
  arena, so an image that overruns its buffers cannot corrupt them.  Free
  memory is handed out from the top down, as firmware does.  Every
  allocation carries an owner tag (usually an image handle) so that what an
  image still holds when it returns can be listed.

  Allocation and memory types are taken as the raw 32-bit values an image
  passes.  The OEM and operating-system memory types (0x70000000 and up)
  and any invalid value an image may pass are not enumerators of
  EFI_MEMORY_TYPE or EFI_ALLOCATE_TYPE, and holding them in those enums is
  undefined in C++; the enumerators convert to UINT32 as they are.
**/

#ifndef HOST_CORE_PAGE_ALLOCATOR_H_
#define HOST_CORE_PAGE_ALLOCATOR_H_

#include <Core/FreeRangeSet.h>
#include <Core/MemoryArena.h>

#include <map>
#include <vector>

namespace Kov::Host {

/// Who an allocation belongs to; null when nobody in particular.
using OWNER_TAG = const VOID *;

/// What a run of allocated pages serves.  FreePages releases only what
/// AllocatePages handed out; pool pages and image pages go back through
/// their own allocators.
enum class PAGE_USE : UINT8 {
  Pages,
  Pool,
  Image
};

struct PAGE_ALLOCATION {
  EFI_PHYSICAL_ADDRESS    Start;
  UINT64                  Pages;
  UINT32                  Type;       // an EFI_MEMORY_TYPE value
  PAGE_USE                Use;
  OWNER_TAG               Owner;
};

struct PAGE_REQUEST {
  UINT32                  Type;         // an EFI_ALLOCATE_TYPE value
  UINT32                  MemoryType;   // an EFI_MEMORY_TYPE value
  UINT64                  Pages;
  UINT64                  Alignment;    // a power of two, at least EFI_PAGE_SIZE
  PAGE_USE                Use;
  OWNER_TAG               Owner;
};

/// Whether memory of this type may be allocated: the types of the UEFI
/// specification below EfiMaxMemoryType except free (conventional) and
/// persistent memory, and the OEM and operating-system ranges from
/// 0x70000000 up.
bool
IsAllocatableMemoryType (
  UINT32  MemoryType
  );

class PageAllocator {
public:
  explicit PageAllocator (
    const MemoryArena  &Arena
    );

  PageAllocator (const PageAllocator &)            = delete;
  PageAllocator &operator= (const PageAllocator &) = delete;

  /// AllocatePages of the boot services.  *Memory is the limit (the highest
  /// address the allocation may reach) for AllocateMaxAddress and the
  /// address wanted for AllocateAddress; on success it is the first byte of
  /// the pages.
  ///   EFI_INVALID_PARAMETER  Type or MemoryType invalid, Memory null, Pages
  ///                          zero, or an AllocateAddress address not page
  ///                          aligned
  ///   EFI_OUT_OF_RESOURCES   no free run large enough (below the limit)
  ///   EFI_NOT_FOUND          AllocateAddress: the pages are not all free
  EFI_STATUS
  AllocatePages (
    IN     UINT32                Type,
    IN     UINT32                MemoryType,
    IN     UINTN                 Pages,
    IN OUT EFI_PHYSICAL_ADDRESS  *Memory,
    IN     OWNER_TAG             Owner = nullptr
    );

  /// FreePages of the boot services; part of an allocation, or several
  /// adjacent ones, may be freed.
  ///   EFI_INVALID_PARAMETER  Memory not page aligned, or Pages zero
  ///   EFI_NOT_FOUND          some page of the range was not allocated by
  ///                          AllocatePages
  EFI_STATUS
  FreePages (
    IN EFI_PHYSICAL_ADDRESS  Memory,
    IN UINTN                 Pages
    );

  /// The allocation behind AllocatePages, for the platform's own allocators
  /// (pool, images); the same statuses as AllocatePages.
  EFI_STATUS
  Allocate (
    IN     const PAGE_REQUEST    &Request,
    IN OUT EFI_PHYSICAL_ADDRESS  *Memory
    );

  /// Frees pages allocated with Use; EFI_NOT_FOUND when some page of the
  /// range is not allocated for that use.
  EFI_STATUS
  Release (
    IN EFI_PHYSICAL_ADDRESS  Memory,
    IN UINT64                Pages,
    IN PAGE_USE              Use
    );

  /// The memory map of the whole arena in address order: free memory as
  /// EfiConventionalMemory, neighbours of the same type merged into one
  /// descriptor.
  std::vector<EFI_MEMORY_DESCRIPTOR>
  MemoryMap () const;

  /// Changes with every allocation and free, as the map key of GetMemoryMap.
  UINTN
  MapKey () const
  {
    return mMapKey;
  }

  /// The allocations held by Owner, in address order.
  std::vector<PAGE_ALLOCATION>
  AllocationsOwnedBy (
    OWNER_TAG  Owner
    ) const;

  /// The allocation that contains Address, when one does.
  const PAGE_ALLOCATION *
  FindAllocation (
    EFI_PHYSICAL_ADDRESS  Address
    ) const;

  UINT64
  FreePageCount () const;

  const MemoryArena &
  Arena () const
  {
    return mArena;
  }

private:
  void
  SplitAllocationAt (
    EFI_PHYSICAL_ADDRESS  Address
    );

  const MemoryArena                                 &mArena;
  FreeRangeSet                                      mFree;           // in bytes
  std::map<EFI_PHYSICAL_ADDRESS, PAGE_ALLOCATION>   mAllocations;    // start -> allocation
  UINTN                                             mMapKey;
};

} // namespace Kov::Host

#endif // HOST_CORE_PAGE_ALLOCATOR_H_
