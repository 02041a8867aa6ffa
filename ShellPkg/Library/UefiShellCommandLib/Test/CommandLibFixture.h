/** @file
  The fixture of the command library's tests: a fake firmware carrying the
  test platform's collation and device-path protocols, and a small fake
  shell protocol with variables, a captured standard output and one file
  whose position and size a test sets.
**/

#ifndef SHELL_COMMAND_LIB_TEST_FIXTURE_H_
#define SHELL_COMMAND_LIB_TEST_FIXTURE_H_

#include <Library/DebugLib.h>
#include <Library/DevicePathLib.h>
#include <Library/ShellCommandLib.h>
#include <Library/ShellLib.h>
#include <Protocol/BlockIo.h>
#include <Protocol/DevicePath.h>
#include <Protocol/ShellParameters.h>
#include <Protocol/SimpleFileSystem.h>

#include <FakeMachine.h>
#include <FakeUefi.h>
#include <HostDevicePath.h>
#include <HostUnicodeCollation.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../UefiShellCommandLibInternal.h"

namespace Kov::Test {

/// The shell protocol members the library calls, over test-visible state.
struct FakeShell {
  EFI_SHELL_PROTOCOL                            Protocol {};
  EFI_SHELL_PARAMETERS_PROTOCOL                 Parameters {};
  std::map<std::u16string, std::u16string>      Variables;
  std::u16string                                StdOut;
  UINT64                                        FilePosition = 0;
  std::optional<UINT64>                         FileSize;
  UINTN                                         SetPositionCalls = 0;

  FakeShell ();

  static FakeShell &
  Current ();
};

class CommandLibTest : public ::testing::Test {
protected:
  CommandLibTest ();
  ~CommandLibTest () override;

  /// A handle carrying the device path that Text describes, and a block
  /// I/O protocol, a simple file system protocol, or both.
  EFI_HANDLE
  AddDevice (
    const std::u16string  &Text,
    bool                  BlockIo,
    bool                  FileSystem
    );

  /// The device path that Text describes, kept alive by the fixture.
  EFI_DEVICE_PATH_PROTOCOL *
  PathOf (
    const std::u16string  &Text
    );

  FakeUefi                                      Fake;
  std::unique_ptr<Host::DevicePathServices>     DevicePaths;
  FakeShell                                     Shell;
  EFI_HANDLE                                    CollationHandle = nullptr;

private:
  std::vector<std::unique_ptr<std::vector<UINT8> > >  mPaths;
  EFI_BLOCK_IO_PROTOCOL                               mBlockIo {};
  EFI_SIMPLE_FILE_SYSTEM_PROTOCOL                     mFileSystem {};
};

/// The collation protocol is kept by the sort library for the image's
/// lifetime, so one instance serves every test.
Host::UnicodeCollation &
SharedCollation ();

} // namespace Kov::Test

#endif // SHELL_COMMAND_LIB_TEST_FIXTURE_H_
