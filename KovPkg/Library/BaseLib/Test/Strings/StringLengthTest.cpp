/** @file
  Lengths, comparisons, search and character helpers: results, the length
  limit at its exact boundary, and the assertion texts of broken contracts.
**/

#include <Library/BaseLib.h>

#include <string>

#include "FakeMachine.h"

namespace {

// Checks the string routines mostly through tables: a row holds the inputs and the expected
// result, and a loop compares the call with it. Calls that break a contract go through
// EXPECT_ASSERTION together with the text of the failed condition, so these texts must follow the
// wording of the library's ASSERT lines. kLimit has to equal the library's configured maximum
// lengths, because the tests want kLimit itself accepted and kLimit + 1 refused. The tests share
// no changing state and can run in any order.
constexpr UINTN  kLimit = 1000000;

//
// A CHAR16 pointer one byte past an aligned buffer.
//
CONST CHAR16 *
MisalignedText ()
{
  // Static, so the pointer stays valid after the return. The alignment makes Bytes + 1 certain to
  // be odd; a plain byte array could happen to put it on an even address.
  alignas (8) static UINT8  Bytes[8] = {};

  return reinterpret_cast<CONST CHAR16 *>(Bytes + 1);
}

TEST (StringLengthTest, LengthAndSize) {
  // Counting stops at the first terminator, so the text with an embedded null has length 2. The
  // last row holds 0x0100, whose low byte is zero, and catches a routine that looks for a zero
  // byte instead of a zero character.
  struct {
    CONST CHAR16    *Text;
    UINTN           Length;
  } constexpr kCases[] = {
    { u"",             0  },
    { u"a",            1  },
    { u"fs0:\\a\\b",   8  },
    { u"ab\0cd",       2  },
    { u"\xFFFF\x0100", 2  },
  };

  for (const auto &Case : kCases) {
    EXPECT_EQ (StrLen (Case.Text), Case.Length);
    // The size is in bytes and includes the terminator: u"a" gives (1 + 1) * 2 = 4, and the empty
    // string still takes 2.
    EXPECT_EQ (StrSize (Case.Text), (Case.Length + 1) * 2);
  }

  EXPECT_EQ (AsciiLength ("fs0:"), 4U);
  EXPECT_EQ (AsciiStrSize (""), 1U);
  EXPECT_EQ (AsciiStrSize ("abc"), 4U);
}

TEST (StringLengthTest, LimitPassesAtExactlyOneMillionCharacters) {
  std::u16string  Wide (kLimit, u'w');
  std::string     Ascii (kLimit, 'a');

  EXPECT_EQ (StrLen (Wide.c_str ()), kLimit);
  EXPECT_EQ (AsciiLength (Ascii.c_str ()), kLimit);

  // One character more must fail. StrSize is expected to fail with the same text as StrLen, so its
  // limit counts characters, not bytes.
  Wide.push_back (u'w');
  Ascii.push_back ('a');
  EXPECT_ASSERTION (StrLen (Wide.c_str ()), "Length < _gPcd_FixedAtBuild_PcdMaximumUnicodeStringLength");
  EXPECT_ASSERTION (StrSize (Wide.c_str ()), "Length < _gPcd_FixedAtBuild_PcdMaximumUnicodeStringLength");
  EXPECT_ASSERTION (AsciiLength (Ascii.c_str ()), "Length < _gPcd_FixedAtBuild_PcdMaximumAsciiStringLength");
}

TEST (StringLengthTest, BrokenContractsAssert) {
  EXPECT_ASSERTION (StrLen (nullptr), "String != ((void *) 0)");
  EXPECT_ASSERTION (StrLen (MisalignedText ()), "((UINTN) String & 0x00000001) == 0");
  EXPECT_ASSERTION (StrSize (MisalignedText ()), "((UINTN) String & 0x00000001) == 0");
  EXPECT_ASSERTION (AsciiLength (nullptr), "String != ((void *) 0)");

  //
  // The alignment check comes before the null test, so an odd non-null
  // pointer asserts while null is an answer.
  //
  EXPECT_ASSERTION (StrnLenS (MisalignedText (), 4), "((UINTN) String & 0x00000001) == 0");
}

TEST (StringLengthTest, BoundedLengths) {
  // The result is the smaller of the text's length and MaxSize: u"abcdef" with 4 gives 4, u"abc"
  // with 4 gives 3. Null gives 0 instead of an assertion.
  struct {
    CONST CHAR16    *Text;
    UINTN           MaxSize;
    UINTN           Length;
  } constexpr kCases[] = {
    { nullptr,    5,         0 },
    { u"abc",     0,         0 },
    { u"abcdef",  4,         4 },
    { u"abc",     3,         3 },
    { u"abc",     4,         3 },
    { u"",        1,         0 },
    { u"abc",     MAX_UINTN, 3 },
  };

  for (const auto &Case : kCases) {
    EXPECT_EQ (StrnLenS (Case.Text, Case.MaxSize), Case.Length);
  }

  EXPECT_EQ (AsciiStrnLenS (nullptr, 5), 0U);
  EXPECT_EQ (AsciiStrnLenS ("abc", 0), 0U);
  EXPECT_EQ (AsciiStrnLenS ("abcdef", 4), 4U);
  EXPECT_EQ (AsciiStrnLenS ("ab", 4), 2U);
}

TEST (StringLengthTest, BoundedLengthReadsNoFurtherThanMaxSize) {
  //
  // No terminator anywhere: the routine must stop at MaxSize (ASan would
  // report a read past the array).
  //
  CHAR16  Wide[4]  = { u'a', u'b', u'c', u'd' };
  CHAR8   Ascii[4] = { 'a', 'b', 'c', 'd' };

  EXPECT_EQ (StrnLenS (Wide, ARRAY_SIZE (Wide)), 4U);
  EXPECT_EQ (AsciiStrnLenS (Ascii, ARRAY_SIZE (Ascii)), 4U);
}

TEST (StringCompareTest, WideCompare) {
  // The result is the difference of the first unequal characters, not just a sign. The terminator
  // takes part as 0, so u"ab" against u"abc" gives 0 - 99 = -99.
  struct {
    CONST CHAR16    *First;
    CONST CHAR16    *Second;
    INTN            Result;
  } constexpr kCases[] = {
    { u"abc",   u"abc",  0            },
    { u"",      u"",     0            },
    { u"abc",   u"abd",  -1           },
    { u"abd",   u"abc",  1            },
    { u"ab",    u"abc",  -u'c'        },
    { u"abc",   u"ab",   u'c'         },
    // Characters compare as unsigned 16-bit values.
    { u"\xFFFF", u"a",   0xFFFF - u'a' },
  };

  for (const auto &Case : kCases) {
    EXPECT_EQ (WideStrCompare (Case.First, Case.Second), Case.Result);
  }
}

TEST (StringCompareTest, WideCompareN) {
  // Length caps the comparison and a terminator ends it earlier: with 3 the X and Y are not
  // reached, with 4 they give -1. The kLimit row uses the largest count that is accepted.
  struct {
    CONST CHAR16    *First;
    CONST CHAR16    *Second;
    UINTN           Length;
    INTN            Result;
  } constexpr kCases[] = {
    { u"abcX",   u"abcY",   3,     0           },
    { u"abcX",   u"abcY",   4,     u'X' - u'Y' },
    { u"ab",     u"abc",    5,     -u'c'       },
    { u"abc",    u"abc",    kLimit, 0          },
    { u"a",      u"b",      1,     -1          },
    { u"\xFFFF", u"\x0001", 1,     0xFFFE      },
  };

  for (const auto &Case : kCases) {
    EXPECT_EQ (WideStrCompareN (Case.First, Case.Second, Case.Length), Case.Result);
  }

  //
  // A zero count answers before any check, so even null strings pass.
  //
  EXPECT_EQ (WideStrCompareN (nullptr, nullptr, 0), 0);
}

TEST (StringCompareTest, AsciiCompareN) {
  // In the signed rows "\x80" against "a" gives -128 - 97 = -225, which no longer fits in 8 bits,
  // and "a" against "\xFF" gives 97 + 1 = 98, so "a" sorts above 0xFF here, the opposite of the
  // wide comparison.
  struct {
    CONST CHAR8    *First;
    CONST CHAR8    *Second;
    UINTN          Length;
    INTN           Result;
  } constexpr kCases[] = {
    { "abc",  "abd",  2,  0          },
    { "abc",  "abd",  3,  -1         },
    { "ab",   "abc",  3,  -'c'       },
    { "abc",  "abc",  10, 0          },
    // Bytes compare as signed 8-bit values.
    { "\x80", "a",    1,  -128 - 'a' },
    { "a",    "\xFF", 1,  'a' + 1    },
  };

  for (const auto &Case : kCases) {
    EXPECT_EQ (AsciiCompareN (Case.First, Case.Second, Case.Length), Case.Result);
  }
}

TEST (StringCompareTest, BrokenContractsAssert) {
  EXPECT_ASSERTION (WideStrCompare (nullptr, u"a"), "String != ((void *) 0)");
  EXPECT_ASSERTION (WideStrCompare (u"a", MisalignedText ()), "((UINTN) String & 0x00000001) == 0");
  EXPECT_ASSERTION (WideStrCompareN (u"a", nullptr, 1), "String != ((void *) 0)");
  // Both texts end after one character, yet the call must assert: the check is on the count passed
  // in, not on how much gets compared.
  EXPECT_ASSERTION (WideStrCompareN (u"a", u"a", kLimit + 1), "Length <= _gPcd_FixedAtBuild_PcdMaximumUnicodeStringLength");
  EXPECT_ASSERTION (AsciiCompareN (nullptr, "a", 1), "String != ((void *) 0)");
  EXPECT_ASSERTION (AsciiCompareN ("a", "a", kLimit + 1), "Length <= _gPcd_FixedAtBuild_PcdMaximumAsciiStringLength");
  EXPECT_ASSERTION (StrStr (u"a", nullptr), "String != ((void *) 0)");
}

TEST (StringSearchTest, FirstOccurrence) {
  // Finding u"aab" in u"aaab" takes a fresh start at offset 1 after a partial match at 0. An empty
  // search string is found at offset 0, even in an empty text.
  struct {
    CONST CHAR16    *Text;
    CONST CHAR16    *Search;
    INTN            Offset;       // -1: not found
  } constexpr kCases[] = {
    { u"hello world", u"world",  6  },
    { u"hello",       u"",       0  },
    { u"",            u"",       0  },
    { u"",            u"a",      -1 },
    { u"hello",       u"hello!", -1 },
    { u"aaab",        u"aab",    1  },
    { u"abcabc",      u"cab",    2  },
    { u"abcabc",      u"abc",    0  },
    { u"fs0:\\a",     u"\\",     4  },
  };

  for (const auto &Case : kCases) {
    CHAR16  *Found = StrStr (Case.Text, Case.Search);

    if (Case.Offset < 0) {
      EXPECT_EQ (Found, nullptr) << "search in offset table row " << (&Case - kCases);
    } else {
      // Pointers are compared, not contents, so the result must lie in the very text passed in.
      // The distance from the table's start is the row number.
      EXPECT_EQ (Found, Case.Text + Case.Offset) << "search in offset table row " << (&Case - kCases);
    }
  }
}

TEST (CharacterTest, UpperAndHexDigits) {
  // The rows sit on both sides of the range edges, such as '/' and ':' around the digits. 0xE4 is
  // a Latin-1 letter with an upper-case form, but it must come back unchanged.
  struct {
    CHAR16     Char;
    CHAR16     Upper;
    BOOLEAN    IsHex;
  } constexpr kCases[] = {
    { u'/',    u'/',    FALSE },
    { u'0',    u'0',    TRUE  },
    { u'9',    u'9',    TRUE  },
    { u':',    u':',    FALSE },
    { u'@',    u'@',    FALSE },
    { u'A',    u'A',    TRUE  },
    { u'F',    u'F',    TRUE  },
    { u'G',    u'G',    FALSE },
    { u'`',    u'`',    FALSE },
    { u'a',    u'A',    TRUE  },
    { u'f',    u'F',    TRUE  },
    { u'g',    u'G',    FALSE },
    { u'z',    u'Z',    FALSE },
    { u'{',    u'{',    FALSE },
    { u'\xE4', u'\xE4', FALSE },
  };

  for (const auto &Case : kCases) {
    EXPECT_EQ (WideCharUpper (Case.Char), Case.Upper) << static_cast<unsigned>(Case.Char);
    EXPECT_EQ (IsHexDigitChar (Case.Char), Case.IsHex) << static_cast<unsigned>(Case.Char);
  }

  constexpr CHAR16  kDigits[] = u"0123456789ABCDEF";
  for (UINTN Value = 0; Value < 16; Value++) {
    EXPECT_EQ (HexDigitValue (kDigits[Value]), Value);
    // Setting bit 0x20 turns A to F into a to f (0x41 becomes 0x61) and leaves the digits 0x30 to
    // 0x39 as they are, since they already have it.
    EXPECT_EQ (HexDigitValue ((CHAR16)(kDigits[Value] | 0x20)), Value);
  }
}

} // namespace
