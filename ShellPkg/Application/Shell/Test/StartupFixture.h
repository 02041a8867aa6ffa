/** @file
  The fixture of the start-up tests: a fake firmware with the test
  platform's collation chosen for name comparisons, and the command lines
  of the cases as argument vectors.
**/

#ifndef SHELL_STARTUP_FIXTURE_H_
#define SHELL_STARTUP_FIXTURE_H_

#include <Library/HiiLib.h>
#include <Library/HiiServicesLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/ShellCommandLib.h>
#include <Library/ShellLib.h>
#include <Protocol/UnicodeCollation.h>

#include <FakeUefi.h>
#include <HostHiiDatabase.h>
#include <HostUnicodeCollation.h>

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../ArgumentSplitting.h"
#include "../Shell.h"
#include "../ShellCoreStrings.h"

namespace Kov::Test {

class StartupTest : public ::testing::Test {
protected:
  StartupTest ()
  {
    Fake.InstallProtocol (Fake.CreateHandle (), gEfiUnicodeCollation2ProtocolGuid, &Collation ().Version2);
    EXPECT_EQ (PickCollationForLanguage (), EFI_SUCCESS);
  }

  ~StartupTest () override
  {
    FreeCommandLibState ();
  }

  /// Makes ReinstallProtocolInterface work: it uninstalls the old
  /// interface and installs the new one under the same GUID.
  void
  EnableReinstall ()
  {
    Fake.BootServices.ReinstallProtocolInterface =
      [] (EFI_HANDLE Handle, CONST EFI_GUID *Guid, VOID *Old, VOID *New) EFIAPI -> EFI_STATUS {
        EFI_STATUS  Status = FakeUefi::Current ().UninstallProtocolInterface (Handle, Guid, Old);
        if (EFI_ERROR (Status)) {
          return Status;
        }

        return FakeUefi::Current ().InstallProtocolInterface (&Handle, Guid, EFI_NATIVE_INTERFACE, New);
      };
  }

  /// The arguments of Line, or nothing when it does not split.
  static std::optional<std::vector<std::u16string> >
  Split (
    const char16_t  *Line,
    BOOLEAN         StripQuotes = TRUE
    )
  {
    CHAR16                        **Argv = nullptr;
    UINTN                         Argc   = 0;
    std::vector<std::u16string>  Result;

    if (EFI_ERROR (SplitCommandLineToArgv (Line, StripQuotes, &Argv, &Argc))) {
      EXPECT_EQ (Argv, nullptr);
      EXPECT_EQ (Argc, 0u);
      return std::nullopt;
    }

    for (UINTN Index = 0; Index < Argc; Index++) {
      Result.emplace_back (Argv[Index]);
    }

    FreeSplitArguments (Argv, Argc);
    return Result;
  }

  /// The collation protocol stays chosen by the command library between
  /// tests, so one instance serves them all.
  static Host::UnicodeCollation &
  Collation ()
  {
    static Host::UnicodeCollation  Instance;

    return Instance;
  }

  FakeUefi  Fake;
};

/// With the test platform's HII database holding the core's strings in
/// ShellInfoObject.HiiHandle, and a shell protocol bound to the shell
/// library whose standard output is Printed.  ShellInfoObject starts out
/// empty and is emptied again at the end.
class StartupPrintTest : public StartupTest {
protected:
  StartupPrintTest ()
  {
    mPrintCurrent   = this;
    ShellInfoObject = {};
    Fake.InstallProtocol (Fake.CreateHandle (), Hii.DatabaseProtocol ());
    Fake.InstallProtocol (Fake.CreateHandle (), Hii.StringProtocol ());
    EXPECT_EQ (HiiServicesLibInit (Fake.ImageHandle, &Fake.SystemTable), EFI_SUCCESS);
    ShellInfoObject.HiiHandle = HiiRegisterPackages (&gShellCorePackageListGuid, Fake.ImageHandle, gShellCoreStringsBlob, NULL);
    EXPECT_NE (ShellInfoObject.HiiHandle, nullptr);

    Shell.WriteFile = [] (SHELL_FILE_HANDLE, UINTN *Size, VOID *Buffer) EFIAPI -> EFI_STATUS {
                        mPrintCurrent->Printed.append (static_cast<const char16_t *>(Buffer), *Size / sizeof (CHAR16));
                        return EFI_SUCCESS;
                      };
    gEfiShellProtocol           = &Shell;
    gEfiShellParametersProtocol = &Parameters;
  }

  ~StartupPrintTest () override
  {
    HiiUnregisterPackages (ShellInfoObject.HiiHandle);
    ShellInfoObject             = {};
    gEfiShellProtocol           = NULL;
    gEfiShellParametersProtocol = NULL;
    gHiiDatabase                = NULL;
    gHiiString                  = NULL;
    mPrintCurrent               = nullptr;
  }

  static inline StartupPrintTest  *mPrintCurrent = nullptr;

  Host::HiiDatabase              Hii;
  EFI_SHELL_PROTOCOL             Shell {};
  EFI_SHELL_PARAMETERS_PROTOCOL  Parameters {};
  std::u16string                 Printed;
};

} // namespace Kov::Test

#endif // SHELL_STARTUP_FIXTURE_H_
