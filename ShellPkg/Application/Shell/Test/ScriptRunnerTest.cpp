/** @file
  Running scripts over the test platform with the real command-line
  execution: a few test commands record what reaches them, steer the run
  the way flow-control commands do, or end it, so the runner's positional
  parameters, labels, '@' lines, echo state, jumps, "exit /b", failing
  lines and over-long lines show.
**/

#include "MappingsPlatform.h"
#include "StreamsFixture.h"

#include <Library/DebugLib.h>
#include <Library/HiiLib.h>
#include <Library/MemoryAllocationLib.h>

#include "../ScriptRunner.h"
#include "../ShellCoreStrings.h"
#include "../ShellMappings.h"

#include <cstring>

namespace Kov::Test {
namespace {

/// What the test commands saw, one "[...]" per call.
std::u16string  mRecord;

/// "again" sends the run back to the first line this many more times.
int  mJumpsLeft = 0;

/// Records the arguments after the command's name, joined by '|'.
SHELL_STATUS
EFIAPI
RecordCommand (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
  EFI_SHELL_PARAMETERS_PROTOCOL  *Parameters = ShellInfoObject.NewShellParametersProtocol;

  mRecord += u"[";
  for (UINTN Index = 1; Index < Parameters->Argc; Index++) {
    mRecord += ((Index > 1) ? u"|" : u"") + std::u16string (Parameters->Argv[Index]);
  }

  mRecord += u"]";
  return SHELL_SUCCESS;
}

/// "echo -on" and "echo -off" set the echo state, as the real command does.
SHELL_STATUS
EFIAPI
EchoStateCommand (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
  EFI_SHELL_PARAMETERS_PROTOCOL  *Parameters = ShellInfoObject.NewShellParametersProtocol;

  if (Parameters->Argc == 2) {
    SetEchoOn ((BOOLEAN)(std::u16string_view (Parameters->Argv[1]) == u"-on"));
  }

  return SHELL_SUCCESS;
}

/// Jumps to the first line as "goto" would, recording whether the lines
/// were stepped onto.
SHELL_STATUS
EFIAPI
AgainCommand (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
  SHELL_SCRIPT_RECORD  *Script = CurrentScript ();
  SHELL_SCRIPT_LINE    *First  = BASE_CR (GetFirstNode (&Script->Lines), SHELL_SCRIPT_LINE, Link);

  mRecord += std::u16string (u"[stepped ") + (First->SteppedOnto ? u"1" : u"0") + (Script->CurrentLine->SteppedOnto ? u"1" : u"0") + u"]";
  if (mJumpsLeft > 0) {
    mJumpsLeft--;
    Script->CurrentLine = First;
  }

  return SHELL_SUCCESS;
}

/// "exit /b 3".
SHELL_STATUS
EFIAPI
ExitScriptCommand (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
  RequestExit (TRUE, 3);
  return SHELL_SUCCESS;
}

/// The colour codes of the messages reach the console as attributes; the
/// text itself goes to standard output.
EFI_STATUS
EFIAPI
IgnoreAttribute (
  IN EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *This,
  IN UINTN                            Attribute
  )
{
  return EFI_SUCCESS;
}

/// Fails the way a script-ending command does.
SHELL_STATUS
EFIAPI
AbortCommand (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
  return SHELL_ABORTED;
}

class ScriptRunnerTest : public MappingsPlatform {
protected:
  void
  SetUp () override
  {
    MappingsPlatform::SetUp ();
    Volume = AddVolume (0, &Folder);
    ASSERT_EQ (MapListAdd (u"FS0:", DpOfHandle (Volume), 0, FALSE), EFI_SUCCESS);
    ASSERT_EQ (SetCurDir (nullptr, u"FS0:\\"), EFI_SUCCESS);

    ShellInfoObject.HiiHandle = HiiRegisterPackages (&gShellCorePackageListGuid, nullptr, gShellCoreStringsBlob, nullptr);
    ASSERT_NE (ShellInfoObject.HiiHandle, nullptr);
    ListInit (&ShellInfoObject.SplitList);

    ConOut.SetAttribute                        = IgnoreAttribute;
    ConOut.Mode                                = &ConOutMode;
    gST->ConOut                                = &ConOut;
    gST->StdErr                                = &ConOut;
    gST->ConIn                                 = &ConIn;
    ShellInfoObject.NewEfiShellProtocol        = &gShellProtocolInstance;
    Parameters.StdOut                          = &Output;
    Parameters.StdErr                          = &Output;
    ShellInfoObject.NewShellParametersProtocol = &Parameters;
    gEfiShellParametersProtocol                = &Parameters;

    static constexpr struct {
      const CHAR16         *Name;
      SHELL_RUN_COMMAND    Handler;
    } kCommands[] = {
      { u"rec",   RecordCommand     },
      { u"echo",  EchoStateCommand  },
      { u"again", AgainCommand      },
      { u"bexit", ExitScriptCommand },
      { u"abort", AbortCommand      },
    };

    for (const auto &Command : kCommands) {
      ASSERT_EQ (AddCommandEntry (Command.Name, Command.Handler, nullptr, 0, u"", TRUE, nullptr, 0), EFI_SUCCESS);
    }

    mRecord.clear ();
    mJumpsLeft = 0;
    SetEchoOn (FALSE);
  }

  void
  TearDown () override
  {
    SetEchoOn (TRUE);
    gEfiShellParametersProtocol                = nullptr;
    ShellInfoObject.NewShellParametersProtocol = nullptr;
    ShellInfoObject.NewEfiShellProtocol        = nullptr;
    gST->ConOut                                = nullptr;
    gST->StdErr                                = nullptr;
    gST->ConIn                                 = nullptr;
    HiiUnregisterPackages (ShellInfoObject.HiiHandle);
    ShellInfoObject.HiiHandle = nullptr;
    MappingsPlatform::TearDown ();
  }

  /// Runs Script as fs0:\Name, started by the line CmdLine.
  EFI_STATUS
  Run (
    const std::string     &Name,
    const std::string     &Script,
    const std::u16string  &CmdLine
    )
  {
    WriteHostFile (Folder / Name, Script);

    std::u16string  Path = u"FS0:\\" + std::u16string (Name.begin (), Name.end ());

    return ScriptExecuteFromHandle (Path.c_str (), CmdLine.c_str (), &Parameters);
  }

  /// What the commands and the runner wrote to standard output.
  std::u16string
  Written () const
  {
    std::u16string  Text (Output.Data.size () / sizeof (CHAR16), u'\0');

    std::memcpy (Text.data (), Output.Data.data (), Text.size () * sizeof (CHAR16));
    return Text;
  }

  EFI_HANDLE                       Volume = nullptr;
  std::filesystem::path            Folder;
  StreamsByteFile                  Output;
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  ConOut {};
  SIMPLE_TEXT_OUTPUT_MODE          ConOutMode {};
  EFI_SIMPLE_TEXT_INPUT_PROTOCOL   ConIn {};
  EFI_SHELL_PARAMETERS_PROTOCOL    Parameters {};
};

TEST_F (ScriptRunnerTest, PositionalParametersLabelsAndComments) {
  ASSERT_EQ (Run ("s.nsh", "rec %0 %1 %2 %3\r\n:label\r\n\r\n# comment\r\nrec a # b\r\nrec ^# %1\r\n", u"s.nsh x \"y z\""), EFI_SUCCESS);
  EXPECT_EQ (mRecord, u"[FS0:\\s.nsh|x|y z|][a][#|x]");
}

TEST_F (ScriptRunnerTest, EchoShowsThePromptAndLineExceptForAtLines) {
  SetEchoOn (TRUE);
  ASSERT_EQ (Run ("e.nsh", "rec 1\n@rec 2\n", u"e.nsh"), EFI_SUCCESS);
  EXPECT_EQ (mRecord, u"[1][2]");
  EXPECT_EQ (Written (), u"FS0:\\> rec 1\r\n");
  EXPECT_TRUE (IsEchoOn ());
}

TEST_F (ScriptRunnerTest, EchoOffLastsForCalledScriptsAndEndsWithTheOutermost) {
  SetEchoOn (TRUE);
  WriteHostFile (Folder / "inner.nsh", "@echo -off\nrec inner\n");
  ASSERT_EQ (Run ("outer.nsh", "fs0:\\inner.nsh\nrec outer\n", u"outer.nsh"), EFI_SUCCESS);
  EXPECT_EQ (mRecord, u"[inner][outer]");
  EXPECT_EQ (Written (), u"FS0:\\> fs0:\\inner.nsh\r\n");
  EXPECT_TRUE (IsEchoOn ());
}

TEST_F (ScriptRunnerTest, AJumpContinuesWithoutSteppingOntoTheTarget) {
  mJumpsLeft = 1;
  ASSERT_EQ (Run ("j.nsh", "rec first\nagain\nrec last\n", u"j.nsh"), EFI_SUCCESS);
  EXPECT_EQ (mRecord, u"[first][stepped 01][first][stepped 01][last]");
}

TEST_F (ScriptRunnerTest, ExitOfACalledScriptSetsLastErrorAndTheCallerGoesOn) {
  WriteHostFile (Folder / "inner.nsh", "bexit\nrec not reached\n");
  ASSERT_EQ (Run ("outer.nsh", "fs0:\\inner.nsh\nrec %lasterror%\n", u"outer.nsh"), EFI_SUCCESS);
  EXPECT_EQ (mRecord, u"[0x3]");
  EXPECT_FALSE (IsExitPending ());
}

TEST_F (ScriptRunnerTest, AFailingLineEndsTheScriptWithItsLineNumber) {
  ASSERT_EQ (Run ("f.nsh", "rec 1\n\n# skipped lines count\nabort\nrec 2\n", u"f.nsh"), EFI_SUCCESS);
  EXPECT_EQ (mRecord, u"[1]");
  EXPECT_EQ (Written (), u"Script Error Status: Aborted (line number 4)\r\n");
}

TEST_F (ScriptRunnerTest, ALineTooLongForTheBuffersEndsTheScript) {
  ASSERT_EQ (Run ("l.nsh", "rec 1\nrec " + std::string (8000, 'x') + "\nrec 2\n", u"l.nsh"), EFI_SUCCESS);
  EXPECT_EQ (mRecord, u"[1]");
  EXPECT_EQ (Written (), u"Script Error Status: Buffer Too Small (line number 2)\r\n");
}

TEST_F (ScriptRunnerTest, OnlyAPlainFileRuns) {
  EXPECT_EQ (ScriptExecuteFromHandle (u"FS0:\\missing.nsh", u"missing.nsh", &Parameters), EFI_INVALID_PARAMETER);
  EXPECT_EQ (ScriptExecuteFromHandle (u"FS0:\\", u"x", &Parameters), EFI_INVALID_PARAMETER);
  EXPECT_EQ (Parameters.Argv, nullptr);
  EXPECT_EQ (CurrentScript (), nullptr);
}

} // namespace
} // namespace Kov::Test
