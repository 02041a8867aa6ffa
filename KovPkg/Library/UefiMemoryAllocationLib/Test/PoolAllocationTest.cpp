/** @file
  Unit tests of the pool routines.
**/

#include <Library/MemoryAllocationLib.h>

#include <FakeMachine.h>
#include <FakeUefi.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Kov::Test::FakeUefi;

// Runs the pool routines against a fake firmware pool that records requests and live buffers and
// can be told to refuse. Tests check the contents of what they get, free it, and in places count
// what is still live. The reallocation cases reuse the fixture with pairs of old and new sizes.
// Failure tests allocate what they need first and only then make the pool refuse.
class PoolTest : public ::testing::Test {
protected:
  FakeUefi    Fake;
};

// Copies a raw buffer into a vector, so that a failed comparison prints the bytes.
std::vector<UINT8>
BytesOf (
  const void  *Buffer,
  size_t      Size
  )
{
  const UINT8  *Bytes = static_cast<const UINT8 *>(Buffer);

  return std::vector<UINT8>(Bytes, Bytes + Size);
}

TEST_F (PoolTest, AllocationsAreBootServicesData) {
  VOID  *Plain  = PoolAlloc (24);
  VOID  *Direct = PoolAllocateBootServicesData (8);

  ASSERT_NE (Plain, nullptr);
  ASSERT_NE (Direct, nullptr);
  EXPECT_EQ (Fake.LastPoolType, EfiBootServicesData);
  // The fake keeps only the latest request, so this is the size of the second call, not the 24
  // bytes of the first.
  EXPECT_EQ (Fake.LastPoolSize, 8u);
  EXPECT_EQ (Fake.LiveAllocations (), 2u);

  PoolFree (Plain);
  PoolFree (Direct);
  EXPECT_EQ (Fake.LiveAllocations (), 0u);
}

TEST_F (PoolTest, FailedAllocationsGiveNull) {
  UINT8  Source[4] = { 1, 2, 3, 4 };

  Fake.FailAllocationsAfter (0);
  EXPECT_EQ (PoolAlloc (16), nullptr);
  EXPECT_EQ (PoolAllocateBootServicesData (16), nullptr);
  EXPECT_EQ (PoolAllocZeroed (16), nullptr);
  EXPECT_EQ (PoolAllocCopy (sizeof (Source), Source), nullptr);
  // Shows that the four routines did ask the pool, and that each null comes from its refusal.
  EXPECT_EQ (Fake.PoolAllocateCalls, 4u);
}

TEST_F (PoolTest, ZeroedAllocationIsZero) {
  //
  // A buffer freed after being filled makes it likely that the next
  // allocation of the same size reuses dirty memory.
  //
  VOID  *Dirty = PoolAlloc (64);
  ASSERT_NE (Dirty, nullptr);
  std::memset (Dirty, 0xA5, 64);
  PoolFree (Dirty);

  VOID  *Buffer = PoolAllocZeroed (64);
  ASSERT_NE (Buffer, nullptr);
  EXPECT_EQ (BytesOf (Buffer, 64), std::vector<UINT8>(64, 0));
  PoolFree (Buffer);
}

TEST_F (PoolTest, AllocCopyCopiesTheSource) {
  const UINT8  Source[] = { 9, 8, 7, 6, 5 };
  VOID         *Copy    = PoolAllocCopy (sizeof (Source), Source);

  ASSERT_NE (Copy, nullptr);
  // Compares addresses: returning the source itself would pass the content check below.
  EXPECT_NE (Copy, static_cast<const VOID *>(Source));
  EXPECT_EQ (BytesOf (Copy, sizeof (Source)), BytesOf (Source, sizeof (Source)));
  PoolFree (Copy);
}

TEST_F (PoolTest, AllocCopyRejectsNullAndWrappingSources) {
  EXPECT_ASSERTION (PoolAllocCopy (4, nullptr), "Buffer != ((void *) 0)");

  //
  // Two bytes starting at the last address of the address space pass its
  // top.
  //
  EXPECT_ASSERTION (
    PoolAllocCopy (2, reinterpret_cast<const VOID *>(static_cast<UINTN>(MAX_ADDRESS))),
    "AllocationSize <= (0xFFFFFFFFFFFFFFFFULL - (UINTN) Buffer + 1)"
    );
  // Both assertions fire before the pool is asked, so no buffer is left behind.
  EXPECT_EQ (Fake.PoolAllocateCalls, 0u);
}

struct ReallocCase {
  UINTN    OldSize;
  UINTN    NewSize;
};

// PoolTest already derives from ::testing::Test, so only the parameter interface is added.
class PoolReallocTest : public PoolTest, public ::testing::WithParamInterface<ReallocCase> {};

TEST_P (PoolReallocTest, KeepsTheCommonPrefixAndZeroesTheRest) {
  const ReallocCase  &Case = GetParam ();
  UINT8              *Old  = static_cast<UINT8 *>(PoolAlloc (Case.OldSize));

  ASSERT_NE (Old, nullptr);
  // The bytes are distinct and non-zero, 0x10 upwards, so a shifted copy or a wrongly zeroed byte
  // shows up.
  for (UINTN Index = 0; Index < Case.OldSize; Index++) {
    Old[Index] = static_cast<UINT8>(0x10 + Index);
  }

  // Must be built before PoolRealloc, which frees Old. From 4 to 10 it is 0x10 to 0x13 and six
  // zeros; from 10 to 4 just the first four bytes.
  std::vector<UINT8>  Expected (Case.NewSize, 0);
  for (UINTN Index = 0; Index < Case.OldSize && Index < Case.NewSize; Index++) {
    Expected[Index] = Old[Index];
  }

  VOID  *New = PoolRealloc (Case.OldSize, Case.NewSize, Old);

  ASSERT_NE (New, nullptr);
  EXPECT_EQ (BytesOf (New, Case.NewSize), Expected);
  // The new buffer is allocated while the old one is live, so it can't have the same address and
  // confuse this check.
  EXPECT_FALSE (Fake.IsLiveAllocation (Old)) << "the old buffer is freed";
  EXPECT_EQ (Fake.LiveAllocations (), 1u);
  PoolFree (New);
}

// The pairs cover shrinking, growing, an equal size and a new size of 0, which must still give a
// non-null buffer and free the old one.
INSTANTIATE_TEST_SUITE_P (
  Sizes,
  PoolReallocTest,
  ::testing::Values (
               ReallocCase { 10, 4 },
               ReallocCase { 4, 10 },
               ReallocCase { 6, 6 },
               ReallocCase { 8, 0 }
               ),
  [] (const auto &Info) {
    // The name is made from the sizes alone, so listing a pair twice would give two tests the same
    // name.
    return "From" + std::to_string (Info.param.OldSize) + "To" + std::to_string (Info.param.NewSize);
  }
  );

TEST_F (PoolTest, ReallocOfNullIsAZeroedAllocation) {
  // The old size of 32 has no effect without an old buffer: nothing is copied and the 12 bytes
  // stay zero.
  VOID  *New = PoolRealloc (32, 12, nullptr);

  ASSERT_NE (New, nullptr);
  EXPECT_EQ (BytesOf (New, 12), std::vector<UINT8>(12, 0));
  PoolFree (New);
}

TEST_F (PoolTest, FailedReallocKeepsTheOldBuffer) {
  UINT8  *Old = static_cast<UINT8 *>(PoolAlloc (4));

  ASSERT_NE (Old, nullptr);
  // Four bytes include the NUL, which the string comparison below needs.
  std::memcpy (Old, "abc", 4);

  // Set only now, since Old itself had to come from the pool.
  Fake.FailAllocationsAfter (0);
  EXPECT_EQ (PoolRealloc (4, 100, Old), nullptr);
  EXPECT_TRUE (Fake.IsLiveAllocation (Old));
  EXPECT_STREQ (reinterpret_cast<const char *>(Old), "abc");

  Fake.AllowAllAllocations ();
  PoolFree (Old);
}

TEST_F (PoolTest, FreeOfAnUnknownPointerIsAnAssertion) {
  // A stack address that the pool never handed out, so FreePool refuses it.
  UINT8  NotFromThePool[8];

  EXPECT_ASSERTION (PoolFree (NotFromThePool), "!EFI_ERROR (Status)");
  // The assertion text names only the condition; the status that caused it is in the debug log.
  EXPECT_NE (Kov::Test::Machine ().DebugLog ().find ("ASSERT_EFI_ERROR (Status = Invalid Parameter)"), std::string::npos)
    << Kov::Test::Machine ().DebugLog ();
}

} // namespace
