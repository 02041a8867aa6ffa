/** @file
  Tests of the number tests and conversions of command arguments.
**/

#include "ShellLibTestFixture.h"

namespace Kov::Test {
namespace {

// Runs the number tests and conversions over short texts and compares status and result. Tables
// hold the cases with many flag combinations, and a scoped trace gives the index of the row that
// fails. The functions do not share one rule: "1F" without ForceHex converts to 31 in
// TextToUint64, while TextIsNumber refuses "1f" under the same flags. The tests share no state, so
// their order does not matter.
TEST (TextToUint64Test, Conversions) {
  struct Case {
    const CHAR16    *Text;
    BOOLEAN         ForceHex;
    BOOLEAN         StopAtSpace;
    EFI_STATUS      Status;
    UINT64          Value;
  };
  // The 64-bit limit is pinned from both sides: 18446744073709551615 is 2^64 - 1 and fits, one
  // more gives EFI_DEVICE_ERROR, and so does a 1 followed by sixteen hexadecimal zeros. Leading
  // zeros do not mean octal, as "0031" is 31, and "-5" succeeds with 0, not with a negated value.
  const Case  Cases[] = {
    { u"0x1F",                 FALSE, FALSE, EFI_SUCCESS,           31                    },
    { u"0X1f",                 FALSE, FALSE, EFI_SUCCESS,           31                    },
    { u"1F",                   TRUE,  FALSE, EFI_SUCCESS,           31                    },
    { u"1F",                   FALSE, FALSE, EFI_SUCCESS,           31                    },
    { u"31",                   FALSE, FALSE, EFI_SUCCESS,           31                    },
    { u"0031",                 FALSE, FALSE, EFI_SUCCESS,           31                    },
    { u"x1F",                  FALSE, FALSE, EFI_INVALID_PARAMETER, 0                     },
    { u"1G",                   FALSE, FALSE, EFI_INVALID_PARAMETER, 0                     },
    { u"",                     FALSE, FALSE, EFI_INVALID_PARAMETER, 0                     },
    { u"-5",                   FALSE, FALSE, EFI_SUCCESS,           0                     },
    { u"18446744073709551615", FALSE, FALSE, EFI_SUCCESS,           MAX_UINT64            },
    { u"18446744073709551616", FALSE, FALSE, EFI_DEVICE_ERROR,      0                     },
    { u"0xFFFFFFFFFFFFFFFF",   FALSE, FALSE, EFI_SUCCESS,           MAX_UINT64            },
    { u"0x10000000000000000",  FALSE, FALSE, EFI_DEVICE_ERROR,      0                     },
    { u"12 34",                FALSE, TRUE,  EFI_SUCCESS,           12                    },
    { u"12 34",                FALSE, FALSE, EFI_INVALID_PARAMETER, 0                     },
    { u"1A 2",                 TRUE,  TRUE,  EFI_SUCCESS,           0x1A                  },
  };

  for (const Case &Test : Cases) {
    SCOPED_TRACE (testing::Message () << "case " << (&Test - Cases));
    // A marker that no row expects as a result, so an output left alone can be told from one set
    // to 0.
    UINT64  Value = 0xDEAD;
    EXPECT_EQ (TextToUint64 (Test.Text, &Value, Test.ForceHex, Test.StopAtSpace), Test.Status);
    // A failed conversion must leave the output untouched: "1G" has to end with 0xDEAD, and the 0
    // in its row is only a filler.
    EXPECT_EQ (Value, (Test.Status == EFI_SUCCESS) ? Test.Value : 0xDEAD);
  }
}

// With no place for a value the status alone answers, and a number is reported as EFI_NOT_FOUND,
// not as EFI_SUCCESS.
TEST (TextToUint64Test, NullValueOnlyAsksWhetherItIsANumber) {
  EXPECT_EQ (TextToUint64 (u"12", nullptr, FALSE, FALSE), EFI_NOT_FOUND);
  EXPECT_EQ (TextToUint64 (u"zz", nullptr, FALSE, FALSE), EFI_INVALID_PARAMETER);
}

TEST (ShellTextIsNumberTest, Texts) {
  EXPECT_TRUE (ShellTextIsNumber (u"12", FALSE));
  EXPECT_TRUE (ShellTextIsNumber (u"ab", TRUE));
  EXPECT_FALSE (ShellTextIsNumber (u"1G", FALSE));
  EXPECT_FALSE (ShellTextIsNumber (u"", FALSE));
}

// "10" is also valid hexadecimal but must give 10, not 16; "1a" fails as decimal and gives 26.
// There is no status, so a text that is no number comes back as MAX_UINTN.
TEST (TextToUintnTest, DecimalWhenItReadsAsOneElseHexadecimal) {
  EXPECT_EQ (TextToUintn (u"10"), 10U);
  EXPECT_EQ (TextToUintn (u"1a"), 0x1AU);
  EXPECT_EQ (TextToUintn (u"0x10"), 0x10U);
  EXPECT_EQ (TextToUintn (u"zz"), MAX_UINTN);
}

TEST (TextIsNumberTest, Rules) {
  struct Case {
    const CHAR16    *Text;
    BOOLEAN         ForceHex;
    BOOLEAN         StopAtSpace;
    BOOLEAN         TimeNumbers;
    BOOLEAN         Expected;
  };
  // A sign needs digits after it, and an "x" needs a 0 before it. The colon of "5:00" passes only
  // with TimeNumbers, and StopAtSpace lets "1 z" be judged by its "1" alone.
  const Case  Cases[] = {
    { nullptr,   FALSE, FALSE, FALSE, FALSE },
    { u"-",      FALSE, FALSE, FALSE, FALSE },
    { u"-12",    FALSE, FALSE, FALSE, TRUE  },
    { u"x12",    FALSE, FALSE, FALSE, FALSE },
    { u"0x1f",   FALSE, FALSE, FALSE, TRUE  },
    { u"1f",     FALSE, FALSE, FALSE, FALSE },
    { u"1f",     TRUE,  FALSE, FALSE, TRUE  },
    { u"5:00",   FALSE, FALSE, FALSE, FALSE },
    { u"5:00",   FALSE, FALSE, TRUE,  TRUE  },
    { u"1 z",    FALSE, TRUE,  FALSE, TRUE  },
    { u"1 z",    FALSE, FALSE, FALSE, FALSE },
  };

  for (const Case &Test : Cases) {
    SCOPED_TRACE (testing::Message () << "case " << (&Test - Cases));
    EXPECT_EQ (TextIsNumber (Test.Text, Test.ForceHex, Test.StopAtSpace, Test.TimeNumbers), Test.Expected);
  }
}

// The expected text is the asserted expression with NULL already expanded, which ties this test to
// the exact wording of the check.
TEST (ArgLooksLikeFlagTest, NullNameIsAnAssertion) {
  EXPECT_ASSERTION (ArgLooksLikeFlag (nullptr, FALSE, FALSE), "Name != ((void *) 0)");
}

} // namespace
} // namespace Kov::Test
