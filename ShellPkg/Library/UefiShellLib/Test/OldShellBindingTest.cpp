/** @file
  Tests of the binding to an older shell: the environment counts only with
  the second version's signature, wherever it is installed.
**/

#include <Library/MemoryAllocationLib.h>

#include "ShellLibTestFixture.h"

#include <vector>

namespace Kov::Test {
namespace {

// Plays an older shell with protocol structures installed on fake handles and checks what the
// library binds and then calls. A test fills in an environment and an interface, installs them,
// runs ShellLibBind and only then uses the library. Whether an environment counts is decided by
// its SESGuid, and the text from its GetEnv reveals which one was chosen. The derived fixture at
// the end adds a volume and a file whose callbacks record the opens and closes made while a device
// path is walked.
class OldShellBindingTest : public ShellLibTest {
protected:
  void
  TearDown () override
  {
    EXPECT_EQ (ShellLibRelease (Fake.ImageHandle), EFI_SUCCESS);
    ShellLibTest::TearDown ();
  }

  // Answers any name with one fixed text, so the result of LibGetVariable would expose a binding
  // to the wrong environment.
  static CHAR16 * EFIAPI
  GetEnvOfFirst (
    CONST CHAR16  *
    )
  {
    return const_cast<CHAR16 *>(u"first");
  }

  static CHAR16 * EFIAPI
  GetEnvOfSecond (
    CONST CHAR16  *
    )
  {
    return const_cast<CHAR16 *>(u"second");
  }

  // Installed by the tests themselves, not in SetUp, so that a bind can also be tried without it.
  EFI_SHELL_INTERFACE  Interface = {};
};

TEST_F (OldShellBindingTest, OnlyASecondVersionEnvironmentIsBound) {
  EFI_SHELL_ENVIRONMENT2  FirstVersion  = {};
  EFI_SHELL_ENVIRONMENT2  SecondVersion = {};

  FirstVersion.GetEnv   = GetEnvOfFirst;
  SecondVersion.GetEnv  = GetEnvOfSecond;
  SecondVersion.SESGuid = gEfiShellEnvironment2ExtGuid;
  Fake.InstallProtocol (Fake.ImageHandle, &FirstVersion);
  // Neither the image's own handle nor the first other one carries the signature, so the search
  // must go past both to reach the third.
  Fake.InstallProtocol (Fake.CreateHandle (), &FirstVersion);
  Fake.InstallProtocol (Fake.CreateHandle (), &SecondVersion);

  // Without the older interface the binding is incomplete.
  EXPECT_EQ (ShellLibBind (Fake.ImageHandle), EFI_NOT_FOUND);
  // The failed bind still keeps the environment it found; only the interface was missing.
  EXPECT_EQ (std::u16string (LibGetVariable (u"x")), u"second");

  // The second bind follows the failed one without a release between them and must complete it.
  Fake.InstallProtocol (Fake.ImageHandle, &Interface);
  EXPECT_EQ (ShellLibBind (Fake.ImageHandle), EFI_SUCCESS);
  // Shows that the success came from the older pair of protocols and not from the newer shell
  // protocol.
  EXPECT_EQ (gEfiShellProtocol, nullptr);
}

TEST_F (OldShellBindingTest, NoSecondVersionAnywhereIsReported) {
  EFI_SHELL_ENVIRONMENT2  FirstVersion = {};

  FirstVersion.GetEnv = GetEnvOfFirst;
  Fake.InstallProtocol (Fake.ImageHandle, &FirstVersion);
  // With the interface present, the missing signature alone accounts for EFI_NOT_FOUND.
  Fake.InstallProtocol (Fake.ImageHandle, &Interface);
  EXPECT_EQ (ShellLibBind (Fake.ImageHandle), EFI_NOT_FOUND);
  EXPECT_EQ (LibGetVariable (u"x"), nullptr);
  // Only the start of the message is matched, so the status value in the log is left open.
  EXPECT_NE (Machine ().DebugLog ().find ("Status: 0x"), std::string::npos);
}

TEST_F (OldShellBindingTest, ArgumentsComeFromTheOlderInterface) {
  EFI_SHELL_ENVIRONMENT2  SecondVersion = {};
  CHAR16                  Command[]     = u"cmd";
  CHAR16                  Argument[]    = u"a";
  CHAR16                  *Argv[]       = { Command, Argument };
  LIST_LINK               *List         = nullptr;
  constexpr SHELL_OPTION_SPEC  kNoOptions[] = { { nullptr, OptionKindEnd } };

  SecondVersion.SESGuid = gEfiShellEnvironment2ExtGuid;
  Interface.Argv        = Argv;
  Interface.Argc        = 2;
  Fake.InstallProtocol (Fake.ImageHandle, &SecondVersion);
  Fake.InstallProtocol (Fake.ImageHandle, &Interface);
  ASSERT_EQ (ShellLibBind (Fake.ImageHandle), EFI_SUCCESS);
  ASSERT_EQ (ShellLibParseArguments (kNoOptions, &List, nullptr, TRUE, FALSE), EFI_SUCCESS);
  // The command name counts as a positional too, hence 2 for "cmd" and "a".
  EXPECT_EQ (ParamListCountPositional (List), 2U);
  ParamListFree (List);
}

// This test installs neither parameters nor an older interface, so the parser has no source of
// arguments and must stop at the assertion.
TEST_F (OldShellBindingTest, ParsingWithNothingBoundIsAnAssertion) {
  LIST_LINK                    *List        = nullptr;
  constexpr SHELL_OPTION_SPEC  kNoOptions[] = { { nullptr, OptionKindEnd } };

  EXPECT_ASSERTION (ShellLibParseArguments (kNoOptions, &List, nullptr, TRUE, FALSE), "mEfiShellInterface != ((void *) 0)");
}

// Builds a path of media file-path nodes, then an end node, at odd byte
// addresses as a device path may lie.
std::vector<UINT8>
FilePathNodes (
  std::vector<std::u16string>  Names,
  UINT8                        LastType = MEDIA_DEVICE_PATH
  )
{
  // One filler byte moves the first node to an odd offset; whoever uses the result must skip it,
  // as NameToPath does with data () + 1.
  std::vector<UINT8>  Bytes = { 0xEE };

  for (size_t Index = 0; Index < Names.size (); Index++) {
    // Four header bytes, then the name and its terminator at two bytes a character: "dir" gives 4
    // + 4 * 2 = 12.
    size_t  Length = 4 + (Names[Index].size () + 1) * 2;
    // LastType changes only the final name's node, so a path can begin well and fail at its end.
    Bytes.push_back ((Index + 1 == Names.size ()) ? LastType : MEDIA_DEVICE_PATH);
    Bytes.push_back (MEDIA_FILEPATH_DP);
    // The high length byte is written as 0, so a name may have at most 124 characters: 4 + 125 * 2
    // = 254.
    Bytes.push_back (static_cast<UINT8>(Length));
    Bytes.push_back (0);
    for (char16_t Character : Names[Index] + u'\0') {
      Bytes.push_back (static_cast<UINT8>(Character));
      Bytes.push_back (static_cast<UINT8>(Character >> 8));
    }
  }

  // The end node: type, subtype and a length of 4, its header alone.
  Bytes.insert (Bytes.end (), { 0x7F, 0xFF, 4, 0 });
  return Bytes;
}

// Lets OpenNamedFile run against one File object that stands for the volume's root and for
// whatever is opened below it, so Opened and Closes gather the whole walk. The callbacks are plain
// function pointers without captures and reach the fixture through mCurrent.
class OldShellOpenTest : public OldShellBindingTest {
protected:
  void
  SetUp () override
  {
    OldShellBindingTest::SetUp ();
    // Must be set before a callback runs, since each of them that needs the fixture reads this
    // pointer.
    mCurrent              = this;
    Environment.SESGuid   = gEfiShellEnvironment2ExtGuid;
    Environment.NameToPath = [] (CONST CHAR16 *) EFIAPI -> EFI_DEVICE_PATH_PROTOCOL * {
                               // An empty Path plays a name that the shell cannot resolve.
                               return mCurrent->Path.empty () ? nullptr : reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(mCurrent->Path.data () + 1);
                             };
    Fake.InstallProtocol (Fake.ImageHandle, &Environment);
    Fake.InstallProtocol (Fake.ImageHandle, &Interface);
    ASSERT_EQ (ShellLibBind (Fake.ImageHandle), EFI_SUCCESS);

    Volume = Fake.CreateHandle ();
    FileSystem.OpenVolume = [] (EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *, EFI_FILE_PROTOCOL **Root) EFIAPI -> EFI_STATUS {
                              *Root = &mCurrent->File;
                              return EFI_SUCCESS;
                            };
    Fake.InstallProtocol (Volume, &FileSystem);
    // Leaves the path pointer where it was, so the walk begins at the first file-path node.
    Fake.BootServices.LocateDevicePath = [] (CONST EFI_GUID *, EFI_DEVICE_PATH_PROTOCOL **, EFI_HANDLE *Device) EFIAPI -> EFI_STATUS {
                                           *Device = mCurrent->Volume;
                                           return EFI_SUCCESS;
                                         };
    File.Open = [] (EFI_FILE_PROTOCOL *, EFI_FILE_PROTOCOL **Next, CONST CHAR16 *Name, UINT64, UINT64) EFIAPI -> EFI_STATUS {
                  mCurrent->Opened.push_back (Name);
                  *Next = &mCurrent->File;
                  return EFI_SUCCESS;
                };
    File.Close = [] (EFI_FILE_PROTOCOL *) EFIAPI -> EFI_STATUS {
                   mCurrent->Closes++;
                   return EFI_SUCCESS;
                 };
  }

  static inline OldShellOpenTest   *mCurrent;
  EFI_SHELL_ENVIRONMENT2           Environment = {};
  EFI_SIMPLE_FILE_SYSTEM_PROTOCOL  FileSystem  = {};
  EFI_FILE_PROTOCOL                File        = {};
  EFI_HANDLE                       Volume      = nullptr;
  std::vector<UINT8>               Path;
  std::vector<std::u16string>      Opened;
  int                              Closes = 0;
};

TEST_F (OldShellOpenTest, EachFilePathNodeIsOpenedInTurn) {
  SHELL_FILE_HANDLE  Handle = nullptr;

  Path = FilePathNodes ({ u"dir", u"f.txt" });
  ASSERT_EQ (OpenNamedFile (u"fs0:\\dir\\f.txt", &Handle, EFI_FILE_MODE_READ, 0), EFI_SUCCESS);
  EXPECT_EQ (Handle, &File);
  EXPECT_EQ (Opened, std::vector<std::u16string> ({ u"dir", u"f.txt" }));
  // Three handles were obtained: the root, "dir" and "f.txt". The first two are closed on the way,
  // and the last belongs to the caller.
  EXPECT_EQ (Closes, 2);
}

TEST_F (OldShellOpenTest, FailuresOfThePath) {
  SHELL_FILE_HANDLE  Handle = nullptr;

  // Path is still empty here, so the name resolves to null and nothing is opened or closed.
  EXPECT_EQ (OpenNamedFile (u"x", &Handle, EFI_FILE_MODE_READ, 0), EFI_DEVICE_ERROR);
  // The first node is good and gets opened; the wrong type is met only at the second.
  Path = FilePathNodes ({ u"dir", u"f.txt" }, HARDWARE_DEVICE_PATH);
  EXPECT_EQ (OpenNamedFile (u"x", &Handle, EFI_FILE_MODE_READ, 0), EFI_INVALID_PARAMETER);
  EXPECT_EQ (Opened, std::vector<std::u16string> ({ u"dir" }));
  // On failure the root and "dir" are both closed, so no handle stays open.
  EXPECT_EQ (Closes, 2);
}

} // namespace
} // namespace Kov::Test
