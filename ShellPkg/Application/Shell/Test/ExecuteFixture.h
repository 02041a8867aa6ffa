/** @file
  A small shell protocol for the tests of command-line execution: shell
  variables and aliases in tables that a test fills, and a file system on
  which no file exists.  It stands in for the shell's own instance
  (ShellInfoObject.NewEfiShellProtocol) and for the one the shell library
  is bound to.  It uses no test framework, so the fuzz target links it too.
**/

#ifndef SHELL_EXECUTE_FIXTURE_H_
#define SHELL_EXECUTE_FIXTURE_H_

#include <Uefi.h>
#include <Library/ShellCommandLib.h>
#include <Protocol/Shell.h>

#include <map>
#include <string>

namespace Kov::Test {

class ExecuteShell {
public:
  ExecuteShell ();
  ~ExecuteShell ();

  ExecuteShell (const ExecuteShell &)            = delete;
  ExecuteShell &operator= (const ExecuteShell &) = delete;

  static ExecuteShell &
  Current ();

  /// Runs ExpandCommandLine over a pool copy of Line; the expanded line, or
  /// the status text "error <status>" when it fails.
  static std::u16string
  Expand (
    const std::u16string  &Line
    );

  /// Pushes a script whose only loop variable Name ("%i") has Value; the
  /// script is popped and freed by PopScript or at the end.
  void
  PushScriptWithLoopVariable (
    const std::u16string  &Name,
    const std::u16string  &Value
    );

  void
  PopScript ();

  std::map<std::u16string, std::u16string>  Variables;  ///< listed in the map's order
  std::map<std::u16string, std::u16string>  Aliases;
  std::u16string                            NameList;   ///< what GetEnv (NULL) handed out last
  EFI_SHELL_PROTOCOL                        Protocol {};

private:
  EFI_SHELL_PROTOCOL  *mSavedShell;
  EFI_SHELL_PROTOCOL  *mSavedLibraryShell;
  bool                mScriptPushed = false;
};

} // namespace Kov::Test

#endif // SHELL_EXECUTE_FIXTURE_H_
