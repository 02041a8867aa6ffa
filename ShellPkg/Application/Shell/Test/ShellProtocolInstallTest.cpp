/** @file
  Publishing the shell protocol: a root shell installs its instance on its
  image handle; a nested shell takes over every other shell's handle for
  its lifetime and puts the old instances back at exit.
**/

#include "StartupFixture.h"

#include <Library/UefiBootServicesTableLib.h>

#include "../ShellProtocolMembers.h"
#include "../ShellStartup.h"
#include "../ShellVariables.h"

namespace Kov::Test {
namespace {

class ShellProtocolInstallTest : public StartupTest {
public:
  ShellProtocolInstallTest ()
  {
    mCurrent        = this;
    ShellInfoObject = {};
    EnableReinstall ();
    Fake.BootServices.CreateEvent = [] (UINT32 Type, EFI_TPL, EFI_EVENT_NOTIFY Notify, VOID *, EFI_EVENT *Event) EFIAPI -> EFI_STATUS {
                                      EXPECT_EQ (Type, 0u);
                                      EXPECT_EQ (Notify, nullptr);
                                      *Event = &mCurrent->mEvent;
                                      mCurrent->EventsOpen++;
                                      return EFI_SUCCESS;
                                    };
    Fake.BootServices.CloseEvent = [] (EFI_EVENT Event) EFIAPI -> EFI_STATUS {
                                     EXPECT_EQ (Event, &mCurrent->mEvent);
                                     mCurrent->EventsOpen--;
                                     return EFI_SUCCESS;
                                   };
  }

  ~ShellProtocolInstallTest () override
  {
    FreeShellVarList (&mShellVarCache);
    ShellInfoObject                       = {};
    gShellProtocolInstance.ExecutionBreak = NULL;
  }

  /// The shell protocol on Handle, or null.
  static VOID *
  ShellOn (
    EFI_HANDLE  Handle
    )
  {
    VOID  *Interface = nullptr;

    return EFI_ERROR (gBS->HandleProtocol (Handle, &gEfiShellProtocolGuid, &Interface)) ? nullptr : Interface;
  }

  /// Two other shells, each on a handle of its own, as a parent shell and
  /// an unrelated one leave them.
  void
  InstallOtherShells ()
  {
    ParentHandle = Fake.CreateHandle ();
    OtherHandle  = Fake.CreateHandle ();
    Fake.InstallProtocol (ParentHandle, gEfiShellProtocolGuid, &Parent);
    Fake.InstallProtocol (OtherHandle, gEfiShellProtocolGuid, &Other);
  }

  static inline ShellProtocolInstallTest  *mCurrent = nullptr;

  int                 mEvent       = 0;
  INTN                EventsOpen   = 0;
  EFI_SHELL_PROTOCOL  Parent {};
  EFI_SHELL_PROTOCOL  Other {};
  EFI_HANDLE          ParentHandle = nullptr;
  EFI_HANDLE          OtherHandle  = nullptr;
};

TEST_F (ShellProtocolInstallTest, RootShellInstallsOnItsImageHandle) {
  ShellInfoObject.RootInstance = TRUE;
  ASSERT_EQ (ShellProtocolInstall (Fake.ImageHandle), EFI_SUCCESS);
  EXPECT_EQ (ShellInfoObject.NewEfiShellProtocol, &gShellProtocolInstance);
  EXPECT_EQ (ShellOn (Fake.ImageHandle), &gShellProtocolInstance);
  EXPECT_EQ (gShellProtocolInstance.ExecutionBreak, &mEvent);
  EXPECT_TRUE (IsListEmpty (&ShellInfoObject.OldShellList));

  //
  // The root shell's current directory does not outlive it.
  //
  ASSERT_EQ (SetShellVariable (u"cwd", u"FS0:\\", TRUE), EFI_SUCCESS);
  ShellProtocolUninstall (Fake.ImageHandle);
  EXPECT_EQ (ShellOn (Fake.ImageHandle), nullptr);
  EXPECT_EQ (ShellInfoObject.NewEfiShellProtocol, nullptr);
  EXPECT_EQ (gShellProtocolInstance.ExecutionBreak, nullptr);
  EXPECT_EQ (EventsOpen, 0);
  EXPECT_EQ (Fake.FindVariable (u"cwd", SHELL_ENV_VENDOR_GUID), nullptr);
}

TEST_F (ShellProtocolInstallTest, NestedShellTakesOverEveryOtherShell) {
  InstallOtherShells ();
  ASSERT_EQ (SetShellVariable (u"cwd", u"FS0:\\", TRUE), EFI_SUCCESS);

  ASSERT_EQ (ShellProtocolInstall (Fake.ImageHandle), EFI_SUCCESS);
  EXPECT_EQ (ShellOn (ParentHandle), &gShellProtocolInstance);
  EXPECT_EQ (ShellOn (OtherHandle), &gShellProtocolInstance);
  EXPECT_EQ (ShellOn (Fake.ImageHandle), nullptr);

  ShellProtocolUninstall (Fake.ImageHandle);
  EXPECT_EQ (ShellOn (ParentHandle), &Parent);
  EXPECT_EQ (ShellOn (OtherHandle), &Other);
  EXPECT_EQ (EventsOpen, 0);
  EXPECT_NE (Fake.FindVariable (u"cwd", SHELL_ENV_VENDOR_GUID), nullptr);
}

TEST_F (ShellProtocolInstallTest, OutOfMemoryPutsTheOtherShellsBack) {
  InstallOtherShells ();

  //
  // The handle buffer and the first node are allocated; the second node
  // is not.
  //
  Fake.FailAllocationsAfter (2);
  EXPECT_EQ (ShellProtocolInstall (Fake.ImageHandle), EFI_OUT_OF_RESOURCES);
  Fake.AllowAllAllocations ();
  EXPECT_EQ (ShellOn (ParentHandle), &Parent);
  EXPECT_EQ (ShellOn (OtherHandle), &Other);
  EXPECT_EQ (ShellOn (Fake.ImageHandle), nullptr);
  EXPECT_TRUE (IsListEmpty (&ShellInfoObject.OldShellList));
  EXPECT_EQ (ShellInfoObject.NewEfiShellProtocol, nullptr);

  ShellProtocolUninstall (Fake.ImageHandle);
  EXPECT_EQ (EventsOpen, 0);
}

} // namespace
} // namespace Kov::Test
