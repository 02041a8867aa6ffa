/** @file
  goto, if, else and endif moving the current line of a running script.
**/

#include "Level1Fixture.h"
#include "../UefiShellLevel1CommandsLib.h"

namespace Kov::Test {
namespace {

// Sets up small scripts, runs a flow command from a chosen line and checks which line is then
// current, or which message a refusal prints. Goto cases push and pop a script each, while the
// block cases share one script and set the current line before each command. The last test calls
// MoveScriptToTag directly, covering the searches of the loop commands without running them.
class FlowControlTest : public Level1Test {};

// GotoLine and Expected count lines from 1; a goto lands on the label's own line, not on the one
// after it.
struct GOTO_CASE {
  const char                     *What;
  std::vector<std::u16string>    Lines;
  UINTN                          GotoLine;
  UINTN                          Expected;
};

TEST_F (FlowControlTest, GotoFindsTheFirstLabelAfterItAndWrapsAround) {
  const GOTO_CASE  Cases[] = {
    { "label above, found after wrapping",        { u":top", u"echo a", u"goto top" },                          3, 1 },
    { "the first label after the goto wins",      { u":x", u"goto x", u":x", u":x" },                           2, 3 },
    { "labels compare without case",              { u"goto DONE", u"echo a", u"  :Done rest" },                 1, 3 },
    { "a goto leaves a for loop",                 { u"for %a in 1 2", u"goto out", u"endfor", u":out" },        2, 4 },
    { "a label in an unentered for is skipped",   { u"goto in", u"for %a in x", u":in", u"endfor", u":in" },    1, 5 },
    { "an unmatched endfor keeps the count at 0", { u"goto l", u"endfor", u"endfor", u":l" },                   1, 4 },
  };

  for (const GOTO_CASE &Case : Cases) {
    SCOPED_TRACE (Case.What);
    StartScript (Case.Lines, Case.GotoLine);
    std::u16string  Line = CurrentScript ()->CurrentLine->Text;
    EXPECT_EQ (Run (Line.substr (Line.find (u"goto"))), SHELL_SUCCESS);
    EXPECT_EQ (CurrentLineNumber (), Case.Expected);
    EXPECT_EQ (Output, u"");
    PushOrPopScript (nullptr);
  }
}

TEST_F (FlowControlTest, GotoRefusals) {
  EXPECT_EQ (Run (u"goto x"), SHELL_UNSUPPORTED);
  EXPECT_EQ (Output, u"The command 'Goto' is incorrect outside of a script\r\n");

  StartScript ({ u"echo", u"goto nowhere", u":somewhere" }, 2);
  Output.clear ();
  EXPECT_EQ (Run (u"goto nowhere"), SHELL_NOT_FOUND);
  EXPECT_EQ (Output, u"No matching ':nowhere' for 'Goto' statement found. Line: 2\r\n");
  EXPECT_EQ (CurrentLineNumber (), 2u);

  Output.clear ();
  EXPECT_EQ (Run (u"goto"), SHELL_INVALID_PARAMETER);
  EXPECT_EQ (Run (u"goto a b"), SHELL_INVALID_PARAMETER);
  EXPECT_EQ (Run (u"goto -x"), SHELL_INVALID_PARAMETER);
  EXPECT_EQ (Output, u"goto: Too few arguments\r\ngoto: Too many arguments\r\ngoto: Unknown flag - '-x'\r\n");
  EXPECT_EQ (CurrentLineNumber (), 2u);
}

//
// A script with nested blocks; each case runs one of its lines and looks at
// the line that runs next (0: the script is over).
//
const std::vector<std::u16string>  kNested = {
  u"if a == b then",            //  1
  u"  echo outer-true",         //  2
  u"  if 1 == 1 then",          //  3
  u"  else",                    //  4
  u"  endif",                   //  5
  u"else",                      //  6
  u"  IF x == x THEN",          //  7
  u"    echo inner-true",       //  8
  u"  Else",                    //  9
  u"    echo inner-false",      // 10
  u"  EndIf",                   // 11
  u"endif",                     // 12
  u"if a == b then",            // 13
  u"  echo skipped",            // 14
  u"endif",                     // 15
};

struct BLOCK_CASE {
  UINTN             Line;
  std::u16string    Command;
  UINTN             Next;       // the line left current
};

TEST_F (FlowControlTest, BlocksAreEnteredSkippedAndLeftAtTheirOwnElseAndEndif) {
  const BLOCK_CASE  Cases[] = {
    { 1,  u"if a == b then", 7  },    // false: past the inner else to the outer one
    { 7,  u"IF x == x THEN", 7  },    // true: nothing moves
    { 9,  u"Else",           11 },    // end of a true block: on to its endif
    { 4,  u"else",           5  },
    { 11, u"EndIf",          11 },
    { 12, u"endif",          12 },
    { 13, u"if a == b then", 0  },    // false, no else: past the last line
  };

  StartScript (kNested);
  for (const BLOCK_CASE &Case : Cases) {
    SCOPED_TRACE (Case.Line);
    SetCurrentLine (Case.Line);
    EXPECT_EQ (Run (Case.Command), SHELL_SUCCESS);
    EXPECT_EQ (CurrentLineNumber (), Case.Next);
  }

  EXPECT_EQ (Output, u"");
}

TEST_F (FlowControlTest, BlockCommandsWithoutTheirPartners) {
  // No line here has its partner. The condition a == a is true, yet the if must fail, so a missing
  // endif has to be noticed even when the block would be entered.
  StartScript ({ u"echo", u"endif", u"else", u"if a == a then" }, 2);
  EXPECT_EQ (Run (u"endif"), SHELL_DEVICE_ERROR);
  SetCurrentLine (3);
  EXPECT_EQ (Run (u"else"), SHELL_DEVICE_ERROR);
  SetCurrentLine (4);
  EXPECT_EQ (Run (u"if a == a then"), SHELL_DEVICE_ERROR);
  EXPECT_EQ (Output,
             u"No matching 'If' for 'EndIf' statement found. Line: 2\r\n"
             u"No matching 'If' for 'Else' statement found. Line: 3\r\n"
             u"No matching 'EndIf' for 'If' statement found. Line: 4\r\n");
  EXPECT_EQ (CurrentLineNumber (), 4u);
  PushOrPopScript (nullptr);

  StartScript ({ u"if a == a then", u"else" }, 2);
  Output.clear ();
  EXPECT_EQ (Run (u"else"), SHELL_DEVICE_ERROR);
  EXPECT_EQ (Output, u"No matching 'EndIf' for 'Else' statement found. Line: 2\r\n");

  Output.clear ();
  EXPECT_EQ (Run (u"else x"), SHELL_INVALID_PARAMETER);
  EXPECT_EQ (Run (u"endif x"), SHELL_INVALID_PARAMETER);
  EXPECT_EQ (Output, u"if: Too many arguments\r\nif: Too many arguments\r\n");
}

TEST_F (FlowControlTest, BlockCommandsOutsideAScript) {
  // No script was started and Batch is false, so each command is refused; the spelling of the
  // names differs between the messages and is compared exactly.
  EXPECT_EQ (Run (u"if a == a then"), SHELL_UNSUPPORTED);
  EXPECT_EQ (Run (u"else"), SHELL_UNSUPPORTED);
  EXPECT_EQ (Run (u"endif"), SHELL_UNSUPPORTED);
  EXPECT_EQ (Output,
             u"The command 'if' is incorrect outside of a script\r\n"
             u"The command 'Else' is incorrect outside of a script\r\n"
             u"The command 'Endif' is incorrect outside of a script\r\n");
}

TEST_F (FlowControlTest, LineSearchesForTheLoopCommands) {
  // The searches that for and endfor make: past the matching line, only
  // finding it, and backwards.
  SHELL_SCRIPT_RECORD  *Script = StartScript ({ u"for %a in 1", u"for %b in 2", u"endfor", u"ENDFOR", u"echo" });

  EXPECT_TRUE (MoveScriptToTag (ListNext, u"endfor", u"for", NULL, Script, FALSE, TRUE, FALSE));
  EXPECT_EQ (CurrentLineNumber (), 1u) << "FindOnly moves nothing";
  EXPECT_TRUE (MoveScriptToTag (ListNext, u"endfor", u"for", NULL, Script, TRUE, FALSE, FALSE));
  EXPECT_EQ (CurrentLineNumber (), 5u);
  SetCurrentLine (3);
  EXPECT_TRUE (MoveScriptToTag (ListPrevious, u"for", u"endfor", NULL, Script, FALSE, FALSE, FALSE));
  EXPECT_EQ (CurrentLineNumber (), 2u);
  SetCurrentLine (4);
  EXPECT_TRUE (MoveScriptToTag (ListPrevious, u"for", u"endfor", NULL, Script, FALSE, FALSE, FALSE));
  EXPECT_EQ (CurrentLineNumber (), 1u) << "the inner loop is passed over";
  SetCurrentLine (4);
  EXPECT_TRUE (MoveScriptToTag (ListPrevious, u"for", u"endfor", NULL, Script, TRUE, FALSE, FALSE));
  EXPECT_EQ (CurrentLineNumber (), 0u) << "past the first line is the end";

  SetCurrentLine (5);
  EXPECT_FALSE (MoveScriptToTag (ListNext, u"endfor", u"for", NULL, Script, FALSE, FALSE, TRUE));
  EXPECT_FALSE (MoveScriptToTag (ListNext, u"endfor", u"for", NULL, nullptr, FALSE, FALSE, TRUE));
  EXPECT_EQ (CurrentLineNumber (), 5u);
}

} // namespace
} // namespace Kov::Test
