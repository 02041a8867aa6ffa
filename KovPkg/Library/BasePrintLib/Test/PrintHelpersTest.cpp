/** @file
  The engine's building blocks that other libraries call directly: the
  bounded fill, the reversed digit conversion and the signed decimal text.
**/

#include <Library/PrintLib.h>

#include <string>

#include <gtest/gtest.h>

namespace {

TEST (PrintHelpers, FillCharsStaysBeforeTheEnd) {
  CHAR8  Buffer[8];

  __builtin_memset (Buffer, '.', sizeof (Buffer));
  // A zero or negative count writes nothing and returns the start, so a caller can pass a computed
  // padding without checking its sign.
  EXPECT_EQ (PrintFillChars (Buffer, Buffer + 8, 0, 'x', 1), Buffer);
  EXPECT_EQ (PrintFillChars (Buffer, Buffer + 8, -3, 'x', 1), Buffer);
  // The end is exclusive and the result is the next position to write, here the end itself after
  // three of ten characters.
  EXPECT_EQ (PrintFillChars (Buffer, Buffer + 3, 10, 'x', 1), Buffer + 3);
  EXPECT_EQ (std::string (Buffer, 8), "xxx.....");

  //
  // Two-byte characters: low byte first; a character whose second byte
  // would reach the end is not written.
  //
  __builtin_memset (Buffer, '.', sizeof (Buffer));
  // Five bytes hold two characters. 0x4142 is stored as 0x42 'B' and then 0x41 'A', and the fifth
  // byte keeps its dot.
  EXPECT_EQ (PrintFillChars (Buffer, Buffer + 5, 10, 0x4142, 2), Buffer + 4);
  EXPECT_EQ (std::string (Buffer, 8), "BABA....");
}

TEST (PrintHelpers, ValueDigitsAreReversedAfterANul) {
  struct {
    UINT64         Value;
    UINTN          Radix;
    std::string    Digits;    // most significant first
  } const  Cases[] = {
    { 0,          10, "0"                    },
    { 0,          16, "0"                    },
    { 1234,       10, "1234"                 },
    { 0xFACE,     16, "FACE"                 },
    { MAX_UINT64, 10, "18446744073709551615" },
    { MAX_UINT64, 16, "FFFFFFFFFFFFFFFF"     },
  };

  for (const auto &Case : Cases) {
    CHAR8  Buffer[PRINT_VALUE_BUFFER_SIZE];
    // Last points at the most significant digit, not past it: 1234 is stored as NUL, '4', '3',
    // '2', '1' and Last is Buffer + 4. A reader walks backwards from there to the NUL.
    CHAR8  *Last = PrintValueDigits (Buffer, Case.Value, Case.Radix);

    EXPECT_EQ (Buffer[0], '\0');
    // Fatal, because the next line builds a string from this range.
    ASSERT_EQ (static_cast<UINTN>(Last - Buffer), Case.Digits.size ());
    EXPECT_EQ (std::string (Buffer + 1, Last + 1), std::string (Case.Digits.rbegin (), Case.Digits.rend ()));
  }
}

TEST (PrintHelpers, SignedDecimalWide) {
  struct {
    INT64             Value;
    std::u16string    Text;
  } const  Cases[] = {
    { 0,                     u"0"                    },
    { 7,                     u"7"                    },
    { -42,                   u"-42"                  },
    { MAX_INT64,             u"9223372036854775807"  },
    { (INT64)BIT63,          u"-9223372036854775808" },
  };

  for (const auto &Case : Cases) {
    // A sign, 19 digits and the terminator make 21 characters, the longest result.
    CHAR16  Buffer[21];

    // Filled with non-zero bytes so that a missing terminator would show up in the comparison.
    __builtin_memset (Buffer, 0xFF, sizeof (Buffer));
    EXPECT_EQ (FormatSignedDecimalWide (Buffer, sizeof (Buffer), Case.Value), RETURN_SUCCESS);
    EXPECT_EQ (std::u16string (Buffer), Case.Text);
  }
}

} // namespace
