/** @file
  The pool allocator: block placement, FreePool of foreign pointers, pool
  memory in the memory map, owners and overrun detection.
**/

#include <Core/PoolAllocator.h>

#include "ArenaFixture.h"

#include <algorithm>
#include <cstring>
#include <random>

namespace Kov::Host::Test {

namespace {

// Drives the pool allocator over a fresh test arena and judges it by returned status codes and by
// what it leaves in the page allocator beneath it. Pool takes its memory from the fixture's Pages
// in chunks, and large blocks get pages of their own, so a test can free its blocks and compare
// FreePageCount or the memory map with an untouched arena to find anything still held. Damage
// behind a block is looked up in Overruns after FreePool, which still reports success. Pool lives
// strictly inside the lifetime of the base fixture.
class PoolAllocatorTest : public ArenaFixture {
protected:
  void
  SetUp () override
  {
    ArenaFixture::SetUp ();
    Pool = std::make_unique<PoolAllocator> (*Pages);
  }

  void
  TearDown () override
  {
    // Pool was built on Pages, so it has to go before the base fixture tears down.
    Pool.reset ();
    ArenaFixture::TearDown ();
  }

  std::unique_ptr<PoolAllocator>    Pool;
};

TEST_F (PoolAllocatorTest, BlocksAreAlignedDistinctAndWhollyUsable)
{
  constexpr UINTN  kSizes[] = { 0, 0, 1, 7, 8, 13, 64, 100, 4095, 4096, 10000, 16376, 16377, 40000, 3 };
  std::vector<std::pair<UINT8 *, UINTN>>  Blocks;

  for (UINTN Index = 0; Index < ARRAY_SIZE (kSizes); Index++) {
    VOID  *Buffer = nullptr;
    // An ASSERT, since the memset below would otherwise write through a null Buffer.
    ASSERT_EQ (Pool->AllocatePool (EfiBootServicesData, kSizes[Index], &Buffer), EFI_SUCCESS) << kSizes[Index];
    EXPECT_EQ (ArenaAddress (Buffer) % 8, 0U) << kSizes[Index];
    EXPECT_TRUE (Arena->Contains (ArenaAddress (Buffer), kSizes[Index]));
    // The fills run from 1 to 15, one value per block, so a later block that overlaps an earlier
    // one changes bytes the second loop checks.
    std::memset (Buffer, static_cast<int> (Index + 1), kSizes[Index]);
    Blocks.emplace_back (static_cast<UINT8 *> (Buffer), kSizes[Index]);
  }

  //
  // Every block still holds its own fill: none overlaps another, and the
  // two zero-byte blocks are distinct.
  //
  for (UINTN Index = 0; Index < Blocks.size (); Index++) {
    auto [Bytes, Size] = Blocks[Index];
    EXPECT_TRUE (std::all_of (Bytes, Bytes + Size, [Index] (UINT8 Byte) { return Byte == Index + 1; })) << Size;
  }

  // Zero-byte blocks have no bytes to compare, so only their addresses can show that they are
  // separate.
  EXPECT_NE (Blocks[0].first, Blocks[1].first);
  for (auto [Bytes, Size] : Blocks) {
    EXPECT_EQ (Pool->FreePool (Bytes), EFI_SUCCESS) << Size;
  }

  EXPECT_TRUE (Pool->Overruns ().empty ());
  EXPECT_EQ (Pages->FreePageCount (), kTestArenaPages);
}

TEST_F (PoolAllocatorTest, FreePoolOfAnythingElseIsRefused)
{
  VOID  *Buffer = nullptr;
  UINT8 HostByte;

  ASSERT_EQ (Pool->AllocatePool (EfiLoaderData, 32, &Buffer), EFI_SUCCESS);

  // These are tried while Buffer is still allocated. Its successful FreePool afterwards shows that
  // the refused calls, including the one with a pointer inside it, left the block intact.
  VOID * const  kForeign[] = {
    nullptr,
    static_cast<UINT8 *> (Buffer) + 8,     // inside the block
    &HostByte,                             // host memory
    ArenaPointer (Arena->Base ()),         // arena memory nobody allocated
  };

  for (VOID *Pointer : kForeign) {
    EXPECT_EQ (Pool->FreePool (Pointer), EFI_INVALID_PARAMETER) << Pointer;
  }

  EXPECT_EQ (Pool->FreePool (Buffer), EFI_SUCCESS);
  EXPECT_EQ (Pool->FreePool (Buffer), EFI_INVALID_PARAMETER);   // twice
}

TEST_F (PoolAllocatorTest, InvalidRequestsAreRefused)
{
  VOID  *Buffer = nullptr;

  EXPECT_EQ (Pool->AllocatePool (EfiConventionalMemory, 8, &Buffer), EFI_INVALID_PARAMETER);
  EXPECT_EQ (Pool->AllocatePool (EfiMaxMemoryType, 8, &Buffer), EFI_INVALID_PARAMETER);
  EXPECT_EQ (Pool->AllocatePool (EfiLoaderData, 8, nullptr), EFI_INVALID_PARAMETER);
  // Sizes this close to the top wrap when rounded up to 8: MAX_UINTN - 4 plus 7 overflows and
  // rounds to 0. They must fail and not be treated as tiny requests.
  EXPECT_EQ (Pool->AllocatePool (EfiLoaderData, MAX_UINTN, &Buffer), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ (Pool->AllocatePool (EfiLoaderData, MAX_UINTN - 4, &Buffer), EFI_OUT_OF_RESOURCES);
  // The block alone would exactly fill the arena, but the pattern behind it needs another page.
  EXPECT_EQ (Pool->AllocatePool (EfiLoaderData, kTestArenaPages << EFI_PAGE_SHIFT, &Buffer), EFI_OUT_OF_RESOURCES);
  // A refused request must not keep pages it took on the way to failing.
  EXPECT_EQ (Pages->FreePageCount (), kTestArenaPages);
}

TEST_F (PoolAllocatorTest, PoolMemoryShowsInTheMapByType)
{
  VOID  *Small   = nullptr;
  VOID  *Large   = nullptr;
  VOID  *Runtime = nullptr;

  ASSERT_EQ (Pool->AllocatePool (EfiBootServicesData, 24, &Small), EFI_SUCCESS);
  // 3 * 4096 * 8 is 98304 bytes, exactly 24 pages before the pattern is added.
  ASSERT_EQ (Pool->AllocatePool (EfiBootServicesData, 3 * EFI_PAGE_SIZE * 8, &Large), EFI_SUCCESS);
  ASSERT_EQ (Pool->AllocatePool (EfiRuntimeServicesData, 24, &Runtime), EFI_SUCCESS);

  // The memory map describes pages and not blocks, so a runtime block needs pages of its own type
  // and cannot share the chunk that serves Small.
  const PAGE_ALLOCATION  *RuntimePages = Pages->FindAllocation (ArenaAddress (Runtime));
  ASSERT_NE (RuntimePages, nullptr);
  EXPECT_EQ (RuntimePages->Type, EfiRuntimeServicesData);
  EXPECT_EQ (RuntimePages->Use, PAGE_USE::Pool);

  //
  // The large block has pages of its own, starting with the block.
  //
  const PAGE_ALLOCATION  *LargePages = Pages->FindAllocation (ArenaAddress (Large));
  ASSERT_NE (LargePages, nullptr);
  EXPECT_EQ (LargePages->Start, ArenaAddress (Large));
  EXPECT_EQ (LargePages->Pages, 25U);     // the pattern after the block needs one more page

  //
  // A chunk goes back once its last block is freed.
  //
  EXPECT_EQ (Pool->FreePool (Runtime), EFI_SUCCESS);
  EXPECT_EQ (Pages->FindAllocation (ArenaAddress (Runtime)), nullptr);
  EXPECT_EQ (Pool->FreePool (Large), EFI_SUCCESS);
  EXPECT_EQ (Pool->FreePool (Small), EFI_SUCCESS);

  // A single entry means the freed pages have also merged back into one free range.
  std::vector<std::pair<UINT32, UINT64>>  Expected = { { EfiConventionalMemory, kTestArenaPages } };
  EXPECT_EQ (MapSummary (), Expected);
}

TEST_F (PoolAllocatorTest, FreedSpaceIsReused)
{
  VOID  *First  = nullptr;
  VOID  *Second = nullptr;
  VOID  *Again  = nullptr;

  ASSERT_EQ (Pool->AllocatePool (EfiBootServicesData, 1000, &First), EFI_SUCCESS);
  ASSERT_EQ (Pool->AllocatePool (EfiBootServicesData, 1000, &Second), EFI_SUCCESS);
  ASSERT_EQ (Pool->FreePool (First), EFI_SUCCESS);
  // The 1000 bytes given up by First cannot hold this block by themselves. Only the status is
  // checked, so the test does not fix where the block lands.
  ASSERT_EQ (Pool->AllocatePool (EfiBootServicesData, 2000, &Again), EFI_SUCCESS);
  EXPECT_EQ (Pool->FreePool (Second), EFI_SUCCESS);
  EXPECT_EQ (Pool->FreePool (Again), EFI_SUCCESS);

  //
  // Many blocks in a row fill chunks and then need new ones.
  //
  std::vector<VOID *>  Blocks (600);
  for (VOID *&Block : Blocks) {
    ASSERT_EQ (Pool->AllocatePool (EfiBootServicesData, 1000, &Block), EFI_SUCCESS);
  }

  for (VOID *Block : Blocks) {
    ASSERT_EQ (Pool->FreePool (Block), EFI_SUCCESS);
  }

  EXPECT_EQ (Pages->FreePageCount (), kTestArenaPages);
}

TEST_F (PoolAllocatorTest, RandomUseKeepsBlocksApartAndGivesEveryPageBack)
{
  //
  // Blocks of two types and of sizes from nothing to more than a chunk
  // holds, freed in random order, so that chunks are cut into many pieces
  // and emptied again.  Live blocks never overlap, and once everything is
  // freed every page is back.
  //
  struct LIVE {
    UINT64    Address;
    UINTN     Size;
  };
  // The fixed seed makes each run take the same steps, so the step number in a failure message can
  // be reproduced.
  std::mt19937_64     Random (1227);
  std::vector<LIVE>   Live;
  UINT64              LiveBytes = 0;

  for (int Step = 0; Step < 6000; Step++) {
    // Above 0x40000 live bytes a step always frees. The requested total therefore never exceeds
    // 262144 + 36999 bytes, which keeps the arena from filling up and lets the test insist that
    // each allocation succeeds.
    if (!Live.empty () && ((Random () % 2 == 0) || (LiveBytes > 0x40000))) {
      size_t  Index = Random () % Live.size ();
      ASSERT_EQ (Pool->FreePool (ArenaPointer (Live[Index].Address)), EFI_SUCCESS);
      LiveBytes   -= Live[Index].Size;
      // The order of Live does not matter, so the last entry fills the gap. The size has to be
      // subtracted before this overwrites it.
      Live[Index]  = Live.back ();
      Live.pop_back ();
      continue;
    }

    // About one block in 50 has 17000 to 36999 bytes; the others have 0 to 599.
    UINTN   Size = (Random () % 50 == 0) ? 17000 + Random () % 20000 : Random () % 600;
    UINT32  Type = (Random () % 3 == 0) ? EfiLoaderData : EfiBootServicesData;
    VOID    *Buffer = nullptr;
    ASSERT_EQ (Pool->AllocatePool (Type, Size, &Buffer), EFI_SUCCESS) << "step " << Step;
    ASSERT_NE (Pool->Find (Buffer), nullptr);
    Live.push_back ({ ArenaAddress (Buffer), Size });
    LiveBytes += Size;

    // Steps that free a block have already continued, so this check runs only right after an
    // allocation.
    if (Step % 250 == 0) {
      std::vector<LIVE>  Sorted = Live;
      std::sort (Sorted.begin (), Sorted.end (), [] (const LIVE &Left, const LIVE &Right) { return Left.Address < Right.Address; });
      for (size_t Index = 1; Index < Sorted.size (); Index++) {
        // Once sorted by address, comparing neighbours is enough to prove that no two blocks
        // overlap. A zero-byte block counts as one byte, so two of them at the same address fail
        // as well.
        ASSERT_GE (Sorted[Index].Address, Sorted[Index - 1].Address + std::max<UINTN> (Sorted[Index - 1].Size, 1))
          << "step " << Step;
      }
    }
  }

  for (const LIVE &Block : Live) {
    ASSERT_EQ (Pool->FreePool (ArenaPointer (Block.Address)), EFI_SUCCESS);
  }

  EXPECT_TRUE (Pool->Overruns ().empty ());
  EXPECT_EQ (Pages->FreePageCount (), kTestArenaPages);
  EXPECT_EQ (MapSummary (), (std::vector<std::pair<UINT32, UINT64>> { { EfiConventionalMemory, kTestArenaPages } }));
}

TEST_F (PoolAllocatorTest, OwnersAreRecordedPerBlock)
{
  // Only the addresses of these variables matter; they stand in as owner handles.
  int   ImageA = 0;
  int   ImageB = 0;
  VOID  *A1    = nullptr;
  VOID  *A2    = nullptr;
  VOID  *B1    = nullptr;

  ASSERT_EQ (Pool->AllocatePool (EfiBootServicesData, 10, &A1, &ImageA), EFI_SUCCESS);
  ASSERT_EQ (Pool->AllocatePool (EfiBootServicesData, 20, &B1, &ImageB), EFI_SUCCESS);
  ASSERT_EQ (Pool->AllocatePool (EfiLoaderData, 30000, &A2, &ImageA), EFI_SUCCESS);

  std::vector<POOL_BLOCK>  Owned = Pool->BlocksOwnedBy (&ImageA);
  ASSERT_EQ (Owned.size (), 2U);
  // The sum does not depend on the order in which the blocks are returned. 30010 also shows that
  // Size is the requested size: 10 rounded up to 8-byte units would give 30016.
  UINT64  Total = Owned[0].Size + Owned[1].Size;
  EXPECT_EQ (Total, 30010U);

  ASSERT_NE (Pool->Find (B1), nullptr);
  EXPECT_EQ (Pool->Find (B1)->Owner, &ImageB);
  EXPECT_EQ (Pool->Find (B1)->Type, EfiBootServicesData);

  EXPECT_EQ (Pool->FreePool (A1), EFI_SUCCESS);
  EXPECT_EQ (Pool->BlocksOwnedBy (&ImageA).size (), 1U);
  EXPECT_EQ (Pool->FreePool (A2), EFI_SUCCESS);
  EXPECT_EQ (Pool->FreePool (B1), EFI_SUCCESS);
}

TEST_F (PoolAllocatorTest, WritesPastTheEndAreNoticed)
{
  // Written counts bytes from the start of the block. A 13-byte block is padded to 16, so byte 14
  // hits the padding and byte 17 the pattern.
  struct {
    UINTN    Size;
    UINTN    Written;
    bool     Overrun;
  } const  kCases[] = {
    { 13,    13,    false },
    { 13,    14,    true  },     // into the padding
    { 16,    17,    true  },     // into the pattern
    { 16,    24,    true  },
    { 20000, 20001, true  },     // a block with pages of its own
  };

  for (const auto &Case : kCases) {
    VOID  *Buffer = nullptr;
    ASSERT_EQ (Pool->AllocatePool (EfiBootServicesData, Case.Size, &Buffer), EFI_SUCCESS);
    // Zeros are written, so an overrun shows only where the allocator's own fill is not zero.
    std::memset (Buffer, 0, Case.Written);

    // Overruns accumulates over the cases, so each case looks at the growth and not at the total.
    UINTN  Before = Pool->Overruns ().size ();
    EXPECT_EQ (Pool->FreePool (Buffer), EFI_SUCCESS);
    // Must stop the test on a mismatch, because back () below needs an entry to exist.
    ASSERT_EQ (Pool->Overruns ().size (), Before + (Case.Overrun ? 1 : 0)) << Case.Size << " " << Case.Written;
    if (Case.Overrun) {
      EXPECT_EQ (Pool->Overruns ().back ().Address, ArenaAddress (Buffer));
      EXPECT_EQ (Pool->Overruns ().back ().Size, Case.Size);
    }
  }
}

} // namespace

} // namespace Kov::Host::Test
