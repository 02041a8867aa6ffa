/** @file
  The prompt loop: the prompt shown, the room a line may fill on standard
  input, and when the loop runs at all.
**/

#include "StartupFixture.h"

#include <Library/BaseLib.h>

#include "../ConsoleLogger.h"
#include "../ShellStartup.h"

namespace Kov::Test {
namespace {

constexpr UINTN  kColumns = 20;
constexpr UINTN  kRows    = 4;

class PromptLoopTest : public StartupPrintTest {
public:
  PromptLoopTest ()
  {
    mCurrent = this;
    ListInit (&ShellInfoObject.PendingFreeList);
    ShellInfoObject.ConsoleInfo                = &Console;
    ShellInfoObject.NewEfiShellProtocol        = &Shell;
    ShellInfoObject.NewShellParametersProtocol = &Parameters;
    Parameters.StdIn                           = &StdIn;

    Fake.ConOut.QueryMode = [] (EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *, UINTN, UINTN *Columns, UINTN *Rows) EFIAPI -> EFI_STATUS {
                              *Columns = kColumns;
                              *Rows    = kRows;
                              return mCurrent->QueryModeStatus;
                            };
    Shell.GetEnv = [] (CONST CHAR16 *Name) EFIAPI -> CONST CHAR16 * {
                     EXPECT_EQ (std::u16string (Name), u"cwd");
                     return mCurrent->CurrentDirectory;
                   };

    //
    // Standard input is a file: every read fills the whole room it is
    // given (with blanks, which run as an empty line) and then asks for
    // the exit, so the loop makes one round per exit request.
    //
    Shell.ReadFile = [] (SHELL_FILE_HANDLE Handle, UINTN *Size, VOID *Buffer) EFIAPI -> EFI_STATUS {
                       EXPECT_EQ (Handle, &mCurrent->StdIn);
                       mCurrent->ReadSizes.push_back (*Size);
                       for (UINTN Index = 0; Index < *Size / sizeof (CHAR16); Index++) {
                         static_cast<CHAR16 *>(Buffer)[Index] = u' ';
                       }

                       RequestExit (FALSE, 0);
                       return EFI_SUCCESS;
                     };
  }

  ~PromptLoopTest () override
  {
    if (IsExitPending ()) {
      RequestExit (FALSE, 0);
    }
  }

  static inline PromptLoopTest  *mCurrent = nullptr;

  SHELL_SCROLLBACK_CONSOLE  Console {};
  EFI_FILE_PROTOCOL         StdIn {};
  CONST CHAR16              *CurrentDirectory = nullptr;
  EFI_STATUS                QueryModeStatus   = EFI_SUCCESS;
  std::vector<UINTN>        ReadSizes;
};

TEST_F (PromptLoopTest, ReadLeavesRoomForTheTerminator) {
  Console.RowCounter = 9;
  RunPromptLoop ();
  EXPECT_EQ (ReadSizes, (std::vector<UINTN> { kColumns * kRows * sizeof (CHAR16) - sizeof (CHAR16) }));
  EXPECT_EQ (Printed, u"Shell> ");
  EXPECT_TRUE (Console.Enabled);
  EXPECT_EQ (Console.RowCounter, 0u);
}

TEST_F (PromptLoopTest, PromptShowsTheCurrentDirectory) {
  CurrentDirectory = u"FS0:\\work";
  RunPromptLoop ();
  EXPECT_EQ (Printed, u"FS0:\\work\\> ");

  //
  // A directory of fewer than two characters is no directory to show.
  //
  Printed.clear ();
  CurrentDirectory = u"x";
  RequestExit (FALSE, 0);
  RunPromptLoop ();
  EXPECT_EQ (Printed, u"Shell> ");
}

TEST_F (PromptLoopTest, ConsoleWithoutModeGetsTheSmallestScreen) {
  QueryModeStatus = EFI_UNSUPPORTED;
  RunPromptLoop ();
  EXPECT_EQ (ReadSizes, (std::vector<UINTN> { 80 * 25 * sizeof (CHAR16) - sizeof (CHAR16) }));
}

TEST_F (PromptLoopTest, LoopDoesNotRunUnderExitOrNoConsoleIn) {
  for (UINT16 Option : { SHELL_OPTION_EXIT, SHELL_OPTION_NOCONSOLEIN }) {
    ShellInfoObject.ShellInitSettings.Options = Option;
    RunPromptLoop ();
  }

  ShellInfoObject.ShellInitSettings.Options = 0;
  RequestExit (FALSE, 3);
  RunPromptLoop ();
  EXPECT_TRUE (ReadSizes.empty ());
  EXPECT_EQ (Printed, u"");
}

} // namespace
} // namespace Kov::Test
