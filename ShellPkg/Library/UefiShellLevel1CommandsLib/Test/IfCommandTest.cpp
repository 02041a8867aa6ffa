/** @file
  The conditions of "if": comparisons with their switches, the boolean
  functions, the error-value operands, and/or with their short cut, and the
  messages of malformed lines.

  Each line runs as line 1 of a script whose endif is its last line, so a
  true condition leaves line 1 current and a false one ends the script.
**/

#include "Level1Fixture.h"

namespace Kov::Test {
namespace {

// Checks the conditions of "if" from end to end: a line goes through the registered command, and
// the verdict is read off the script's position and the printed text. The tables of conditions go
// to Holds, which starts a fresh script, runs just its first line, notes where the script stands
// and drops it again. Malformed lines do without Holds, as each brings its own "then" or lacks it
// on purpose. Output gathers over the runs, so a test either clears it before each line or checks
// once after its loop that nothing was printed.
class IfCommandTest : public Level1Test {
protected:
  /// Runs Condition as "if Condition then" in a fresh script; TRUE when
  /// the block is entered.
  bool
  Holds (
    const std::u16string  &Condition,
    SHELL_STATUS          Expected = SHELL_SUCCESS
    )
  {
    std::u16string  Line = u"if " + Condition + u" then";

    StartScript ({ Line, u"echo in", u"endif" });
    EXPECT_EQ (Run (Line), Expected);
    bool  Entered = (CurrentLineNumber () == 1);
    PushOrPopScript (nullptr);
    return Entered;
  }
};

struct CONDITION_CASE {
  std::u16string    Condition;
  bool              Expected;
};

TEST_F (IfCommandTest, Comparisons) {
  // -1 has the bits of 2^64 - 1, so it is below 2 for lt but above it for ugt. "10 gt 9" is true
  // for numbers and false under /s, where '1' sorts before '9'. The error functions set the top
  // bit, which makes their values negative for gt and lt but large for ugt.
  const CONDITION_CASE  Cases[] = {
    // Text, exactly or with /i first; an /i miss falls back to the exact test.
    { u"a == a",              true  },
    { u"a == A",              false },
    { u"/i a == A",           true  },
    { u"/I a eq A",           true  },
    { u"a ne A",              true  },
    { u"/i a ne A",           true  },
    { u"/i a eq b",           false },
    { u"abc lt abd",          true  },
    { u"b gt abc",            true  },
    { u"x GE x",              true  },
    // Numbers, signed unless the operator says otherwise.
    { u"-1 lt 2",             true  },
    { u"-1 ult 2",            false },
    { u"-1 ugt 2",            true  },
    { u"10 gt 9",             true  },
    { u"/s 10 gt 9",          false },
    { u"/i /s 10 gt 9",       false },
    { u"0x10 eq 16",          true  },
    { u"0x10 == 16",          true  },
    { u"016 == 16",           true  },
    { u"5 uge 5",             true  },
    { u"1 ule 0",             false },
    { u"-2 ge -3",            true  },
    { u"-2 le -3",            false },
    { u"1F == 31",            false },   // no hexadecimal without 0x
    // Error values.
    { u"efierror(5) == 0x8000000000000005",  true  },
    { u"pierror(1) eq 0xA000000000000001",   true  },
    { u"oemerror(0x10) == 0xC000000000000010", true },
    { u"efierror(5) gt 0",    false },
    { u"efierror(5) ugt 0",   true  },
    { u"0 lt EfiError(1)",    false },
    // Negation; any word beginning with "not" negates.
    { u"not a == a",          false },
    { u"NOT a == b",          true  },
  };

  for (const CONDITION_CASE &Case : Cases) {
    SCOPED_TRACE (std::string (Case.Condition.begin (), Case.Condition.end ()));
    EXPECT_EQ (Holds (Case.Condition), Case.Expected);
  }

  EXPECT_EQ (Output, u"");
}

TEST_F (IfCommandTest, BooleanFunctions) {
  Files.insert (u"x.nsh");
  Files.insert (u"");   // an empty name is no file, whatever the shell would list for it
  // Reached only through the second entry of the path below, so the search must go on past
  // fs0:\efi.
  Files.insert (u"fs0:\\tools\\tool.efi");
  Variables[u"path"]     = u"fs0:\\efi;fs0:\\tools";
  // A profile must match a whole entry between semicolons: Drive begins and river1 ends the entry
  // Driver1, and both are false.
  Variables[u"profiles"] = u";Driver1;Debug1;Debug;";

  // The quotes around isint( 0x1F) keep the blank inside one word of the line. x.nsh lies in
  // neither path directory, so available must also try the name as given.
  const CONDITION_CASE  Cases[] = {
    { u"isint(12)",           true  },
    { u"\"isint( 0x1F)\"",    true  },
    { u"isint(-5)",           true  },
    { u"isint(1G)",           false },
    { u"isint(abc)",          false },
    { u"exist x.nsh",         true  },
    { u"exist(x.nsh)",        true  },
    { u"exists(x.nsh)",       true  },
    { u"exist y.nsh",         false },
    { u"exist()",             false },
    { u"exist \"\"",          false },
    { u"not exist y.nsh",     true  },
    { u"available(tool.efi)", true  },
    { u"available(x.nsh)",    true  },
    { u"available(nope.efi)", false },
    { u"profile(Driver1)",    true  },
    { u"profile(Debug)",      true  },   // a later entry, after ";Debug1;"
    { u"profile(Drive)",      false },
    { u"profile(river1)",     false },
  };

  for (const CONDITION_CASE &Case : Cases) {
    SCOPED_TRACE (std::string (Case.Condition.begin (), Case.Condition.end ()));
    EXPECT_EQ (Holds (Case.Condition), Case.Expected);
  }

  // Without the variable the answer must be a plain false: Holds still expects SHELL_SUCCESS, and
  // no message may appear.
  Variables.erase (u"profiles");
  EXPECT_FALSE (Holds (u"profile(Debug1)")) << "no command set has a profile";
  EXPECT_EQ (Output, u"");
}

TEST_F (IfCommandTest, AndOrJoinFromLeftToRightAndStopWhenSettled) {
  // Each comparison joins the result so far: false or false or true ends true. "a == b or x zz y"
  // is refused in the malformed table, because a false left side does not settle an "or".
  const CONDITION_CASE  Cases[] = {
    { u"a == a or b == c",            true  },
    { u"a == b or b == b",            true  },
    { u"a == b or b == c",            false },
    { u"a == a and b == b",           true  },
    { u"a == a and b == c",           false },
    { u"a == b and b == b",           false },
    { u"a == b or b == c or c == c",  true  },
    { u"a == a and b == b or c == d", true  },
    { u"a == a AND not b == c",       true  },
    // Settled results do not look at the rest, malformed as it is.
    { u"a == a or x zz y",            true  },
    { u"a == b and x zz y",           false },
  };

  for (const CONDITION_CASE &Case : Cases) {
    SCOPED_TRACE (std::string (Case.Condition.begin (), Case.Condition.end ()));
    EXPECT_EQ (Holds (Case.Condition), Case.Expected);
  }

  EXPECT_EQ (Output, u"");
}

struct MALFORMED_CASE {
  std::u16string    Line;
  SHELL_STATUS      Status;
  std::u16string    Message;
};

TEST_F (IfCommandTest, MalformedLinesAreRefusedWithTheirMessage) {
  // The message tells which check refused the line. A missing "then" is found before the
  // expression is judged, so "if a == a and" reports that and not the operand "and" lacks. In "if
  // a b c then" b stands where the operator belongs and is named.
  const MALFORMED_CASE  Cases[] = {
    { u"if a == b or",                SHELL_INVALID_PARAMETER, u"No matching 'Then' for 'If' statement found. Line: 1\r\n" },
    { u"if a == b then x",            SHELL_INVALID_PARAMETER, u"if: Then cannot be followed by anything\r\n"              },
    { u"if a == b",                   SHELL_INVALID_PARAMETER, u"No matching 'Then' for 'If' statement found. Line: 1\r\n" },
    { u"if a == a and",               SHELL_INVALID_PARAMETER, u"No matching 'Then' for 'If' statement found. Line: 1\r\n" },
    { u"if a b c then",               SHELL_INVALID_PARAMETER, u"Binary operator not found first in 'b'\r\n"               },
    { u"if a == b or x zz y then",    SHELL_INVALID_PARAMETER, u"Binary operator not found first in 'zz'\r\n"              },
    { u"if a == then",                SHELL_INVALID_PARAMETER, u"Syntax after analyzing a\r\n"                             },
    { u"if a == b c then",            SHELL_INVALID_PARAMETER, u"Syntax after c\r\n"                                       },
    { u"if not then",                 SHELL_INVALID_PARAMETER, u"Syntax after analyzing then\r\n"                          },
    { u"if a == a and or b == b then", SHELL_INVALID_PARAMETER, u"Syntax after analyzing or\r\n"                           },
    { u"if isint 5 then",             SHELL_INVALID_PARAMETER, u"Syntax after analyzing isint\r\n"                         },
    { u"if exist then",               SHELL_INVALID_PARAMETER, u"Syntax after analyzing exist(s)\r\n"                      },
    { u"if exist(a b then",           SHELL_INVALID_PARAMETER, u"Syntax after analyzing exist(s)\r\n"                      },
    { u"if profile(x then",           SHELL_INVALID_PARAMETER, u"Syntax after analyzing profile\r\n"                       },
    { u"if efierror(x) == 1 then",    SHELL_INVALID_PARAMETER, u"Syntax after analyzing efierror\r\n"                      },
    { u"if 1 == oemerror5 then",      SHELL_INVALID_PARAMETER, u"Syntax after analyzing oemerror\r\n"                      },
    { u"if then",                     SHELL_INVALID_PARAMETER, u"if: Too few arguments\r\n"                                },
  };

  for (const MALFORMED_CASE &Case : Cases) {
    SCOPED_TRACE (std::string (Case.Line.begin (), Case.Line.end ()));
    StartScript ({ Case.Line, u"endif" });
    // Run adds to Output and the message is compared whole, so the text of earlier cases must go
    // first.
    Output.clear ();
    EXPECT_EQ (Run (Case.Line), Case.Status);
    EXPECT_EQ (Output, Case.Message);
    EXPECT_EQ (CurrentLineNumber (), 1u) << "a refused line moves nothing";
    PushOrPopScript (nullptr);
  }
}

} // namespace
} // namespace Kov::Test
