/** @file
  Unit tests of AppendFormatted and ConsolePrintF.
**/

#include <Library/BaseLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiLib.h>

#include <FakeMachine.h>
#include <FakeUefi.h>

#include <string>

namespace {

using Kov::Test::FakeUefi;

// Checks the text, buffer sizes and ownership of AppendFormatted and the console output of
// ConsolePrintF. The fake supplies both the pool and the console, so tests can compare allocation
// sizes, find leaks and make either of them fail. Strings from AppendFormatted belong to the test
// and are freed with PoolFree, while ConsolePrintF must free its own buffer.
class UefiLibPrintTest : public ::testing::Test {
protected:
  FakeUefi    Fake;
};

TEST_F (UefiLibPrintTest, AppendFormattedBuildsANewString) {
  // A null and an empty String must give the same result. The "\n" of the format comes out as
  // "\r\n", one character more than the format shows.
  struct {
    const CHAR16      *String;
    std::u16string    Expected;
  } const  Cases[] = {
    { nullptr, u"42-x\r\n" },
    { u"", u"42-x\r\n" },
    { u"fs0:\\> ", u"fs0:\\> 42-x\r\n" },
  };

  for (const auto &Case : Cases) {
    CHAR16  *Result = AppendFormatted (Case.String, u"%d-%s\n", 42, u"x");

    ASSERT_NE (Result, nullptr);
    EXPECT_EQ (std::u16string (Result), Case.Expected);
    // For the null case, six characters and the terminator make 14 bytes; with the seven-character
    // prompt it is 28.
    EXPECT_EQ (Fake.LastPoolSize, StrSize (Result)) << "the buffer is exactly the string's size";
    PoolFree (Result);
  }

  EXPECT_EQ (Fake.LiveAllocations (), 0u);
}

TEST_F (UefiLibPrintTest, AppendFormattedLeavesThePoolStringAlone) {
  CHAR16  *Original = AppendFormatted (nullptr, u"%s", u"abc");

  ASSERT_NE (Original, nullptr);
  CHAR16  *Longer = AppendFormatted (Original, u"%c%02X", u'=', 10);

  ASSERT_NE (Longer, nullptr);
  EXPECT_EQ (std::u16string (Longer), u"abc=0A");
  EXPECT_EQ (std::u16string (Original), u"abc");
  // The first string is neither freed nor resized, so the caller ends up with two buffers to free.
  EXPECT_TRUE (Fake.IsLiveAllocation (Original));
  PoolFree (Longer);
  PoolFree (Original);
}

TEST_F (UefiLibPrintTest, AppendFormattedOfNothingCopiesTheString) {
  CHAR16  *Result = AppendFormatted (u"same", u"");

  ASSERT_NE (Result, nullptr);
  EXPECT_EQ (std::u16string (Result), u"same");
  PoolFree (Result);
}

TEST_F (UefiLibPrintTest, AppendFormattedWithoutPoolGivesNull) {
  Fake.FailAllocationsAfter (0);
  EXPECT_EQ (AppendFormatted (u"abc", u"%d", 1), nullptr);
}

TEST_F (UefiLibPrintTest, AppendFormattedRejectsAnOddFormat) {
  alignas (2) CHAR16  Storage[4] = { u'%', u'd', 0, 0 };
  // One byte past an aligned address is always odd. The assertion comes before the format is read.
  const CHAR16        *Odd       = reinterpret_cast<const CHAR16 *>(reinterpret_cast<const UINT8 *>(Storage) + 1);

  EXPECT_ASSERTION (AppendFormatted (nullptr, Odd, 1), "(((UINTN) (FormatString)) & 0x01) == 0");
}

TEST_F (UefiLibPrintTest, ConsolePrintFWritesToTheConsole) {
  // Nine letters, "=", "5" and "\r\n" make 13: the added "\r" counts, the terminator does not.
  EXPECT_EQ (ConsolePrintF (u"%s=%d\n", u"lasterror", 5), 13u);
  EXPECT_EQ (Fake.ConsoleOutput, u"lasterror=5\r\n");
  // The buffer has a fixed size whatever the text: 8001 characters of two bytes.
  EXPECT_EQ (Fake.LastPoolSize, 16002u);
  EXPECT_EQ (Fake.LiveAllocations (), 0u);
}

TEST_F (UefiLibPrintTest, ConsolePrintFCutsAt8000Characters) {
  std::u16string  Long (9000, u'a');

  // The last of the 8001 places is kept for the terminator, so 1000 of the 9000 characters are
  // dropped.
  EXPECT_EQ (ConsolePrintF (u"%s", Long.c_str ()), 8000u);
  EXPECT_EQ (Fake.ConsoleOutput, std::u16string (8000, u'a'));
}

TEST_F (UefiLibPrintTest, ConsolePrintFReportsAConsoleFailureAsZero) {
  Fake.OutputStringStatus = EFI_DEVICE_ERROR;

  EXPECT_EQ (ConsolePrintF (u"text"), 0u);
  EXPECT_EQ (Fake.ConsoleOutput, u"");
  EXPECT_EQ (Fake.LiveAllocations (), 0u) << "the buffer is freed on failure too";
}

TEST_F (UefiLibPrintTest, ConsolePrintFContract) {
  EXPECT_ASSERTION (ConsolePrintF (nullptr), "Format != ((void *) 0)");

  // The console is checked before the buffer is allocated, so ConOut must still be valid for this
  // assertion to be reached.
  Fake.FailAllocationsAfter (0);
  EXPECT_ASSERTION (ConsolePrintF (u"text"), "Buffer != ((void *) 0)");
  Fake.AllowAllAllocations ();

  // ConOut is read from the system table at each call, so the change takes effect at once.
  Fake.SystemTable.ConOut = nullptr;
  EXPECT_ASSERTION (ConsolePrintF (u"text"), "Console != ((void *) 0)");
}

} // namespace
