/** @file
  echo, pause, cls and getmtc, and the registration of the console and
  utility command set.
**/

#include <Library/ShellLevel3CommandsLib.h>

#include "CommandsTestFixture.h"

namespace Kov::Test {
namespace {

// Runs whole command lines through the shell fixture, with the set registered by the functions
// given to the constructor, and compares status, printed text and the faked console or firmware
// state. Output gathers the text of successive runs, so a test either compares several lines at
// once or clears it between its parts. GoogleTest builds a new fixture object for each test, so
// changes to its members do not reach the next one.
class ConsoleCommandsTest : public ShellCommandTest {
protected:
  ConsoleCommandsTest () : ShellCommandTest (ShellLevel3CommandsRegister, ShellLevel3CommandsUnregister) {}

  void
  QueueKey (
    char16_t  Character
    )
  {
    // Scan code 0 marks a key that yields a character rather than a function or cursor key.
    Keys.push_back (EFI_INPUT_KEY { 0, Character });
  }
};

TEST_F (ConsoleCommandsTest, EchoPrintsItsWordsJoinedByOneBlank) {
  EXPECT_EQ (Run (u"echo hello   world"), SHELL_SUCCESS);
  // "-5" looks like a flag, but echo has the parser take numbers as text, and "+0x1F" comes out as
  // typed, not converted.
  EXPECT_EQ (Run (u"echo -5 +0x1F"), SHELL_SUCCESS);
  // The blanks inside the quotes belong to one argument and survive; those between arguments
  // shrink to one.
  EXPECT_EQ (Run (u"echo \"a  b\" c"), SHELL_SUCCESS);
  EXPECT_EQ (Output, u"hello world\r\n-5 +0x1F\r\na  b c\r\n");
}

TEST_F (ConsoleCommandsTest, EchoSwitchesAndReportsTheEchoState) {
  EXPECT_EQ (Run (u"echo"), SHELL_SUCCESS);
  EXPECT_EQ (Run (u"echo -off"), SHELL_SUCCESS);
  EXPECT_FALSE (IsEchoOn ());
  EXPECT_EQ (Run (u"echo"), SHELL_SUCCESS);
  EXPECT_EQ (Run (u"echo -on -off"), SHELL_SUCCESS);
  EXPECT_TRUE (IsEchoOn ()) << "-on wins";
  // Flags match in either case, and the word after the switch is ignored because the switch is
  // handled before any printing.
  EXPECT_EQ (Run (u"echo -OFF text"), SHELL_SUCCESS);
  EXPECT_FALSE (IsEchoOn ());
  EXPECT_EQ (Output, u"Echo is on.\r\nEcho is off.\r\n") << "a switch prints nothing";

  Output.clear ();
  EXPECT_EQ (Run (u"echo -x"), SHELL_INVALID_PARAMETER);
  EXPECT_EQ (Output, u"echo: Unknown flag - '-x'\r\n");
}

TEST_F (ConsoleCommandsTest, PauseWaitsForAKeyAndQEndsTheScript) {
  StartScript ({ u"pause" });
  QueueKey (u'x');
  EXPECT_EQ (Run (u"pause"), SHELL_SUCCESS);
  EXPECT_EQ (Output, u"Enter 'q' to quit, any other key to continue:\r\nx\r\n");
  EXPECT_FALSE (IsExitPending ());

  Output.clear ();
  // The capital letter shows that quitting does not depend on case.
  QueueKey (u'Q');
  EXPECT_EQ (Run (u"pause -q"), SHELL_ABORTED);
  EXPECT_EQ (Output, u"Q\r\n") << "-q prints no prompt";
  EXPECT_TRUE (IsExitPending ());
  EXPECT_TRUE (IsExitScriptOnly ());
  EXPECT_EQ (GetExitCode (), 0u);
  // Without this, the script-only request left by the run above would satisfy the last check even
  // if the next run requested nothing.
  RequestExit (FALSE, 0);

  // A console that yields no key ends the script too.
  Output.clear ();
  EXPECT_EQ (Run (u"pause -q"), SHELL_ABORTED);
  EXPECT_TRUE (IsExitScriptOnly ());
}

TEST_F (ConsoleCommandsTest, PauseRefusals) {
  EXPECT_EQ (Run (u"pause"), SHELL_UNSUPPORTED);
  StartScript ({ u"pause" });
  EXPECT_EQ (Run (u"pause now"), SHELL_INVALID_PARAMETER);
  EXPECT_EQ (Run (u"pause -z"), SHELL_INVALID_PARAMETER);
  EXPECT_EQ (Output,
             u"The command 'pause' is not allowed outside of a script\r\n"
             u"pause: Too many arguments\r\n"
             u"pause: Unknown flag - '-z'\r\n");
  EXPECT_TRUE (Keys.empty ());
  // No key is queued here, so a run that got as far as the prompt would have requested an exit.
  EXPECT_FALSE (IsExitPending ());
}

TEST_F (ConsoleCommandsTest, ClsSetsTheColoursItIsGiven) {
  // Before and After are whole attributes. "cls 7" on 0x04 keeps foreground 4 and gives 0x74; "cls
  // 0 9" on 0x47 replaces both halves and gives 0x09.
  const struct {
    const char16_t    *Line;
    INT32             Before;
    INT32             After;
  } Cases[] = {
    { u"cls",      0x1E, 0x1E },
    { u"cls 1 15", 0x07, 0x1F },
    { u"cls 0",    0x1E, 0x0E },   // the foreground stays, on black
    { u"cls 7",    0x04, 0x74 },
    { u"cls 2 0",  0x07, 0x20 },
    { u"cls 0 9",  0x47, 0x09 },
  };

  for (const auto &Case : Cases) {
    // The trace needs a narrow string; copying character by character is enough because the lines
    // are plain ASCII.
    SCOPED_TRACE (std::string (Case.Line, Case.Line + std::char_traits<char16_t>::length (Case.Line)));
    Fake.ConOutMode.Attribute = Case.Before;
    // The counter adds up over runs, so each case starts it at zero to expect exactly one clear.
    ClearScreenCalls          = 0;
    EXPECT_EQ (Run (Case.Line), SHELL_SUCCESS);
    EXPECT_EQ (Fake.ConOutMode.Attribute, Case.After);
    EXPECT_EQ (ClearScreenCalls, 1u);
  }

  EXPECT_EQ (Output, u"");
}

TEST_F (ConsoleCommandsTest, ClsRefusesColoursOutOfRange) {
  // The values sit just past the limits: 8 is a digit above 7, 16 is above 15, and "015" has a
  // valid value but three characters. With -sfo a single colour is already too many.
  const std::pair<const char16_t *, const char16_t *>  Cases[] = {
    { u"cls 8",       u"cls: Invalid argument - '8'\r\n"   },
    { u"cls 10",      u"cls: Invalid argument - '10'\r\n"  },
    { u"cls a",       u"cls: Invalid argument - 'a'\r\n"   },
    { u"cls 1 16",    u"cls: Invalid argument - '16'\r\n"  },
    { u"cls 1 015",   u"cls: Invalid argument - '015'\r\n" },
    { u"cls 1 x",     u"cls: Invalid argument - 'x'\r\n"   },
    { u"cls 1 2 3",   u"cls: Too many arguments\r\n"       },
    { u"cls -sfo 1",  u"cls: Too many arguments\r\n"       },
    { u"cls -x",      u"cls: Unknown flag - '-x'\r\n"      },
  };

  Fake.ConOutMode.Attribute = 0x17;
  for (const auto &[Line, Message] : Cases) {
    Output.clear ();
    EXPECT_EQ (Run (Line), SHELL_INVALID_PARAMETER);
    EXPECT_EQ (Output, Message);
  }

  // Checked once after the loop: had any refused line set a colour or cleared the screen, it would
  // show here.
  EXPECT_EQ (Fake.ConOutMode.Attribute, 0x17);
  EXPECT_EQ (ClearScreenCalls, 0u);
}

TEST_F (ConsoleCommandsTest, ClsReportsTheColoursInStandardFormat) {
  EXPECT_EQ (Run (u"cls 1 15"), SHELL_SUCCESS);
  EXPECT_EQ (Run (u"cls -sfo"), SHELL_SUCCESS);
  // Background 1 and foreground 15 make 0x1F, which is 31 in decimal.
  EXPECT_EQ (Output, u"ShellCommand,\"cls\"\r\nConOutAttribInfo,\"31\",\"15\",\"1\"\r\n");
  EXPECT_EQ (ClearScreenCalls, 1u) << "-sfo does not clear";
}

TEST_F (ConsoleCommandsTest, GetMtcPrintsTheNextCount) {
  // A value beyond 32 bits proves that the upper half is printed, and the leading zeros that the
  // width is 16 digits.
  MonotonicCount = 0x00000001000000AFULL;
  EXPECT_EQ (Run (u"getmtc"), SHELL_SUCCESS);
  EXPECT_EQ (Run (u"getmtc"), SHELL_SUCCESS);
  EXPECT_EQ (Output, u"00000001000000AF\r\n00000001000000B0\r\n");

  Output.clear ();
  EXPECT_EQ (Run (u"getmtc now"), SHELL_INVALID_PARAMETER);
  EXPECT_EQ (Output, u"getmtc: Too many arguments\r\n");

  Output.clear ();
  // EFI_NOT_READY stands for the errors without a status of their own, which become a device
  // error.
  for (const auto &[Status, Expected] : { std::pair{ EFI_DEVICE_ERROR, SHELL_DEVICE_ERROR },
                                          std::pair{ EFI_SECURITY_VIOLATION, SHELL_SECURITY_VIOLATION },
                                          std::pair{ EFI_NOT_READY, SHELL_DEVICE_ERROR } })
  {
    MonotonicStatus = Status;
    EXPECT_EQ (Run (u"getmtc"), Expected);
  }

  EXPECT_EQ (Output, u"") << "failures print nothing";
}

TEST_F (ConsoleCommandsTest, RegistrationGivesEachCommandItsPageAndLastErrorRule) {
  // echo is the one command that leaves the last error alone, so its row alone holds false.
  const struct {
    const char16_t    *Name;
    bool              AffectsLastError;
  } Commands[] = {
    { u"echo", false }, { u"pause", true }, { u"cls", true }, { u"getmtc", true }, { u"type", true },
    { u"touch", true }, { u"ver", true }, { u"alias", true }, { u"help", true },
  };

  for (const auto &Command : Commands) {
    ExpectRegistered (Command.Name, Command.AffectsLastError);
  }

  EXPECT_TRUE (IsBuiltInAlias (u"cat"));

  EXPECT_EQ (GetProfileList (), nullptr);
}

} // namespace
} // namespace Kov::Test
