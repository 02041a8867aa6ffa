/** @file
  The arena and its page allocator: the UEFI allocation types, parameter
  checks, partial frees and the memory map.
**/

#include "ArenaFixture.h"

namespace Kov::Host::Test {

namespace {

// Checks that an arena is mapped at the exact address asked for, and that the page allocator on
// top of it hands out, refuses and takes back the right pages. Two tests create their own arenas;
// the others use the fixture's allocator, Pages, which starts with all kTestArenaPages pages free.
// Results are compared with offsets from kBase and kEnd, with the merged memory map and with the
// free page count. The tests share one base address, so an arena has to be gone before the next
// one is made.
constexpr EFI_PHYSICAL_ADDRESS  kBase = kArenaDefaultBase;
constexpr EFI_PHYSICAL_ADDRESS  kEnd  = kArenaDefaultBase + (kTestArenaPages << EFI_PAGE_SHIFT);

using PageAllocatorTest = ArenaFixture;

// Create reports failure twice, by a null result and by a text in Error. The end of the range
// counts as well as its base: 0xFFFFF000 plus two pages ends at 0x100001000, and 0x7FFF0000 plus 1
// MiB at 0x800F0000, though both bases are aligned and below 4 GiB.
TEST (MemoryArenaTest, RefusesBadPlacesAndOverlaps)
{
  struct {
    EFI_PHYSICAL_ADDRESS    Base;
    UINT64                  Size;
  } const  kBadArenas[] = {
    { 0,                     SIZE_1MB },          // page zero
    { kArenaDefaultBase + 1, SIZE_1MB },          // unaligned base
    { kArenaDefaultBase,     SIZE_1MB + 1 },      // unaligned size
    { kArenaDefaultBase,     0 },
    { 0xFFFFF000,            2 * EFI_PAGE_SIZE }, // crosses 4 GiB
    { 0x7FFF0000,            SIZE_1MB },          // reaches the sanitizer's shadow
  };

  for (const auto &Bad : kBadArenas) {
    std::string  Error;
    EXPECT_EQ (MemoryArena::Create (Bad.Base, Bad.Size, Error), nullptr) << std::hex << Bad.Base << " " << Bad.Size;
    EXPECT_FALSE (Error.empty ());
  }

  std::string  Error;
  auto         First = MemoryArena::Create (kArenaDefaultBase, SIZE_1MB, Error);
  ASSERT_NE (First, nullptr) << Error;
  // First is still alive and covers this start address, so the request collides although its base
  // and size are valid by themselves.
  EXPECT_EQ (MemoryArena::Create (kArenaDefaultBase + SIZE_64KB, SIZE_1MB, Error), nullptr);
  EXPECT_NE (Error.find ("cannot map"), std::string::npos) << Error;

  //
  // The arena is usable memory at exactly its address, and executable.
  //
  auto  *Bytes = static_cast<volatile UINT8 *> (ArenaPointer (First->Base ()));
  // Writing the first and the last byte shows that the mapping spans the whole size; volatile
  // keeps the compiler from dropping the stores or answering the read from what it already knows.
  Bytes[0]                 = 0xC3;
  Bytes[SIZE_1MB - 1]      = 0x5A;
  EXPECT_EQ (Bytes[SIZE_1MB - 1], 0x5A);
}

TEST (MemoryArenaTest, DefaultArenaFits)
{
  std::string  Error;
  auto         Arena = MemoryArena::Create (kArenaDefaultBase, kArenaDefaultSize, Error);

  ASSERT_NE (Arena, nullptr) << Error;
  EXPECT_TRUE (Arena->Contains (kArenaDefaultBase, kArenaDefaultSize));
  EXPECT_FALSE (Arena->Contains (kArenaDefaultBase, kArenaDefaultSize + 1));
  EXPECT_FALSE (Arena->Contains (kArenaDefaultBase - 1, 1));
  // The sum kArenaDefaultBase + 8 + MAX_UINT64 wraps to kArenaDefaultBase + 7, which looks like an
  // end inside the arena; Contains must still say no.
  EXPECT_FALSE (Arena->Contains (kArenaDefaultBase + 8, MAX_UINT64));
}

TEST_F (PageAllocatorTest, AnyPagesComeFromTheTopAndKeepTheirType)
{
  EFI_PHYSICAL_ADDRESS  Code = 0;
  EFI_PHYSICAL_ADDRESS  Data = 0;
  EFI_PHYSICAL_ADDRESS  More = 0;

  ASSERT_EQ (Pages->AllocatePages (AllocateAnyPages, EfiBootServicesCode, 3, &Code), EFI_SUCCESS);
  ASSERT_EQ (Pages->AllocatePages (AllocateAnyPages, EfiBootServicesData, 2, &Data), EFI_SUCCESS);
  ASSERT_EQ (Pages->AllocatePages (AllocateAnyPages, EfiBootServicesData, 1, &More), EFI_SUCCESS);

  // Each request is placed directly below the previous one: with three, two and one pages the
  // starts are kEnd - 0x3000, kEnd - 0x5000 and kEnd - 0x6000.
  EXPECT_EQ (Code, kEnd - 3 * EFI_PAGE_SIZE);
  EXPECT_EQ (Data, Code - 2 * EFI_PAGE_SIZE);
  EXPECT_EQ (More, Data - EFI_PAGE_SIZE);

  //
  // Neighbours of one type merge; free memory is conventional.
  //
  std::vector<std::pair<UINT32, UINT64>>  Expected = {
    { EfiConventionalMemory, kTestArenaPages - 6 },
    { EfiBootServicesData,   3 },
    { EfiBootServicesCode,   3 },
  };
  // MapSummary lists runs by rising address, so the code pages, taken first, come last. The data
  // requests of two and one pages form one run of three.
  EXPECT_EQ (MapSummary (), Expected);
  EXPECT_EQ (Pages->FreePageCount (), kTestArenaPages - 6);
}

TEST_F (PageAllocatorTest, MemoryMapDescriptorsAreComplete)
{
  EFI_PHYSICAL_ADDRESS  Runtime = 0;

  ASSERT_EQ (Pages->AllocatePages (AllocateAnyPages, EfiRuntimeServicesData, 1, &Runtime), EFI_SUCCESS);

  std::vector<EFI_MEMORY_DESCRIPTOR>  Map = Pages->MemoryMap ();
  ASSERT_EQ (Map.size (), 2U);
  EXPECT_EQ (Map[0].PhysicalStart, kBase);
  EXPECT_EQ (Map[0].Attribute & EFI_MEMORY_RUNTIME, 0U);
  EXPECT_NE (Map[0].Attribute & EFI_MEMORY_WB, 0U);
  EXPECT_EQ (Map[1].PhysicalStart, Runtime);
  EXPECT_EQ (Map[1].Type, UINT32 (EfiRuntimeServicesData));
  EXPECT_NE (Map[1].Attribute & EFI_MEMORY_RUNTIME, 0U);
}

// The limit is the highest address the last byte may have. With kBase + 0x3FFF two pages fit at
// 0x2000 to 0x3FFF above the base; with kBase + 0x3000 the page starting there would end at
// 0x3FFF, so the pair moves down to 0x1000. MAX_UINT64 must act as no limit, although adding one
// to it gives zero.
TEST_F (PageAllocatorTest, MaxAddressStaysAtOrBelowTheLimit)
{
  struct {
    EFI_PHYSICAL_ADDRESS    Limit;
    UINTN                   Pages;
    EFI_STATUS              Status;
    EFI_PHYSICAL_ADDRESS    Address;
  } const  kCases[] = {
    { kBase + 0x3FFF,   2, EFI_SUCCESS,          kBase + 0x2000 },  // the pages may reach the limit itself
    { kBase + 0x3000,   2, EFI_SUCCESS,          kBase + 0x1000 },  // the page at the limit would pass it
    { kBase + 0xFFF,    1, EFI_SUCCESS,          kBase },
    { kBase + 0xFFF,    2, EFI_OUT_OF_RESOURCES, 0 },
    { kBase - 1,        1, EFI_OUT_OF_RESOURCES, 0 },
    { MAX_UINT64,       1, EFI_SUCCESS,          kEnd - EFI_PAGE_SIZE },
  };

  for (const auto &Case : kCases) {
    EFI_PHYSICAL_ADDRESS  Memory = Case.Limit;
    EXPECT_EQ (Pages->AllocatePages (AllocateMaxAddress, EfiLoaderData, Case.Pages, &Memory), Case.Status)
      << std::hex << Case.Limit;
    if (Case.Status == EFI_SUCCESS) {
      EXPECT_EQ (Memory, Case.Address) << std::hex << Case.Limit;
      // Giving the pages back empties the arena again, so the expected addresses do not depend on
      // the cases before.
      EXPECT_EQ (Pages->FreePages (Memory, Case.Pages), EFI_SUCCESS);
    }
  }
}

TEST_F (PageAllocatorTest, AddressMustBeFreeAlignedAndInside)
{
  EFI_PHYSICAL_ADDRESS  Memory = kBase + 0x10000;

  ASSERT_EQ (Pages->AllocatePages (AllocateAddress, EfiACPIReclaimMemory, 4, &Memory), EFI_SUCCESS);
  EXPECT_EQ (Memory, kBase + 0x10000);

  // The collisions are measured against the pages at 0x10000 to 0x13FFF above the base. In the
  // overflowing case, MAX_UINTN >> 4 pages times 4096 wraps to minus 0x1000, which would put the
  // end of the range below kBase.
  struct {
    EFI_PHYSICAL_ADDRESS    Address;
    UINTN                   Pages;
    EFI_STATUS              Status;
  } const  kCases[] = {
    { kBase + 0x13000,        1,                    EFI_NOT_FOUND         },  // last page of the allocation
    { kBase + 0xE000,         3,                    EFI_NOT_FOUND         },  // runs into it
    { kBase + 0x20800,        1,                    EFI_INVALID_PARAMETER },
    { kEnd,                   1,                    EFI_NOT_FOUND         },
    { kEnd - EFI_PAGE_SIZE,   2,                    EFI_NOT_FOUND         },
    { kBase - EFI_PAGE_SIZE,  1,                    EFI_NOT_FOUND         },
    { kBase,                  MAX_UINTN >> 4,       EFI_NOT_FOUND         },  // a size that overflows in bytes
    { kBase + 0xD000,         3,                    EFI_SUCCESS           },  // right below it
  };

  // The successful case has to come last. Its pages, 0xD000 to 0xFFFF above the base, include
  // those at 0xE000 and 0xF000, so it also shows that the refused request at 0xE000 took nothing.
  for (const auto &Case : kCases) {
    EFI_PHYSICAL_ADDRESS  Wanted = Case.Address;
    EXPECT_EQ (Pages->AllocatePages (AllocateAddress, EfiLoaderData, Case.Pages, &Wanted), Case.Status)
      << std::hex << Case.Address;
  }
}

// Bad parameters and lack of room get different statuses: more pages than the arena has is a
// proper request that cannot be met, whereas zero pages, a null pointer or a type outside the
// permitted ranges is invalid. 0x6FFFFFFF is the last value below the OEM range, which starts at
// 0x70000000.
TEST_F (PageAllocatorTest, InvalidRequestsAreRefused)
{
  EFI_PHYSICAL_ADDRESS  Memory = 0;

  struct {
    UINT32               Type;
    UINT32               MemoryType;
    UINTN                Pages;
    bool                 NullMemory;
    EFI_STATUS           Status;
  } const  kCases[] = {
    { MaxAllocateType,  EfiLoaderData,         1,    false, EFI_INVALID_PARAMETER },
    { 0x80000000,       EfiLoaderData,         1,    false, EFI_INVALID_PARAMETER },
    { AllocateAnyPages, EfiConventionalMemory, 1,    false, EFI_INVALID_PARAMETER },
    { AllocateAnyPages, EfiPersistentMemory,   1,    false, EFI_INVALID_PARAMETER },
    { AllocateAnyPages, EfiMaxMemoryType,      1,    false, EFI_INVALID_PARAMETER },
    { AllocateAnyPages, 0x6FFFFFFF,            1,    false, EFI_INVALID_PARAMETER },
    { AllocateAnyPages, EfiLoaderData,         0,    false, EFI_INVALID_PARAMETER },
    { AllocateAnyPages, EfiLoaderData,         1,    true,  EFI_INVALID_PARAMETER },
    { AllocateAnyPages, EfiLoaderData,         kTestArenaPages + 1, false, EFI_OUT_OF_RESOURCES },
    { AllocateAnyPages, EfiLoaderData,         MAX_UINTN, false, EFI_OUT_OF_RESOURCES },
    { AllocateAnyPages, 0x70000000,            1,    false, EFI_SUCCESS },     // OEM range
    { AllocateAnyPages, 0x80000001,            1,    false, EFI_SUCCESS },     // operating-system range
    { AllocateAnyPages, EfiReservedMemoryType, 1,    false, EFI_SUCCESS },
  };

  for (const auto &Case : kCases) {
    EXPECT_EQ (Pages->AllocatePages (Case.Type, Case.MemoryType, Case.Pages,
                                     Case.NullMemory ? nullptr : &Memory),
               Case.Status)
      << Case.Type << " " << std::hex << Case.MemoryType << " " << Case.Pages;
  }
}

TEST_F (PageAllocatorTest, PartOfAnAllocationOrSeveralMayBeFreed)
{
  EFI_PHYSICAL_ADDRESS  Low  = kBase + 0x20000;
  EFI_PHYSICAL_ADDRESS  High = kBase + 0x24000;

  ASSERT_EQ (Pages->AllocatePages (AllocateAddress, EfiLoaderData, 4, &Low), EFI_SUCCESS);
  ASSERT_EQ (Pages->AllocatePages (AllocateAddress, EfiLoaderCode, 4, &High), EFI_SUCCESS);

  //
  // The middle of one allocation, then a range over the end of one and the
  // start of the next.
  //
  EXPECT_EQ (Pages->FreePages (kBase + 0x21000, 2), EFI_SUCCESS);
  EXPECT_EQ (Pages->FreePages (kBase + 0x23000, 2), EFI_SUCCESS);
  EXPECT_EQ (Pages->FreePages (kBase + 0x21000, 1), EFI_NOT_FOUND);   // already free

  std::vector<std::pair<UINT32, UINT64>>  Expected = {
    { EfiConventionalMemory, 0x20 },
    { EfiLoaderData,         1 },
    { EfiConventionalMemory, 4 },
    { EfiLoaderCode,         3 },
    { EfiConventionalMemory, kTestArenaPages - 0x20 - 8 },
  };
  // 0x20 pages lie below the first allocation. Of its four pages the one at 0x20000 is left,
  // 0x21000 to 0x24FFF are free again, and 0x25000 to 0x27FFF remain of the code.
  EXPECT_EQ (MapSummary (), Expected);
  // The lookup takes an address anywhere in a block: 0x25FFF is the last byte of the first code
  // page kept, and 0x24FFF the last byte of the page freed below it.
  EXPECT_NE (Pages->FindAllocation (kBase + 0x25FFF), nullptr);
  EXPECT_EQ (Pages->FindAllocation (kBase + 0x24FFF), nullptr);

  EXPECT_EQ (Pages->FreePages (kBase + 0x20000, 1), EFI_SUCCESS);
  EXPECT_EQ (Pages->FreePages (kBase + 0x25000, 3), EFI_SUCCESS);
  Expected = { { EfiConventionalMemory, kTestArenaPages } };
  EXPECT_EQ (MapSummary (), Expected);

  //
  // The freed pieces joined up again: the whole arena is one free run.
  //
  EFI_PHYSICAL_ADDRESS  All = 0;
  EXPECT_EQ (Pages->AllocatePages (AllocateAnyPages, EfiLoaderData, kTestArenaPages, &All), EFI_SUCCESS);
}

TEST_F (PageAllocatorTest, FreeingWhatWasNotAllocatedFails)
{
  EFI_PHYSICAL_ADDRESS  Memory = kBase + 0x8000;
  EFI_PHYSICAL_ADDRESS  Pool   = 0;

  ASSERT_EQ (Pages->AllocatePages (AllocateAddress, EfiLoaderData, 2, &Memory), EFI_SUCCESS);
  // Allocate takes a full request with use, alignment and owner, which lets the test make a page
  // marked as pool.
  ASSERT_EQ (Pages->Allocate ({ AllocateAnyPages, EfiBootServicesData, 1, EFI_PAGE_SIZE, PAGE_USE::Pool, nullptr }, &Pool),
             EFI_SUCCESS);

  struct {
    EFI_PHYSICAL_ADDRESS    Address;
    UINTN                   Pages;
    EFI_STATUS              Status;
  } const  kCases[] = {
    { kBase + 0x8004, 1, EFI_INVALID_PARAMETER },
    { kBase + 0x8000, 0, EFI_INVALID_PARAMETER },
    { kBase + 0x8000, 3, EFI_NOT_FOUND },          // one page too many
    { kBase + 0x7000, 2, EFI_NOT_FOUND },          // starts in free memory
    { Pool,           1, EFI_NOT_FOUND },          // the pool's own pages
    { kEnd,           1, EFI_NOT_FOUND },
    { 0x1000,         1, EFI_NOT_FOUND },
  };

  // A free is all or nothing: of the three pages at kBase + 0x8000 two are allocated and the third
  // is not, and none may be released. The count afterwards is still the arena less two data pages
  // and one pool page.
  for (const auto &Case : kCases) {
    EXPECT_EQ (Pages->FreePages (Case.Address, Case.Pages), Case.Status) << std::hex << Case.Address;
  }

  //
  // Nothing of the failed frees was released.
  //
  EXPECT_EQ (Pages->FreePageCount (), kTestArenaPages - 3);
  // Release names the use it expects, so it can return the page that FreePages refused.
  EXPECT_EQ (Pages->Release (Pool, 1, PAGE_USE::Pool), EFI_SUCCESS);
}

TEST_F (PageAllocatorTest, OwnersAlignmentAndMapKey)
{
  int                   OwnerA = 0;
  int                   OwnerB = 0;
  EFI_PHYSICAL_ADDRESS  First  = 0;
  EFI_PHYSICAL_ADDRESS  Second = 0;
  EFI_PHYSICAL_ADDRESS  Third  = 0;
  UINTN                 Key    = Pages->MapKey ();

  ASSERT_EQ (Pages->AllocatePages (AllocateAnyPages, EfiLoaderData, 1, &First, &OwnerA), EFI_SUCCESS);
  // The key stands for one state of the map, so that the holder of an old key can notice a change:
  // successful calls must alter it, and the refused free further down must not.
  EXPECT_NE (Pages->MapKey (), Key);
  ASSERT_EQ (Pages->AllocatePages (AllocateAnyPages, EfiLoaderData, 1, &Second, &OwnerB), EFI_SUCCESS);
  ASSERT_EQ (Pages->Allocate ({ AllocateAnyPages, EfiLoaderCode, 2, SIZE_64KB, PAGE_USE::Image, &OwnerA }, &Third),
             EFI_SUCCESS);
  EXPECT_EQ (Third % SIZE_64KB, 0U);

  // Results come by rising address, not by age: First took the top page and Third was placed below
  // it on a 64 KiB boundary, so Third is listed first. OwnerB's page is left out.
  std::vector<PAGE_ALLOCATION>  Owned = Pages->AllocationsOwnedBy (&OwnerA);
  ASSERT_EQ (Owned.size (), 2U);
  EXPECT_EQ (Owned[0].Start, Third);
  EXPECT_EQ (Owned[0].Use, PAGE_USE::Image);
  EXPECT_EQ (Owned[1].Start, First);

  Key = Pages->MapKey ();
  EXPECT_EQ (Pages->FreePages (Third, 2), EFI_NOT_FOUND);     // image pages
  EXPECT_EQ (Pages->MapKey (), Key);
  EXPECT_EQ (Pages->FreePages (First, 1), EFI_SUCCESS);
  EXPECT_NE (Pages->MapKey (), Key);
  EXPECT_TRUE (Pages->AllocationsOwnedBy (&OwnerA).size () == 1);
}

TEST_F (PageAllocatorTest, TheWholeArenaCanBeTakenAndGivenBack)
{
  EFI_PHYSICAL_ADDRESS  Memory = 0;
  EFI_PHYSICAL_ADDRESS  Extra  = 0;

  ASSERT_EQ (Pages->AllocatePages (AllocateAnyPages, EfiBootServicesData, kTestArenaPages, &Memory), EFI_SUCCESS);
  // A run as long as the arena has just one place to go, its base, although pages are handed out
  // from the top.
  EXPECT_EQ (Memory, kBase);
  EXPECT_EQ (Pages->AllocatePages (AllocateAnyPages, EfiBootServicesData, 1, &Extra), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ (Pages->FreePages (Memory, kTestArenaPages), EFI_SUCCESS);
  EXPECT_EQ (Pages->FreePageCount (), kTestArenaPages);
}

} // namespace

} // namespace Kov::Host::Test
