/** @file
  The shell's own parameters instance: where its command line comes from
  (the load options, else "ShellOpt"), how it is installed for a root and
  for a nested shell, and how a command line that does not split stops
  start-up.
**/

#include "StartupFixture.h"

#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/LoadedImage.h>

#include "../ShellStartup.h"
#include "../ShellStreams.h"
#include "../ShellVariables.h"

namespace Kov::Test {
namespace {

// Runs ReadShellCommandLine and the install and uninstall pair of the shell's parameters protocol
// against a fake image handle. A test first sets up the sources, which are the load options in
// LoadedImage and the "ShellOpt" variable, and then reads the line or installs. A parameters
// protocol already on the handle makes the shell a nested one; without it the shell is the root.
// The outcome is read from the global ShellInfoObject and from the handle itself, and an install
// that succeeds is followed by ShellParametersUninstall on the same handle.
class StartupParametersTest : public StartupPrintTest {
protected:
  // Members are initialised before this body runs, so LoadedImage is already zeroed when its
  // address is registered. A test that sets nothing further therefore has no load options.
  StartupParametersTest ()
  {
    Fake.InstallProtocol (Fake.ImageHandle, gEfiLoadedImageProtocolGuid, &LoadedImage);
    EnableReinstall ();
  }

  /// Gives the image Text (with its terminator) as load options.
  void
  SetLoadOptions (
    const std::u16string  &Text
    )
  {
    // LoadedImage holds only a pointer, so the text is copied into a member that outlives the
    // call. The size is in bytes and counts the terminator: "Shell.efi -nomap" has 16 characters
    // and gives 34.
    LoadOptions                 = Text;
    LoadedImage.LoadOptions     = LoadOptions.data ();
    LoadedImage.LoadOptionsSize = static_cast<UINT32>((LoadOptions.size () + 1) * sizeof (CHAR16));
  }

  /// Stores Size bytes of Text as the "ShellOpt" variable.
  void
  SetShellOpt (
    const char16_t  *Text,
    size_t          Size
    )
  {
    // Size is in bytes and may leave out the terminator or even cut a character in half, which the
    // tests use.
    Fake.PutVariable (u"ShellOpt", SHELL_ENV_VENDOR_GUID, Text, Size);
  }

  std::u16string
  CommandLine ()
  {
    // Line starts as a non-null pointer, so the null that stands for no command line has to be
    // written by ReadShellCommandLine itself.
    CHAR16  *Line = reinterpret_cast<CHAR16 *>(this);

    EXPECT_EQ (ReadShellCommandLine (&LoadedImage, &Line), EFI_SUCCESS);
    return TakePoolTextOrNone (Line);
  }

  // Takes ownership of Text: it is copied and then freed, so the caller must not use the pointer
  // again. Null is accepted and reported as "(none)".
  static std::u16string
  TakePoolTextOrNone (
    CHAR16  *Text
    )
  {
    if (Text == nullptr) {
      return u"(none)";
    }

    std::u16string  Result (Text);
    PoolFree (Text);
    return Result;
  }

  // Copies the strings, so the result stays usable after the parameters are uninstalled.
  static std::vector<std::u16string>
  ArgumentsOf (
    const EFI_SHELL_PARAMETERS_PROTOCOL  *Parameters
    )
  {
    std::vector<std::u16string>  Result;

    for (UINTN Index = 0; Index < Parameters->Argc; Index++) {
      Result.emplace_back (Parameters->Argv[Index]);
    }

    return Result;
  }

  EFI_LOADED_IMAGE_PROTOCOL  LoadedImage {};
  std::u16string             LoadOptions;
};

TEST_F (StartupParametersTest, LoadOptionsAreTheCommandLine) {
  SetLoadOptions (u"Shell.efi -nomap");
  // The variable's 34 characters take 68 bytes, more than the load options, so a wrong choice or a
  // mix of both sources would show in the result.
  SetShellOpt (u"from the variable, which is longer", 68);
  EXPECT_EQ (CommandLine (), u"Shell.efi -nomap");
}

TEST_F (StartupParametersTest, ShellOptWithoutTerminatorIsTheCommandLine) {
  // 17 characters make 34 bytes with no terminator among them, so the reader has to end the text
  // itself.
  SetShellOpt (u"-nomap -noversion", 17 * sizeof (CHAR16));
  EXPECT_EQ (CommandLine (), u"-nomap -noversion");

  //
  // An odd size still ends the text after the last whole character.
  //
  SetShellOpt (u"-exit", 5 * sizeof (CHAR16) + 1);
  EXPECT_EQ (CommandLine (), u"-exit");
}

TEST_F (StartupParametersTest, NoOptionsAndNoVariableGiveNoCommandLine) {
  EXPECT_EQ (CommandLine (), u"(none)");
}

TEST_F (StartupParametersTest, RootShellInstallsItsOwnStreams) {
  // The double space must not yield an empty argument, and the quotes keep "a b" together but are
  // not part of it, which leaves three arguments.
  SetLoadOptions (u"Shell.efi  -nomap \"a b\"");
  ASSERT_EQ (ShellParametersInstall (Fake.ImageHandle), EFI_SUCCESS);

  EFI_SHELL_PARAMETERS_PROTOCOL  *Parameters = ShellInfoObject.NewShellParametersProtocol;
  ASSERT_NE (Parameters, nullptr);
  EXPECT_TRUE (ShellInfoObject.RootInstance);
  EXPECT_EQ (ShellInfoObject.ParentShellParameters, nullptr);
  EXPECT_EQ (ArgumentsOf (Parameters), (std::vector<std::u16string> { u"Shell.efi", u"-nomap", u"a b" }));
  EXPECT_EQ (Parameters->StdIn, &ShellStdInFile);
  EXPECT_EQ (Parameters->StdOut, &ShellStdOutFile);
  EXPECT_EQ (Parameters->StdErr, &ShellStdErrFile);

  VOID  *Installed = nullptr;
  EXPECT_EQ (gBS->HandleProtocol (Fake.ImageHandle, &gEfiShellParametersProtocolGuid, &Installed), EFI_SUCCESS);
  EXPECT_EQ (Installed, Parameters);

  ShellParametersUninstall (Fake.ImageHandle);
  EXPECT_EQ (ShellInfoObject.NewShellParametersProtocol, nullptr);
  // The root shell had no earlier instance to put back, so the handle must end up without the
  // protocol.
  EXPECT_EQ (gBS->HandleProtocol (Fake.ImageHandle, &gEfiShellParametersProtocolGuid, &Installed), EFI_UNSUPPORTED);
}

TEST_F (StartupParametersTest, NestedShellSharesTheParentsStreamsAndPutsItBack) {
  EFI_SHELL_PARAMETERS_PROTOCOL  Parent {};
  EFI_FILE_PROTOCOL              In {}, Out {}, Err {};

  Parent.StdIn  = &In;
  Parent.StdOut = &Out;
  Parent.StdErr = &Err;
  // This has to come before the install, because finding the parent's instance on the handle is
  // what makes the shell nested.
  Fake.InstallProtocol (Fake.ImageHandle, gEfiShellParametersProtocolGuid, &Parent);
  ASSERT_EQ (ShellParametersInstall (Fake.ImageHandle), EFI_SUCCESS);

  EFI_SHELL_PARAMETERS_PROTOCOL  *Parameters = ShellInfoObject.NewShellParametersProtocol;
  ASSERT_NE (Parameters, nullptr);
  EXPECT_FALSE (ShellInfoObject.RootInstance);
  EXPECT_EQ (ShellInfoObject.ParentShellParameters, &Parent);
  // Neither load options nor "ShellOpt" are set here, so an install without a command line must
  // succeed with no arguments.
  EXPECT_EQ (Parameters->Argc, 0u);
  EXPECT_EQ (Parameters->StdIn, &In);
  EXPECT_EQ (Parameters->StdOut, &Out);
  EXPECT_EQ (Parameters->StdErr, &Err);

  VOID  *Installed = nullptr;
  EXPECT_EQ (gBS->HandleProtocol (Fake.ImageHandle, &gEfiShellParametersProtocolGuid, &Installed), EFI_SUCCESS);
  EXPECT_EQ (Installed, Parameters);

  ShellParametersUninstall (Fake.ImageHandle);
  EXPECT_EQ (gBS->HandleProtocol (Fake.ImageHandle, &gEfiShellParametersProtocolGuid, &Installed), EFI_SUCCESS);
  EXPECT_EQ (Installed, &Parent);
}

TEST_F (StartupParametersTest, UnclosedQuoteStopsStartUpWithAMessage) {
  for (const char16_t *Source : { u"load options", u"ShellOpt" }) {
    SCOPED_TRACE (std::string (Source, Source + std::char_traits<char16_t>::length (Source)));
    // Both rounds expect the same message, so the text of the first must be gone before the
    // second.
    Printed.clear ();
    if (std::u16string (Source) == u"ShellOpt") {
      // The first round left load options behind, and they win over "ShellOpt", so they are
      // removed to let the variable be read.
      LoadedImage.LoadOptions     = nullptr;
      LoadedImage.LoadOptionsSize = 0;
      SetShellOpt (u"-nomap \"fs0:\\a b", 16 * sizeof (CHAR16));
    } else {
      SetLoadOptions (u"-nomap \"fs0:\\a b");
    }

    EXPECT_EQ (ShellParametersInstall (Fake.ImageHandle), EFI_INVALID_PARAMETER);
    EXPECT_EQ (ShellInfoObject.NewShellParametersProtocol, nullptr);
    // The message quotes the command line as a whole, not just the part from the open quote on.
    EXPECT_EQ (Printed, u"The argument '-nomap \"fs0:\\a b' is incorrect.\r\n");

    VOID  *Installed = nullptr;
    EXPECT_EQ (gBS->HandleProtocol (Fake.ImageHandle, &gEfiShellParametersProtocolGuid, &Installed), EFI_UNSUPPORTED);
  }
}

} // namespace
} // namespace Kov::Test
