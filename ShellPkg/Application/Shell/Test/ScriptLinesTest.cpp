/** @file
  Reading a script into numbered lines and preparing a stored line to run:
  comments, escapes, %0 to %9, missing arguments and lines too long for the
  runner's buffers.
**/

#include "ScriptFileFixture.h"

#include <FakeUefi.h>

#include <Library/BaseLib.h>
#include <Library/DebugLib.h>
#include <Library/MemoryAllocationLib.h>

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "../ScriptRunner.h"

namespace Kov::Test {
namespace {

using NumberedLines = std::vector<std::pair<UINTN, std::u16string> >;

// Tests of the two steps before a script line runs: splitting the file into numbered lines, and
// resolving one line's parameters, escapes and comments. ReadLines goes through an in-memory file
// and needs no record, while Prepare works against mScript, so a test calls MakeScript first.
class ScriptLinesTest : public ::testing::Test {
protected:
  ~ScriptLinesTest () override
  {
    // Runs before the members are destroyed, so Fake and Shell still exist while the record is
    // released. mScript is still null in tests that never call MakeScript.
    FreeScriptRecord (mScript);
  }

  NumberedLines
  ReadLines (
    std::string_view  Bytes
    )
  {
    MemoryScriptFile  File (Bytes);
    LIST_LINK         Lines;
    NumberedLines     Result;

    ListInit (&Lines);
    EXPECT_EQ (ScriptReadLines (File.Handle (), &Lines), EFI_SUCCESS);
    while (!IsListEmpty (&Lines)) {
      SHELL_SCRIPT_LINE  *Line = BASE_CR (GetFirstNode (&Lines), SHELL_SCRIPT_LINE, Link);

      Result.emplace_back (Line->LineNumber, Line->Text);
      // The link lies inside the line's own allocation, so it has to leave the list before that
      // memory is freed. The text is a separate allocation, already copied into Result.
      ListUnlink (&Line->Link);
      PoolFree (Line->Text);
      PoolFree (Line);
    }

    return Result;
  }

  /// A record with Argc Count whose first ten arguments are Arguments
  /// (the script's name first); entries from Arguments.size () on stay null.
  void
  MakeScript (
    const std::vector<std::u16string>  &Arguments,
    UINTN                              Count
    )
  {
    mScript = static_cast<SHELL_SCRIPT_RECORD *>(PoolAllocZeroed (sizeof (SHELL_SCRIPT_RECORD)));
    ListInit (&mScript->Lines);
    ListInit (&mScript->LoopVariables);
    mScript->Argc = Count;
    if (Count != 0) {
      // Count must be at least Arguments.size (), or the loop below writes past the array. With a
      // Count of zero Argv stays null and Arguments is ignored.
      mScript->Argv = static_cast<CHAR16 **>(PoolAllocZeroed (Count * sizeof (CHAR16 *)));
      for (size_t Index = 0; Index < Arguments.size (); Index++) {
        mScript->Argv[Index] = static_cast<CHAR16 *>(PoolAllocCopy ((Arguments[Index].size () + 1) * sizeof (CHAR16), Arguments[Index].c_str ()));
      }
    }
  }

  /// The prepared text of Text, or the status when preparing fails.
  std::pair<EFI_STATUS, std::u16string>
  Prepare (
    const std::u16string  &Text
    )
  {
    // The constant is a size in bytes, so it is divided to get characters, while the call below
    // takes it undivided.
    std::vector<CHAR16>  Buffer (SCRIPT_LINE_BUFFER_SIZE / sizeof (CHAR16));
    std::vector<CHAR16>  Scratch (SCRIPT_LINE_BUFFER_SIZE / sizeof (CHAR16));
    CHAR16               *Start = nullptr;
    EFI_STATUS           Status = ScriptPrepareLine (Text.c_str (), mScript, Buffer.data (), Scratch.data (), SCRIPT_LINE_BUFFER_SIZE, &Start);

    // Start is read only on success, and its text is copied here because Buffer ends with this
    // function.
    return { Status, EFI_ERROR (Status) ? std::u16string () : std::u16string (Start) };
  }

  FakeUefi               Fake;
  ScriptFileShell        Shell;
  SHELL_SCRIPT_RECORD    *mScript = nullptr;
};

TEST_F (ScriptLinesTest, LinesKeepTheirNumbersPastSkippedOnes) {
  const NumberedLines  Expected = {
    { 1, u"echo a" },
    { 4, u"  echo b" },
    { 5, u":label" },
    { 6, u"last" },
  };

  EXPECT_EQ (ReadLines ("echo a\r\n\r\n# comment\r\n  echo b\n:label\nlast"), Expected);
  EXPECT_EQ (ReadLines (MemoryScriptFile::Ucs2Bytes (u"echo a\r\n\r\n# comment\r\n  echo b\n:label\nlast")), Expected);
  EXPECT_EQ (ReadLines (""), NumberedLines {});
}

TEST_F (ScriptLinesTest, PositionalParametersAndCommentsAreResolved) {
  MakeScript ({ u"fs0:\\s.nsh", u"a", u"\"b c\"" }, 3);

  // With three arguments, %3 and %9 have no value and become a pair of quotes. The caret before %
  // or # stays in the prepared text, while the one before a colon is removed. Cutting a comment
  // leaves the blank before it, as in "echo a ".
  const struct {
    std::u16string    Text;
    std::u16string    Prepared;
  } Cases[] = {
    { u"echo %0 %1 %2",           u"echo fs0:\\s.nsh a \"b c\"" },
    { u"echo %3 %9",              u"echo \"\" \"\"" },
    { u"echo %1 ^%1",             u"echo a ^a" },
    { u"echo a # b",              u"echo a " },
    { u"echo a ^# b",             u"echo a ^# b" },
    { u"echo ^:x",                u"echo :x" },
    { u"   :loop",                u":loop" },
    { u"@echo -off",              u"@echo -off" },
    { u"# all comment",           u"" },
    { u"    ",                    u"" },
    { u"%1%1",                    u"aa" },
  };

  for (const auto &Case : Cases) {
    auto  [Status, Prepared] = Prepare (Case.Text);

    // The case's text is narrowed character by character to label a failure, which suffices
    // because the cases are plain ASCII.
    EXPECT_EQ (Status, EFI_SUCCESS) << std::string (Case.Text.begin (), Case.Text.end ());
    EXPECT_EQ (Prepared, Case.Prepared) << std::string (Case.Text.begin (), Case.Text.end ());
  }
}

TEST_F (ScriptLinesTest, ArgumentsBeyondTheTenthAreNeverSubstituted) {
  // After a "shift" of a script with twelve words, entry 9 is one of the
  // never-filled ones while Argc still counts eleven.
  MakeScript ({ u"s.nsh", u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8" }, 11);

  // Entry 9 is below Argc but null, so comparing the index with Argc alone is not enough; the
  // pointer matters too.
  EXPECT_EQ (Prepare (u"echo %8 %9"), std::make_pair (EFI_SUCCESS, std::u16string (u"echo 8 \"\"")));
}

TEST_F (ScriptLinesTest, AScriptWithoutArgumentsGetsEmptyQuotedOnes) {
  MakeScript ({}, 0);

  // Without any arguments %1 still turns into empty quotes, but %0 is left as written.
  EXPECT_EQ (Prepare (u"echo %1 %0"), std::make_pair (EFI_SUCCESS, std::u16string (u"echo \"\" %0")));
}

TEST_F (ScriptLinesTest, AnArgumentThatEmptiesTheLineEndsReplacement) {
  MakeScript ({ u"s.nsh", u"" }, 2);

  // The empty argument replaces the whole text, so nothing remains to scan, and the result is an
  // empty line with success rather than an error.
  EXPECT_EQ (Prepare (u"%1"), std::make_pair (EFI_SUCCESS, std::u16string ()));
}

TEST_F (ScriptLinesTest, LinesTooLongForTheBuffersAreRefused) {
  std::u16string  LongArgument (3000, u'x');

  MakeScript ({ u"s.nsh", LongArgument }, 2);

  // 7999 characters and the terminator fill 8000 places, the most that is accepted; one character
  // more is refused.
  EXPECT_EQ (Prepare (std::u16string (7999, u'e')).first, EFI_SUCCESS);
  EXPECT_EQ (Prepare (std::u16string (8000, u'e')).first, EFI_BUFFER_TOO_SMALL);
  // The limit applies to the expanded text too: two arguments give 5 + 3000 + 1 + 3000 = 6006
  // characters, which fit, while a third brings it to 9007.
  EXPECT_EQ (Prepare (u"echo %1 %1").first, EFI_SUCCESS);
  EXPECT_EQ (Prepare (u"echo %1 %1 %1").first, EFI_BUFFER_TOO_SMALL);
}

} // namespace
} // namespace Kov::Test
