/** @file
  Unit tests of the English collation protocols, called through their
  tables as the images call them.
**/

#include <HostUnicodeCollation.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

using Kov::Host::UnicodeCollation;

// Checks the collation routines by running arrays of cases through the function pointers of a
// UnicodeCollation that gtest builds anew for each test. The first test compares pointers between
// the two tables; the later ones call through Version2 alone. The loops report a failing case by
// its index, computed as the distance of Case from the start of the array, so Case must stay a
// reference and not become a copy. Output buffers are pre-filled with known characters, so that
// what a routine wrote can be told from what it left alone.
int
Sign (
  INTN  Value
  )
{
  // Each comparison yields 0 or 1, so -68 becomes 0 - 1 = -1. StriColl returns a difference of
  // characters, of which only the sign matters here.
  return (Value > 0) - (Value < 0);
}

class CollationTest : public ::testing::Test {
protected:
  UnicodeCollation                Collation;
  EFI_UNICODE_COLLATION_PROTOCOL  *Protocol = &Collation.Version2;
};

TEST_F (CollationTest, TablesShareRoutinesAndNameTheirLanguages) {
  EXPECT_STREQ (Collation.Original.SupportedLanguages, "eng");
  EXPECT_STREQ (Collation.Version2.SupportedLanguages, "en");
  // Equal pointers let the results that later tests get through Version2 stand for Original too.
  EXPECT_EQ (Collation.Original.StriColl, Collation.Version2.StriColl);
  EXPECT_EQ (Collation.Original.MetaiMatch, Collation.Version2.MetaiMatch);
  EXPECT_EQ (Collation.Original.StrToFat, Collation.Version2.StrToFat);
  EXPECT_EQ (Collation.Original.StriColl (&Collation.Original, u"ABC", u"abc"), 0);
}

TEST_F (CollationTest, StriCollOrdersWithoutRegardToCase) {
  struct CASE {
    const CHAR16    *Left;
    const CHAR16    *Right;
    int             Sign;
  };
  // The expected signs follow from the first differing upper-case forms: "abc" against "abcd"
  // gives 0 - 0x44, and "a_" against "aZ" gives 0x5F - 0x5A = 5. U+00FF maps up to U+0178, so that
  // pair is equal, while the Greek pair keeps its distance of 0x20.
  const CASE  Cases[] = {
    { u"",           u"",           0  },
    { u"abc",        u"ABC",        0  },
    { u"FS0:",       u"fs0:",       0  },
    { u"a",          u"b",          -1 },
    { u"B",          u"a",          1  },
    { u"abc",        u"abcd",       -1 },  // a prefix sorts first
    { u"abcd",       u"ABC",        1  },
    { u"",           u"a",          -1 },
    { u"Zebra",      u"apple",      1  },  // letters, not code points of mixed case
    { u"a_",         u"aZ",         1  },  // '_' sits after the upper-case letters
    { u"\u00E9t\u00E9", u"\u00C9T\u00C9", 0 },  // Latin-1
    { u"\u0161",     u"\u0160",     0  },  // Latin Extended-A
    { u"\u00FF",     u"\u0178",     0  },  // y with diaeresis crosses the blocks
    { u"\u03B1",     u"\u0391",     1  },  // Greek has no case here: exact order
  };
  for (const CASE &Case : Cases) {
    EXPECT_EQ (Sign (Protocol->StriColl (Protocol, Case.Left, Case.Right)), Case.Sign)
      << "case " << (&Case - Cases);
    // Swapping the arguments must flip the sign and leave 0 as it is, as a consistent sort order
    // requires.
    EXPECT_EQ (Sign (Protocol->StriColl (Protocol, Case.Right, Case.Left)), -Case.Sign)
      << "reversed case " << (&Case - Cases);
  }
}

TEST_F (CollationTest, StriCollTreatsNullAsEmpty) {
  EXPECT_EQ (Protocol->StriColl (Protocol, nullptr, u""), 0);
  EXPECT_LT (Protocol->StriColl (Protocol, nullptr, u"a"), 0);
  EXPECT_GT (Protocol->StriColl (Protocol, u"a", nullptr), 0);
}

TEST_F (CollationTest, MetaiMatch) {
  struct CASE {
    const CHAR16    *String;
    const CHAR16    *Pattern;
    bool            Matches;
  };
  // For "abcabd" against "*abd", the first try fails at 'c' against 'd'; the matcher returns to
  // the pattern after the star, moves its start on one character at a time, and succeeds from the
  // second 'a'. In "a[" the string ends before the set is examined, so the result comes from the
  // check for leftover pattern, not from the search for a closing bracket.
  const CASE  Cases[] = {
    { u"",              u"",            true  },
    { u"",              u"*",           true  },
    { u"",              u"**",          true  },
    { u"",              u"?",           false },
    { u"a",             u"",            false },
    { u"NUL",           u"nul",         true  },
    { u"nul",           u"NUL",         true  },
    { u"null",          u"NUL",         false },
    { u"a.txt",         u"*.txt",       true  },
    { u"b.TXT",         u"*.txt",       true  },
    { u"c.bin",         u"*.txt",       false },
    { u".txt",          u"*.txt",       true  },
    { u"a.txt.bak",     u"*.txt",       false },
    { u"abcabd",        u"*abd",        true  },  // needs the retry after a partial match
    { u"aaaaaaaaab",    u"*a*a*a*b",    true  },
    { u"aaaaaaaaaa",    u"*a*a*a*b",    false },
    { u"Boot0001",      u"Boot????",    true  },
    { u"Boot001",       u"Boot????",    false },
    { u"Boot0001",      u"Boot*",       true  },
    { u"abc",           u"a*c",         true  },
    { u"ac",            u"a*c",         true  },
    { u"ab",            u"a*c",         false },
    { u"x",             u"[xyz]",       true  },
    { u"Y",             u"[xyz]",       true  },
    { u"w",             u"[xyz]",       false },
    { u"m",             u"[a-z]",       true  },
    { u"M",             u"[a-z]",       true  },
    { u"5",             u"[a-z]",       false },
    { u"5",             u"[0-9a-f]",    true  },
    { u"E",             u"[0-9a-f]",    true  },
    { u"g",             u"[0-9a-f]",    false },
    { u"-",             u"[a-]",        true  },  // a '-' before ']' is a member
    { u"a",             u"[a-]",        true  },
    { u"b",             u"[z-a]",       false },  // an empty range
    { u"fs1:",          u"fs[0-9]:",    true  },
    { u"file7.efi",     u"*[0-9].EFI",  true  },
    { u"x",             u"[]",          false },  // the empty set
    { u"\u00E9",        u"\u00C9",      true  },
    // Unclosed sets never match and never read past the pattern's end.
    { u"a",             u"[a",          false },
    { u"a",             u"[a-",         false },
    { u"ab",            u"*[b",         false },
    { u"a",             u"a[",          false },
  };
  for (const CASE &Case : Cases) {
    // The cast makes any nonzero BOOLEAN true before it is compared with a bool.
    EXPECT_EQ ((bool)Protocol->MetaiMatch (Protocol, Case.String, Case.Pattern), Case.Matches)
      << "case " << (&Case - Cases);
  }

  EXPECT_FALSE (Protocol->MetaiMatch (Protocol, nullptr, u"*"));
  EXPECT_FALSE (Protocol->MetaiMatch (Protocol, u"a", nullptr));
}

// There is no time limit in the test itself: a matcher that backtracked into every star would show
// up as a run that does not finish in reasonable time.
TEST_F (CollationTest, MetaiMatchStaysFastOnManyStars) {
  std::u16string  String (2000, u'a');
  std::u16string  Pattern;
  for (int Index = 0; Index < 200; Index++) {
    Pattern += u"*a";
  }

  // The final 'b' occurs nowhere in the string, so the match must fail, but only after the last
  // star has tried its remaining start positions. The 200 stars first take one 'a' each; the
  // retries then move only the last one.
  Pattern += u"b";
  EXPECT_FALSE (Protocol->MetaiMatch (Protocol, String.c_str (), Pattern.c_str ()));
}

TEST_F (CollationTest, StrUprAndStrLwrConvertInPlace) {
  struct CASE {
    const CHAR16    *Mixed;
    const CHAR16    *Upper;
    const CHAR16    *Lower;
  };
  // The rows probe the edges of the case blocks. U+00D7, U+00F7, U+00DF and U+0138 lie outside
  // them and stay unchanged. Upper case is even at U+0100 but odd at U+0139, so parity has to be
  // counted from the start of each block.
  const CASE  Cases[] = {
    { u"",                     u"",                     u""                     },
    { u"Hello, World 42!",     u"HELLO, WORLD 42!",     u"hello, world 42!"     },
    { u"[\\]^_`{|}@",          u"[\\]^_`{|}@",          u"[\\]^_`{|}@"          },  // neighbours of the letters
    { u"\u00E0\u00C0\u00F7\u00D7\u00DF", u"\u00C0\u00C0\u00F7\u00D7\u00DF", u"\u00E0\u00E0\u00F7\u00D7\u00DF" },
    { u"\u0101\u0100\u0138\u013A\u0139\u017E", u"\u0100\u0100\u0138\u0139\u0139\u017D",
      u"\u0101\u0101\u0138\u013A\u013A\u017E" },
    { u"\u00FF\u0178",         u"\u0178\u0178",         u"\u00FF\u00FF"         },
  };
  for (const CASE &Case : Cases) {
    // The routines write in place, so they need a modifiable copy; a string literal must not be
    // written to.
    std::u16string  Text (Case.Mixed);
    Protocol->StrUpr (Protocol, Text.data ());
    EXPECT_EQ (Text, Case.Upper) << "case " << (&Case - Cases);
    // Restores the mixed text, so that StrLwr is tested on the original characters and not on
    // StrUpr's output.
    Text = Case.Mixed;
    Protocol->StrLwr (Protocol, Text.data ());
    EXPECT_EQ (Text, Case.Lower) << "case " << (&Case - Cases);
  }

  // These calls have no result to compare; returning without a fault is the test.
  Protocol->StrUpr (Protocol, nullptr);
  Protocol->StrLwr (Protocol, nullptr);
}

TEST_F (CollationTest, FatToStrStopsAtSizeOrNul) {
  struct CASE {
    const char      *Fat;
    UINTN           FatSize;
    const CHAR16    *String;
  };
  // The second row stops at the NUL although FatSize is 5, and the third writes nothing but the
  // terminator. Byte 0xC9 must become U+00C9, which needs the widening to go through an unsigned
  // byte: sign extension would give 0xFFC9.
  const CASE  Cases[] = {
    { "README  TXT", 8,  u"README  " },  // padding is the caller's to trim
    { "AB\0CD",      5,  u"AB"       },
    { "ABC",         0,  u""         },
    { "\xC9T\xC9",   3,  u"\u00C9T\u00C9" },
  };
  for (const CASE &Case : Cases) {
    CHAR16  String[16];
    // With no zero left in the buffer, the NUL that ends the string below has to come from
    // FatToStr.
    std::fill (std::begin (String), std::end (String), u'#');
    Protocol->FatToStr (Protocol, Case.FatSize, Case.Fat, String);
    EXPECT_EQ (std::u16string (String), Case.String) << "case " << (&Case - Cases);
  }
}

TEST_F (CollationTest, StrToFatSubstitutesAndReports) {
  struct CASE {
    const CHAR16    *String;
    UINTN           FatSize;
    const char      *Fat;       // the field afterwards; it starts as spaces
    bool            Lossy;
  };
  // "exactly8" fills the field and ends there, so nothing is lost, while "toolongname" still has a
  // character to place when the room is gone. In "ext " the space is dropped after the field is
  // full, which also counts as a loss.
  const CASE  Cases[] = {
    { u"readme",       8, "README  ", false },
    { u"A1!#$%&'",     8, "A1!#$%&'", false },
    { u"()-@^_`~",     8, "()-@^_`~", false },
    { u"{}",           3, "{} ",      false },
    { u"a+b",          8, "A_B     ", true  },
    { u"x\"*/:<>?",    8, "X_______", true  },
    { u"[\\]|;=,",     8, "_______ ", true  },
    { u"tab\t",        8, "TAB_    ", true  },
    { u"\u00E9t\u00E9", 8, "\xC9T\xC9     ", false },
    { u"\u0101",       3, "_  ",      true  },  // beyond the OEM set
    { u"my file",      8, "MYFILE  ", true  },  // the space is dropped
    { u"a.b",          8, "AB      ", true  },
    { u"toolongname",  8, "TOOLONGN", true  },
    { u"exactly8",     8, "EXACTLY8", false },
    { u"ext ",         3, "EXT",      true  },
    { u"",             8, "        ", false },
  };
  for (const CASE &Case : Cases) {
    char  Fat[12];
    // StrToFat neither pads nor terminates, so the spaces expected after a short name come from
    // here.
    std::memset (Fat, ' ', sizeof (Fat));
    // The largest FatSize is 8, so this index stays within the 12 bytes.
    Fat[Case.FatSize] = '!';  // must stay untouched
    EXPECT_EQ ((bool)Protocol->StrToFat (Protocol, Case.String, Case.FatSize, Fat), Case.Lossy)
      << "case " << (&Case - Cases);
    // The explicit length is needed because the field has no NUL.
    EXPECT_EQ (std::string (Fat, Case.FatSize), Case.Fat) << "case " << (&Case - Cases);
    EXPECT_EQ (Fat[Case.FatSize], '!') << "case " << (&Case - Cases);
  }
}

} // namespace
