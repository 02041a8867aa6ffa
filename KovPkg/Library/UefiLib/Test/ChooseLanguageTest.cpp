/** @file
  Unit tests of the language choice.
**/

#include <Library/MemoryAllocationLib.h>
#include <Library/UefiLib.h>

#include <FakeMachine.h>
#include <FakeUefi.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Kov::Test::FakeUefi;

// Drives ChooseLanguage with tables of cases and checks the code it returns, or null where nothing
// matches. A row supplies the supported list, the kind of list and up to three requests; the
// parameterized body turns these into one variadic call ended by a null. A result is a pool
// string, so the body compares its text and allocation size and then frees it. The fixture holds
// the FakeUefi that supplies the pool, new for each case. Two plain tests at the end cover a null
// list and a failed allocation.
struct LanguageCase {
  const char                  *Label;
  const char                  *Supported;
  bool                        Iso639;
  std::vector<const char *>   Requests;     // at most three
  const char                  *Expected;    // null: no match
};

class ChooseLanguageTest : public ::testing::TestWithParam<LanguageCase> {
protected:
  FakeUefi    Fake;
};

TEST_P (ChooseLanguageTest, ChoosesTheBestSupportedCode) {
  const LanguageCase  &Case = GetParam ();

  // A fourth request would be written past the end of Request, so a longer row stops the test
  // here.
  ASSERT_LE (Case.Requests.size (), 3u);
  // Unused slots stay null and end the argument list early: one request is passed as "fr", null,
  // null, null, and a row without requests starts with the null.
  const char  *Request[3] = { nullptr, nullptr, nullptr };
  for (size_t Index = 0; Index < Case.Requests.size (); Index++) {
    Request[Index] = Case.Requests[Index];
  }

  //
  // The supported list lives in a heap block of its exact size, so that a
  // read past its terminator is caught.
  //
  size_t                   Size = std::strlen (Case.Supported) + 1;
  std::unique_ptr<char[]>  Supported (new char[Size]);
  std::memcpy (Supported.get (), Case.Supported, Size);

  // The last nullptr ends the list when all three slots are in use.
  CHAR8  *Chosen = ChooseLanguage (Supported.get (), Case.Iso639 ? 1 : 0, Request[0], Request[1], Request[2], nullptr);

  if (Case.Expected == nullptr) {
    // The message is streamed only when the check fails, so a null Chosen is not printed as a
    // string.
    EXPECT_EQ (Chosen, nullptr) << Chosen;
  } else {
    // Ends the test before the comparison and the free below use a null pointer.
    ASSERT_NE (Chosen, nullptr);
    EXPECT_STREQ (Chosen, Case.Expected);
    // The copy holds the chosen code alone, not the rest of the list: "fr-FR" takes 6 bytes with
    // its NUL.
    EXPECT_EQ (Fake.LastPoolSize, std::strlen (Case.Expected) + 1);
    PoolFree (Chosen);
  }
}

// A request is expected to match a code that starts with it, and otherwise to lose its last subtag
// and try again. "zh-Hant-TW" is cut to "zh-Hant" and finds the second code; cutting straight to
// "zh" would wrongly give the first. Request order comes before list order, as EarlierRequestWins
// shows.
INSTANTIATE_TEST_SUITE_P (
  Rfc4646,
  ChooseLanguageTest,
  ::testing::Values (
               LanguageCase { "Prefix", "en-US;fr-FR", false, { "fr" }, "fr-FR" },
               LanguageCase { "Exact", "en-US;fr-FR", false, { "fr-FR" }, "fr-FR" },
               LanguageCase { "ShortenedToPrimary", "en-US;fr-FR", false, { "en-GB" }, "en-US" },
               LanguageCase { "ShortenedMatchesFirstCodeWithPrefix", "eng;en-GB", false, { "en-US" }, "eng" },
               LanguageCase { "ShortenedTwice", "zh;zh-Hant", false, { "zh-Hant-TW" }, "zh-Hant" },
               LanguageCase { "OnlyFirstCodeOfRequestCounts", "de-DE;fr-FR", false, { "fr-FR;de-DE" }, "fr-FR" },
               LanguageCase { "SeparatorsSkipped", ";;fr-FR;", false, { "fr" }, "fr-FR" },
               LanguageCase { "ShortenedTakesFirstOfSeveral", "fr-CA;fr-FR", false, { "fr-BE" }, "fr-CA" },
               LanguageCase { "LaterRequestMatches", "en-US;fr-FR", false, { "de-DE", "fr-CA" }, "fr-FR" },
               LanguageCase { "EarlierRequestWins", "en-US;fr-FR", false, { "fr-FR", "en-US" }, "fr-FR" },
               LanguageCase { "CaseSensitive", "en-US", false, { "EN-US" }, nullptr },
               LanguageCase { "NoMatch", "en-US;fr-FR", false, { "de-DE" }, nullptr },
               LanguageCase { "EmptyRequest", "en-US", false, { "" }, nullptr },
               LanguageCase { "NoRequests", "en-US", false, {}, nullptr },
               LanguageCase { "EmptySupportedList", "", false, { "en" }, nullptr }
               ),
  [] (const auto &Info) { return std::string (Info.param.Label); }
  );

// These codes are packed three letters apiece without separators, so matches may start only at
// offsets 0, 3 and so on. "gfr" does occur in "engfra", but at offset 2, and must not match. In
// "engfr" the two-letter tail is too short for "fra" yet equals "fr".
INSTANTIATE_TEST_SUITE_P (
  Iso639,
  ChooseLanguageTest,
  ::testing::Values (
               LanguageCase { "Exact", "engfra", true, { "fra" }, "fra" },
               LanguageCase { "TwoLetters", "engfra", true, { "fr" }, "fra" },
               LanguageCase { "OnlyThreeLettersCompared", "engfra", true, { "frax" }, "fra" },
               LanguageCase { "NoShortening", "engfra", true, { "deu" }, nullptr },
               LanguageCase { "CodesNotRealigned", "engfra", true, { "gfr" }, nullptr },
               LanguageCase { "LaterRequestMatches", "engfra", true, { "deu", "eng" }, "eng" },
               LanguageCase { "TruncatedLastCode", "engfr", true, { "fra" }, nullptr },
               LanguageCase { "TruncatedLastCodeStillMatchesItsPrefix", "engfr", true, { "fr" }, "fr" }
               ),
  [] (const auto &Info) { return std::string (Info.param.Label); }
  );

TEST (ChooseLanguageFailureTest, NullSupportedListIsAnAssertion) {
  FakeUefi  Fake;

  // The expected text is the asserted condition with NULL expanded, so renaming the parameter
  // changes it.
  EXPECT_ASSERTION (ChooseLanguage (nullptr, 0, "en", nullptr), "SupportedLanguages != ((void *) 0)");
}

TEST (ChooseLanguageFailureTest, FailedAllocationGivesNull) {
  FakeUefi  Fake;

  // No allocation succeeds from here on. "en" does match "en-US", so the null comes from the
  // failed copy and not from the search.
  Fake.FailAllocationsAfter (0);
  EXPECT_EQ (ChooseLanguage ("en-US", 0, "en", nullptr), nullptr);
}

} // namespace
