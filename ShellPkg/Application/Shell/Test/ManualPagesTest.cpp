/** @file
  Manual pages: the title and section searches over memory files in both
  encodings, and FindManualSections through a built-in command's string
  package, a dynamic command and ".man" files on a test-platform volume.
**/

#include "MappingsPlatform.h"

#include <Hii/StringPackageBuilder.h>
#include <Library/HiiLib.h>
#include <Protocol/ShellDynamicCommand.h>

#include "../ManualPages.h"
#include "../ShellMappings.h"
#include "../ShellStreams.h"

#include <optional>

namespace Kov::Test {
namespace {

// Holds traps for the section search: a heading that merely begins with SYNOPSIS, a comment line
// inside a section, blanks after a heading, and a second title whose sections must not count as
// part of ls.
constexpr char16_t  kLsPage[] =
  u".TH ls 0 \"list a directory\"\r\n"
  u".SH NAME\r\n"
  u"ls - list\r\n"
  u".SH SYNOPSISX\r\n"
  u"wrong\r\n"
  u".SH SYNOPSIS\r\n"
  u"ls [dir]\r\n"
  u"# a note for the page's authors\r\n"
  u".SH OPTIONS  \r\n"
  u"-a all\r\n"
  u"\r\n"
  u".TH other 0\r\n"
  u".SH NAME\r\n"
  u"other - not ls\r\n";

/// The page as a memory file positioned at its start: UCS-2 with its mark,
/// or narrowed to ASCII.
SHELL_FILE_HANDLE
PageFile (
  const std::u16string  &Page,
  bool                  Ascii
  )
{
  // The argument selects UCS-2, so it is the inverse of Ascii. The page is written as 16-bit text
  // either way, and an ASCII stream narrows it.
  SHELL_MEM_FILE  *Stream = CreateMemStream (!Ascii);
  UINTN           Size    = Page.size () * sizeof (CHAR16);

  EXPECT_NE (Stream, nullptr);
  EXPECT_EQ (Stream->File.Write (&Stream->File, &Size, (VOID *)Page.c_str ()), EFI_SUCCESS);
  // Writing leaves the position at the end, where a search would find nothing.
  EXPECT_EQ (Stream->File.SetPosition (&Stream->File, 0), EFI_SUCCESS);
  return &Stream->File;
}

/// Takes over a help text.
std::u16string
TakeText (
  CHAR16  *Text
  )
{
  // A missing text gets a marker of its own, so tests can tell it from an empty one.
  std::u16string  Result = (Text == nullptr) ? u"(null)" : Text;

  if (Text != nullptr) {
    // The text is pool memory owned by the caller, and it is released here once copied.
    PoolFree (Text);
  }

  return Result;
}

class ManualPagesTest : public MappingsPlatform, public ::testing::WithParamInterface<bool> {
protected:
  /// Title search, then section search, on Page in the encoding under test.
  EFI_STATUS
  Collect (
    const std::u16string  &Page,
    const CHAR16          *Command,
    const CHAR16          *Sections,
    std::u16string        &Text
    )
  {
    SHELL_FILE_HANDLE  File     = PageFile (Page, GetParam ());
    BOOLEAN            Ascii    = FALSE;
    CHAR16             *Help    = nullptr;
    UINTN              HelpSize = 0;
    // The title search comes first because it detects the encoding that the section search must be
    // told. Both use one file without a rewind, so the sections are read from where the title
    // search stopped.
    EFI_STATUS         Status   = ManualFindTitle (File, Command, &Ascii);

    EXPECT_EQ (Ascii, (BOOLEAN)GetParam ());
    if (!EFI_ERROR (Status)) {
      Status = ManualCollectSections (File, Sections, &Help, &HelpSize, Ascii);
    }

    // Done on failure as well, so a test sees whether a failed search left a text behind.
    Text = TakeText (Help);
    File->Close (File);
    return Status;
  }
};

struct TITLE_CASE {
  const char16_t    *Page;
  const char16_t    *Command;
  EFI_STATUS        Status;
};

// The command is cut down to its name: path, drive and ".efi" go, and case does not matter. The
// title has to match that name whole. Blank and comment lines may come before it, but the first
// title decides, so a second one naming foo does not count.
constexpr TITLE_CASE  kTitleCases[] = {
  { u".TH bar 0\r\n.SH NAME\r\nbar\r\n",        u"foo",               EFI_NOT_FOUND },
  { u".TH ls 0\r\n.SH NAME\r\nls\r\n",          u"fs0:\\tools\\ls.efi", EFI_SUCCESS   },
  { u".TH ls 0\r\n",                            u"LS",                EFI_SUCCESS   },
  { u"  \t.TH\tLs 0\r\n",                       u"a/b:ls",            EFI_SUCCESS   },
  { u"# ls\r\n\r\n.TH ls 0\r\n",                u"ls",                EFI_SUCCESS   },
  { u".TH ls\r\n",                              u"ls",                EFI_SUCCESS   },
  { u".TH ls 0\r\n",                            u"lsx",               EFI_NOT_FOUND },
  { u".TH l 0\r\n",                             u"ls",                EFI_NOT_FOUND },
  { u".TH lsx 0\r\n",                           u"ls",                EFI_NOT_FOUND },
  { u".THls 0\r\n",                             u"ls",                EFI_NOT_FOUND },
  { u".TH bar 0\r\n.TH foo 0\r\n",              u"foo",               EFI_NOT_FOUND },
  { u".SH NAME\r\nno title\r\n",                u"foo",               EFI_NOT_FOUND },
  { u"",                                        u"foo",               EFI_NOT_FOUND },
};

TEST_P (ManualPagesTest, TitleLineDecides) {
  for (const TITLE_CASE &Case : kTitleCases) {
    // Names the page and command in a failure, since all cases share the same assertion line.
    SCOPED_TRACE (testing::PrintToString (std::u16string (Case.Page)) + " for " + testing::PrintToString (std::u16string (Case.Command)));
    SHELL_FILE_HANDLE  File  = PageFile (Case.Page, GetParam ());
    BOOLEAN            Ascii = FALSE;

    EXPECT_EQ (ManualFindTitle (File, Case.Command, &Ascii), Case.Status);
    File->Close (File);
  }
}

struct SECTIONS_CASE {
  const char16_t    *Sections;
  EFI_STATUS        Status;
  const char16_t    *Text;
};

// The text follows the order of the file, not of the list: "OPTIONS,NAME" gives NAME first. A null
// list takes every section up to the next title, including the "wrong" one. Names match whole but
// without regard to case, so neither FILENAME nor SYNOPSI finds anything. Headings and comment
// lines are left out, blank lines kept.
constexpr SECTIONS_CASE  kSectionsCases[] = {
  { u"SYNOPSIS",        EFI_SUCCESS,   u"ls [dir]\r\n"                                        },
  { u"OPTIONS,NAME",    EFI_SUCCESS,   u"ls - list\r\n-a all\r\n\r\n"                         },
  { u"name, options",   EFI_SUCCESS,   u"ls - list\r\n-a all\r\n\r\n"                         },
  { nullptr,            EFI_SUCCESS,   u"ls - list\r\nwrong\r\nls [dir]\r\n-a all\r\n\r\n"    },
  { u"EXAMPLES",        EFI_NOT_FOUND, u"(null)"                                              },
  { u"FILENAME",        EFI_NOT_FOUND, u"(null)"                                              },
  { u"SYNOPSI",         EFI_NOT_FOUND, u"(null)"                                              },
};

TEST_P (ManualPagesTest, SectionsAreTakenWholeAndInFileOrder) {
  for (const SECTIONS_CASE &Case : kSectionsCases) {
    SCOPED_TRACE (testing::PrintToString (std::u16string (Case.Sections == nullptr ? u"(all)" : Case.Sections)));
    std::u16string  Text;

    EXPECT_EQ (Collect (kLsPage, u"ls", Case.Sections, Text), Case.Status);
    EXPECT_EQ (Text, Case.Text);
  }
}

// A line keeps its first 1023 characters. The other 477 are dropped and do not turn up as a line
// of their own. The last line has no line end in the file but gets one in the result.
TEST_P (ManualPagesTest, LongLinesAreCut) {
  std::u16string  Page = u".TH t 0\r\n.SH NAME\r\n" + std::u16string (1500, u'x') + u"\r\nnext\r\n.SH OTHER\r\nlast";
  std::u16string  Text;

  EXPECT_EQ (Collect (Page, u"t", nullptr, Text), EFI_SUCCESS);
  EXPECT_EQ (Text, std::u16string (1023, u'x') + u"\r\nnext\r\nlast\r\n");
}

// Runs each parameterized test once per encoding, with the encoding in the test's name.
INSTANTIATE_TEST_SUITE_P (Encodings, ManualPagesTest, ::testing::Values (false, true),
                          [] (const ::testing::TestParamInfo<bool> &Info) { return Info.param ? "Ascii" : "Ucs2"; });

// Uses the plain platform fixture, as the encoding has no bearing on argument checks. A null
// section list is valid and means all sections, so it is not what causes these refusals.
TEST_F (MappingsPlatform, ManualSearchRefusesNullArguments) {
  SHELL_FILE_HANDLE  File     = PageFile (kLsPage, false);
  BOOLEAN            Ascii    = FALSE;
  CHAR16             *Help    = nullptr;
  UINTN              HelpSize = 0;

  EXPECT_EQ (ManualFindTitle (nullptr, u"ls", &Ascii), EFI_INVALID_PARAMETER);
  EXPECT_EQ (ManualFindTitle (File, nullptr, &Ascii), EFI_INVALID_PARAMETER);
  EXPECT_EQ (ManualCollectSections (nullptr, nullptr, &Help, &HelpSize, FALSE), EFI_INVALID_PARAMETER);
  EXPECT_EQ (ManualCollectSections (File, nullptr, nullptr, &HelpSize, FALSE), EFI_INVALID_PARAMETER);
  EXPECT_EQ (FindManualSections (nullptr, u"ls", nullptr, &Help), EFI_INVALID_PARAMETER);
  EXPECT_EQ (FindManualSections (u"ls", nullptr, nullptr, &Help), EFI_INVALID_PARAMETER);
  EXPECT_EQ (FindManualSections (u"ls", u"ls", nullptr, nullptr), EFI_INVALID_PARAMETER);
  File->Close (File);
}

//
// FindManualSections over the test platform.
//
enum : EFI_STRING_ID {
  // The string with this id gives the language; BuildStringPackage gets the id as its last
  // argument.
  STR_TEST_LANGUAGE = 1,
  STR_TEST_TOOL_HELP,
};

inline constexpr KOV_STRING_DEFINITION  kTestStrings[] = {
  { STR_TEST_LANGUAGE,  u"English" },
  { STR_TEST_TOOL_HELP, u".TH mytool 0 \"a built-in\"\r\n.SH NAME\r\nmytool - built in\r\n.SH SYNOPSIS\r\nmytool\r\n" },
};

// Built at compile time, so the package bytes are a constant that outlives each registration.
inline constexpr auto  kTestStringsBlob = BuildStringPackage<"en-US", kTestStrings, STR_TEST_LANGUAGE> ();

inline constexpr EFI_GUID  kTestPackageListGuid = {
  0x5C3E1D27, 0x0B7A, 0x4F61, { 0x9E, 0x42, 0x1A, 0x8D, 0x6B, 0x30, 0xC5, 0x77 }
};

// Fills the handler slot of the command entry; the manual search is after the entry's help string.
SHELL_STATUS
EFIAPI
NoCommand (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
  return SHELL_SUCCESS;
}

// Plays the help callback of a dynamic command. It checks that the language is passed as "en",
// although the built-in strings are registered as "en-US".
CHAR16 *
EFIAPI
DynamicHelp (
  IN EFI_SHELL_DYNAMIC_COMMAND_PROTOCOL  *This,
  IN CONST CHAR8                         *Language
  )
{
  static constexpr char16_t  kPage[] = u".TH dyn 0\r\n.SH NAME\r\ndyn - dynamic\r\n";

  EXPECT_STREQ (reinterpret_cast<const char *> (Language), "en");
  // A pool copy, because the caller frees the help text and a static array cannot be freed. The
  // size of the array includes the terminator.
  return (CHAR16 *)PoolAllocCopy (sizeof (kPage), kPage);
}

class FindManualTest : public MappingsPlatform {
protected:
  void
  SetUp () override
  {
    // The base set-up comes first, since adding volumes and mappings builds on the platform it
    // prepares.
    MappingsPlatform::SetUp ();
    // AddVolume also reports the host folder behind the volume, where the tests put the files the
    // shell is to find.
    Volume0 = AddVolume (0, &Folder0);
    Volume1 = AddVolume (1, &Folder1);
    ASSERT_EQ (MapListAdd (u"FS0:", DpOfHandle (Volume0), 0, FALSE), EFI_SUCCESS);
    ASSERT_EQ (MapListAdd (u"FS1:", DpOfHandle (Volume1), 0, FALSE), EFI_SUCCESS);
    // With FS0: as the current directory, a bare file name is found in Folder0 but not in Folder1.
    ASSERT_EQ (SetCurDir (nullptr, u"FS0:\\"), EFI_SUCCESS);
  }

  void
  TearDown () override
  {
    // A test that registers no package leaves this null. The package is removed while the platform
    // is still up.
    if (Package != nullptr) {
      HiiUnregisterPackages (Package);
    }

    MappingsPlatform::TearDown ();
  }

  /// FindManualSections, its text taken over.
  static EFI_STATUS
  Find (
    const CHAR16    *ManFileName,
    const CHAR16    *Command,
    const CHAR16    *Sections,
    std::u16string  &Text
    )
  {
    // Starts as a non-null pointer that must not be used. A failed search has to set it to null,
    // or TakeText would read through it; that is what the "(null)" checks rely on.
    CHAR16      *Help  = reinterpret_cast<CHAR16 *> (1);
    EFI_STATUS  Status = FindManualSections (ManFileName, Command, Sections, &Help);

    Text = TakeText (Help);
    return Status;
  }

  static std::string
  Ucs2File (
    const std::u16string  &Text
    )
  {
    // The byte order mark, which tells the reader that the file is UCS-2.
    std::string  Bytes = "\xFF\xFE";

    for (char16_t Char : Text) {
      // Low byte first: u'A', 0x0041, becomes 0x41 0x00. The zero bytes are kept because they are
      // appended one character at a time.
      Bytes += static_cast<char> (Char & 0xFF);
      Bytes += static_cast<char> (Char >> 8);
    }

    return Bytes;
  }

  EFI_HANDLE             Volume0 = nullptr;
  EFI_HANDLE             Volume1 = nullptr;
  std::filesystem::path  Folder0;
  std::filesystem::path  Folder1;
  EFI_HII_HANDLE         Package = nullptr;
};

// The same title exists as a file in the current directory, so the text shows which source is
// asked first. The command is found in spite of its different case.
TEST_F (FindManualTest, BuiltInPageComesFromTheCommandsStringPackage) {
  Package = HiiRegisterPackages (&kTestPackageListGuid, nullptr, kTestStringsBlob.Bytes, nullptr);
  ASSERT_NE (Package, nullptr);
  // Ties the command to its page through the package handle and string id, so the package must be
  // registered before.
  ASSERT_EQ (AddCommandEntry (u"mytool", NoCommand, nullptr, 0, u"", FALSE, Package, STR_TEST_TOOL_HELP), EFI_SUCCESS);
  WriteHostFile (Folder0 / "mytool.man", ".TH mytool 0\r\n.SH NAME\r\nfrom the file\r\n");

  std::u16string  Text;
  EXPECT_EQ (Find (u"ShellCommands", u"MyTool", u"NAME", Text), EFI_SUCCESS);
  EXPECT_EQ (Text, u"mytool - built in\r\n") << "the built-in page wins over a file";
  EXPECT_EQ (Find (u"ShellCommands", u"mytool", u"EXAMPLES", Text), EFI_NOT_FOUND);
  EXPECT_EQ (Text, u"(null)");
}

// The command is known just by the protocol on a handle; there is no command entry and no file for
// it. The page it returns goes through the same title and section search as a file.
TEST_F (FindManualTest, DynamicCommandSuppliesItsPage) {
  EFI_SHELL_DYNAMIC_COMMAND_PROTOCOL  Dynamic = { u"dyn", nullptr, DynamicHelp };

  Install ({ { &gEfiShellDynamicCommandProtocolGuid, &Dynamic } });
  std::u16string  Text;
  EXPECT_EQ (Find (u"dyn", u"dyn", nullptr, Text), EFI_SUCCESS);
  EXPECT_EQ (Text, u"dyn - dynamic\r\n");
}

// Covers both encodings and line ends: a file with bare line feeds still yields text with carriage
// returns added.
TEST_F (FindManualTest, ManFilesAlongThePathAndBesideTheShell) {
  WriteHostFile (Folder0 / "tool.man", ".TH tool 0\n.SH NAME\ntool - ascii file\n.SH SYNOPSIS\ntool [-x]\n");
  WriteHostFile (Folder0 / "wide.man", Ucs2File (u".TH wide 0\r\n.SH NAME\r\nwide - ucs-2 file\r\n"));
  WriteHostFile (Folder0 / "foo.man", ".TH bar 0\n.SH NAME\nbar\n.SH SYNOPSIS\nbar\n");
  WriteHostFile (Folder1 / "far.man", ".TH far 0\n.SH NAME\nfar - beside the shell\n");

  std::u16string  Text;
  EXPECT_EQ (Find (u"tool", u"tool", u"SYNOPSIS", Text), EFI_SUCCESS);
  EXPECT_EQ (Text, u"tool [-x]\r\n");
  // The file name may already carry ".man", and the command may be a full path; the title is
  // compared with the bare name.
  EXPECT_EQ (Find (u"tool.man", u"fs0:\\tool.efi", u"NAME", Text), EFI_SUCCESS);
  EXPECT_EQ (Text, u"tool - ascii file\r\n");
  EXPECT_EQ (Find (u"wide", u"wide", nullptr, Text), EFI_SUCCESS);
  EXPECT_EQ (Text, u"wide - ucs-2 file\r\n");
  // Finding foo.man by its file name is not enough, since the title inside has to name the command
  // as well.
  EXPECT_EQ (Find (u"foo", u"foo", u"NAME,SYNOPSIS", Text), EFI_NOT_FOUND) << "the page is titled bar";
  EXPECT_EQ (Text, u"(null)");

  // The file is on the second volume, outside the current directory, so it is not found until the
  // shell's own device path points to that volume.
  EXPECT_EQ (Find (u"far", u"far", nullptr, Text), EFI_NOT_FOUND);
  ShellInfoObject.ShellDevicePath = DpOfHandle (Volume1);
  EXPECT_EQ (Find (u"far", u"far", nullptr, Text), EFI_SUCCESS);
  EXPECT_EQ (Text, u"far - beside the shell\r\n");
  EXPECT_EQ (Find (u"", u"none", nullptr, Text), EFI_NOT_FOUND);
}

// The application's file exists but is no image, so loading it fails. The search reports this as a
// missing page, with no text, whether or not the file name ends in ".man".
TEST_F (FindManualTest, AnApplicationThatDoesNotLoadHasNoPage) {
  WriteHostFile (Folder0 / "junk.efi", "not an image");

  std::u16string  Text;
  EXPECT_EQ (Find (u"junk", u"junk", nullptr, Text), EFI_NOT_FOUND);
  EXPECT_EQ (Find (u"junk.man", u"junk", nullptr, Text), EFI_NOT_FOUND);
  EXPECT_EQ (Text, u"(null)");
}

} // namespace
} // namespace Kov::Test
