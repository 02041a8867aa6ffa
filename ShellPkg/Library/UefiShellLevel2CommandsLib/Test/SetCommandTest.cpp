/** @file
  The set command over a shell whose variable members are recorded: the
  volatility that reaches SetEnv, deleting through an empty value, how a
  refusal maps to the command's status, and the listing of the name list
  that GetEnv gives.
**/

#include <Library/ShellLevel2CommandsLib.h>

#include "CommandsTestFixture.h"

namespace Kov::Test {
namespace {

// Runs set command lines against fake SetEnv and GetEnv members of the shell protocol. SetEnv
// records its arguments and answers with mSetEnvStatus, which a test sets beforehand to play a
// refusal; it changes no variable. GetEnv serves the fixed name list for a null name and otherwise
// looks in the fixture's Variables. The tests then compare the recorded calls, the command's
// status and the printed text.
struct SET_ENV_CALL {
  std::u16string    Name;
  std::u16string    Value;
  BOOLEAN           Volatile;

  // Lets EXPECT_EQ compare whole vectors of calls, so an extra or missing call fails as well as a
  // wrong one.
  bool operator== (const SET_ENV_CALL &) const = default;
};

std::vector<SET_ENV_CALL>  mSetEnvCalls;
EFI_STATUS                 mSetEnvStatus;

/// The names as GetEnv (NULL) gives them: each terminated, then one more
/// terminator.
const char16_t  kNameList[] = u"a\0long\0";

class SetCommandTest : public ShellCommandTest {
protected:
  SetCommandTest () : ShellCommandTest (ShellLevel2CommandsRegister, ShellLevel2CommandsUnregister)
  {
    mSetEnvCalls.clear ();
    mSetEnvStatus = EFI_SUCCESS;
    Shell.SetEnv  = [] (CONST CHAR16 *Name, CONST CHAR16 *Value, BOOLEAN Volatile) EFIAPI -> EFI_STATUS {
                      // Recorded before the status is returned, so refused calls are seen too.
                      mSetEnvCalls.push_back ({ Name, Value, Volatile });
                      return mSetEnvStatus;
                    };
    Variables[u"a"]    = u"1";
    Variables[u"long"] = u"two words";
    // The lambda cannot capture the fixture and still become a function pointer, so it finds the
    // fixture through CurrentTest.
    Shell.GetEnv       = [] (CONST CHAR16 *Name) EFIAPI -> CONST CHAR16 * {
                           if (Name == nullptr) {
                             return kNameList;
                           }

                           auto  &Variables = CurrentTest ()->Variables;
                           auto  Found      = Variables.find (Name);
                           // The pointer leads into the map's own string and stays valid while
                           // that entry is left alone.
                           return (Found == Variables.end ()) ? nullptr : Found->second.c_str ();
                         };
    mTest = this;
  }

  static SetCommandTest *
  CurrentTest ()
  {
    return mTest;
  }

  static inline SetCommandTest  *mTest = nullptr;
};

TEST_F (SetCommandTest, VolatilityAndDeletionReachSetEnv) {
  struct {
    const char16_t    *Line;
    SET_ENV_CALL      Call;
  } const  Cases[] = {
    { u"set x 1",       { u"x", u"1", FALSE }           },
    { u"set -v x 1",    { u"x", u"1", TRUE  }           },
    { u"set x -v 1",    { u"x", u"1", TRUE  }           },
    { u"set -d x",      { u"x", u"", FALSE }            },
    { u"set -v -d x",   { u"x", u"", TRUE  }            },
  };

  for (const auto &Case : Cases) {
    mSetEnvCalls.clear ();
    EXPECT_EQ (Run (Case.Line), SHELL_SUCCESS);
    EXPECT_EQ (mSetEnvCalls, std::vector<SET_ENV_CALL> { Case.Call });
  }

  EXPECT_EQ (Output, u"");
}

// A failed definition passes on the shell's own status, while a failed deletion turns the same
// EFI_OUT_OF_RESOURCES into SHELL_DEVICE_ERROR.
TEST_F (SetCommandTest, RefusalsKeepTheStatusOfTheShell) {
  mSetEnvStatus = EFI_INVALID_PARAMETER;
  EXPECT_EQ (Run (u"set lasterror 5"), SHELL_INVALID_PARAMETER);
  mSetEnvStatus = EFI_OUT_OF_RESOURCES;
  EXPECT_EQ (Run (u"set x 5"), SHELL_OUT_OF_RESOURCES);
  EXPECT_EQ (Run (u"set -d x"), SHELL_DEVICE_ERROR);
  EXPECT_EQ (Output, u"set: Unable to set lasterror\r\nset: Unable to set x\r\n"
                     u"set: Environment Variable 'x' could not be deleted.\r\n");
}

TEST_F (SetCommandTest, WrongFormsTouchNoVariable) {
  EXPECT_EQ (Run (u"set a b c"), SHELL_INVALID_PARAMETER);
  // Here -d takes x as its value, so y is left over as a positional and the line is refused.
  EXPECT_EQ (Run (u"set -d x y"), SHELL_INVALID_PARAMETER);
  EXPECT_EQ (Run (u"set -d"), SHELL_INVALID_PARAMETER);
  EXPECT_EQ (Run (u"set -z"), SHELL_INVALID_PARAMETER);
  // Holds for all four lines: each is turned down before SetEnv is reached.
  EXPECT_TRUE (mSetEnvCalls.empty ());
  EXPECT_EQ (Output, u"set: Too many arguments.\r\nset: Too many arguments.\r\n"
                     u"set: Missing argument for flag - '-d'\r\nset: Unknown flag - '-z'\r\n");
}

// The name none is missing from Variables, so GetEnv gives null; the command prints a message but
// still succeeds.
TEST_F (SetCommandTest, ListsEveryNameOfTheListAndShowsOne) {
  EXPECT_EQ (Run (u"set"), SHELL_SUCCESS);
  EXPECT_EQ (Run (u"set long"), SHELL_SUCCESS);
  EXPECT_EQ (Run (u"set none"), SHELL_SUCCESS);
  EXPECT_EQ (Output, u"       a = 1\r\n    long = two words\r\n    long = two words\r\n"
                     u"set: Environment Variable 'none' not defined.\r\n");
}

} // namespace
} // namespace Kov::Test
