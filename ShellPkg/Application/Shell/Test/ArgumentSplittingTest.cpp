/** @file
  Cutting command lines into arguments: blanks, double quotes, the '^'
  escape, unclosed quotes, and the swap of a command's arguments.
**/

#include "StartupFixture.h"

#include <Library/BaseLib.h>

namespace Kov::Test {
namespace {

using ARGS = std::vector<std::u16string>;

// Stripped is what Split gives when quotes are removed, Kept when they stay. An empty ARGS means
// success with no arguments, which is not the same as nothing, the refusal of an unclosed quote.
struct SPLIT_CASE {
  const char16_t         *Line;
  std::optional<ARGS>    Stripped;   ///< nothing: the line is refused
  std::optional<ARGS>    Kept;
};

// Carets are consumed in both modes and only the quotes differ: x"y z"w gives xy zw or stays as it
// is. An escaped quote neither opens nor closes a quoted part, so "a ^" b" c is two arguments. A
// doubled caret leaves one, and a caret at the very end of the line disappears.
const SPLIT_CASE  kSplitCases[] = {
  { u"   a    b   ",       ARGS { u"a", u"b" },              ARGS { u"a", u"b" } },
  { u"a \"b c\" d",        ARGS { u"a", u"b c", u"d" },      ARGS { u"a", u"\"b c\"", u"d" } },
  { u"a^ b",               ARGS { u"a b" },                  ARGS { u"a b" } },
  { u"a^\"b",              ARGS { u"a\"b" },                 ARGS { u"a\"b" } },
  { u"x\"y z\"w",          ARGS { u"xy zw" },                ARGS { u"x\"y z\"w" } },
  { u"\"a ^\" b\" c",      ARGS { u"a \" b", u"c" },         ARGS { u"\"a \" b\"", u"c" } },
  { u"^^a b^",             ARGS { u"^a", u"b" },             ARGS { u"^a", u"b" } },
  { u"\"\" x",             ARGS { u"", u"x" },               ARGS { u"\"\"", u"x" } },
  { u"a \"b",              std::nullopt,                     std::nullopt },
  { u"\"a",                std::nullopt,                     std::nullopt },
  { u"a b\"c d",           std::nullopt,                     std::nullopt },
  { u"",                   ARGS {},                          ARGS {} },
  { u"     ",              ARGS {},                          ARGS {} },
};

class ArgumentSplittingTest : public StartupTest {};

TEST_F (ArgumentSplittingTest, SplitsLinesIntoArguments) {
  for (const SPLIT_CASE &Case : kSplitCases) {
    SCOPED_TRACE (std::string (Case.Line, Case.Line + std::char_traits<char16_t>::length (Case.Line)));
    EXPECT_EQ (Split (Case.Line, TRUE), Case.Stripped);
    EXPECT_EQ (Split (Case.Line, FALSE), Case.Kept);
  }
}

TEST_F (ArgumentSplittingTest, NullLineHasNoArguments) {
  // The outputs start with a non-null pointer and a count of 7, so the checks fail if a null line
  // returns success without writing them.
  CHAR16  **Argv = reinterpret_cast<CHAR16 **>(this);
  UINTN   Argc   = 7;

  EXPECT_EQ (SplitCommandLineToArgv (nullptr, TRUE, &Argv, &Argc), EFI_SUCCESS);
  EXPECT_EQ (Argv, nullptr);
  EXPECT_EQ (Argc, 0u);
}

TEST_F (ArgumentSplittingTest, OutOfMemoryLeavesNothing) {
  // The same split runs with limits from 0 to 3, so the failure comes at a different point each
  // time, and both outputs must be empty whichever point that is.
  for (UINTN Allowed = 0; Allowed < 4; Allowed++) {
    CHAR16  **Argv = nullptr;
    UINTN   Argc   = 0;

    Fake.FailAllocationsAfter (Allowed);
    EXPECT_EQ (SplitCommandLineToArgv (u"one two", TRUE, &Argv, &Argc), EFI_OUT_OF_RESOURCES) << Allowed;
    EXPECT_EQ (Argv, nullptr);
    EXPECT_EQ (Argc, 0u);
  }

  // The limit from the last pass would otherwise still hold after the loop.
  Fake.AllowAllAllocations ();
}

TEST_F (ArgumentSplittingTest, NextArgumentAdvancesTheWalker) {
  CHAR16   Line[] = u"  first \"se cond\"  ";
  CHAR16   Buffer[16];
  CHAR16   *Walker    = Line;
  CHAR16   *Parameter = Buffer;

  ASSERT_EQ (SplitNextArgument (&Walker, &Parameter, sizeof (Buffer), TRUE), EFI_SUCCESS);
  EXPECT_EQ (std::u16string (Buffer), u"first");
  // The word fills indexes 2 to 6, so the walker rests on the blank at index 7, ready for the next
  // call.
  EXPECT_EQ (Walker, Line + 7);
  ASSERT_EQ (SplitNextArgument (&Walker, &Parameter, sizeof (Buffer), TRUE), EFI_SUCCESS);
  EXPECT_EQ (std::u16string (Buffer), u"se cond");
  // Only blanks remain, which counts as no argument: the walker becomes null, and a further call
  // with the null walker gives the same status instead of failing some other way.
  EXPECT_EQ (SplitNextArgument (&Walker, &Parameter, sizeof (Buffer), TRUE), EFI_INVALID_PARAMETER);
  EXPECT_EQ (Walker, nullptr);
  EXPECT_EQ (SplitNextArgument (&Walker, &Parameter, sizeof (Buffer), TRUE), EFI_INVALID_PARAMETER);
}

TEST_F (ArgumentSplittingTest, NextArgumentReportsAnUnclosedQuote) {
  // The quote after the a never closes, so the blank belongs to the word. The status differs from
  // the one for a line with no arguments left.
  CHAR16  Line[] = u"a\"b c";
  CHAR16  Buffer[16];
  CHAR16  *Walker    = Line;
  CHAR16  *Parameter = Buffer;

  EXPECT_EQ (SplitNextArgument (&Walker, &Parameter, sizeof (Buffer), TRUE), EFI_NOT_FOUND);
  EXPECT_EQ (Walker, nullptr);
}

TEST_F (ArgumentSplittingTest, NextArgumentStaysInsideTheBuffer) {
  CHAR16  Line[] = u"abcdefgh ij";
  CHAR16  Buffer[8];
  CHAR16  *Walker    = Line;
  CHAR16  *Parameter = Buffer;

  std::fill (std::begin (Buffer), std::end (Buffer), u'#');
  // The size is in bytes and covers four characters: abc and the terminator. Buffer[4] must keep
  // its filler, and the walker still passes the whole word to index 8, so the part that did not
  // fit is dropped and not returned as the next argument.
  ASSERT_EQ (SplitNextArgument (&Walker, &Parameter, 4 * sizeof (CHAR16), TRUE), EFI_SUCCESS);
  EXPECT_EQ (std::u16string (Buffer), u"abc");
  EXPECT_EQ (Buffer[4], u'#');
  EXPECT_EQ (Walker, Line + 8);
}

TEST_F (ArgumentSplittingTest, PutBackArgvRestoresTheSavedArguments) {
  EFI_SHELL_PARAMETERS_PROTOCOL  Parameters {};
  CHAR16                         *Saved[] = { const_cast<CHAR16 *>(u"saved") };
  CHAR16                         **OldArgv = Saved;
  UINTN                          OldArgc   = 1;

  ASSERT_EQ (SplitCommandLineToArgv (u"cmd a b", TRUE, &Parameters.Argv, &Parameters.Argc), EFI_SUCCESS);
  PutBackArgv (&Parameters, &OldArgv, &OldArgc);
  // The addresses are compared, not the text: the saved array itself must come back, and the saved
  // pointer and count are cleared so that it has one holder only.
  EXPECT_EQ (Parameters.Argv, Saved);
  EXPECT_EQ (Parameters.Argc, 1u);
  EXPECT_EQ (OldArgv, nullptr);
  EXPECT_EQ (OldArgc, 0u);
}

} // namespace
} // namespace Kov::Test
