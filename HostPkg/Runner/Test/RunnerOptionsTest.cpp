/** @file
  The command line of vorl-host, and the application's command line that it
  builds: what the shell's splitter takes apart again must be the
  arguments that were given.
**/

#include "RunnerOptions.h"

#include <gtest/gtest.h>

namespace Kov::Host::Test {

namespace {

/// The shell's rules for cutting a command line (quotes stripped): blanks
/// separate, a quoted section keeps its blanks, '^' takes the next
/// character as it is, quotes go.
std::vector<std::u16string>
SplitLikeTheShell (
  const std::u16string  &Line
  )
{
  std::vector<std::u16string>  Arguments;
  size_t                       Index = 0;

  for ( ; ;) {
    // A run of blanks separates like a single one. Only the space counts as a blank, so the tab in
    // "and\ttab" stays inside its argument.
    while ((Index < Line.size ()) && (Line[Index] == u' ')) {
      Index++;
    }

    // Blanks at the end of the line yield no empty argument; an empty argument has to be written
    // as a pair of quotes.
    if (Index == Line.size ()) {
      return Arguments;
    }

    std::u16string  Argument;
    bool            Quoted = false;
    // An argument begins at any character but a blank, even a quote. For "" both quotes are
    // dropped, nothing is collected, and the empty string still goes into the list.
    while ((Index < Line.size ()) && (Quoted || (Line[Index] != u' '))) {
      // The caret is looked at before the quote, so ^" gives a plain quote and leaves Quoted
      // alone, inside a quoted section as well. A caret that ends the line has nothing to take and
      // is kept as itself.
      if ((Line[Index] == u'^') && (Index + 1 < Line.size ())) {
        Argument.push_back (Line[Index + 1]);
        Index += 2;
        continue;
      }

      if (Line[Index] == u'"') {
        Quoted = !Quoted;
      } else {
        Argument.push_back (Line[Index]);
      }

      Index++;
    }

    // While Quoted is set the loop stops only at the end of the line, so a quote still open here
    // was never closed.
    EXPECT_FALSE (Quoted) << "an unclosed quote";
    Arguments.push_back (Argument);
  }
}

TEST (RunnerOptionsTest, CommandLinesThatRun)
{
  RUNNER_OPTIONS  Options;
  std::string     Error;

  // Mixes both spellings of a value, "--fs a" and "--blk=disk.img". The second "--fs" group after
  // App.efi checks that parsing of options ends at the application's name.
  ASSERT_TRUE (ParseRunnerOptions ({ "--fs", "a", "--blk=disk.img", "--fs", "b", "--var-store", "vars", "--keys", "k",
                                     "--screen", "s", "--debug-log=d", "--driver", "x.efi", "--driver", "y.efi",
                                     "--headless", "--strict", "--firmware-revision", "0x10002", "--firmware-vendor",
                                     "Acme \xC3\xA9", "App.efi", "--fs", "-x", "" },
                                   Options, Error)) << Error;

  // Folders and images share one list in the order given: a, disk.img, b. A count of 3 also shows
  // that the "--fs" behind App.efi was not taken as storage.
  ASSERT_EQ (Options.Storage.size (), 3U);
  EXPECT_EQ (Options.Storage[0].Kind, STORAGE_KIND::Folder);
  EXPECT_EQ (Options.Storage[0].Path, "a");
  EXPECT_EQ (Options.Storage[1].Kind, STORAGE_KIND::BlockImage);
  EXPECT_EQ (Options.Storage[1].Path, "disk.img");
  EXPECT_EQ (Options.Storage[2].Path, "b");
  EXPECT_EQ (Options.VariableStore, "vars");
  EXPECT_EQ (Options.KeyScript, "k");
  EXPECT_EQ (Options.ScreenFile, "s");
  EXPECT_EQ (Options.DebugLog, "d");
  EXPECT_EQ (Options.Drivers, (std::vector<std::string> { "x.efi", "y.efi" }));
  EXPECT_EQ (Options.Console, CONSOLE_CHOICE::Headless);
  EXPECT_TRUE (Options.Strict);
  EXPECT_EQ (Options.FirmwareRevision, 0x10002U);
  EXPECT_EQ (Options.FirmwareVendor, u"Acme \u00E9");
  EXPECT_EQ (Options.Application, "App.efi");
  EXPECT_EQ (Options.Arguments, (std::vector<std::string> { "--fs", "-x", "" }));

  // Options still holds the first command line here. The arguments must be exactly "1", so nothing
  // of the earlier three may survive a new parse. The "--" lets an application's name begin with a
  // dash.
  ASSERT_TRUE (ParseRunnerOptions ({ "--", "-odd.efi", "1" }, Options, Error)) << Error;
  EXPECT_EQ (Options.Application, "-odd.efi");
  EXPECT_EQ (Options.Arguments, std::vector<std::string> { "1" });

  // Asking for help succeeds without an application, where an empty command line is refused.
  ASSERT_TRUE (ParseRunnerOptions ({ "--help" }, Options, Error));
  EXPECT_TRUE (Options.Help);
}

TEST (RunnerOptionsTest, CommandLinesThatAreRefused)
{
  // The message is compared as a whole, so rewording one in the parser means changing it here too.
  // 0x100000000 is the first value that no longer fits 32 bits.
  struct {
    std::vector<std::string>    Arguments;
    const char                  *Error;
  } const  kCases[] = {
    { {}, "no application to run" },
    { { "--fs", "a" }, "no application to run" },
    { { "--fs" }, "--fs needs DIR" },
    { { "--fs=", "App.efi" }, "--fs needs DIR" },
    { { "--bogus", "App.efi" }, "unknown option --bogus" },
    { { "--strict=yes", "App.efi" }, "--strict takes no value" },
    { { "--headless", "--terminal", "App.efi" }, "--headless and --terminal exclude each other" },
    { { "--var-store", "a", "--var-store", "b", "App.efi" }, "--var-store is given twice" },
    { { "--firmware-revision", "0x100000000", "App.efi" }, "--firmware-revision takes a 32-bit number, not '0x100000000'" },
    { { "--firmware-revision", "12a", "App.efi" }, "--firmware-revision takes a 32-bit number, not '12a'" },
    { { "--firmware-revision", "-1", "App.efi" }, "--firmware-revision takes a 32-bit number, not '-1'" },
  };

  for (const auto &Case : kCases) {
    // Fresh for each case, so that an option seen in one refused line cannot count as given in the
    // next.
    RUNNER_OPTIONS  Options;
    std::string     Error;

    EXPECT_FALSE (ParseRunnerOptions (Case.Arguments, Options, Error)) << Case.Error;
    EXPECT_EQ (Error, Case.Error);
  }
}

// Round trip: BuildCommandLine quotes and escapes, SplitLikeTheShell undoes it, and the result
// must equal the input converted to UTF-16. The cases cover what the splitter treats specially:
// blanks, quotes, carets, and an empty argument.
TEST (RunnerOptionsTest, TheShellGetsBackTheArgumentsGiven)
{
  const std::vector<std::vector<std::string>>  kCases = {
    {},
    { "one", "two" },
    { "with blank", "and\ttab" },
    { "" },
    { "a\"b", "\"", "^", "^^\"", "end^" },
    { "\"quoted blank\"", "caret ^ blank" },
    { "-nomap", "-delay", "3" },
    { "\xC3\xA9t\xC3\xA9", "\xF0\x9F\x98\x80" },
  };

  for (const std::vector<std::string> &Arguments : kCases) {
    std::u16string               Line  = BuildCommandLine ("Probe App.efi", Arguments);
    std::vector<std::u16string>  Split = SplitLikeTheShell (Line);

    // One more than the arguments, for the application's name. It must stop the test on a
    // mismatch, since the loop below indexes Split by the number of arguments.
    ASSERT_EQ (Split.size (), Arguments.size () + 1);
    EXPECT_EQ (Split[0], u"Probe App.efi");
    for (size_t Index = 0; Index < Arguments.size (); Index++) {
      EXPECT_EQ (Split[Index + 1], Utf16FromUtf8 (Arguments[Index])) << Arguments[Index];
    }
  }

  // The round trip would accept any equivalent spelling; this pins the exact one. A blank brings
  // quotes around the argument, a quote without a blank gets only a caret, and a plain name stays
  // bare.
  EXPECT_EQ (BuildCommandLine ("App.efi", { "x y", "a\"b" }), u"App.efi \"x y\" a^\"b");
}

TEST (RunnerOptionsTest, Utf8DecodingReplacesWhatIsNotWellFormed)
{
  // Each malformed sequence here gives a single U+FFFD, even one of three bytes such as the
  // encoded surrogate. The literal "\xFF" "a" is in two pieces because a hex escape would
  // otherwise swallow the a.
  struct {
    const char        *Text;
    std::u16string    Expected;
  } const  kCases[] = {
    { "plain", u"plain" },
    { "\xC3\xA9", u"\u00E9" },
    { "\xE2\x82\xAC", u"\u20AC" },
    { "\xF0\x9F\x98\x80", u"\U0001F600" },
    { "\xC0\xAF", u"\uFFFD" },             // overlong '/'
    { "\xED\xA0\x80", u"\uFFFD" },         // an encoded surrogate
    { "\xE2\x82", u"\uFFFD" },             // cut short
    { "\xFF" "a", u"\uFFFDa" },
    { "\x80", u"\uFFFD" },
  };

  for (const auto &Case : kCases) {
    EXPECT_EQ (Utf16FromUtf8 (Case.Text), Case.Expected) << Case.Text;
  }
}

} // namespace

} // namespace Kov::Host::Test
