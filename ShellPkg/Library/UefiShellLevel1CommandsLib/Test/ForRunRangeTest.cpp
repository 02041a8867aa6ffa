/** @file
  The ranges of "for ... run" (which words are bounds, and what a range
  text gives as first value, last value and step) and the loop variables.
**/

#include "Level1Fixture.h"
#include "../UefiShellLevel1CommandsLib.h"

namespace Kov::Test {
namespace {

/// The loop variables live in pool memory of the fake firmware.
class ForRunRangeTest : public Level1Test {};

// A leading minus does not count towards the six characters, so -999999 passes with seven. The
// word ends at the blank: 123456 x is accepted, whereas in 1234567 2 the first word alone is too
// long.
TEST_F (ForRunRangeTest, BoundsAreSixCharactersStartingWithADigit) {
  struct {
    const char16_t    *Text;
    bool              Accepted;
  } const  Cases[] = {
    { u"1",          true  },
    { u"-1",         true  },
    { u"999999",     true  },
    { u"-999999",    true  },
    { u"123456 x",   true  },
    { u"1234567",    false },
    { u"1234567 2",  false },
    { u"",           false },
    { u"-",          false },
    { u"x1",         false },
    { u"--1",        false },
    { u" 1",         false },
  };

  for (const auto &Case : Cases) {
    SCOPED_TRACE (std::string (Case.Text, Case.Text + std::char_traits<char16_t>::length (Case.Text)));
    EXPECT_EQ (IsForLoopNumber (reinterpret_cast<const CHAR16 *>(Case.Text)), Case.Accepted);
  }
}

// Without a third number the step comes from the bounds: 1 when the first is below the last,
// otherwise -1, so (5 5) gives -1. A given step is kept even if it is 0 or leads away from the
// last value, as in (1 3 -1).
TEST_F (ForRunRangeTest, RangesGiveTheirValuesAndTheStep) {
  struct {
    const char16_t    *Text;
    bool              Parsed;
    INTN              First;
    INTN              Last;
    INTN              Step;
  } const  Cases[] = {
    { u"(1 3)",          true,  1,   3,  1  },
    { u"(3 1)",          true,  3,   1,  -1 },
    { u"(1 10 2)",       true,  1,   10, 2  },
    { u"(1 3 -1)",       true,  1,   3,  -1 },
    { u"(1 5 0)",        true,  1,   5,  0  },
    { u"(-3 -1)",        true,  -3,  -1, 1  },
    { u"(  2   2 )  ",   true,  2,   2,  -1 },
    { u"(0x10 0x12)",    true,  16,  18, 1  },
    { u"(5 5)",          true,  5,   5,  -1 },
    { u"1 3",            false, 0,   0,  0  },
    { u"(1 3",           false, 0,   0,  0  },
    { u"(1 3) x",        false, 0,   0,  0  },
    { u"(1)",            false, 1,   0,  0  },
    { u"(1 x)",          false, 1,   0,  0  },
    { u"(1 12ab)",       false, 1,   0,  0  },
    { u"(1 0x)",         false, 1,   0,  0  },
    { u"(1 1234567)",    false, 1,   0,  0  },
    { u"(1 3 2 )",       false, 1,   3,  2  },
    { u"(1 3 2 4)",      false, 1,   3,  2  },
    { u"(1 3 y)",        false, 1,   3,  1  },
  };

  for (const auto &Case : Cases) {
    // The parser takes a writable buffer, so it is given a copy of the literal.
    std::u16string  Text (Case.Text);
    // Info starts zeroed and its fields are compared even when parsing fails, which shows how far
    // it got: (1 x) has stored only the 1, while (1 3 y) already holds the derived step 1.
    FOR_LOOP_INFO   Info{};

    SCOPED_TRACE (std::string (Text.begin (), Text.end ()));
    EXPECT_EQ (ForParseRunRange (reinterpret_cast<CHAR16 *>(Text.data ()), &Info), Case.Parsed);
    EXPECT_EQ (Info.RunValue, Case.First);
    EXPECT_EQ (Info.RunEnd, Case.Last);
    EXPECT_EQ (Info.Step, Case.Step);
  }
}

// Names that differ only in case are two variables. Setting %a again changes the existing entry,
// so it stays first in the list and a single removal makes it disappear.
TEST_F (ForRunRangeTest, LoopVariablesCompareWithCase) {
  LIST_LINK  Variables;

  ListInit (&Variables);
  EXPECT_EQ (SetLoopVariable (u"%a", u"1", &Variables), EFI_SUCCESS);
  EXPECT_EQ (SetLoopVariable (u"%A", u"2", &Variables), EFI_SUCCESS);
  EXPECT_EQ (SetLoopVariable (u"%a", u"3", &Variables), EFI_SUCCESS);
  EXPECT_TRUE (LoopVariableExists (u"%A", &Variables));

  const SHELL_ALIAS_RECORD  *First = BASE_CR (GetFirstNode (&Variables), SHELL_ALIAS_RECORD, Link);

  EXPECT_EQ (std::u16string (reinterpret_cast<const char16_t *>(First->CommandString)), u"3") << "replaced in place";
  EXPECT_TRUE (RemoveLoopVariable (u"%a", &Variables));
  EXPECT_FALSE (RemoveLoopVariable (u"%a", &Variables));
  EXPECT_FALSE (LoopVariableExists (u"%a", &Variables));
  EXPECT_TRUE (RemoveLoopVariable (u"%A", &Variables));
  EXPECT_TRUE (IsListEmpty (&Variables));
}

} // namespace
} // namespace Kov::Test
