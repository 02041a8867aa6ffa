/** @file
  shift, exit and stall, and the registration of the script command set.
**/


#include "Level1Fixture.h"
#include "../UefiShellLevel1CommandsLib.h"

namespace Kov::Test {
namespace {

// Runs shift, exit and stall through the registered commands and compares what they leave behind:
// the script's parameters, the pending exit, the recorded waits and the printed text.
// ScriptArguments reads the parameters of the running script, so a script must have been started
// before it is called. The runs within a test share this state, and Output gathers their messages
// until it is cleared, so the order of the lines matters. The last test takes the registration
// apart and sets the library up again by hand.
class ScriptCommandsTest : public Level1Test {
protected:
  std::vector<std::u16string>
  ScriptArguments () const
  {
    std::vector<std::u16string>  Arguments;
    SHELL_SCRIPT_RECORD          *Script = CurrentScript ();

    for (UINTN Index = 0; Index < Script->Argc; Index++) {
      // A string cannot be built from a null pointer, and Argc can count words whose slot is null,
      // so such a slot gets a visible text instead.
      Arguments.push_back ((Script->Argv[Index] == nullptr) ? u"(null)" : Script->Argv[Index]);
    }

    return Arguments;
  }
};

TEST_F (ScriptCommandsTest, ShiftMovesEveryParameterDownByOne) {
  StartScript ({ u"shift" }, 1, { u"s.nsh", u"a", u"b", u"c" });
  EXPECT_EQ (Run (u"shift"), SHELL_SUCCESS);
  EXPECT_EQ (ScriptArguments (), (std::vector<std::u16string>{ u"a", u"b", u"c" }));
  EXPECT_EQ (Run (u"shift"), SHELL_SUCCESS);
  EXPECT_EQ (Run (u"shift"), SHELL_SUCCESS);
  EXPECT_EQ (ScriptArguments (), (std::vector<std::u16string>{ u"c" }));

  EXPECT_EQ (Run (u"shift"), SHELL_UNSUPPORTED) << "only the name is left";
  EXPECT_EQ (Output, u"shift: Too few arguments\r\n");
  EXPECT_EQ (ScriptArguments (), (std::vector<std::u16string>{ u"c" }));
}

TEST_F (ScriptCommandsTest, ShiftPastTheTenKeptParameters) {
  // Only %0 to %9 are kept, so the eleventh word cannot come into place.
  std::vector<std::u16string>  Arguments = { u"s.nsh" };
  // a to k are eleven letters, twelve words with the script's name. Slots 0 to 9 hold s.nsh to i;
  // after the shift a to i fill slots 0 to 8, slot 9 is null because j was not kept, and Argc goes
  // from 12 to 11.
  for (char16_t Letter = u'a'; Letter <= u'k'; Letter++) {
    Arguments.push_back (std::u16string (1, Letter));
  }

  StartScript ({ u"shift" }, 1, Arguments);
  EXPECT_EQ (Run (u"shift"), SHELL_SUCCESS);
  EXPECT_EQ (CurrentScript ()->Argc, 11u);
  EXPECT_EQ (ScriptArguments ()[8], u"i");
  EXPECT_EQ (ScriptArguments ()[9], u"(null)");
  EXPECT_EQ (CurrentScript ()->Argv[10], nullptr);
}

TEST_F (ScriptCommandsTest, ShiftOutsideAScriptOrWithAFlag) {
  EXPECT_EQ (Run (u"shift"), SHELL_UNSUPPORTED);
  StartScript ({ u"shift -x" }, 1, { u"s.nsh", u"a" });
  EXPECT_EQ (Run (u"shift -x"), SHELL_INVALID_PARAMETER);
  EXPECT_EQ (Output, u"The command 'shift' is incorrect outside of a script\r\nshift: Unknown flag - '-x'\r\n");
  EXPECT_EQ (CurrentScript ()->Argc, 2u);
}

struct EXIT_CASE {
  std::u16string    Line;
  bool              InScript;
  UINT64            Code;
  bool              ScriptOnly;
};

TEST_F (ScriptCommandsTest, ExitRequestsTheEndOfTheScriptOrTheShell) {
  // /b limits the exit to the script only while one runs, and it may stand before or after the
  // code. 10 is read as decimal, 0x10 as 16.
  const EXIT_CASE  Cases[] = {
    { u"exit",            false, 0,  false },
    { u"exit 0x10",       false, 16, false },
    { u"exit 10",         false, 10, false },
    { u"exit /b 3",       true,  3,  true  },
    { u"exit 3 /B",       true,  3,  true  },
    { u"exit /b 3",       false, 3,  false },   // nothing but the shell to end
    { u"exit 7",          true,  7,  false },
  };

  for (const EXIT_CASE &Case : Cases) {
    SCOPED_TRACE (std::string (Case.Line.begin (), Case.Line.end ()));
    // This switch alone tells exit whether it is in a script, as the test starts none.
    Batch = Case.InScript;
    EXPECT_EQ (Run (Case.Line), SHELL_SUCCESS);
    EXPECT_TRUE (IsExitPending ());
    EXPECT_EQ (GetExitCode (), Case.Code);
    EXPECT_EQ (IsExitScriptOnly (), Case.ScriptOnly);
    RequestExit (FALSE, 0);
  }

  EXPECT_EQ (Output, u"");
}

TEST_F (ScriptCommandsTest, ExitRefusesCodesThatAreNoNumber) {
  // 18446744073709551616 is 2^64, one more than a UINT64 holds, and must be refused rather than
  // wrap to 0.
  for (const char16_t *Line : { u"exit abc", u"exit 1F", u"exit 18446744073709551616" }) {
    EXPECT_EQ (Run (Line), SHELL_INVALID_PARAMETER);
  }

  // The leading '-' makes this an option to the parser, so the message speaks of a flag and not of
  // an argument.
  EXPECT_EQ (Run (u"exit -1"), SHELL_INVALID_PARAMETER);
  EXPECT_FALSE (IsExitPending ());
  EXPECT_EQ (Output,
             u"exit: Invalid argument - 'abc'\r\n"
             u"exit: Invalid argument - '1F'\r\n"
             u"exit: Invalid argument - '18446744073709551616'\r\n"
             u"exit: Unknown flag - '-1'\r\n");
}

TEST_F (ScriptCommandsTest, StallWaitsTheGivenMicroseconds) {
  EXPECT_EQ (Run (u"stall 0x10"), SHELL_SUCCESS);
  EXPECT_EQ (Run (u"stall 1000000"), SHELL_SUCCESS);
  EXPECT_EQ (Run (u"stall 0"), SHELL_SUCCESS);
  StartScript ({ u"stall 5" });
  EXPECT_EQ (Run (u"stall 5"), SHELL_SUCCESS);
  // 0x10 arrives as 16, and a wait of 0 is passed on like the others instead of being dropped.
  EXPECT_EQ (Stalls, (std::vector<UINTN>{ 16, 1000000, 0, 5 }));
  EXPECT_EQ (Output, u"");
}

TEST_F (ScriptCommandsTest, StallRefusals) {
  const std::pair<const char16_t *, const char16_t *>  Cases[] = {
    { u"stall",                          u"stall: Too few arguments\r\n"                                 },
    { u"stall 1 2",                      u"stall: Too many arguments\r\n"                                },
    { u"stall x",                        u"stall: Invalid argument - 'x'\r\n"                            },
    { u"stall 18446744073709551616",     u"stall: Invalid argument - '18446744073709551616'\r\n"         },
    { u"stall -5",                       u"stall: Unknown flag - '-5'\r\n"                               },
  };

  for (const auto &[Line, Message] : Cases) {
    Output.clear ();
    EXPECT_EQ (Run (Line), SHELL_INVALID_PARAMETER);
    EXPECT_EQ (Output, Message);
  }

  // Has to come before the next run, which passes the argument checks and reaches the wait itself.
  EXPECT_TRUE (Stalls.empty ());
  StallStatus = EFI_DEVICE_ERROR;
  Output.clear ();
  EXPECT_EQ (Run (u"stall 1"), SHELL_DEVICE_ERROR);
  EXPECT_EQ (Output, u"stall: BootService Stall() failed\r\n");
}

TEST_F (ScriptCommandsTest, RegistrationGivesEachCommandItsPageAndLastErrorRule) {
  const struct {
    const char16_t    *Name;
    bool              AffectsLastError;
  } Commands[] = {
    { u"goto", false }, { u"if", false }, { u"else", false }, { u"endif", false },
    { u"shift", false }, { u"stall", false }, { u"exit", true }, { u"for", false }, { u"endfor", false },
  };

  for (const auto &Command : Commands) {
    ExpectRegistered (Command.Name, Command.AffectsLastError);
  }

  EXPECT_EQ (GetProfileList (), nullptr);

  ShellLevel1CommandsUnregister ();
  EXPECT_EQ (gShellLevel1HiiHandle, nullptr);
  // With the handle already null, a second call must do no harm.
  ShellLevel1CommandsUnregister ();

  // Without its string package the set registers no command.
  FreeCommandLibState ();
  // The collation is picked anew after the state was freed, so that the error below comes from the
  // refused allocations and not from a missing collation.
  ASSERT_EQ (PickCollationForLanguage (), EFI_SUCCESS);
  Fake.FailAllocationsAfter (0);
  EXPECT_EQ (ShellLevel1CommandsRegister (Fake.ImageHandle), EFI_DEVICE_ERROR);
  Fake.AllowAllAllocations ();
  EXPECT_EQ (gShellLevel1HiiHandle, nullptr);
  EXPECT_EQ (FindCommandRecord (u"goto"), nullptr);
}

} // namespace
} // namespace Kov::Test
