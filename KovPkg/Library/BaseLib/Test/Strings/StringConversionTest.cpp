/** @file
  Text to numbers, bytes and GUIDs: accepted forms, end positions, overflow
  at the word size of the build (MAX_UINTN differs between x86-64 and
  IA-32), the constraint statuses, and GUID texts against known bytes.
**/

#include <Library/BaseLib.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "FakeMachine.h"

namespace {

// The tests run tables of texts through the conversion routines and compare status, output and,
// where the routine reports one, the position at which reading stopped. Outputs are preset to
// marker values before the table and failure checks, so a missing write and an unwanted one both
// show. The number routines store a saturated value on overflow, while the byte and GUID routines
// must leave their output alone when they refuse a text. This constant picks the expected row
// values where a result depends on the width of UINTN.
constexpr bool  k64BitWord = sizeof (UINTN) == 8;

// Gives the assertion checks a pointer that is certainly odd: the array starts on a multiple of 8
// and the result is one byte further. The array is static so that the pointer stays valid after
// the return.
CONST CHAR16 *
MisalignedText ()
{
  alignas (8) static UINT8  Bytes[8] = {};

  return reinterpret_cast<CONST CHAR16 *>(Bytes + 1);
}

// One row shared by the three number tables. Value is 64 bits wide so that the same type serves
// the word-sized and the 64-bit routines.
struct NUMBER_CASE {
  CONST CHAR16     *Text;
  RETURN_STATUS    Status;
  UINT64           Value;
  // Counted in characters from the start of Text, blanks and prefix included: "  0042x" gives 6,
  // two blanks plus four digits. The 64-bit hexadecimal table leaves it 0, because that routine
  // takes no end pointer.
  UINTN            End;         // offset of the end position
};

// Text without digits is a success with value 0, not an error, and the end tells the cases apart:
// "abc" stops at 0, " -5" at 1 after the blank. Leading zeros do not count towards overflow. For
// "4294967296" in 32 bits, 429496729 still fits and the final 6 overflows, so the end is 9. For
// "18446744073709551615" in 32 bits, 1844674407 fits and the next digit does not, so the end is
// 10.
TEST (StringToNumberTest, Decimal) {
  const NUMBER_CASE  kCases[] = {
    { u"  0042x",                         RETURN_SUCCESS, 42,         6 },
    { u"\t7",                             RETURN_SUCCESS, 7,          2 },
    { u"",                                RETURN_SUCCESS, 0,          0 },
    { u"abc",                             RETURN_SUCCESS, 0,          0 },
    { u"000",                             RETURN_SUCCESS, 0,          3 },
    { u" -5",                             RETURN_SUCCESS, 0,          1 },
    { u"12 34",                           RETURN_SUCCESS, 12,         2 },
    { u"000000000000000000000000000012",  RETURN_SUCCESS, 12,         30 },
    { u"4294967295",                      RETURN_SUCCESS, 4294967295, 10 },
    //
    // Beyond 32 bits: fine on x86-64, saturated on IA-32 with the end at
    // the digit that overflowed.
    //
    { u"4294967296",
      k64BitWord ? RETURN_SUCCESS : RETURN_UNSUPPORTED,
      k64BitWord ? 4294967296ULL : MAX_UINTN,
      k64BitWord ? 10U : 9U },
    { u"18446744073709551615",
      k64BitWord ? RETURN_SUCCESS : RETURN_UNSUPPORTED,
      MAX_UINTN,
      k64BitWord ? 20U : 10U },
    // 2^64 overflows on both.
    { u"18446744073709551616",
      RETURN_UNSUPPORTED,
      MAX_UINTN,
      k64BitWord ? 19U : 10U },
  };

  for (const auto &Case : kCases) {
    SCOPED_TRACE (testing::Message () << "row " << (&Case - kCases));
    CHAR16  *End = nullptr;
    // No row expects this value, so a routine that returns success without storing a zero result
    // is caught.
    UINTN   Value = 0x5A5A;

    EXPECT_EQ (StrDecimalToUintnS (Case.Text, &End, &Value), Case.Status);
    EXPECT_EQ (Value, Case.Value);
    EXPECT_EQ (End, Case.Text + Case.End);
  }

  // The end pointer is optional: passing null for it must not stop the value from being stored.
  UINTN  Value;
  EXPECT_EQ (StrDecimalToUintnS (u"17", nullptr, &Value), RETURN_SUCCESS);
  EXPECT_EQ (Value, 17U);
}

// The prefix is optional, in either case, and may follow blanks. "0x" alone is 0, and "0x0x1"
// reads the 0 after the prefix and stops at the second x. Overflow depends on the value, not the
// digit count: nineteen characters that amount to 1 pass, while a 1 followed by sixteen zeros is
// 2^64 and saturates.
TEST (StringToNumberTest, Hexadecimal64) {
  const NUMBER_CASE  kCases[] = {
    { u"0x1F",                RETURN_SUCCESS,     31,         0 },
    { u"1f",                  RETURN_SUCCESS,     31,         0 },
    { u"  0X0a",              RETURN_SUCCESS,     10,         0 },
    { u"\t00ff",              RETURN_SUCCESS,     255,        0 },
    { u"0x",                  RETURN_SUCCESS,     0,          0 },
    { u"12x3",                RETURN_SUCCESS,     0x12,       0 },
    { u"1 2",                 RETURN_SUCCESS,     1,          0 },
    { u"g",                   RETURN_SUCCESS,     0,          0 },
    // An 'x' that does not follow a '0' is the end of an empty number.
    { u"x12",                 RETURN_SUCCESS,     0,          0 },
    { u" x12",                RETURN_SUCCESS,     0,          0 },
    { u"0x0x1",               RETURN_SUCCESS,     0,          0 },
    { u"0000000000000000001", RETURN_SUCCESS,     1,          0 },
    { u"FFFFFFFFFFFFFFFF",    RETURN_SUCCESS,     MAX_UINT64, 0 },
    { u"FFFFFFFFFFFFFFFFF",   RETURN_UNSUPPORTED, MAX_UINT64, 0 },
    { u"10000000000000000",   RETURN_UNSUPPORTED, MAX_UINT64, 0 },
  };

  for (const auto &Case : kCases) {
    SCOPED_TRACE (testing::Message () << "row " << (&Case - kCases));
    UINT64  Value = 0x5A5A;

    EXPECT_EQ (StrHexToUint64S (Case.Text, &Value), Case.Status);
    EXPECT_EQ (Value, Case.Value);
  }
}

// The end position counts the prefix, so "0x1Fz" stops at 4, but an x without a leading 0 consumes
// nothing. On overflow the end is the digit that no longer fits: in 32 bits "100000000" fills the
// word with eight digits and stops at index 8.
TEST (StringToNumberTest, HexadecimalWord) {
  const NUMBER_CASE  kCases[] = {
    { u"0x1Fz",    RETURN_SUCCESS, 31,         4 },
    { u"x12",      RETURN_SUCCESS, 0,          0 },
    { u"  ab:",    RETURN_SUCCESS, 0xAB,       4 },
    { u"FFFFFFFF", RETURN_SUCCESS, 0xFFFFFFFF, 8 },
    { u"100000000",
      k64BitWord ? RETURN_SUCCESS : RETURN_UNSUPPORTED,
      k64BitWord ? 0x100000000ULL : MAX_UINTN,
      k64BitWord ? 9U : 8U },
    { u"FFFFFFFFFFFFFFFF",
      k64BitWord ? RETURN_SUCCESS : RETURN_UNSUPPORTED,
      MAX_UINTN,
      k64BitWord ? 16U : 8U },
    { u"1FFFFFFFFFFFFFFFF", RETURN_UNSUPPORTED, MAX_UINTN, k64BitWord ? 16U : 8U },
  };

  for (const auto &Case : kCases) {
    SCOPED_TRACE (testing::Message () << "row " << (&Case - kCases));
    CHAR16  *End  = nullptr;
    UINTN   Value = 0x5A5A;

    EXPECT_EQ (StrHexToUintnS (Case.Text, &End, &Value), Case.Status);
    EXPECT_EQ (Value, Case.Value);
    EXPECT_EQ (End, Case.Text + Case.End);
  }
}

TEST (StringToNumberTest, ConstraintsAndAssertions) {
  UINTN   Word;
  UINT64  Wide;

  // These calls also pass a null end pointer, which is allowed, so the refusal comes from the null
  // text or the null output alone.
  EXPECT_EQ (StrDecimalToUintnS (nullptr, nullptr, &Word), RETURN_INVALID_PARAMETER);
  EXPECT_EQ (StrHexToUintnS (nullptr, nullptr, &Word), RETURN_INVALID_PARAMETER);
  EXPECT_EQ (StrHexToUint64S (nullptr, &Wide), RETURN_INVALID_PARAMETER);
  EXPECT_EQ (StrDecimalToUintnS (u"1", nullptr, nullptr), RETURN_INVALID_PARAMETER);
  EXPECT_EQ (StrHexToUintnS (u"1", nullptr, nullptr), RETURN_INVALID_PARAMETER);
  EXPECT_EQ (StrHexToUint64S (u"1", nullptr), RETURN_INVALID_PARAMETER);

  // The expected text quotes the asserted expression including the parameter name String, so
  // renaming that parameter in the routines means changing these lines as well.
  EXPECT_ASSERTION (StrDecimalToUintnS (MisalignedText (), nullptr, &Word), "((UINTN) String & 0x00000001) == 0");
  EXPECT_ASSERTION (StrHexToUintnS (MisalignedText (), nullptr, &Word), "((UINTN) String & 0x00000001) == 0");
  EXPECT_ASSERTION (StrHexToUint64S (MisalignedText (), &Wide), "((UINTN) String & 0x00000001) == 0");
}

TEST (StringToNumberTest, TextLongerThanTheLimitIsInvalid) {
  //
  // RSIZE_MAX characters pass; one more is refused before anything is read
  // (the end position is not even set).
  //
  std::u16string  Text (RSIZE_MAX, u'0');
  CHAR16          *End = nullptr;
  UINTN           Word = 7;
  UINT64          Wide = 7;

  // A text made of zeros keeps overflow out of the picture at any length, so only the length limit
  // can decide the status.
  EXPECT_EQ (StrDecimalToUintnS (Text.c_str (), &End, &Word), RETURN_SUCCESS);
  EXPECT_EQ (Word, 0U);
  EXPECT_EQ (StrHexToUint64S (Text.c_str (), &Wide), RETURN_SUCCESS);

  Text.push_back (u'1');
  // The successful calls above changed these variables, so they are marked again. Without this,
  // the checks below that nothing was written would fail.
  End  = nullptr;
  Word = 7;
  Wide = 7;
  EXPECT_EQ (StrDecimalToUintnS (Text.c_str (), &End, &Word), RETURN_INVALID_PARAMETER);
  EXPECT_EQ (StrHexToUintnS (Text.c_str (), &End, &Word), RETURN_INVALID_PARAMETER);
  EXPECT_EQ (StrHexToUint64S (Text.c_str (), &Wide), RETURN_INVALID_PARAMETER);
  EXPECT_EQ (End, nullptr);
  EXPECT_EQ (Word, 7U);
  EXPECT_EQ (Wide, 7U);
}

// Length counts characters and must be even, two for each byte, while MaxBufferSize counts bytes.
// Length, not the terminator, ends the conversion: "0A1B2C" with Length 4 yields 0x0A and 0x1B
// only. No prefix is accepted, so the x in "0x1B" is a bad digit.
TEST (StringToBytesTest, PairsOfDigits) {
  struct {
    CONST CHAR16             *Text;
    UINTN                    Length;
    UINTN                    MaxBufferSize;
    RETURN_STATUS            Status;
    // The array is larger than the two bytes that a successful row produces at most, so a write
    // past them changes a 0xEE.
    std::array<UINT8, 4>     Bytes;     // 0xEE: untouched
  } const  kCases[] = {
    { u"0A1b",       4,             2, RETURN_SUCCESS,           { 0x0A, 0x1B, 0xEE, 0xEE } },
    { u"0A1B2C",     4,             2, RETURN_SUCCESS,           { 0x0A, 0x1B, 0xEE, 0xEE } },
    { u"fF00",       4,             4, RETURN_SUCCESS,           { 0xFF, 0x00, 0xEE, 0xEE } },
    { u"",           0,             0, RETURN_SUCCESS,           { 0xEE, 0xEE, 0xEE, 0xEE } },
    { u"0A1",        3,             4, RETURN_INVALID_PARAMETER, { 0xEE, 0xEE, 0xEE, 0xEE } },
    { u"0A1B",       RSIZE_MAX + 2, 4, RETURN_INVALID_PARAMETER, { 0xEE, 0xEE, 0xEE, 0xEE } },
    { u"0A1B",       4,             1, RETURN_BUFFER_TOO_SMALL,  { 0xEE, 0xEE, 0xEE, 0xEE } },
    // Validation precedes writing: a bad last digit leaves everything.
    { u"0A1G",       4,             2, RETURN_UNSUPPORTED,       { 0xEE, 0xEE, 0xEE, 0xEE } },
    // A text shorter than Length stops at its terminator.
    { u"0A",         4,             2, RETURN_UNSUPPORTED,       { 0xEE, 0xEE, 0xEE, 0xEE } },
    { u"0x1B",       4,             2, RETURN_UNSUPPORTED,       { 0xEE, 0xEE, 0xEE, 0xEE } },
  };

  for (const auto &Case : kCases) {
    SCOPED_TRACE (testing::Message () << "row " << (&Case - kCases));
    std::array<UINT8, 4>  Bytes;

    Bytes.fill (0xEE);
    EXPECT_EQ (StrHexToBytes (Case.Text, Case.Length, Bytes.data (), Case.MaxBufferSize), Case.Status);
    EXPECT_EQ (Bytes, Case.Bytes);
  }

  // Length 2 fits a one-byte buffer exactly, which leaves the null or misaligned pointer as the
  // only thing to object to.
  UINT8  Byte;
  EXPECT_EQ (StrHexToBytes (nullptr, 2, &Byte, 1), RETURN_INVALID_PARAMETER);
  EXPECT_EQ (StrHexToBytes (u"00", 2, nullptr, 1), RETURN_INVALID_PARAMETER);
  EXPECT_ASSERTION (StrHexToBytes (MisalignedText (), 2, &Byte, 1), "((UINTN) String & 0x00000001) == 0");
}

//
// The variable GUID of the UEFI global variables, as text and as stored.
//
constexpr CHAR16  kGlobalVariableText[] = u"8BE4DF61-93CA-11D2-AA0D-00E098032B8C";
// The first three fields are stored little-endian, so 8BE4DF61 becomes 61 DF E4 8B and 93CA
// becomes CA 93. The last eight bytes keep the order of the text.
constexpr UINT8   kGlobalVariableBytes[16] = {
  0x61, 0xDF, 0xE4, 0x8B, 0xCA, 0x93, 0xD2, 0x11,
  0xAA, 0x0D, 0x00, 0xE0, 0x98, 0x03, 0x2B, 0x8C
};

TEST (StringToGuidTest, KnownGuid) {
  GUID  Guid;

  // A failure here ends the test, because Guid has no initial value and the field checks below
  // would read garbage.
  ASSERT_EQ (StrToGuid (kGlobalVariableText, &Guid), RETURN_SUCCESS);
  EXPECT_EQ (Guid.Data1, 0x8BE4DF61U);
  EXPECT_EQ (Guid.Data2, 0x93CA);
  EXPECT_EQ (Guid.Data3, 0x11D2);
  EXPECT_EQ (0, std::memcmp (&Guid, kGlobalVariableBytes, sizeof (Guid)));

  //
  // Either case; characters after the 36th are not looked at; and the
  // destination may lie at any byte address.
  //
  alignas (8) UINT8  Unaligned[1 + sizeof (GUID)] = {};
  EXPECT_EQ (StrToGuid (u"8be4df61-93ca-11d2-aa0d-00e098032b8c} trailing", reinterpret_cast<GUID *>(Unaligned + 1)), RETURN_SUCCESS);
  // Compared as bytes, since reading fields through a misaligned GUID pointer would not be valid
  // C++.
  EXPECT_EQ (0, std::memcmp (Unaligned + 1, kGlobalVariableBytes, sizeof (GUID)));
}

TEST (StringToGuidTest, MalformedTextLeavesGuidUnchanged) {
  std::u16string  Good (kGlobalVariableText);
  std::vector<std::u16string>  Texts;

  // The four dash positions in the 36-character form, which follow groups of 8, 4, 4 and 4 digits.
  for (UINTN Dash : { 8, 13, 18, 23 }) {
    std::u16string  Text = Good;
    Text[Dash] = u'.';
    Texts.push_back (Text);
  }

  //
  // Every truncation, and a non-digit in each field.
  //
  for (UINTN Length = 0; Length < Good.size (); Length++) {
    Texts.push_back (Good.substr (0, Length));
  }

  // Both ends of the first field, the first digit of each later group, and the very last digit. G
  // is the first letter past the hexadecimal range.
  for (UINTN Position : { 0, 7, 9, 14, 19, 24, 35 }) {
    std::u16string  Text = Good;
    Text[Position] = u'G';
    Texts.push_back (Text);
  }

  // An opening brace is refused, although a closing one after the 36th character is ignored.
  Texts.push_back (u"{8BE4DF61-93CA-11D2-AA0D-00E098032B8C}");
  Texts.push_back (u"8BE4DF6193CA11D2AA0D00E098032B8C");
  // The last dash is missing but an added digit keeps the length at 36, so the text has to be
  // refused for its form and not its length.
  Texts.push_back (u"8BE4DF61-93CA-11D2-AA0D00E098032B8C0");

  for (const auto &Text : Texts) {
    GUID  Guid;

    std::memset (&Guid, 0xEE, sizeof (Guid));
    // Comparing all 16 bytes with this copy catches a GUID filled in part before the error was
    // found, for example when only the last digit is bad.
    GUID  Before = Guid;
    EXPECT_EQ (StrToGuid (Text.c_str (), &Guid), RETURN_UNSUPPORTED) << std::string (Text.begin (), Text.end ());
    EXPECT_EQ (0, std::memcmp (&Guid, &Before, sizeof (Guid)));
  }

  GUID  Guid;
  EXPECT_EQ (StrToGuid (nullptr, &Guid), RETURN_INVALID_PARAMETER);
  EXPECT_EQ (StrToGuid (kGlobalVariableText, nullptr), RETURN_INVALID_PARAMETER);
  EXPECT_ASSERTION (StrToGuid (MisalignedText (), &Guid), "((UINTN) String & 0x00000001) == 0");
}

// The fixed seed gives the same GUIDs on each run, so a failure can be repeated. Even rounds print
// upper case and odd rounds lower case.
TEST (StringToGuidTest, AgreesWithTheHostFormatter) {
  //
  // Random GUIDs printed in registry format by the C library, in both
  // cases, must read back to the same 16 bytes.
  //
  std::mt19937  Random (20240611);

  for (int Round = 0; Round < 500; Round++) {
    GUID  Expected;
    for (UINTN Index = 0; Index < sizeof (Expected); Index++) {
      reinterpret_cast<UINT8 *>(&Expected)[Index] = (UINT8)Random ();
    }

    char  Text[40];
    // The zero-padded widths matter: a Data2 of 0x1F must print as 001F, or the dashes would move.
    // The result is 36 characters plus the terminator, which fits the 40-byte buffer.
    std::snprintf (Text, sizeof (Text),
                   (Round % 2 == 0) ? "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X"
                                    : "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                   Expected.Data1, Expected.Data2, Expected.Data3,
                   Expected.Data4[0], Expected.Data4[1], Expected.Data4[2], Expected.Data4[3],
                   Expected.Data4[4], Expected.Data4[5], Expected.Data4[6], Expected.Data4[7]);
    // Widens the characters one by one, which works because the text holds only ASCII digits,
    // letters and dashes.
    std::u16string  WideText (Text, Text + std::strlen (Text));
    GUID            Guid;

    ASSERT_EQ (StrToGuid (WideText.c_str (), &Guid), RETURN_SUCCESS) << Text;
    EXPECT_EQ (0, std::memcmp (&Guid, &Expected, sizeof (Guid))) << Text;
  }
}

} // namespace
