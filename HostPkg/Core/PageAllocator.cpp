/** @file
  The page allocator of the arena.
**/

#include <Core/PageAllocator.h>

#include <algorithm>
#include <bit>
#include <iterator>

namespace Kov::Host {

namespace {

// Hands out and takes back page ranges of one arena by keeping two books: mFree holds the unused
// runs, and mAllocations holds one record per allocated range, keyed by its start address.
// Allocate moves a range from the first book to the second, and Release moves it back, splitting
// records where the freed range begins or ends inside one. Both changes bump mMapKey, so a key
// read before them no longer matches. The memory map is not stored; it is built from both books on
// request.
constexpr UINT32  kFirstOemMemoryType = 0x70000000;

//
// Every range of the arena is ordinary write-back RAM; runtime memory also
// carries the runtime attribute, which an operating system would use to map
// it for the runtime services.
//
constexpr UINT64  kRamAttributes = EFI_MEMORY_UC | EFI_MEMORY_WC | EFI_MEMORY_WT | EFI_MEMORY_WB;

UINT64
AttributesOf (
  UINT32  Type
  )
{
  bool  Runtime = Type == EfiRuntimeServicesCode || Type == EfiRuntimeServicesData;

  return kRamAttributes | (Runtime ? EFI_MEMORY_RUNTIME : 0);
}

} // namespace

bool
IsAllocatableMemoryType (
  UINT32  MemoryType
  )
{
  if (MemoryType >= kFirstOemMemoryType) {
    return true;
  }

  // Conventional memory is the type MemoryMap gives to free runs, so an allocation of that type
  // could not be told apart from free pages.
  return MemoryType < EfiMaxMemoryType && MemoryType != EfiConventionalMemory && MemoryType != EfiPersistentMemory;
}

PageAllocator::PageAllocator (
  const MemoryArena  &Arena
  ) : mArena (Arena), mMapKey (1)
{
  mFree.Add (Arena.Base (), Arena.Size ());
}

EFI_STATUS
PageAllocator::AllocatePages (
  IN     UINT32                Type,
  IN     UINT32                MemoryType,
  IN     UINTN                 Pages,
  IN OUT EFI_PHYSICAL_ADDRESS  *Memory,
  IN     OWNER_TAG             Owner
  )
{
  return Allocate ({ Type, MemoryType, Pages, EFI_PAGE_SIZE, PAGE_USE::Pages, Owner }, Memory);
}

EFI_STATUS
PageAllocator::FreePages (
  IN EFI_PHYSICAL_ADDRESS  Memory,
  IN UINTN                 Pages
  )
{
  return Release (Memory, Pages, PAGE_USE::Pages);
}

EFI_STATUS
PageAllocator::Allocate (
  IN     const PAGE_REQUEST    &Request,
  IN OUT EFI_PHYSICAL_ADDRESS  *Memory
  )
{
  // The alignment must be a power of two because Alignment - 1 serves as a bit mask below: 0x10000
  // passes, 0x1800 does not. A minimum of one page keeps every start on a page boundary.
  if (Memory == nullptr || Request.Type >= MaxAllocateType || !IsAllocatableMemoryType (Request.MemoryType) ||
      Request.Pages == 0 || !std::has_single_bit (Request.Alignment) || Request.Alignment < EFI_PAGE_SIZE)
  {
    return EFI_INVALID_PARAMETER;
  }

  //
  // A page count beyond the arena would overflow once turned into bytes.
  //
  bool                  Fits   = Request.Pages <= (mArena.Size () >> EFI_PAGE_SHIFT);
  // This shift can wrap when Fits is false (2^52 pages give a length of 0), so both branches test
  // Fits before they use Length.
  UINT64                Length = Request.Pages << EFI_PAGE_SHIFT;
  EFI_PHYSICAL_ADDRESS  Start  = 0;

  if (Request.Type == AllocateAddress) {
    Start = *Memory;
    if ((Start & (Request.Alignment - 1)) != 0) {
      return EFI_INVALID_PARAMETER;
    }

    if (!Fits || !mArena.Contains (Start, Length) || !mFree.Contains (Start, Length)) {
      return EFI_NOT_FOUND;
    }
  } else {
    //
    // The limit of AllocateMaxAddress is the highest address the pages may
    // cover, so they end at the page boundary just above it.
    //
    EFI_PHYSICAL_ADDRESS  Top = mArena.End ();
    // A limit of 0x1FFFFF gives a Top of 0x200000, while 0x1FFFFE gives 0x1FF000, because the last
    // page would not fit whole. Comparing with End () - 1 first also keeps a limit of MAX_UINT64
    // from wrapping to 0 when 1 is added.
    if (Request.Type == AllocateMaxAddress && *Memory < mArena.End () - 1) {
      Top = (*Memory + 1) & ~(UINT64)EFI_PAGE_MASK;
    }

    if (!Fits || !mFree.FindHighest (Length, Request.Alignment, Top, Start)) {
      return EFI_OUT_OF_RESOURCES;
    }
  }

  mFree.Take (Start, Length);
  mAllocations[Start] = { Start, Request.Pages, Request.MemoryType, Request.Use, Request.Owner };
  mMapKey++;
  *Memory = Start;
  return EFI_SUCCESS;
}

EFI_STATUS
PageAllocator::Release (
  IN EFI_PHYSICAL_ADDRESS  Memory,
  IN UINT64                Pages,
  IN PAGE_USE              Use
  )
{
  if ((Memory & EFI_PAGE_MASK) != 0 || Pages == 0) {
    return EFI_INVALID_PARAMETER;
  }

  // The page count is bounded before it is shifted, so the byte length given to Contains cannot
  // wrap.
  if (Pages > (mArena.Size () >> EFI_PAGE_SHIFT) || !mArena.Contains (Memory, Pages << EFI_PAGE_SHIFT)) {
    return EFI_NOT_FOUND;
  }

  //
  // Every page of the range must belong to an allocation of this use; the
  // allocations may be several, but they must follow each other without a
  // gap.
  //
  EFI_PHYSICAL_ADDRESS   End     = Memory + (Pages << EFI_PAGE_SHIFT);
  EFI_PHYSICAL_ADDRESS   Covered = Memory;
  const PAGE_ALLOCATION  *Found  = FindAllocation (Memory);

  // Covered hops from the end of one record to the next. With records [0x1000, 0x3000) and
  // [0x3000, 0x4000), releasing two pages at 0x2000 moves it to 0x3000 and then to 0x4000, which
  // is End. Nothing has been changed yet, so a refused release leaves both books as they were.
  while (Found != nullptr && Found->Use == Use && Covered < End) {
    Covered = Found->Start + (Found->Pages << EFI_PAGE_SHIFT);
    Found   = (Covered < End) ? FindAllocation (Covered) : nullptr;
  }

  if (Covered < End) {
    return EFI_NOT_FOUND;
  }

  // After both splits no record straddles Memory or End, so the erase removes whole records only.
  // Freeing the page at 0x2000 out of [0x1000, 0x4000) leaves one-page records at 0x1000 and
  // 0x3000.
  SplitAllocationAt (Memory);
  SplitAllocationAt (End);
  mAllocations.erase (mAllocations.lower_bound (Memory), mAllocations.lower_bound (End));
  mFree.Add (Memory, Pages << EFI_PAGE_SHIFT);
  mMapKey++;
  return EFI_SUCCESS;
}

const PAGE_ALLOCATION *
PageAllocator::FindAllocation (
  EFI_PHYSICAL_ADDRESS  Address
  ) const
{
  // Records do not overlap, so the only one that can hold Address is the last one starting at or
  // below it, just before the upper bound.
  auto  Next = mAllocations.upper_bound (Address);
  if (Next == mAllocations.begin ()) {
    return nullptr;
  }

  const PAGE_ALLOCATION  &Allocation = std::prev (Next)->second;
  if (Address - Allocation.Start >= (Allocation.Pages << EFI_PAGE_SHIFT)) {
    return nullptr;
  }

  return &Allocation;
}

std::vector<EFI_MEMORY_DESCRIPTOR>
PageAllocator::MemoryMap () const
{
  std::vector<EFI_MEMORY_DESCRIPTOR>  Ranges;

  for (const auto &[Start, Length] : mFree.Runs ()) {
    Ranges.push_back ({ EfiConventionalMemory, Start, 0, Length >> EFI_PAGE_SHIFT, AttributesOf (EfiConventionalMemory) });
  }

  for (const auto &[Start, Allocation] : mAllocations) {
    Ranges.push_back ({ Allocation.Type, Start, 0, Allocation.Pages, AttributesOf (Allocation.Type) });
  }

  // The two books interleave in address order, and the merge below compares a range only with the
  // one before it, so it needs them sorted.
  std::sort (Ranges.begin (), Ranges.end (), [] (const EFI_MEMORY_DESCRIPTOR &Left, const EFI_MEMORY_DESCRIPTOR &Right) {
    return Left.PhysicalStart < Right.PhysicalStart;
  });

  std::vector<EFI_MEMORY_DESCRIPTOR>  Map;
  for (const EFI_MEMORY_DESCRIPTOR &Range : Ranges) {
    if (!Map.empty ()) {
      EFI_MEMORY_DESCRIPTOR  &Last = Map.back ();
      // Touching ranges of one type become one descriptor whatever their owner or use. Attributes
      // need no comparison because they follow from the type.
      if (Last.Type == Range.Type && Last.PhysicalStart + (Last.NumberOfPages << EFI_PAGE_SHIFT) == Range.PhysicalStart) {
        Last.NumberOfPages += Range.NumberOfPages;
        continue;
      }
    }

    Map.push_back (Range);
  }

  return Map;
}

std::vector<PAGE_ALLOCATION>
PageAllocator::AllocationsOwnedBy (
  OWNER_TAG  Owner
  ) const
{
  std::vector<PAGE_ALLOCATION>  Owned;

  for (const auto &[Start, Allocation] : mAllocations) {
    if (Allocation.Owner == Owner) {
      Owned.push_back (Allocation);
    }
  }

  return Owned;
}

UINT64
PageAllocator::FreePageCount () const
{
  return mFree.Total () >> EFI_PAGE_SHIFT;
}

void
PageAllocator::SplitAllocationAt (
  EFI_PHYSICAL_ADDRESS  Address
  )
{
  const PAGE_ALLOCATION  *Found = FindAllocation (Address);

  if (Found == nullptr || Found->Start == Address) {
    return;
  }

  // Back is copied before Front shrinks, so it keeps the type, use and owner. Five pages at
  // 0x10000 cut at 0x12000 become two pages and three.
  PAGE_ALLOCATION  &Front = mAllocations[Found->Start];
  PAGE_ALLOCATION  Back   = Front;

  Front.Pages           = (Address - Front.Start) >> EFI_PAGE_SHIFT;
  Back.Start            = Address;
  Back.Pages           -= Front.Pages;
  mAllocations[Address] = Back;
}

} // namespace Kov::Host
