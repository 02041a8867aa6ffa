/** @file
  Unit tests of prepending to a growing pool string.
**/

#include <Library/BaseLib.h>
#include <Library/FileHandleLib.h>
#include <Library/MemoryAllocationLib.h>

#include <FakeMachine.h>
#include <FakeUefi.h>

#include <cstring>
#include <string>

namespace {

using Kov::Test::FakeUefi;

// Checks the text, the buffer size and the ownership that GrowAndPrependString leaves behind.
// PoolString makes the starting string in a pool buffer, as the function reallocates it, and each
// test passes that buffer's size in bytes and frees the result itself.
class GrowAndPrependStringTest : public ::testing::Test {
protected:
  CHAR16 *
  PoolString (
    const std::u16string  &Text,
    UINTN                 Size
    )
  {
    // Size is in bytes and must cover the text and its terminator; u"def" needs exactly 8.
    auto  *String = static_cast<CHAR16 *>(PoolAllocZeroed (Size));
    std::memcpy (String, Text.c_str (), (Text.size () + 1) * sizeof (CHAR16));
    return String;
  }

  FakeUefi    Fake;
};

TEST_F (GrowAndPrependStringTest, SourceGoesInFrontOfTheOldText) {
  UINTN   Size   = 4 * sizeof (CHAR16);
  CHAR16  *Path  = PoolString (u"def", Size);

  ASSERT_EQ (GrowAndPrependString (&Path, &Size, u"abc"), Path);
  EXPECT_EQ (std::u16string (Path), u"abcdef");

  //
  // 8 bytes grow by twice the source's 8 bytes until the 14 needed fit.
  //
  EXPECT_EQ (Size, 24u);
  EXPECT_EQ (Fake.LastPoolSize, 24u);

  //
  // Room to spare: the buffer is reallocated all the same, at its size.
  //
  ASSERT_NE (GrowAndPrependString (&Path, &Size, u"\\"), nullptr);
  EXPECT_EQ (std::u16string (Path), u"\\abcdef");
  EXPECT_EQ (Size, 24u);
  PoolFree (Path);
}

TEST_F (GrowAndPrependStringTest, NullStringBecomesTheSource) {
  CHAR16  *Path = nullptr;
  UINTN   Size  = 0;

  ASSERT_NE (GrowAndPrependString (&Path, &Size, u"fs0:"), nullptr);
  EXPECT_EQ (std::u16string (Path), u"fs0:");
  EXPECT_EQ (Size, 20u) << "one step of twice the source's 10 bytes";
  PoolFree (Path);
}

TEST_F (GrowAndPrependStringTest, PathBuiltFromTheLeafUp) {
  CHAR16  *Path = nullptr;
  UINTN   Size  = 0;

  // The first part grows the size from 0 to 36, which holds the next three. The last needs 28 + 10
  // = 38 bytes, so one step of 20 makes it 56.
  for (const CHAR16 *Part : { u"file.txt", u"\\", u"dir", u"\\", u"fs0:" }) {
    ASSERT_NE (GrowAndPrependString (&Path, &Size, Part), nullptr);
    ASSERT_GE (Size, StrSize (Path));
  }

  EXPECT_EQ (std::u16string (Path), u"fs0:\\dir\\file.txt");
  PoolFree (Path);
}

TEST_F (GrowAndPrependStringTest, FailedGrowthLeavesTheOldString) {
  UINTN   Size  = 4 * sizeof (CHAR16);
  CHAR16  *Path = PoolString (u"def", Size);
  CHAR16  *Old  = Path;

  Fake.FailAllocationsAfter (0);
  EXPECT_EQ (GrowAndPrependString (&Path, &Size, u"abc"), nullptr);
  Fake.AllowAllAllocations ();
  // Neither the pointer nor the size is updated until the reallocation succeeds, so the caller
  // still owns a usable string.
  EXPECT_EQ (Path, Old);
  EXPECT_EQ (Size, 8u);
  EXPECT_EQ (std::u16string (Path), u"def");
  PoolFree (Path);
}

TEST_F (GrowAndPrependStringTest, StringLargerThanItsStatedBufferIsAnAssertion) {
  UINTN   Size  = 4 * sizeof (CHAR16);
  CHAR16  *Path = PoolString (u"def", Size);
  // One character short of the 8 bytes that u"def" takes with its terminator.
  UINTN   Short = 6;

  EXPECT_ASSERTION (GrowAndPrependString (&Path, &Short, u"abc"), "DestinationStartSize <= *CurrentSize");
  // The assertion comes before the reallocation, so Path is still the original buffer.
  PoolFree (Path);
}

} // namespace
