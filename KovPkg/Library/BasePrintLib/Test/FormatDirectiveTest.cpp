/** @file
  Directive cases of the formatting core.  Every case runs with an ASCII and
  a UCS-2 format into ASCII and UCS-2 output, and once in count-only mode,
  which must give the length that printing wrote.
**/

#include "PrintTestSupport.h"

#include <Uefi/UefiSpec.h>

#include <gtest/gtest.h>

namespace {

using Kov::Test::CorePrint;
using Kov::Test::OutputText;
using Kov::Test::Widen;

// A plain function pointer is enough because the lambdas made by PRINT_CASE_OF capture nothing.
// The case's arguments sit inside the lambda and are evaluated again on each call, so one table
// entry can be replayed with other flags, buffers and format encodings.
typedef UINTN (*PRINT_CASE_CALL)(UINTN Flags, VOID *Buffer, UINTN BufferSize, CONST VOID *Format);

// Format and WideFormat carry the same text, made from one literal by joining it to u"", so the
// Format given to PRINT_CASE_OF must be a string literal. Expected stays ASCII and is widened for
// the comparison.
struct PRINT_CASE {
  const char         *Expected;
  const char         *Format;
  const char16_t     *WideFormat;
  PRINT_CASE_CALL    Call;
};

//
// One case: the expected text, the format (also taken as a UCS-2 literal)
// and the arguments.
//
#define PRINT_CASE_OF(Expected, Format, ...)                                            \
  PRINT_CASE {                                                                          \
    Expected, Format, u"" Format,                                                       \
    [](UINTN Flags, VOID *Buffer, UINTN BufferSize, CONST VOID *FormatText) -> UINTN {  \
      return CorePrint (Flags, Buffer, BufferSize, FormatText __VA_OPT__(,) __VA_ARGS__); \
    }                                                                                   \
  }

// The first three fields print as numbers and the last eight bytes in memory order, with a hyphen
// after the second: 0xAA, 0x0D gives "AA0D".
constexpr GUID  mGlobalVariableGuid = {
  0x8BE4DF61, 0x93CA, 0x11D2, { 0xAA, 0x0D, 0x00, 0xE0, 0x98, 0x03, 0x2B, 0x8C }
};

// Month, day, hour and minute are single digits, so "03/07/2024  09:05" shows the zero padding.
// The 59 seconds must not appear in the text.
constexpr EFI_TIME  mMorning = { 2024, 3, 7, 9, 5, 59, 0, 0, 0, 0, 0 };

// These rows also fix the rules where flags meet. '-' cancels '0', so "%-08d" of 5 pads with
// blanks. A comma does the same: "%,08d" of 1234 gives "   1,234", and "%,.8d" of 12 ignores the
// precision. Commas do not group hexadecimal digits. 'X' pads with zeros by itself, so "%4X" of
// 255 gives "00FF".
const PRINT_CASE  mNumberCases[] = {
  PRINT_CASE_OF ("  -42", "%5d", -42),
  PRINT_CASE_OF ("-0042", "%05d", -42),
  PRINT_CASE_OF ("7    |", "%-5d|", 7),
  PRINT_CASE_OF ("5       |", "%-08d|", 5),
  PRINT_CASE_OF ("  007", "%5.3d", 7),
  PRINT_CASE_OF ("-007", "%.3d", -7),
  PRINT_CASE_OF ("0", "%d", 0),
  PRINT_CASE_OF ("", "%.0d", 0),
  PRINT_CASE_OF ("   ", "%3.0d", 0),
  PRINT_CASE_OF ("-2147483648", "%d", (int)0x80000000),
  PRINT_CASE_OF ("4294967295", "%u", -1),
  PRINT_CASE_OF ("18446744073709551615", "%lu", MAX_UINT64),
  PRINT_CASE_OF ("-9223372036854775808", "%ld", (INT64)BIT63),
  PRINT_CASE_OF ("-9,223,372,036,854,775,808", "%,ld", (INT64)BIT63),
  PRINT_CASE_OF ("-1", "%Ld", (INT64)-1),
  PRINT_CASE_OF ("+5|-5| 5|+5|-5", "%+d|%+d|% d|%+ d|% d", 5, -5, 5, 5, -5),
  PRINT_CASE_OF ("5| 5", "%+u|% u", 5, 5),
  PRINT_CASE_OF ("1,234,567|-1,234,567|123|1,000", "%,d|%,d|%,d|%,d", 1234567, -1234567, 123, 1000),
  PRINT_CASE_OF ("   1,234|12", "%,08d|%,.8d", 1234, 12),
  PRINT_CASE_OF ("1234", "%,x", 0x1234),
  PRINT_CASE_OF ("FF|00FF|+FF", "%x|%4X|%+x", 255, 255, 255),
  PRINT_CASE_OF ("FFFFFFFF|FFFFFFFE", "%x|%x", -1, -2),
  PRINT_CASE_OF ("FFFFFFFFFFFFFFFF", "%lx", MAX_UINT64),
  PRINT_CASE_OF ("0|0", "%x|%X", 0, 0),
  PRINT_CASE_OF ("00000ABC|ABC     |", "%08X|%-8X|", 0xABC, 0xABC),
};

// A precision is both a minimum and a maximum here: "%.5s" of "ab" puts three blanks in front,
// while "%.3a" cuts "abcdef" to "abc". It cuts a GUID in the same way. Null pointers print a
// placeholder, and an unknown directive such as "%q" prints its own letter.
const PRINT_CASE  mTextCases[] = {
  PRINT_CASE_OF ("   ab", "%.5s", u"ab"),
  PRINT_CASE_OF ("   ab|", "%5s|", u"ab"),
  PRINT_CASE_OF ("ab   |", "%-5s|", u"ab"),
  PRINT_CASE_OF ("abc|abc", "%.3a|%.3S", "abcdef", u"abcdef"),
  PRINT_CASE_OF ("  ab|", "%4.2a|", "abcdef"),
  PRINT_CASE_OF ("", "%a%s", "", u""),
  PRINT_CASE_OF ("<null string>|<null string>", "%a|%s", (CONST CHAR8 *)NULL, (CONST CHAR16 *)NULL),
  PRINT_CASE_OF ("A|  A|A  |", "%c|%3c|%-3c|", 'A', u'A', 'A'),
  PRINT_CASE_OF ("8BE4DF61-93CA-11D2-AA0D-00E098032B8C", "%g", &mGlobalVariableGuid),
  PRINT_CASE_OF ("8BE4", "%.4g", &mGlobalVariableGuid),
  PRINT_CASE_OF ("<null guid>", "%g", (CONST GUID *)NULL),
  PRINT_CASE_OF ("03/07/2024  09:05", "%t", &mMorning),
  PRINT_CASE_OF ("<null time>", "%t", (CONST EFI_TIME *)NULL),
  PRINT_CASE_OF ("Invalid Parameter|Aborted     |", "%r|%-12r|", RETURN_INVALID_PARAMETER, RETURN_ABORTED),
  PRINT_CASE_OF ("100%|q|   %", "100%%|%q|%4%"),
};

// A line feed becomes "\r\n", and a pair in either order counts as one break. In "\n\r\r" the
// first two characters form the pair and the last carriage return passes through alone. A line
// feed after '%' also gives one break.
const PRINT_CASE  mLineBreakCases[] = {
  PRINT_CASE_OF ("a\r\nb", "a\nb"),
  PRINT_CASE_OF ("a\r\nb", "a\r\nb"),
  PRINT_CASE_OF ("a\r\nb", "a\n\rb"),
  PRINT_CASE_OF ("a\rb", "a\rb"),
  PRINT_CASE_OF ("a\r\n\r\nb", "a\n\nb"),
  PRINT_CASE_OF ("\r\n\r", "\n\r\r"),
  PRINT_CASE_OF ("1\r\n2", "%d%\n%d", 1, 2),
};

//
// A format that ends inside a directive prints what came before it.
//
const PRINT_CASE  mTruncatedCases[] = {
  PRINT_CASE_OF ("abc", "abc%"),
  PRINT_CASE_OF ("abc", "abc%-5"),
  PRINT_CASE_OF ("ab", "ab%l"),
  PRINT_CASE_OF ("ab", "ab%.*", (UINTN)3),
};

// The two booleans repeat what Flags says and must agree with it. Otherwise the engine would read
// the format, or OutputText the result, at the wrong character size.
struct OUTPUT_MODE {
  UINTN    Flags;
  bool     WideFormat;
  bool     WideOutput;
};

constexpr OUTPUT_MODE  mModes[] = {
  { 0,                                        false, false },
  { FORMAT_WIDE_OUTPUT,                       false, true  },
  { FORMAT_WIDE_FORMAT,                       true,  false },
  { FORMAT_WIDE_FORMAT | FORMAT_WIDE_OUTPUT,  true,  true  },
};

// Makes two calls per case and mode, one that prints and one that only counts, so each table row
// runs eight times.
void
ExpectCases (
  const PRINT_CASE  *Cases,
  size_t            CaseCount
  )
{
  for (size_t Index = 0; Index < CaseCount; Index++) {
    const PRINT_CASE  &Case = Cases[Index];
    std::string       Expected (Case.Expected);

    for (const OUTPUT_MODE &Mode : mModes) {
      SCOPED_TRACE (::testing::Message () << "format \"" << Case.Format << "\" mode 0x" << std::hex << Mode.Flags);
      // Sized for the wide modes. BufferSize counts characters, so ASCII output may use just the
      // first 128 bytes of it. An expected text has to stay below 128 characters or it would be
      // cut.
      CHAR16      Buffer[128];
      // The cast gives both branches a common type, since char16_t and char pointers do not
      // convert to each other.
      CONST VOID  *Format = Mode.WideFormat ? static_cast<CONST VOID *>(Case.WideFormat) : Case.Format;
      UINTN       Length  = Case.Call (Mode.Flags, Buffer, ARRAY_SIZE (Buffer), Format);

      EXPECT_EQ (Length, Expected.size ());
      // Length leaves out the terminator, so one more character is decoded to check that it was
      // written.
      EXPECT_EQ (OutputText (Buffer, Length + 1, Mode.WideOutput), Widen (Expected) + u'\0');
      // Counting needs neither buffer nor size, yet has to return the same length as the printing
      // call.
      EXPECT_EQ (Case.Call (Mode.Flags | FORMAT_COUNT_ONLY, NULL, 0, Format), Expected.size ());
    }
  }
}

TEST (FormatDirective, Numbers) {
  ExpectCases (mNumberCases, ARRAY_SIZE (mNumberCases));
}

TEST (FormatDirective, Texts) {
  ExpectCases (mTextCases, ARRAY_SIZE (mTextCases));
}

TEST (FormatDirective, LineBreaks) {
  ExpectCases (mLineBreakCases, ARRAY_SIZE (mLineBreakCases));
}

TEST (FormatDirective, FormatEndingInsideDirective) {
  ExpectCases (mTruncatedCases, ARRAY_SIZE (mTruncatedCases));
}

//
// UCS-2 characters beyond Latin-1 survive in UCS-2 output; ASCII output
// keeps their low byte.
//
TEST (FormatDirective, WideCharactersInBothOutputs) {
  CHAR16  Wide[16];
  CHAR8   Narrow[16];

  // The size is in bytes here, unlike in the core. The five characters are two from the string,
  // one from "%c", the bar and the last one, which comes from the format itself.
  EXPECT_EQ (WideFormatToBuffer (Wide, sizeof (Wide), u"%s%c|\u0439", u"\u0416x", u'\u00E9'), 5u);
  EXPECT_EQ (std::u16string (Wide), u"\u0416x\u00E9|\u0439");

  EXPECT_EQ (AsciiFormatToBuffer (Narrow, sizeof (Narrow), "%s%c", u"\u0416x", u'\u0439'), 3u);
  // 0x0416 leaves 0x16 and 0x0439 leaves 0x39. The first escape ends at 'x' because that is not a
  // hexadecimal digit.
  EXPECT_EQ (std::string (Narrow), "\x16x\x39");
}

//
// A GUID inside a packed record need not be aligned.
//
TEST (FormatDirective, UnalignedGuid) {
  UINT8  Record[1 + sizeof (GUID)];
  CHAR8  Buffer[40];

  // A read that started one byte early would bring this value into the text.
  Record[0] = 0xEE;
  // Copied as bytes, because storing through a GUID pointer at this address would itself require
  // alignment.
  __builtin_memcpy (Record + 1, &mGlobalVariableGuid, sizeof (GUID));
  AsciiFormatToBuffer (Buffer, sizeof (Buffer), "%g", Record + 1);
  EXPECT_STREQ (Buffer, "8BE4DF61-93CA-11D2-AA0D-00E098032B8C");
}

} // namespace
