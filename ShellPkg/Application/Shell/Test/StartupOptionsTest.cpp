/** @file
  The start-up options of the shell's command line: option names, the
  delay forms, the file to run and the options passed on to it.
**/

#include "StartupFixture.h"

#include "../ShellStartup.h"

namespace Kov::Test {
namespace {

// Checks ParseStartupOptions by running a table of whole command lines through it. Each line is
// first cut into arguments by Split, then parsed into a fresh SHELL_INIT_SETTINGS, and the status,
// option bits, delay, file name, file options and rejected argument are compared with the row.
// FreeStartupOptions ends each round, since the parser hands back strings in the settings. A
// second test makes allocation fail at successive points and expects both strings to be null
// afterwards.
struct OPTIONS_CASE {
  const char16_t    *Line;
  EFI_STATUS        Status;
  UINT16            Options;
  UINTN             Delay;
  const char16_t    *FileName;      ///< null: none
  const char16_t    *FileOptions;   ///< null: none
  const char16_t    *BadArgument;   ///< null: none
};

constexpr UINT16  kNone = 0;

// The delay rows show how the word after -delay is judged: "3" and ":3" set the delay to 3, while
// "x" is no number, so the delay stays 5 and x becomes the file to run. A file name brings in
// SHELL_OPTION_NOSTARTUP, and whatever follows it goes to FileOptions unparsed, even "-nomap".
// With -nointerrupt the expected delay is 0 although 9 was given.
const OPTIONS_CASE  kOptionCases[] = {
  { u"Shell.efi",                         EFI_SUCCESS, kNone,                                        5, nullptr, nullptr, nullptr },
  { u"Shell.efi -NOMAP",                  EFI_SUCCESS, SHELL_OPTION_NOMAP,                           5, nullptr, nullptr, nullptr },
  { u"Shell.efi -NoVersion -noMAP -nonest", EFI_SUCCESS, SHELL_OPTION_NOVERSION | SHELL_OPTION_NOMAP | SHELL_OPTION_NONEST, 5, nullptr, nullptr, nullptr },
  { u"Shell.efi -startup -nostartup -noconsoleout -noconsolein -exit",
    EFI_SUCCESS, SHELL_OPTION_STARTUP | SHELL_OPTION_NOSTARTUP | SHELL_OPTION_NOCONSOLEOUT | SHELL_OPTION_NOCONSOLEIN | SHELL_OPTION_EXIT,
    5, nullptr, nullptr, nullptr },
  { u"Shell.efi -delay:3",                EFI_INVALID_PARAMETER, 0,                                  5, nullptr, nullptr, u"-delay:3" },
  { u"Shell.efi -delay 3",                EFI_SUCCESS, SHELL_OPTION_DELAY,                           3, nullptr, nullptr, nullptr },
  { u"Shell.efi -delay :3",               EFI_SUCCESS, SHELL_OPTION_DELAY,                           3, nullptr, nullptr, nullptr },
  { u"Shell.efi -delay",                  EFI_SUCCESS, SHELL_OPTION_DELAY,                           5, nullptr, nullptr, nullptr },
  { u"Shell.efi -delay x",                EFI_SUCCESS, SHELL_OPTION_DELAY | SHELL_OPTION_NOSTARTUP,  5, u"x",     nullptr, nullptr },
  { u"Shell.efi -delay -nomap",           EFI_SUCCESS, SHELL_OPTION_DELAY | SHELL_OPTION_NOMAP,      5, nullptr, nullptr, nullptr },
  { u"Shell.efi -nointerrupt -delay 9",   EFI_SUCCESS, SHELL_OPTION_NOINTERRUPT | SHELL_OPTION_DELAY, 0, nullptr, nullptr, nullptr },
  { u"Shell.efi -nomap -bogus -exit",     EFI_INVALID_PARAMETER, 0,                                  5, nullptr, nullptr, u"-bogus" },
  { u"Shell.efi \"fs0:\\my dir\\t.nsh\"", EFI_SUCCESS, SHELL_OPTION_NOSTARTUP,                       5, u"\"fs0:\\my dir\\t.nsh\"", nullptr, nullptr },
  { u"Shell.efi -exit fs0:\\t.nsh a -nomap \"b c\" -x",
    EFI_SUCCESS, SHELL_OPTION_EXIT | SHELL_OPTION_NOSTARTUP, 5, u"fs0:\\t.nsh", u"a -nomap \"b c\" -x", nullptr },
  { u"Shell.efi -startup t.nsh",          EFI_SUCCESS, SHELL_OPTION_STARTUP | SHELL_OPTION_NOSTARTUP, 5, u"t.nsh",  nullptr, nullptr },
  { u"-nostartup -nomap",                 EFI_SUCCESS, SHELL_OPTION_NOSTARTUP | SHELL_OPTION_NOMAP,  5, nullptr, nullptr, nullptr },
  { u"Other.efi run.nsh",                 EFI_SUCCESS, SHELL_OPTION_NOSTARTUP,                       5, u"run.nsh", nullptr, nullptr },
};

class StartupOptionsTest : public StartupTest {};

// Turns a possibly null string into a value, so that EXPECT_EQ compares the characters and not the
// pointers. Null becomes "(none)" and so stays distinct from an empty string.
std::u16string
TextOf (
  const CHAR16  *Text
  )
{
  return (Text == nullptr) ? u"(none)" : std::u16string (Text);
}

TEST_F (StartupOptionsTest, ParsesTheCommandLine) {
  for (const OPTIONS_CASE &Case : kOptionCases) {
    SCOPED_TRACE (std::string (Case.Line, Case.Line + std::char_traits<char16_t>::length (Case.Line)));
    std::optional<std::vector<std::u16string> >  Args = Split (Case.Line);
    ASSERT_TRUE (Args.has_value ());
    // Argv only borrows the character pointers of the strings in Args, so Args must stay alive and
    // unchanged while Argv is in use.
    std::vector<const CHAR16 *>  Argv;
    for (const std::u16string &Arg : *Args) {
      Argv.push_back (Arg.c_str ());
    }

    SHELL_INIT_SETTINGS  Settings {};
    CONST CHAR16         *Bad = nullptr;

    // Settings starts with bits the parser must keep (0xFC00) and one it must reset. The plain
    // "Shell.efi" row expects exactly 0xFC00 back, so a SHELL_OPTION_NOMAP left over from before
    // the call would fail it.
    Settings.Options = 0xFC00 | SHELL_OPTION_NOMAP;
    EXPECT_EQ (ParseStartupOptions (Argv.data (), Argv.size (), &Settings, &Bad), Case.Status);
    EXPECT_EQ (TextOf (Bad), TextOf (Case.BadArgument));
    EXPECT_EQ (TextOf (Settings.FileName), TextOf (Case.FileName));
    EXPECT_EQ (TextOf (Settings.FileOptions), TextOf (Case.FileOptions));
    // Options and Delay are compared for successful rows only, so the 0 and 5 in the failing rows
    // are mere fillers. The strings above are compared in both cases: a rejected line must leave
    // no file name or file options.
    if (!EFI_ERROR (Case.Status)) {
      EXPECT_EQ (Settings.Options, 0xFC00 | Case.Options);
      EXPECT_EQ (Settings.Delay, Case.Delay);
    }

    FreeStartupOptions (&Settings);
  }
}

// Tries the same line with 0, 1 and 2 allocations allowed. Whichever one fails, a string made
// before it must not remain in Settings, which is why this test has nothing to free.
TEST_F (StartupOptionsTest, OutOfMemoryLeavesNoStrings) {
  const CHAR16  *Argv[] = { u"Shell.efi", u"t.nsh", u"a", u"b c" };

  for (UINTN Allowed = 0; Allowed < 3; Allowed++) {
    SHELL_INIT_SETTINGS  Settings {};
    CONST CHAR16         *Bad = nullptr;

    Fake.FailAllocationsAfter (Allowed);
    EXPECT_EQ (ParseStartupOptions (Argv, 4, &Settings, &Bad), EFI_OUT_OF_RESOURCES) << Allowed;
    EXPECT_EQ (Settings.FileName, nullptr);
    EXPECT_EQ (Settings.FileOptions, nullptr);
  }

  // The limit of the last round would otherwise still hold after the loop.
  Fake.AllowAllAllocations ();
}

} // namespace
} // namespace Kov::Test
