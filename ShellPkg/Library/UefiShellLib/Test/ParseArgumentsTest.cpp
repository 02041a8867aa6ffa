/** @file
  Tests of the argument parser and the parsed-list accessors.
**/

#include <Library/MemoryAllocationLib.h>

#include "ShellLibTestFixture.h"

#include <vector>

namespace Kov::Test {
namespace {

// Feeds argument vectors to the parser against one option table and reads the resulting list back
// through the accessors. ParseTest holds the list and the text of a rejected argument: Parse fills
// them and TearDown frees what is left. A test that parses repeatedly must therefore free each
// result and reset its pointer before the next round. When parsing fails the list has to be null,
// and for an unknown flag the problem text must name the argument. The last test reaches the
// parser through the bound shell parameters.
constexpr SHELL_OPTION_SPEC  kTable[] = {
  { u"-s",   OptionKindTimeOffset  },
  { u"-v",   OptionKindValue       },
  { u"-two", OptionKindTwoValues   },
  { u"-r",   OptionKindRestOfLine  },
  { u"-a",   OptionKindJoinedValue },
  { u"-q",   OptionKindFlag        },
  { nullptr, OptionKindEnd         }
};

class ParseTest : public ShellLibTest {
protected:
  void
  TearDown () override
  {
    // Needs no null check, as AccessorsOfANullList also frees a null list; the problem text is
    // checked before PoolFree.
    ParamListFree (List);
    if (Problem != nullptr) {
      PoolFree (Problem);
    }

    ShellLibTest::TearDown ();
  }

  // Does not free an earlier result. The page-break test needs TRUE for the fourth argument and so
  // calls the parser directly.
  EFI_STATUS
  Parse (
    std::vector<const CHAR16 *>  Arguments,
    BOOLEAN                      AllowNumbers = FALSE
    )
  {
    return ParseArgvToParamList (kTable, &List, &Problem, FALSE, Arguments.data (), Arguments.size (), AllowNumbers);
  }

  // Turns null into a visible text, so that a flag without a value differs from one with an empty
  // value: "-v" alone gives "<null>", "-a" alone gives an empty string. A flag that is absent
  // gives "<null>" as well.
  std::u16string
  Value (
    const CHAR16  *Key
    )
  {
    const CHAR16  *Text = ParamListGetValue (List, Key);

    return (Text == nullptr) ? u"<null>" : Text;
  }

  LIST_LINK  *List    = nullptr;
  CHAR16     *Problem = nullptr;
};

TEST_F (ParseTest, PositionalsAreNumberedFromTheCommandName) {
  ASSERT_EQ (Parse ({ u"cmd", u"a", u"b" }), EFI_SUCCESS);
  // The command name is position 0, so two arguments make three positionals and index 3 is the
  // first past the end.
  EXPECT_EQ (ParamListCountPositional (List), 3U);
  EXPECT_EQ (std::u16string (ParamListGetPositional (List, 0)), u"cmd");
  EXPECT_EQ (std::u16string (ParamListGetPositional (List, 1)), u"a");
  EXPECT_EQ (std::u16string (ParamListGetPositional (List, 2)), u"b");
  EXPECT_EQ (ParamListGetPositional (List, 3), nullptr);
}

TEST_F (ParseTest, ValuesOfEachKind) {
  struct Case {
    std::vector<const CHAR16 *>    Arguments;
    BOOLEAN                        AllowNumbers;
    const CHAR16                   *Key;
    std::u16string                 Expected;
    UINTN                          Positionals;
  };
  // Positionals include the command name, so 1 means that the flag took everything after it.
  // "-two" joins "1" and "2" with a space and leaves "3", which makes 2. "-r" gathers words until
  // the next flag, and "-s" takes "-5:00" in spite of its leading minus because numbers are
  // allowed.
  const Case  Cases[] = {
    { { u"c", u"-v", u"x", u"y" },                       FALSE, u"-v",   u"x",      2 },
    { { u"c", u"-V", u"x" },                             FALSE, u"-v",   u"x",      1 },
    { { u"c", u"-two", u"1", u"2", u"3" },               FALSE, u"-two", u"1 2",    2 },
    { { u"c", u"-r", u"x", u"y", u"-q" },                FALSE, u"-r",   u"x y",    1 },
    { { u"c", u"-s", u"-5:00" },                         TRUE,  u"-s",   u"-5:00",  1 },
    { { u"c", u"-arh" },                                 FALSE, u"-a",   u"rh",     1 },
    { { u"c", u"-a" },                                   FALSE, u"-a",   u"",       1 },
    // A value that begins like a flag is written with a caret; as a value
    // the caret stays.
    { { u"c", u"-v", u"^-x" },                           FALSE, u"-v",   u"^-x",    1 },
    // A value-taking flag followed by another flag keeps no value.
    { { u"c", u"-v", u"-q" },                            FALSE, u"-v",   u"<null>", 1 },
    { { u"c", u"-v" },                                   FALSE, u"-v",   u"<null>", 1 },
    // The last of repeated flags wins.
    { { u"c", u"-v", u"1", u"-v", u"2" },                FALSE, u"-v",   u"2",      1 },
    { { u"c", u"-q" },                                   FALSE, u"-zz",  u"<null>", 1 },
  };

  for (const Case &Test : Cases) {
    SCOPED_TRACE (testing::Message () << "case " << (&Test - Cases));
    ASSERT_EQ (Parse (Test.Arguments, Test.AllowNumbers), EFI_SUCCESS);
    EXPECT_EQ (Value (Test.Key), Test.Expected);
    EXPECT_EQ (ParamListCountPositional (List), Test.Positionals);
    ParamListFree (List);
    // Keeps TearDown from freeing the last row's list a second time.
    List = nullptr;
  }
}

// The gathering ends at "-v", which then takes "z" for itself; neither word is added to the value
// of "-r".
TEST_F (ParseTest, RestOfLineFlagIsFollowedByTheNextFlagAsItsOwnNode) {
  ASSERT_EQ (Parse ({ u"c", u"-r", u"x", u"y", u"-v", u"z" }), EFI_SUCCESS);
  EXPECT_EQ (Value (u"-r"), u"x y");
  EXPECT_EQ (Value (u"-v"), u"z");
}

// The caret goes only where it shields a flag character: "^-x" becomes "-x", but "^a" stays whole.
TEST_F (ParseTest, CaretedPositionalLosesTheCaret) {
  ASSERT_EQ (Parse ({ u"c", u"^-x", u"^a" }), EFI_SUCCESS);
  EXPECT_EQ (std::u16string (ParamListGetPositional (List, 1)), u"-x");
  EXPECT_EQ (std::u16string (ParamListGetPositional (List, 2)), u"^a");
}

TEST_F (ParseTest, UnknownFlagsAndSignedNumbers) {
  struct Case {
    const CHAR16    *Argument;
    BOOLEAN         AllowNumbers;
    BOOLEAN         Unknown;
  };
  // A sign makes a positional only when numbers are allowed and the rest is a number: "-12"
  // changes with AllowNumbers, "-xyz" is refused even with it. A slash also begins a flag.
  const Case  Cases[] = {
    { u"-12",   TRUE,  FALSE },
    { u"+0x1F", TRUE,  FALSE },
    { u"-xyz",  TRUE,  TRUE  },
    { u"-12",   FALSE, TRUE  },
    { u"+0x1F", FALSE, TRUE  },
    { u"/x",    TRUE,  TRUE  },
    // Only "-b" in exactly this spelling is everyone's option.
    { u"-B",    FALSE, TRUE  },
  };

  for (const Case &Test : Cases) {
    SCOPED_TRACE (testing::Message () << "argument " << (&Test - Cases));
    // "c" and "a" take positions 0 and 1, so an accepted number must be found at 2.
    EFI_STATUS  Status = Parse ({ u"c", u"a", Test.Argument }, Test.AllowNumbers);
    if (Test.Unknown) {
      EXPECT_EQ (Status, EFI_VOLUME_CORRUPTED);
      EXPECT_EQ (List, nullptr);
      ASSERT_NE (Problem, nullptr);
      EXPECT_EQ (std::u16string (Problem), Test.Argument);
      PoolFree (Problem);
      // The next failing row stores a new text here, and TearDown would otherwise free the last
      // one again.
      Problem = nullptr;
    } else {
      ASSERT_EQ (Status, EFI_SUCCESS);
      EXPECT_EQ (std::u16string (ParamListGetPositional (List, 2)), Test.Argument);
      ParamListFree (List);
      List = nullptr;
    }
  }
}

// Without numbers "-5:00" is itself taken for an unknown flag, so the problem text names it and
// not "-s".
TEST_F (ParseTest, TimeOffsetValueNeedsNumbersAllowed) {
  EXPECT_EQ (Parse ({ u"c", u"-s", u"-5:00" }, FALSE), EFI_VOLUME_CORRUPTED);
  EXPECT_EQ (std::u16string (Problem), u"-5:00");
}

// Neither flag is in kTable, yet both are accepted, and neither counts as a positional.
TEST_F (ParseTest, HelpAndPageBreakAreFlagsOfEveryCommand) {
  ASSERT_EQ (Parse ({ u"c", u"-?", u"-b" }), EFI_SUCCESS);
  EXPECT_TRUE (ParamListHasFlag (List, u"-?"));
  EXPECT_TRUE (ParamListHasFlag (List, u"-b"));
  EXPECT_EQ (ParamListCountPositional (List), 1U);
}

// The accessors find a joined-value flag in every spelling the parser
// accepted it in.
TEST_F (ParseTest, JoinedValueFlagIsFoundUnderTheParsersCaseRule) {
  // The capital belongs to the flag and is matched without regard to case; the value is what
  // follows it, "rh".
  ASSERT_EQ (Parse ({ u"c", u"-Arh" }), EFI_SUCCESS);
  EXPECT_TRUE (ParamListHasFlag (List, u"-a"));
  EXPECT_TRUE (ParamListHasFlag (List, u"-A"));
  EXPECT_EQ (Value (u"-a"), u"rh");
}

TEST_F (ParseTest, PageBreakIsTurnedOnThroughTheShell) {
  // Static, because a lambda that becomes a plain function pointer cannot capture a local.
  static bool         Enabled;
  EFI_SHELL_PROTOCOL  Shell = {};

  // Reset here because a static keeps its value when the test is repeated in one process.
  Enabled               = false;
  Shell.EnablePageBreak = [] () EFIAPI { Enabled = true; };
  gEfiShellProtocol     = &Shell;
  const CHAR16  *Arguments[] = { u"c", u"-b" };

  ASSERT_EQ (ParseArgvToParamList (kTable, &List, &Problem, TRUE, Arguments, 2, FALSE), EFI_SUCCESS);
  EXPECT_TRUE (Enabled);
}

// A null entry uses up no position, so "a" is number 1 and not 2.
TEST_F (ParseTest, NullEntriesAreSkipped) {
  ASSERT_EQ (Parse ({ u"c", nullptr, u"a" }), EFI_SUCCESS);
  EXPECT_EQ (std::u16string (ParamListGetPositional (List, 1)), u"a");
}

TEST_F (ParseTest, AllocationFailureFreesEverything) {
  // Each round lets one more allocation succeed, so the failure moves through the parse and meets
  // a different half-built list.
  for (size_t Successes = 0; Successes < 6; Successes++) {
    Fake.FailAllocationsAfter (Successes);
    EFI_STATUS  Status = Parse ({ u"c", u"-v", u"x", u"-r", u"y", u"z" });
    // Lifted right after the call, which confines the failures to the parser.
    Fake.AllowAllAllocations ();
    // A round may allow all the allocations the parse needs; it then counts as a normal parse and
    // only has to be freed.
    if (Status == EFI_SUCCESS) {
      ParamListFree (List);
      List = nullptr;
      continue;
    }

    EXPECT_EQ (Status, EFI_OUT_OF_RESOURCES);
    EXPECT_EQ (List, nullptr);
  }
}

TEST_F (ParseTest, AccessorsOfANullList) {
  EXPECT_FALSE (ParamListHasFlag (nullptr, u"-a"));
  EXPECT_EQ (ParamListGetValue (nullptr, u"-a"), nullptr);
  EXPECT_EQ (ParamListGetPositional (nullptr, 0), nullptr);
  EXPECT_EQ (ParamListCountPositional (nullptr), 0U);
  ParamListFree (nullptr);
}

TEST_F (ParseTest, ArgumentsComeFromTheBoundParameters) {
  CHAR16                         Command[] = u"cmd";
  CHAR16                         Flag[]    = u"-q";
  CHAR16                         *Argv[]   = { Command, Flag };
  EFI_SHELL_PARAMETERS_PROTOCOL  Parameters = { Argv, 2, nullptr, nullptr, nullptr };

  gEfiShellParametersProtocol = &Parameters;
  ASSERT_EQ (ShellLibParseArguments (kTable, &List, &Problem, FALSE, FALSE), EFI_SUCCESS);
  EXPECT_TRUE (ParamListHasFlag (List, u"-Q"));
  ParamListFree (List);
  // A value that is no list, so the null expected below must have been written by the call and is
  // not a leftover.
  List = reinterpret_cast<LIST_LINK *>(1);

  // Without even a command name the parse still succeeds, but gives a null list, which the
  // accessors accept.
  Parameters.Argc = 0;
  ASSERT_EQ (ShellLibParseArguments (kTable, &List, &Problem, FALSE, FALSE), EFI_SUCCESS);
  EXPECT_EQ (List, nullptr);
}

} // namespace
} // namespace Kov::Test
