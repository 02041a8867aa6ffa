/** @file
  The fixture of the command sets' tests: a fake firmware with the test
  platform's HII database and collation, a fake shell (its protocol and
  parameters on the image, so that the commands' re-binding finds them)
  whose standard output a test reads, and helpers that run a command line
  and set up a running script.

  The shell's own dispatcher is not part of these tests: Run splits the
  line at blanks (double quotes group words and are removed) and calls the
  registered handler of its first word.
**/

#ifndef SHELL_COMMANDS_TEST_FIXTURE_H_
#define SHELL_COMMANDS_TEST_FIXTURE_H_

#include <Library/ShellCommandLib.h>
#include <Library/ShellLib.h>
#include <Protocol/Shell.h>
#include <Protocol/ShellParameters.h>

#include <FakeUefi.h>
#include <HostHiiDatabase.h>

#include <deque>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace Kov::Test {

class ShellCommandTest : public ::testing::Test {
protected:
  typedef EFI_STATUS (*REGISTER_SET)(EFI_HANDLE ImageHandle);
  typedef VOID (*UNREGISTER_SET)(VOID);

  ShellCommandTest (
    REGISTER_SET    Register,
    UNREGISTER_SET  Unregister
    );

  ~ShellCommandTest () override;

  /// Runs Line as the registered command its first word names.
  SHELL_STATUS
  Run (
    std::u16string_view  Line
    );

  /// Pushes a running script made of Lines (numbered from 1) and started
  /// with Arguments (the script's name first); its current line is the one
  /// numbered Current.  The shell then reports a batch as active.
  SHELL_SCRIPT_RECORD *
  StartScript (
    const std::vector<std::u16string>  &Lines,
    UINTN                              Current = 1,
    const std::vector<std::u16string>  &Arguments = { u"test.nsh" }
    );

  /// The number of the running script's current line, 0 when the run is
  /// over (the current line is the list head).
  UINTN
  CurrentLineNumber () const;

  /// Checks the registration of the command Name: its "lasterror" rule,
  /// the manual name, and a manual page titled with its name.
  void
  ExpectRegistered (
    const char16_t  *Name,
    bool            AffectsLastError
    );

  /// Sets the current line of the running script to the one numbered
  /// Number.
  void
  SetCurrentLine (
    UINTN  Number
    );

  FakeUefi                                      Fake;
  Host::HiiDatabase                             Hii;
  EFI_SHELL_PROTOCOL                            Shell {};
  EFI_SHELL_PARAMETERS_PROTOCOL                 Parameters {};
  std::u16string                                Output;
  bool                                          Batch = false;
  std::map<std::u16string, std::u16string>      Variables;
  std::set<std::u16string>                      Files;           // plain files, by full name
  std::deque<EFI_INPUT_KEY>                     Keys;
  std::vector<UINTN>                            Stalls;
  EFI_STATUS                                    StallStatus = EFI_SUCCESS;
  UINTN                                         ClearScreenCalls = 0;
  UINT64                                        MonotonicCount   = 0x0000000100000000ULL;
  EFI_STATUS                                    MonotonicStatus  = EFI_SUCCESS;

private:
  static ShellCommandTest  *mCurrent;

  UNREGISTER_SET                mUnregister;
  std::vector<std::u16string>   mWords;
  std::vector<CHAR16 *>         mArgv;
  int                           mKeyEvent   = 0;
  int                           mBreakEvent = 0;
  int                           mFile       = 0;

  void
  InstallFakeShell ();

  void
  InstallFakeConsole ();
};

} // namespace Kov::Test

#endif // SHELL_COMMANDS_TEST_FIXTURE_H_
