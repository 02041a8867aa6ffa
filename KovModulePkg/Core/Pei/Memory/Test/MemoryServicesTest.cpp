/** @file
  Unit tests of pages and pool: allocation from the top, the accepted
  memory types, freed pages going back to the top or being reused, merging
  of freed neighbours, permanent memory before the move, and pool HOBs.
**/

#include "PeiMemoryFixture.h"

#include <FakeMachine.h>

#include <string>

namespace {

using Kov::Test::PeiMemoryFixture;

// Checks the page and pool services directly, through the addresses and statuses they return and
// the records they leave in the PHIT and the HOB list. Pages are handed out downwards from the
// free top, while HOBs and pool grow upwards from the bottom of the same RAM. Tests of freed
// ranges therefore allocate guard pages around the range and then use up the space between, so
// that a later request has to come from the freed range. Each test starts with a new HOB list from
// the fixture, so the order of calls matters only within a test.
class MemoryServicesTest : public PeiMemoryFixture {
protected:
  // Allocates all pages that remain between the free top and bottom but
  // one, which keeps room for the HOBs that later calls record.
  void
  FillFreeMemory (
    )
  {
    UINT64  Remaining = (Phit ()->EfiFreeMemoryTop - Phit ()->EfiFreeMemoryBottom) / EFI_PAGE_SIZE;

    // With a single page left the next call would request zero pages. A failed ASSERT returns from
    // this helper only, not from the test that called it.
    ASSERT_GT (Remaining, 1u);
    Allocate ((UINTN)(Remaining - 1));
  }
};

TEST_F (MemoryServicesTest, AcceptsOnlyPageMemoryTypes) {
  for (UINT32 Type = 0; Type < 16; Type++) {
    SCOPED_TRACE (Type);
    // Type 7, EfiConventionalMemory, is refused as a request because it marks freed ranges in the
    // allocation HOBs.
    bool                  Accepted = (Type <= 6) || (Type == 9) || (Type == 10);
    EFI_PHYSICAL_ADDRESS  Memory   = 0;

    EXPECT_EQ (PeiAllocatePages (Services (), (EFI_MEMORY_TYPE)Type, 1, &Memory),
               Accepted ? EFI_SUCCESS : EFI_INVALID_PARAMETER);
  }

  // The output pointer is null, so the bad type has to be refused without storing an address.
  EXPECT_EQ (PeiAllocatePages (Services (), (EFI_MEMORY_TYPE)0x80000000, 1, nullptr), EFI_INVALID_PARAMETER);
}

TEST_F (MemoryServicesTest, AllocatesDownwardsFromPageAlignedTop) {
  UINT64  Top = Phit ()->EfiFreeMemoryTop - 0x100;

  // An unaligned top is rounded down first. As offsets in RAM, 0x3FF00 becomes 0x3F000, so the two
  // pages start at 0x3D000 and the next one at 0x3C000.
  Phit ()->EfiFreeMemoryTop = Top;
  EFI_PHYSICAL_ADDRESS  First  = Allocate (2, EfiACPIMemoryNVS);
  EFI_PHYSICAL_ADDRESS  Second = Allocate (1);

  EXPECT_EQ (First, (Top & ~(UINT64)EFI_PAGE_MASK) - 2 * EFI_PAGE_SIZE);
  EXPECT_EQ (Second, First - EFI_PAGE_SIZE);
  EXPECT_EQ (Phit ()->EfiFreeMemoryTop, Second);

  EFI_HOB_MEMORY_ALLOCATION_HEADER  *Hob = AllocationAt (First);
  ASSERT_NE (Hob, nullptr);
  EXPECT_EQ (Hob->MemoryLength, 2u * EFI_PAGE_SIZE);
  EXPECT_EQ (Hob->MemoryType, EfiACPIMemoryNVS);
  // The descriptor follows the generic header directly, so one header back from it is the start of
  // the HOB.
  EXPECT_EQ (((EFI_HOB_GENERIC_HEADER *)Hob - 1)->HobLength, sizeof (EFI_HOB_MEMORY_ALLOCATION));
}

TEST_F (MemoryServicesTest, ReportsWhenPagesRunOut) {
  EFI_PHYSICAL_ADDRESS  Memory = 0;
  // This is 0x40 pages, the whole RAM. The HOB list already occupies part of the lowest page,
  // which leaves 0x3F whole ones.
  UINTN                 Pages  = kRamSize / EFI_PAGE_SIZE;

  Kov::Test::Machine ().ClearDebugLog ();
  EXPECT_EQ (PeiAllocatePages (Services (), EfiBootServicesData, Pages, &Memory), EFI_OUT_OF_RESOURCES);
  EXPECT_NE (Kov::Test::Machine ().DebugLog ().find ("AllocatePages failed: No 0x40 Pages is available."),
             std::string::npos);
  EXPECT_NE (Kov::Test::Machine ().DebugLog ().find ("There is only left 0x3F pages memory resource to be allocated."),
             std::string::npos);
}

TEST_F (MemoryServicesTest, FreeingTheLatestPagesRaisesTheTopAndReusesTheHob) {
  UINT64                Top   = Phit ()->EfiFreeMemoryTop;
  EFI_PHYSICAL_ADDRESS  Pages = Allocate (3);
  // Taken after the allocation, so it already counts that HOB; an unchanged end later proves that
  // the HOB was used again.
  UINT64                End   = Phit ()->EfiEndOfHobList;

  ASSERT_EQ (PeiFreePages (Services (), Pages, 3), EFI_SUCCESS);
  EXPECT_EQ (Phit ()->EfiFreeMemoryTop, Top);
  EXPECT_TRUE (Allocations ().empty ());

  Allocate (1);
  EXPECT_EQ (Phit ()->EfiEndOfHobList, End) << "the unused HOB is taken before the list grows";
  EXPECT_EQ (Allocations ().size (), 1u);
}

TEST_F (MemoryServicesTest, FreedPagesBelowTheTopAreReusedFromTheirHighEnd) {
  Allocate (1);
  EFI_PHYSICAL_ADDRESS  Middle = Allocate (3);
  // This guard lies between Middle and the free top. Without it, freeing Middle would raise the
  // top instead of leaving a freed range.
  Allocate (1);
  FillFreeMemory ();

  ASSERT_EQ (PeiFreePages (Services (), Middle, 3), EFI_SUCCESS);
  ASSERT_NE (AllocationAt (Middle), nullptr);
  EXPECT_EQ (AllocationAt (Middle)->MemoryType, EfiConventionalMemory);

  // Fewer than two pages are left at the top, so the freed range serves.
  EFI_PHYSICAL_ADDRESS  Reused = Allocate (2, EfiLoaderCode);
  // The three freed pages start at offset 0x3C000, so the upper two are handed out from 0x3D000
  // and the lowest stays free in a HOB of its own.
  EXPECT_EQ (Reused, Middle + EFI_PAGE_SIZE);
  EXPECT_EQ (AllocationAt (Reused)->MemoryType, EfiLoaderCode);
  EXPECT_EQ (AllocationAt (Reused)->MemoryLength, 2u * EFI_PAGE_SIZE);
  EXPECT_EQ (AllocationAt (Middle)->MemoryType, EfiConventionalMemory);
  EXPECT_EQ (AllocationAt (Middle)->MemoryLength, EFI_PAGE_SIZE);
}

TEST_F (MemoryServicesTest, AdjacentFreedPagesAreMergedForALargerRequest) {
  Allocate (1);
  EFI_PHYSICAL_ADDRESS  Upper = Allocate (1);
  EFI_PHYSICAL_ADDRESS  Lower = Allocate (1);
  Allocate (1);
  FillFreeMemory ();

  ASSERT_EQ (PeiFreePages (Services (), Upper, 1), EFI_SUCCESS);
  ASSERT_EQ (PeiFreePages (Services (), Lower, 1), EFI_SUCCESS);

  // Neither freed page is large enough alone, and the single page left at the top is not either,
  // so only joining the two can serve this request.
  EFI_PHYSICAL_ADDRESS  Merged = Allocate (2, EfiRuntimeServicesData);
  EXPECT_EQ (Merged, Lower);
  ASSERT_NE (AllocationAt (Lower), nullptr);
  EXPECT_EQ (AllocationAt (Lower)->MemoryLength, 2u * EFI_PAGE_SIZE);
  EXPECT_EQ (AllocationAt (Lower)->MemoryType, EfiRuntimeServicesData);
  // The HOB of the neighbour that was merged in must not go on listing its page as free, or the
  // page could be handed out twice.
  for (auto *Allocation : Allocations ()) {
    EXPECT_NE (Allocation->MemoryType, EfiConventionalMemory);
  }
}

TEST_F (MemoryServicesTest, FreePagesRefusesBadRanges) {
  EFI_PHYSICAL_ADDRESS  Upper = Allocate (1);
  EFI_PHYSICAL_ADDRESS  Lower = Allocate (2);
  Allocate (1);
  // Splits the two-page block: Lower is now free, while the page above it stays allocated under
  // its own HOB, next to Upper.
  ASSERT_EQ (PeiFreePages (Services (), Lower, 1), EFI_SUCCESS);

  struct Case {
    const char              *Name;
    EFI_PHYSICAL_ADDRESS    Memory;
    UINTN                   Pages;
    EFI_STATUS              Status;
  };
  // The wrapping row ends at 0x1000 after 64-bit overflow. The row that spans two HOBs names two
  // allocated, adjacent pages, but no single HOB covers both. No row frees anything, so their
  // order does not matter.
  const Case  kCases[] = {
    { "no pages",          Upper,                           0, EFI_INVALID_PARAMETER },
    { "unaligned",         Upper + 8,                       1, EFI_INVALID_PARAMETER },
    { "wraps",             0xFFFFFFFFFFFFF000ULL,           2, EFI_INVALID_PARAMETER },
    { "spans two HOBs",    Lower + EFI_PAGE_SIZE,           2, EFI_NOT_FOUND         },
    { "already free",      Lower,                           1, EFI_NOT_FOUND         },
    { "never allocated",   RamAddress (2 * EFI_PAGE_SIZE),  1, EFI_NOT_FOUND         },
  };

  for (const Case &Test : kCases) {
    SCOPED_TRACE (Test.Name);
    EXPECT_EQ (PeiFreePages (Services (), Test.Memory, Test.Pages), Test.Status);
  }
}

TEST_F (MemoryServicesTest, PagesComeFromPermanentMemoryBeforeTheMove) {
  UINT64  PhitTop = Phit ()->EfiFreeMemoryTop;

  // The range is only a pair of numbers here: the test compares addresses in it and never touches
  // the memory, while the HOBs stay in temporary RAM.
  ASSERT_EQ (PeiInstallPeiMemory (Services (), 0x800000, 0x100000), EFI_SUCCESS);
  EXPECT_TRUE (Private.StackSwitchPending);
  EXPECT_EQ (Private.FreePhysicalMemoryTop, 0x900000u);

  EFI_PHYSICAL_ADDRESS  Memory = Allocate (4);
  EXPECT_EQ (Memory, 0x900000u - 4 * EFI_PAGE_SIZE);
  EXPECT_EQ (Phit ()->EfiFreeMemoryTop, PhitTop);
  ASSERT_EQ (PeiFreePages (Services (), Memory, 4), EFI_SUCCESS);
  EXPECT_EQ (Private.FreePhysicalMemoryTop, 0x900000u);

  EFI_PHYSICAL_ADDRESS  TooMany = 0;
  // The installed 0x100000 bytes are 0x100 pages, one fewer than requested.
  EXPECT_EQ (PeiAllocatePages (Services (), EfiBootServicesData, 0x101, &TooMany), EFI_OUT_OF_RESOURCES);
}

TEST_F (MemoryServicesTest, InstallPeiMemoryAfterTheMoveIsRefused) {
  // Set by hand to imitate the state after the move, which this test does not perform.
  Private.PeiMemoryInstalled = TRUE;
  EXPECT_ASSERTION (PeiInstallPeiMemory (Services (), 0x800000, 0x100000), "((BOOLEAN)(0==1))");
  EXPECT_FALSE (Private.StackSwitchPending);
  EXPECT_EQ (Private.PhysicalMemoryLength, 0u);
}

TEST_F (MemoryServicesTest, PoolBuffersArePoolHobs) {
  struct Case {
    UINTN         Size;
    EFI_STATUS    Status;
    UINT16        HobLength;
  };
  // The length is the size plus an 8-byte header, rounded up to 8: 100 gives 112. 65521 would give
  // 65536, which no longer fits the 16-bit length. 0x10008 would give 0x10010, which cut to 16
  // bits would pass for a valid 16.
  const Case  kCases[] = {
    { 0,      EFI_SUCCESS,          8      },
    { 1,      EFI_SUCCESS,          16     },
    { 100,    EFI_SUCCESS,          112    },
    { 65520,  EFI_SUCCESS,          65528  },
    { 65521,  EFI_OUT_OF_RESOURCES, 0      },
    { 0x10008, EFI_OUT_OF_RESOURCES, 0     },
  };

  for (const Case &Test : kCases) {
    SCOPED_TRACE (Test.Size);
    // Read before the call, because the new HOB is written where the end-of-list HOB stood.
    UINT64  End    = Phit ()->EfiEndOfHobList;
    VOID    *Buffer = nullptr;

    ASSERT_EQ (PeiAllocatePool (Services (), Test.Size, &Buffer), Test.Status);
    if (EFI_ERROR (Test.Status)) {
      EXPECT_EQ (Phit ()->EfiEndOfHobList, End);
      continue;
    }

    EFI_HOB_GENERIC_HEADER  *Hob = (EFI_HOB_GENERIC_HEADER *)(UINTN)End;
    EXPECT_EQ (Buffer, (VOID *)(Hob + 1));
    EXPECT_EQ (Hob->HobType, EFI_HOB_TYPE_MEMORY_POOL);
    EXPECT_EQ (Hob->HobLength, Test.HobLength);
  }
}

TEST_F (MemoryServicesTest, PoolThatDoesNotFitIsAnAssertion) {
  VOID  *Buffer = nullptr;

  // Leaves 16 bytes, but the request needs 24 with its header. The size itself is valid, so the
  // shortage shows up as an assertion and not as a returned status.
  Phit ()->EfiFreeMemoryTop = Phit ()->EfiFreeMemoryBottom + 16;
  EXPECT_ASSERTION (PeiAllocatePool (Services (), 16, &Buffer), "!EFI_ERROR (Status)");
}

} // namespace
