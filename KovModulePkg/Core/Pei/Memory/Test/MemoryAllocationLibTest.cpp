/** @file
  Unit tests of pool and page allocation for modules over the foundation's
  services: zeroed and copied pool, aligned pages and the pages freed around
  them, and addresses this processor cannot reach.
**/

#include "PeiMemoryFixture.h"

#include <FakeMachine.h>
#include <Library/PeiMemoryAllocationLib.h>

#include <cstring>
#include <vector>

namespace {

using Kov::Test::PeiMemoryFixture;

// Runs the memory allocation library against the fixture's working page and pool services, not
// against mocks. Library calls carry no services pointer, so they depend on the one the fixture
// stored for this processor. The page tests then compare the returned address with the PHIT's free
// top and the allocation HOBs, and one of them swaps a table entry to see what the library
// requests.
class MemoryAllocationLibTest : public PeiMemoryFixture {};

TEST_F (MemoryAllocationLibTest, PoolIsZeroedOrCopied) {
  // The PHIT takes 56 bytes and the end-of-list HOB 8, so the fill starts right after them, where
  // the first pool buffer will lie. Without it, fresh zero bytes could hide a missing clear.
  std::memset (Ram + 64, 0xEE, 256);
  auto  *Zeroed = (UINT8 *)PoolAllocateZeroed (100);

  ASSERT_NE (Zeroed, nullptr);
  for (UINTN Index = 0; Index < 100; Index++) {
    EXPECT_EQ (Zeroed[Index], 0) << Index;
  }

  const char  kSource[] = "early phase";
  auto        *Copy     = (char *)PoolAllocateCopy (sizeof (kSource), kSource);
  ASSERT_NE (Copy, nullptr);
  EXPECT_STREQ (Copy, kSource);

  EXPECT_EQ (PoolAllocate (65521), nullptr);
}

TEST_F (MemoryAllocationLibTest, PoolCopyOfAWrappingSourceIsAnAssertion) {
  if (sizeof (UINTN) != 4) {
    GTEST_SKIP () << "the expression text names the 32-bit limit";
  }

  // From 0xFFFFFFF0 only 16 bytes remain below the 32-bit limit, fewer than the 0x20 requested.
  EXPECT_ASSERTION (PoolAllocateCopy (0x20, (VOID *)(UINTN)0xFFFFFFF0),
                    "AllocationSize <= (0xFFFFFFFF - (UINTN) Buffer + 1)");
}

std::vector<UINTN>  mPageRequests;

EFI_STATUS
EFIAPI
RecordingAllocatePages (
  IN CONST EFI_PEI_SERVICES  **PeiServices,
  IN EFI_MEMORY_TYPE         MemoryType,
  IN UINTN                   Pages,
  OUT EFI_PHYSICAL_ADDRESS   *Memory
  )
{
  mPageRequests.push_back (Pages);
  return PeiAllocatePages (PeiServices, MemoryType, Pages, Memory);
}

TEST_F (MemoryAllocationLibTest, AlignedPagesFreeTheRest) {
  UINT64  Top = Phit ()->EfiFreeMemoryTop;

  mPageRequests.clear ();
  // The library allocates through the table, so replacing this entry records its page count while
  // the real service still does the work.
  Private.ServicesTable.AllocatePages = RecordingAllocatePages;
  auto  *Pages = (UINT8 *)PagesAllocateAligned (3, 0x10000);

  ASSERT_NE (Pages, nullptr);
  EXPECT_EQ ((UINTN)Pages & 0xFFFF, 0u);
  EXPECT_EQ (mPageRequests, std::vector<UINTN> ({ 19 })) << "3 pages and 16 for the alignment";

  // The pages below the aligned block lay at the top and went back to it;
  // those above it stay as a freed range.
  UINT64  Used = 0;
  UINT64  Free = 0;
  // If the 19 pages began at 0x21000, the block would be 0x30000 to 0x33000, with 15 pages freed
  // below it and one above.
  for (auto *Allocation : Allocations ()) {
    if (Allocation->MemoryType == EfiConventionalMemory) {
      EXPECT_EQ (Allocation->MemoryBaseAddress, (UINTN)Pages + 3 * EFI_PAGE_SIZE);
      Free += Allocation->MemoryLength;
    } else {
      EXPECT_EQ (Allocation->MemoryBaseAddress, (UINTN)Pages);
      EXPECT_EQ (Allocation->MemoryType, EfiBootServicesData);
      Used += Allocation->MemoryLength;
    }
  }

  EXPECT_EQ (Used, 3u * EFI_PAGE_SIZE);
  EXPECT_EQ (Phit ()->EfiFreeMemoryTop, (UINTN)Pages);
  EXPECT_EQ (Top - Phit ()->EfiFreeMemoryTop, Used + Free);
  EXPECT_EQ (Used + Free + ((UINTN)Pages - (Top - 19 * EFI_PAGE_SIZE)), 19u * EFI_PAGE_SIZE);
}

TEST_F (MemoryAllocationLibTest, PlainAndRefusedPageRequests) {
  UINT64  Top = Phit ()->EfiFreeMemoryTop;

  EXPECT_EQ (PagesAllocateAligned (0, 0x1000), nullptr);
  EXPECT_EQ ((UINTN)PagesAllocateAligned (2, 0x1000), Top - 2 * EFI_PAGE_SIZE);
  EXPECT_EQ ((UINTN)PagesAllocateAligned (1, 0), Top - 3 * EFI_PAGE_SIZE);
  // 0x3000 & 0x2FFF leaves 0x2000, so this alignment is not a power of two; 0 passes the same
  // test.
  EXPECT_ASSERTION (PagesAllocateAligned (1, 0x3000), "(Alignment & (Alignment - 1)) == 0");
  EXPECT_EQ (PagesAllocateAligned (MAX_UINTN, 0x1000), nullptr);
}

TEST_F (MemoryAllocationLibTest, PagesAboveFourGiBAreNotPointers) {
  if (sizeof (UINTN) != 4) {
    GTEST_SKIP () << "a 64-bit processor reaches the address";
  }

  // The top page of this range is 0x1000FF000, which a 32-bit pointer cannot hold.
  ASSERT_EQ (PeiInstallPeiMemory (Services (), 0x100000000ULL, 0x100000), EFI_SUCCESS);
  EXPECT_EQ (PagesAllocateAligned (1, 0), nullptr);
}

} // namespace
