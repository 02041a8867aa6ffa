/** @file
  Tests of the text side of command-line execution: expansion, the pipe and
  escape searches, the classification of the first word, and the
  redirection scan.
**/

#include <Library/BaseLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/ShellCommandLib.h>
#include <Protocol/UnicodeCollation.h>

#include <FakeUefi.h>
#include <HostUnicodeCollation.h>

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "../CommandLineExecution.h"
#include "../ShellVariables.h"
#include "ExecuteFixture.h"

namespace Kov::Test {
namespace {

// Gives each test a fake firmware and a shell with a small fixed set of variables and one alias,
// from which the expected texts in the tables follow.
class CommandLineTest : public ::testing::Test {
protected:
  CommandLineTest ()
  {
    // The protocol has to be installed before the collation is picked. The result is checked with
    // EXPECT because the ASSERT macros return from the function, which a constructor does not
    // allow.
    Fake.InstallProtocol (Fake.CreateHandle (), gEfiUnicodeCollation2ProtocolGuid, &Collation ().Version2);
    EXPECT_EQ (PickCollationForLanguage (), EFI_SUCCESS);
    // The value of a is 9 characters long but holds three references to b, so it grows to 30 when
    // they are expanded in turn. The long name is the opposite case: its reference shrinks to one
    // character.
    Shell.Variables = {
      { u"foo",                    u"bar"        },
      { u"a",                      u"%b%%b%%b%"  },
      { u"b",                      u"0123456789" },
      { u"averyveryverylongname",  u"v"          },
    };
    Shell.Aliases = {
      { u"dir", u"ls" },
    };
  }

  ~CommandLineTest () override
  {
    // This body runs before the members are destroyed, so Fake and Shell still exist during the
    // clean-up.
    Shell.PopScript ();
    FreeCommandLibState ();
  }

  /// The collation protocol stays chosen by the command library between
  /// tests, so one instance serves them all.
  static Host::UnicodeCollation &
  Collation ()
  {
    static Host::UnicodeCollation  Instance;

    return Instance;
  }

  // Declared before Shell, so the fake firmware is built first and destroyed last.
  FakeUefi      Fake;
  ExecuteShell  Shell;
};

struct EXPANSION_CASE {
  const char16_t    *Line;
  const char16_t    *Expanded;
};

// Defined names are replaced and undefined ones vanish, after which outer blanks are trimmed: echo
// %abc% becomes echo, while the two blanks inside "x %abc% y" both stay. Text between percent
// signs that is no valid name, such as 1x or a-b, is left alone. A caret before a percent sign is
// removed and keeps the sign literal, but a doubled caret passes through unchanged.
TEST_F (CommandLineTest, ExpansionReplacesVariablesAliasesAndHelpRequests) {
  // An alias is replaced as the first word of the line. A later word that begins with -?, quoted
  // or not, puts help in front of the whole line; a question mark inside a word does not, and
  // neither does -? standing alone as the first word.
  const EXPANSION_CASE  Cases[] = {
    { u"  echo  x  ",                    u"echo  x"                          },
    { u"echo %foo%",                     u"echo bar"                         },
    { u"echo x%foo%y%foo%",              u"echo xbarybar"                    },
    { u"echo ^%foo^%",                   u"echo %foo%"                       },
    { u"echo ^%foo%",                    u"echo %foo%"                       },
    { u"echo ^^%foo^%",                  u"echo ^^%foo%"                     },
    { u"echo %abc% x",                   u"echo  x"                          },
    { u"echo %abc%",                     u"echo"                             },
    { u"echo \"%abc%\"",                 u"echo \"\""                        },
    { u"echo \"x %abc% y\"",             u"echo \"x  y\""                    },
    { u"echo %%",                        u"echo %%"                          },
    { u"echo %1x%",                      u"echo %1x%"                        },
    { u"echo %a-b%",                     u"echo %a-b%"                       },
    { u"echo %foo",                      u"echo %foo"                        },
    { u"echo %_x1%y",                    u"echo y"                           },
    { u"echo %averyveryverylongname%",   u"echo v"                           },
    // A value may bring references of its own that outgrow the first
    // estimate of the line's size; nothing of the line may be lost.
    { u"echo %a% end",                   u"echo 012345678901234567890123456789 end" },
    { u"dir -a",                         u"ls -a"                            },
    { u"dir",                            u"ls"                               },
    { u"ls -?",                          u"help ls -?"                       },
    { u"ls -a -?x",                      u"help ls -a -?x"                   },
    { u"ls \"-?\"",                      u"help ls \"-?\""                   },
    { u"ls a?b",                         u"ls a?b"                           },
    { u"-?",                             u"-?"                               },
  };

  for (const auto &Case : Cases) {
    EXPECT_EQ (ExecuteShell::Expand (Case.Line), Case.Expanded) << "line: " << testing::PrintToString (std::u16string (Case.Line));
  }
}

TEST_F (CommandLineTest, ExpansionReplacesLoopVariablesOfTheRunningScript) {
  // The loop variable's name includes its leading percent sign and needs no closing one. With a
  // caret before it, the same text stays as %i.
  Shell.PushScriptWithLoopVariable (u"%i", u"seven");
  EXPECT_EQ (ExecuteShell::Expand (u"echo %i ^%i %foo%"), u"echo seven %i bar");
}

// Trimming leaves no first word at all, so alias and help handling must cope with an empty line.
TEST_F (CommandLineTest, ExpansionOfAnEmptyLineIsEmpty) {
  EXPECT_EQ (ExecuteShell::Expand (u"   "), u"");
}

struct PIPE_CASE {
  const char16_t    *Line;
  bool              HasPipe;
};

TEST_F (CommandLineTest, PipesCountOnlyOutsideQuotesAndUnescaped) {
  // An escaped quote opens no quoted part, so the pipe in a ^"|" b counts. Quoting must be
  // followed across several pairs: in "a|b" "|" both pipes are hidden, while in a "|" | b the
  // second one is not.
  const PIPE_CASE  Cases[] = {
    { u"a | b",           true  },
    { u"a",               false },
    { u"a ^| b",          false },
    { u"a \"|\" b",       false },
    { u"a \"|\" | b",     true  },
    { u"\"a|b|c\" d",     false },
    { u"\"a|b\" \"|\"",   false },
    { u"a \"b\" | c",     true  },
    { u"a ^\"|\" b",      true  },
    { u"\"x\" y | z",     true  },
  };

  for (const auto &Case : Cases) {
    // BOOLEAN is an 8-bit integer, so the cast makes both sides compare and print as true or
    // false.
    EXPECT_EQ ((bool)LineHasUnquotedPipe (Case.Line), Case.HasPipe) << testing::PrintToString (std::u16string (Case.Line));
  }
}

TEST_F (CommandLineTest, EscapedSearchesSkipWhatACaretHides) {
  const CHAR16  *Text = u"a^bbc";

  // The caret at index 1 hides the b at index 2, so the match is the next b at index 3.
  EXPECT_EQ (FindUnescapedText (Text, u"b"), Text + 3);
  EXPECT_EQ (FindUnescapedText (u"^b", u"b"), nullptr);
  EXPECT_EQ (FindUnescapedText (Text, u"a"), Text);
  EXPECT_EQ (FindUnescapedText (Text, u"x"), nullptr);
  EXPECT_EQ (FindUnescapedText (u"", u"x"), nullptr);

  const CHAR16  *Pipes = u"a^|b|c";

  // The pipe at index 2 is escaped, so the one at index 4 is found. The order of the characters in
  // the set has no influence: c| gives the same place, because that pipe comes before the c at
  // index 5.
  EXPECT_EQ (FindFirstOfChars (Pipes, u"|", u'^'), Pipes + 4);
  EXPECT_EQ (FindFirstOfChars (Pipes, u"c|", u'^'), Pipes + 4);
  // Unlike FindUnescapedText, which returns null, this search returns the terminator when nothing
  // matches, so its result can be read without a null check. A caret at the end of the text is no
  // match even when the set contains it, and the search must not step over the terminator behind
  // it.
  EXPECT_EQ (*FindFirstOfChars (u"abc", u"|", u'^'), u'\0');
  EXPECT_EQ (*FindFirstOfChars (u"ab^", u"|^", u'^'), u'\0');
}

struct TRIM_CASE {
  const char16_t    *Text;
  const char16_t    *Trimmed;
};

TEST_F (CommandLineTest, TrimRemovesOuterBlanksOnly) {
  // Only the space character counts as a blank here; the tab in the last row stays.
  const TRIM_CASE  Cases[] = {
    { u"",          u""      },
    { u"   ",       u""      },
    { u" a b ",     u"a b"   },
    { u"a",         u"a"     },
    { u"\ta ",      u"\ta"   },
  };

  for (const auto &Case : Cases) {
    // Trimming changes the text in place, so each row works on its own writable copy.
    std::u16string  Buffer (Case.Text);
    CHAR16          *Text = Buffer.data ();

    TrimBlanks (&Text);
    EXPECT_EQ (std::u16string (Text), Case.Trimmed);
    // The pointer must not move: leading blanks go by shifting the text down, so a caller that
    // owns the buffer can still free it through the same pointer.
    EXPECT_EQ (Text, Buffer.data ());
  }
}

TEST_F (CommandLineTest, FirstWordsAreClassified) {
  // A map change is a single word whose only colon is its last character. Text after the colon, a
  // blank inside, or a second colon each make the word unknown.
  EXPECT_EQ (ClassifyCommandWord (u"fs0:"), CommandTypeMapChange);
  EXPECT_EQ (ClassifyCommandWord (u"FS12:"), CommandTypeMapChange);
  EXPECT_EQ (ClassifyCommandWord (u"fs0:x"), CommandTypeUnknown);
  EXPECT_EQ (ClassifyCommandWord (u"a b:"), CommandTypeUnknown);
  EXPECT_EQ (ClassifyCommandWord (u"a:b:"), CommandTypeUnknown);
  EXPECT_EQ (ClassifyCommandWord (u"nothing"), CommandTypeUnknown);
  // Flow-control words are recognised in any mix of upper and lower case.
  EXPECT_TRUE (IsFlowControlCommand (u"GoTo"));
  EXPECT_TRUE (IsFlowControlCommand (u"endfor"));
  EXPECT_FALSE (IsFlowControlCommand (u"echo"));
}

TEST_F (CommandLineTest, CommandStatusesBecomeErrorStatuses) {
  // Shell statuses are small numbers without the high error bit of an EFI_STATUS: not found is 14
  // in one and 14 with that bit set in the other. Success has to stay zero and must not gain the
  // bit.
  EXPECT_EQ (ShellStatusToStatus (SHELL_SUCCESS), EFI_SUCCESS);
  EXPECT_EQ (ShellStatusToStatus (SHELL_NOT_FOUND), EFI_NOT_FOUND);
  EXPECT_EQ (ShellStatusToStatus (SHELL_ABORTED), EFI_ABORTED);
}

TEST_F (CommandLineTest, LastErrorHoldsTheCommandStatusInHexadecimal) {
  ShellRecordLastError (SHELL_NOT_FOUND);
  for (const char16_t *Name : { u"lasterror", u"debuglasterror" }) {
    // Both names must hold the same text after one call, and they are read from the fake store
    // directly, not through the shell's cache.
    const FakeUefi::Variable  *Variable = Fake.FindVariable (Name, SHELL_ENV_VENDOR_GUID);

    ASSERT_NE (Variable, nullptr);
    // The length comes from the stored size, so this also checks that no terminator is stored: 0xE
    // takes exactly 6 bytes.
    EXPECT_EQ (std::u16string (reinterpret_cast<const char16_t *>(Variable->Data.data ()), Variable->Data.size () / 2), u"0xE");
    EXPECT_EQ (Variable->Attributes, (UINT32)SHELL_VAR_VOLATILE_ATTRIBUTES);
  }

  ShellRecordLastError (SHELL_SUCCESS);
  // The second status is read from the cache, which must follow the new value and not keep the 0xE
  // of the first call.
  const SHELL_VAR_NODE  *Cached = FindCachedShellVar (u"lasterror");

  ASSERT_NE (Cached, nullptr);
  EXPECT_EQ (std::u16string (Cached->Value), u"0x0");
  // The cache is global, so it is emptied for the next test. Cached points into it and must not be
  // used after this.
  FreeShellVarList (&mShellVarCache);
}

//
// The redirection scan.
//

struct TARGET {
  // File and Variable exclude each other; both null means that the stream is not redirected.
  const char16_t    *File;
  const char16_t    *Variable;
  bool              Append;
  bool              Unicode;
};

// The two flags carry no meaning here, because ExpectTarget compares them only when a target is
// named.
constexpr TARGET  kNone = { nullptr, nullptr, false, true };

// For a row with an error status only the status is checked, so its Runs is null and its targets
// are mere fillers.
struct REDIRECTION_CASE {
  const char16_t    *Line;
  EFI_STATUS        Status;
  const char16_t    *Runs;  ///< the line that runs, cut before the first token
  TARGET            In;
  TARGET            Out;
  TARGET            Err;
};

// Makes names comparable by content: two pointers would compare by address, and a null pointer
// cannot become a string, so it turns into an empty optional.
std::optional<std::u16string>
Text (
  const CHAR16  *Name
  )
{
  return (Name == nullptr) ? std::nullopt : std::optional<std::u16string>(Name);
}

void
ExpectTarget (
  const SHELL_REDIRECT_TARGET  &Actual,
  const TARGET                 &Expected,
  const char                   *Stream
  )
{
  SCOPED_TRACE (Stream);
  EXPECT_EQ (Text (Actual.FileName), Text (Expected.File));
  EXPECT_EQ (Text (Actual.VarName), Text (Expected.Variable));
  // Append and Unicode are compared only for a stream that the row redirects, so the scan may
  // leave either value in an unused target.
  if ((Expected.File != nullptr) || (Expected.Variable != nullptr)) {
    EXPECT_EQ ((bool)Actual.Append, Expected.Append);
    EXPECT_EQ ((bool)Actual.Unicode, Expected.Unicode);
  }
}

TEST_F (CommandLineTest, RedirectionTokensNameStreamTargetAppendAndEncoding) {
  // A token is made of the stream (< for input, > or 1> for output, 2> for errors), a doubled > to
  // append, and a suffix: a clears Unicode, v names a variable. Percent signs around a variable
  // name are dropped, so %x% means x, and %% leaves no name and is refused. The > at the very end
  // of a line is no token, while the same sign with blanks behind it lacks its target. Targets are
  // compared without regard to case. The row connect -r is refused although ls > a is accepted, so
  // the command matters too.
  const REDIRECTION_CASE  Cases[] = {
    { u"ls",                 EFI_SUCCESS, u"ls",            kNone, kNone, kNone },
    { u"ls > a.txt",         EFI_SUCCESS, u"ls",            kNone, { u"a.txt", nullptr, false, true }, kNone },
    { u"ls 1> a",            EFI_SUCCESS, u"ls",            kNone, { u"a", nullptr, false, true }, kNone },
    { u"ls >a a",            EFI_SUCCESS, u"ls",            kNone, { u"a", nullptr, false, false }, kNone },
    { u"ls 1>a a",           EFI_SUCCESS, u"ls",            kNone, { u"a", nullptr, false, false }, kNone },
    { u"ls >> a",            EFI_SUCCESS, u"ls",            kNone, { u"a", nullptr, true, true }, kNone },
    { u"ls 1>> a",           EFI_SUCCESS, u"ls",            kNone, { u"a", nullptr, true, true }, kNone },
    { u"ls >>a a",           EFI_SUCCESS, u"ls",            kNone, { u"a", nullptr, true, false }, kNone },
    { u"ls 1>>a a",          EFI_SUCCESS, u"ls",            kNone, { u"a", nullptr, true, false }, kNone },
    { u"ls 2> e",            EFI_SUCCESS, u"ls",            kNone, kNone, { u"e", nullptr, false, true } },
    { u"ls 2>a e",           EFI_SUCCESS, u"ls",            kNone, kNone, { u"e", nullptr, false, false } },
    { u"ls 2>> e",           EFI_SUCCESS, u"ls",            kNone, kNone, { u"e", nullptr, true, true } },
    { u"ls >v x",            EFI_SUCCESS, u"ls",            kNone, { nullptr, u"x", false, true }, kNone },
    { u"ls 1>v x",           EFI_SUCCESS, u"ls",            kNone, { nullptr, u"x", false, true }, kNone },
    { u"ls >>v x",           EFI_SUCCESS, u"ls",            kNone, { nullptr, u"x", true, true }, kNone },
    { u"ls 1>>v x",          EFI_SUCCESS, u"ls",            kNone, { nullptr, u"x", true, true }, kNone },
    { u"ls 2>v x",           EFI_SUCCESS, u"ls",            kNone, kNone, { nullptr, u"x", false, true } },
    { u"ls 2>>v x",          EFI_SUCCESS, u"ls",            kNone, kNone, { nullptr, u"x", true, true } },
    { u"ls >v %x%",          EFI_SUCCESS, u"ls",            kNone, { nullptr, u"x", false, true }, kNone },
    { u"ls < in",            EFI_SUCCESS, u"ls",            { u"in", nullptr, false, true }, kNone, kNone },
    { u"ls <a in",           EFI_SUCCESS, u"ls",            { u"in", nullptr, false, false }, kNone, kNone },
    { u"ls <v x",            EFI_SUCCESS, u"ls",            { nullptr, u"x", false, true }, kNone, kNone },
    { u"ls -a > \"a b.txt\"", EFI_SUCCESS, u"ls -a",        kNone, { u"a b.txt", nullptr, false, true }, kNone },
    { u"echo \"x > y\"",     EFI_SUCCESS, u"echo \"x > y\"", kNone, kNone, kNone },
    { u"echo \"a\" > b",     EFI_SUCCESS, u"echo \"a\"",    kNone, { u"b", nullptr, false, true }, kNone },
    { u"ls >",               EFI_SUCCESS, u"ls >",          kNone, kNone, kNone },
    { u"ls 2>> e > o < i",   EFI_SUCCESS, u"ls",            { u"i", nullptr, false, true }, { u"o", nullptr, false, true },
      { u"e", nullptr, true, true } },
    // The standard-output variable tokens are alternatives: the first one
    // found wins.
    { u"ls >>v a >v b",      EFI_SUCCESS, u"ls",            kNone, { nullptr, u"a", true, true }, kNone },
    // A token given twice is redundant.
    { u"ls > a > b",         EFI_NOT_FOUND,         nullptr, kNone, kNone, kNone },
    { u"ls 2> a 2> b",       EFI_NOT_FOUND,         nullptr, kNone, kNone, kNone },
    // Two targets of one kind, or of both kinds, for one stream.
    { u"ls > a >> b",        EFI_INVALID_PARAMETER, nullptr, kNone, kNone, kNone },
    { u"ls > a >v b",        EFI_INVALID_PARAMETER, nullptr, kNone, kNone, kNone },
    { u"ls < a <a b",        EFI_INVALID_PARAMETER, nullptr, kNone, kNone, kNone },
    // One target for two streams.
    { u"ls > a 2> A",        EFI_INVALID_PARAMETER, nullptr, kNone, kNone, kNone },
    { u"ls > a < a",         EFI_INVALID_PARAMETER, nullptr, kNone, kNone, kNone },
    { u"ls 2> a < a",        EFI_INVALID_PARAMETER, nullptr, kNone, kNone, kNone },
    { u"ls >v x <v x",       EFI_INVALID_PARAMETER, nullptr, kNone, kNone, kNone },
    { u"ls >v x 2>v X",      EFI_INVALID_PARAMETER, nullptr, kNone, kNone, kNone },
    { u"ls 2>v x <v x",      EFI_INVALID_PARAMETER, nullptr, kNone, kNone, kNone },
    // No target.
    { u"ls >  ",             EFI_INVALID_PARAMETER, nullptr, kNone, kNone, kNone },
    { u"ls >v %% x",         EFI_INVALID_PARAMETER, nullptr, kNone, kNone, kNone },
    { u"connect -r > a",     EFI_INVALID_PARAMETER, nullptr, kNone, kNone, kNone },
  };

  for (const auto &Case : Cases) {
    SCOPED_TRACE (testing::PrintToString (std::u16string (Case.Line)));
    // Left without a value on purpose of the check below: the scan has to fill it in on failure as
    // well, because RedirectionFree runs for each row.
    SHELL_REDIRECTION  Redirection;
    EFI_STATUS         Status = RedirectionScan (Case.Line, &Redirection);

    EXPECT_EQ (Status, Case.Status);
    if (!EFI_ERROR (Status)) {
      // In ls > a.txt the offset is 2, so the blank before the token is cut as well. In a row
      // without a token, an offset at the end of the line keeps the whole line.
      EXPECT_EQ (std::u16string (Case.Line).substr (0, Redirection.CutOffset), std::u16string (Case.Runs));
      ExpectTarget (Redirection.In, Case.In, "in");
      ExpectTarget (Redirection.Out, Case.Out, "out");
      ExpectTarget (Redirection.Err, Case.Err, "err");
    }

    RedirectionFree (&Redirection);
  }
}

} // namespace
} // namespace Kov::Test
