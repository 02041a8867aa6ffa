/** @file
  The path routines that the file commands share: the bounded
  case-insensitive compare and the join with exactly one separator.
**/

#include <Library/MemoryAllocationLib.h>
#include <Library/ShellLevel2CommandsLib.h>

#include "CommandsTestFixture.h"
#include "UefiShellLevel2CommandsLib.h"

namespace Kov::Test {
namespace {

// Runs the shared path helpers over small tables of inputs and expected results, inside a fixture
// that has the command set registered.
class Level2PathsTest : public ShellCommandTest {
protected:
  Level2PathsTest () : ShellCommandTest (ShellLevel2CommandsRegister, ShellLevel2CommandsUnregister) {}
};

// FS0:\a has 6 characters, so a bound of 6 ends before the texts differ, while 7 sets its
// terminator against the second backslash. A bound of 0 compares nothing and counts as equal.
TEST_F (Level2PathsTest, StrnCompareNoCaseLooksAtTheFirstCharactersOnly) {
  struct {
    const char16_t  *First;
    const char16_t  *Second;
    UINTN           N;
    bool            Equal;
  } const  Cases[] = {
    { u"FS0:\\a",    u"fs0:\\A\\b", 6, true  },
    { u"FS0:\\a",    u"fs0:\\A\\b", 7, false },
    { u"fs0",        u"FS1",        3, false },
    { u"fs0",        u"FS1",        2, true  },
    { u"",           u"",           4, true  },
    { u"abc",        u"ABC",        0, true  },
  };

  for (const auto &Case : Cases) {
    EXPECT_EQ (StrnCompareNoCase (Case.First, Case.Second, Case.N) == 0, Case.Equal)
      << std::string (Case.First, Case.First + std::char_traits<char16_t>::length (Case.First)) << " / " << Case.N;
  }
}

// Separators on either side of the joint collapse into one, and one is added where both sides lack
// it, also straight after a bare FS0: mapping.
TEST_F (Level2PathsTest, JoinPathPutsExactlyOneSeparator) {
  struct {
    const char16_t  *Left;
    const char16_t  *Right;
    const char16_t  *Joined;
  } const  Cases[] = {
    { u"FS0:\\dir",    u"file",     u"FS0:\\dir\\file" },
    { u"FS0:\\dir\\",  u"file",     u"FS0:\\dir\\file" },
    { u"FS0:\\",       u"\\\\file", u"FS0:\\file"      },
    { u"FS0:",         u"file",     u"FS0:\\file"      },
  };

  for (const auto &Case : Cases) {
    CHAR16  *Joined = Level2JoinPath (Case.Left, Case.Right);

    ASSERT_NE (Joined, nullptr);
    EXPECT_EQ (std::u16string (Joined), Case.Joined);
    // The joined path is a new pool buffer owned by the caller.
    PoolFree (Joined);
  }
}

} // namespace
} // namespace Kov::Test
