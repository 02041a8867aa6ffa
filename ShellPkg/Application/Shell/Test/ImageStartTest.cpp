/** @file
  Starting images and Execute over a fake firmware whose image services
  record what the shell hands the started image: its load options, its
  shell-parameters protocol and the shell variables it sees.
**/

#include "ProtocolMembersFixture.h"

#include <HostDevicePath.h>
#include <HostHiiDatabase.h>

#include <Library/DevicePathLib.h>
#include <Library/HiiLib.h>
#include <Library/HiiServicesLib.h>
#include <Library/ShellLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/DevicePathUtilities.h>
#include <Protocol/LoadedImage.h>
#include <Protocol/ShellParameters.h>

#include <functional>
#include <memory>

#include "../ShellCoreStrings.h"

namespace Kov::Test {
namespace {

/// What the fake image services saw of the one image a test starts.
struct FakeImage {
  // An input to the fakes, not a finding: FakeLoadImage publishes it in the loaded-image protocol.
  // The default lets the image start, while EfiBootServicesCode makes the shell refuse it as a
  // driver.
  EFI_MEMORY_TYPE                                          CodeType   = EfiLoaderCode;
  // A failure here is returned after the handle has been created, and the loaded-image protocol is
  // then not installed.
  EFI_STATUS                                               LoadStatus = EFI_SUCCESS;
  EFI_STATUS                                               ExitStatus = EFI_SUCCESS;
  EFI_HANDLE                                               Handle     = nullptr;
  EFI_LOADED_IMAGE_PROTOCOL                                Loaded {};
  UINTN                                                    Loads    = 0;
  bool                                                     Started  = false;
  bool                                                     Unloaded = false;
  std::u16string                                           LoadOptions;
  UINT32                                                   LoadOptionsSize = 0;
  std::vector<std::u16string>                              Argv;
  std::vector<std::pair<std::u16string, StoredShellVar> >  VarsSeen;
  // Called inside FakeStartImage, so the snapshot shows the variables while the image runs, before
  // the shell puts its own back. It must be set before a start, since calling an empty
  // std::function fails.
  std::function<std::vector<std::pair<std::u16string, StoredShellVar> > ()>  ReadVars;
};

// The boot services are plain function pointers without a context argument, so the fakes reach the
// running test's record through this pointer. It is valid from the fixture's constructor to its
// destructor.
FakeImage       *mImage = nullptr;
std::u16string  mStdOut;

/// What the shell library writes to standard output lands in mStdOut.
EFI_STATUS EFIAPI
CaptureWriteFile (
  SHELL_FILE_HANDLE  FileHandle,
  UINTN              *BufferSize,
  VOID               *Buffer
  )
{
  // BufferSize counts bytes and append wants characters, so 4 bytes add 2 characters.
  mStdOut.append (static_cast<CHAR16 *>(Buffer), *BufferSize / sizeof (CHAR16));
  return EFI_SUCCESS;
}

// The handle is created and handed out even when the load is to fail, which lets a test check that
// the shell unloads it on that path too.
EFI_STATUS EFIAPI
FakeLoadImage (
  BOOLEAN                   BootPolicy,
  EFI_HANDLE                ParentImageHandle,
  EFI_DEVICE_PATH_PROTOCOL  *DevicePath,
  VOID                      *SourceBuffer,
  UINTN                     SourceSize,
  EFI_HANDLE                *ImageHandle
  )
{
  mImage->Loads++;
  mImage->Handle = FakeUefi::Current ().CreateHandle ();
  *ImageHandle   = mImage->Handle;
  if (EFI_ERROR (mImage->LoadStatus)) {
    return mImage->LoadStatus;
  }

  mImage->Loaded.ImageCodeType = mImage->CodeType;
  // The protocol is installed by address, so the load options the shell writes into it land in the
  // record, where FakeStartImage reads them.
  FakeUefi::Current ().InstallProtocol (mImage->Handle, gEfiLoadedImageProtocolGuid, &mImage->Loaded);
  return EFI_SUCCESS;
}

// Copies all it sees into strings of the record, because the shell takes the parameters off the
// handle again once the image has returned.
EFI_STATUS EFIAPI
FakeStartImage (
  EFI_HANDLE  ImageHandle,
  UINTN       *ExitDataSize,
  CHAR16      **ExitData
  )
{
  EFI_SHELL_PARAMETERS_PROTOCOL  *Parameters = nullptr;

  mImage->Started         = true;
  // The assignment reads up to the terminator and so needs a non-null pointer. The size is kept
  // separately to show whether the shell counted the terminator in it.
  mImage->LoadOptions     = static_cast<CHAR16 *>(mImage->Loaded.LoadOptions);
  mImage->LoadOptionsSize = mImage->Loaded.LoadOptionsSize;
  if (gBS->HandleProtocol (ImageHandle, &gEfiShellParametersProtocolGuid, reinterpret_cast<VOID **>(&Parameters)) == EFI_SUCCESS) {
    for (UINTN Index = 0; Index < Parameters->Argc; Index++) {
      mImage->Argv.push_back (Parameters->Argv[Index]);
    }
  }

  mImage->VarsSeen = mImage->ReadVars ();
  return mImage->ExitStatus;
}

EFI_STATUS EFIAPI
FakeUnloadImage (
  EFI_HANDLE  ImageHandle
  )
{
  // Comparing the handles makes the flag true only for an unload of the handle the last load gave
  // out.
  mImage->Unloaded = (ImageHandle == mImage->Handle);
  return EFI_SUCCESS;
}

class ImageStartTest : public ProtocolMembersTest {
protected:
  // Each protocol is installed before the library init function that follows it, so a lookup made
  // there finds it. The shell's strings are registered last because that needs the HII services to
  // be up.
  ImageStartTest ()
    : mDevicePaths (std::make_unique<Host::DevicePathServices>(&Fake.BootServices))
  {
    Fake.InstallProtocol (Fake.CreateHandle (), gEfiDevicePathUtilitiesProtocolGuid, &mDevicePaths->Utilities);
    DevicePathLibInit (Fake.ImageHandle, &Fake.SystemTable);
    Fake.BootServices.LoadImage   = FakeLoadImage;
    Fake.BootServices.StartImage  = FakeStartImage;
    Fake.BootServices.UnloadImage = FakeUnloadImage;
    mImage                        = &Image;
    Image.ReadVars                = [this] () { return StoredVars (); };

    Fake.InstallProtocol (Fake.CreateHandle (), mHii.DatabaseProtocol ());
    Fake.InstallProtocol (Fake.CreateHandle (), mHii.StringProtocol ());
    EXPECT_EQ (HiiServicesLibInit (Fake.ImageHandle, &Fake.SystemTable), EFI_SUCCESS);
    // The shell's messages come from this package; the refusal text checked in the driver test is
    // one of them.
    ShellInfoObject.HiiHandle = HiiRegisterPackages (&gShellCorePackageListGuid, NULL, gShellCoreStringsBlob, NULL);
    EXPECT_NE (ShellInfoObject.HiiHandle, nullptr);

    // WriteFile is the one member filled in. The rest of mShell is zero, so a start that called
    // another shell protocol member would go through a null pointer.
    mShell.WriteFile            = CaptureWriteFile;
    gEfiShellProtocol           = &mShell;
    gEfiShellParametersProtocol = &mParameters;
    mStdOut.clear ();
  }

  ~ImageStartTest () override
  {
    // The package is unregistered while the HII globals are still set. After that the globals are
    // cleared, because they refer to members of this object that are about to be destroyed.
    HiiUnregisterPackages (ShellInfoObject.HiiHandle);
    gHiiDatabase = NULL;
    gHiiString   = NULL;
    mImage       = nullptr;
    gEfiShellProtocol           = nullptr;
    gEfiShellParametersProtocol = nullptr;
  }

  EFI_STATUS
  Start (
    const CHAR16  *CommandLine,
    const CHAR16  **Environment = nullptr
    )
  {
    // The call takes a pointer to the parent handle, so a local copy supplies the address.
    EFI_HANDLE  Parent = Fake.ImageHandle;

    return StartImageWithCommandLine (&Parent, mEnd, CommandLine, Environment, &ImageStatus);
  }

  FakeImage                                   Image;
  // Starts at a value the fakes do not return, so a test can tell a status the shell wrote from
  // one it left alone.
  EFI_STATUS                                  ImageStatus = EFI_NOT_STARTED;
  std::unique_ptr<Host::DevicePathServices>   mDevicePaths;
  Host::HiiDatabase                           mHii;
  EFI_SHELL_PROTOCOL                          mShell {};
  EFI_SHELL_PARAMETERS_PROTOCOL               mParameters {};
  UINT8                                       mEndBytes[4] = { 0x7F, 0xFF, 4, 0 };
  // The same four bytes seen as a device path. FakeLoadImage does not look at the path, so one
  // serves for all starts.
  EFI_DEVICE_PATH_PROTOCOL                    *mEnd        = reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(mEndBytes);
};

// The caret keeps # from starting a comment. It is gone from both the load options and Argv,
// whereas the quotes stay in the load options and are dropped from Argv. The image's own status,
// 5, arrives through ImageStatus and not as the return value.
TEST_F (ImageStartTest, TheImageGetsTheLineAsLoadOptionsAndArgv) {
  Image.ExitStatus = 5;

  ASSERT_EQ (Start (u"app.efi a^#b \"c d\""), EFI_SUCCESS);
  EXPECT_TRUE (Image.Started);
  EXPECT_EQ (ImageStatus, 5U);
  EXPECT_EQ (Image.LoadOptions, u"app.efi a#b \"c d\"");
  // The size is in bytes and includes the terminator: 17 characters and the terminator make 36
  // bytes.
  EXPECT_EQ (Image.LoadOptionsSize, sizeof (u"app.efi a#b \"c d\""));
  EXPECT_EQ (Image.Argv, (std::vector<std::u16string> { u"app.efi", u"a#b", u"c d" }));

  // The parameters belong to the run: nothing of them stays on the handle.
  VOID  *Parameters = nullptr;

  EXPECT_NE (gBS->HandleProtocol (Image.Handle, &gEfiShellParametersProtocolGuid, &Parameters), EFI_SUCCESS);
}

// The refusal counts as the image's result: the call itself succeeds and EFI_UNSUPPORTED goes to
// ImageStatus.
TEST_F (ImageStartTest, ADriverIsRefusedUnloadedAndGetsAStatus) {
  Image.CodeType = EfiBootServicesCode;

  EXPECT_EQ (Start (u"driver.efi"), EFI_SUCCESS);
  EXPECT_FALSE (Image.Started);
  EXPECT_TRUE (Image.Unloaded);
  EXPECT_EQ (ImageStatus, EFI_UNSUPPORTED);
  EXPECT_EQ (mStdOut, u"The image is not an application.\r\n");
}

// Here the load status is the return value, and ImageStatus keeps its initial value because no
// image ran.
TEST_F (ImageStartTest, AFailedLoadIsReturnedAndItsHandleUnloaded) {
  Image.LoadStatus = EFI_LOAD_ERROR;

  EXPECT_EQ (Start (u"bad.efi"), EFI_LOAD_ERROR);
  EXPECT_TRUE (Image.Unloaded);
  EXPECT_EQ (ImageStatus, EFI_NOT_STARTED);

  EFI_HANDLE  Parent = Fake.ImageHandle;

  EXPECT_EQ (StartImageWithCommandLine (nullptr, mEnd, u"x", nullptr, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ (StartImageWithCommandLine (&Parent, mEnd, nullptr, nullptr, nullptr), EFI_INVALID_PARAMETER);
}

// The given environment replaces the shell's variables instead of adding to them: path is missing
// while the image runs and back afterwards.
TEST_F (ImageStartTest, TheImageRunsUnderItsOwnEnvironment) {
  ASSERT_EQ (SetEnv (u"path", u"fs0:\\", FALSE), EFI_SUCCESS);

  const CHAR16  *Environment[] = { u"a=1", nullptr };

  ASSERT_EQ (Start (u"app.efi", Environment), EFI_SUCCESS);

  auto  During = std::vector<std::pair<std::u16string, StoredShellVar> > {
    { u"a", { u"1", SHELL_VAR_VOLATILE_ATTRIBUTES } },
  };
  // The variable comes back with its old attributes as well as its value; the entries of the
  // environment were volatile.
  auto  After = std::vector<std::pair<std::u16string, StoredShellVar> > {
    { u"path", { u"fs0:\\", SHELL_VAR_NONVOLATILE_ATTRIBUTES } },
  };

  EXPECT_EQ (Image.VarsSeen, During);
  EXPECT_EQ (StoredVars (), After);
  EXPECT_EQ (GetEnv (u"a"), nullptr);
  EXPECT_EQ (TextOf (GetEnv (u"path")), u"fs0:\\");
}

// The image is already loaded when the environment is found bad, hence the unload. The valid first
// entry, a=1, does not help, and the shell's own variables are intact afterwards.
TEST_F (ImageStartTest, ABadEnvironmentStartsNothing) {
  ASSERT_EQ (SetEnv (u"path", u"fs0:\\", FALSE), EFI_SUCCESS);

  const CHAR16  *Environment[] = { u"a=1", u"novalue", nullptr };

  EXPECT_EQ (Start (u"app.efi", Environment), EFI_INVALID_PARAMETER);
  EXPECT_FALSE (Image.Started);
  EXPECT_TRUE (Image.Unloaded);
  EXPECT_EQ (TextOf (GetEnv (u"path")), u"fs0:\\");
}

// By default Execute does not run the line itself: it starts the shell image again with -exit and
// the line as its arguments, and passes that image's status on.
TEST_F (ImageStartTest, ExecuteNestsAShellThatRunsTheLineAndExits) {
  EFI_HANDLE  Parent     = Fake.ImageHandle;
  EFI_STATUS  StatusCode = EFI_NOT_STARTED;

  Image.ExitStatus = 3;
  EXPECT_EQ (Execute (&Parent, const_cast<CHAR16 *>(u"echo hi"), nullptr, &StatusCode), EFI_SUCCESS);
  EXPECT_EQ (Image.LoadOptions, u"Shell.efi -exit echo hi");
  EXPECT_EQ (StatusCode, 3U);

  // -nonest alone still nests while "nonesting" is missing.
  SetNoNest (true);
  EXPECT_EQ (Execute (&Parent, const_cast<CHAR16 *>(u"echo hi"), nullptr, &StatusCode), EFI_SUCCESS);
  // The count covers both calls, one load for each, so the second call nested as well.
  EXPECT_EQ (Image.Loads, 2U);
}

// With both the no-nest option and the nonesting variable set, the line runs in the current shell,
// which the load count of zero proves.
TEST_F (ImageStartTest, ExecuteInPlaceUnderNoNest) {
  EFI_HANDLE  Parent     = Fake.ImageHandle;
  EFI_STATUS  StatusCode = EFI_NOT_STARTED;

  SetNoNest (true);
  ASSERT_EQ (SetShellVariable (u"nonesting", u"TRUE", TRUE), EFI_SUCCESS);

  CHAR16  *Bad[]  = { const_cast<CHAR16 *>(u"novalue"), nullptr };
  CHAR16  *Good[] = { const_cast<CHAR16 *>(u"a=1"), nullptr };

  EXPECT_EQ (Execute (&Parent, nullptr, nullptr, &StatusCode), EFI_INVALID_PARAMETER);
  // The parent handle is required even though nothing gets loaded on this path.
  EXPECT_EQ (Execute (nullptr, const_cast<CHAR16 *>(u""), nullptr, &StatusCode), EFI_INVALID_PARAMETER);
  EXPECT_EQ (Execute (&Parent, const_cast<CHAR16 *>(u""), Bad, &StatusCode), EFI_INVALID_PARAMETER);
  // An empty line is a valid command that does nothing. StatusCode began as EFI_NOT_STARTED, so
  // the success below was written by a call.
  EXPECT_EQ (Execute (&Parent, const_cast<CHAR16 *>(u""), Good, &StatusCode), EFI_SUCCESS);
  EXPECT_EQ (StatusCode, EFI_SUCCESS);
  EXPECT_EQ (Image.Loads, 0U);

  // The command's environment is gone afterwards, the shell's is back.
  EXPECT_EQ (GetEnv (u"a"), nullptr);
  EXPECT_EQ (TextOf (GetEnv (u"nonesting")), u"TRUE");
}

} // namespace
} // namespace Kov::Test
