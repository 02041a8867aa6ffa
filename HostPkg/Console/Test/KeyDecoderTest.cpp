/** @file
  Unit tests of the terminal key decoder: every byte form, the modifiers,
  broken input, and the ESC timeout on an injected clock.
**/

#include "KeyTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Kov::Host::KeyDecoder;
using Kov::Host::Test::KEY;
using Kov::Host::Test::Simplified;

// Terminal bytes do not tell which side a modifier is on, so the decoder reports the left one. The
// valid bit is left out of the expected keys here; EveryKeyCarriesTheValidBit checks it on the raw
// keys.
constexpr UINT32  kShift = EFI_LEFT_SHIFT_PRESSED;
constexpr UINT32  kCtrl  = EFI_LEFT_CONTROL_PRESSED;
constexpr UINT32  kAlt   = EFI_LEFT_ALT_PRESSED;
constexpr UINT32  kLogo  = EFI_LEFT_LOGO_PRESSED;

// The decoder counts in nanoseconds, so a millisecond is a million: 50 * kMs is 50'000'000.
constexpr UINT64  kMs = 1'000'000;

// Runs the bytes through a new decoder, so nothing held from one case can reach the next. The time
// is 0 for each byte, so the ESC timeout plays no part and only the bytes decide.
std::vector<KEY>
Decode (
  const std::string  &Bytes
  )
{
  KeyDecoder                 Decoder;
  std::vector<EFI_KEY_DATA>  Keys;

  for (char Byte : Bytes) {
    Decoder.Feed (static_cast<UINT8> (Byte), 0, Keys);
  }

  // Without this a lone ESC would stay held, waiting for the rest of a sequence, and the case
  // would give no key.
  Decoder.Finish (Keys);
  return Simplified (Keys);
}

// Input bytes and the keys they must give, each as scan code, character and shift state. An empty
// list means that the bytes are swallowed.
struct DECODE_CASE {
  std::string         Bytes;
  std::vector<KEY>    Keys;
};

// Checks with EXPECT, so a failing case does not keep the later ones from running. The bytes are
// shown in hex because most of them cannot be printed.
void
CheckCases (
  const std::vector<DECODE_CASE>  &Cases
  )
{
  for (const DECODE_CASE &Case : Cases) {
    std::string  Shown;
    for (char Byte : Case.Bytes) {
      char  Hex[8];
      // char may be signed; without the cast 0xC3 would be printed as FFFFFFC3. With it each byte
      // takes two digits, a space and the terminator, which fit in Hex.
      std::snprintf (Hex, sizeof (Hex), "%02X ", static_cast<UINT8> (Byte));
      Shown += Hex;
    }

    EXPECT_EQ (Decode (Case.Bytes), Case.Keys) << "bytes " << Shown;
  }
}

// Control bytes become letters with the control modifier: 0x03 + 0x60 is 'c', and 0x1C + 0x40 is
// the backslash. Backspace, Tab and Enter keep their own meaning. A line feed right after a
// carriage return belongs to the same Enter, while two equal ones are two keys. Broken or overlong
// UTF-8 gives no key, but the good byte after it still does.
TEST (KeyDecoderTest, CharactersAndControlBytes) {
  // The literal "\xC3" "a" is split because a hex escape takes every hex digit that follows it,
  // 'a' included. The NUL case gives its length, since a string made from the bare literal would
  // be empty.
  CheckCases ({
    { "a",                { { 0, u'a', 0 } } },
    { "A~",               { { 0, u'A', 0 }, { 0, u'~', 0 } } },
    { "\xC3\xA9",         { { 0, 0x00E9, 0 } } },
    { "\xE2\x94\x80",     { { 0, 0x2500, 0 } } },
    { "\xF0\x9F\x98\x80", {} },                                   // beyond the BMP
    { "\xC3" "a",         { { 0, u'a', 0 } } },                   // lead byte without its tail
    { "\xC0\x80",         {} },                                   // overlong NUL
    { "\xE0\x80\xAF",     {} },                                   // overlong '/'
    { "\xED\xA0\x80",     {} },                                   // a surrogate
    { "\x80" "b",         { { 0, u'b', 0 } } },                   // stray continuation byte
    { "\r",               { { 0, CHAR_CARRIAGE_RETURN, 0 } } },
    { "\n",               { { 0, CHAR_CARRIAGE_RETURN, 0 } } },
    { "\r\n",             { { 0, CHAR_CARRIAGE_RETURN, 0 } } },
    { "\r\r",             { { 0, CHAR_CARRIAGE_RETURN, 0 }, { 0, CHAR_CARRIAGE_RETURN, 0 } } },
    { "\n\n",             { { 0, CHAR_CARRIAGE_RETURN, 0 }, { 0, CHAR_CARRIAGE_RETURN, 0 } } },
    { "\x7F",             { { 0, CHAR_BACKSPACE, 0 } } },
    { "\x08",             { { 0, CHAR_BACKSPACE, 0 } } },
    { "\t",               { { 0, CHAR_TAB, 0 } } },
    { "\x01",             { { 0, u'a', kCtrl } } },
    { "\x03",             { { 0, u'c', kCtrl } } },
    { "\x13",             { { 0, u's', kCtrl } } },
    { "\x1A",             { { 0, u'z', kCtrl } } },
    { "\x1C\x1D\x1E\x1F", { { 0, u'\\', kCtrl }, { 0, u']', kCtrl }, { 0, u'^', kCtrl }, { 0, u'_', kCtrl } } },
    { std::string ("\0", 1), {} },
  });
}

// Terminals send different bytes for one key, so Home is listed as [H, OH, [1~ and [7~. The
// numbers of the function keys have gaps: F5 is 15 but F6 is 17, and F10 is 21 but F11 is 23, so
// they cannot be computed by a plain offset.
TEST (KeyDecoderTest, EscapeSequences) {
  // In the forms starting with two brackets the second '[' must not end the sequence, or the
  // letter after it would be typed. The last case shows that a sequence leaves the letters around
  // it alone.
  CheckCases ({
    { "\x1b[A",    { { SCAN_UP, 0, 0 } } },
    { "\x1b[B",    { { SCAN_DOWN, 0, 0 } } },
    { "\x1b[C",    { { SCAN_RIGHT, 0, 0 } } },
    { "\x1b[D",    { { SCAN_LEFT, 0, 0 } } },
    { "\x1b[H",    { { SCAN_HOME, 0, 0 } } },
    { "\x1b[F",    { { SCAN_END, 0, 0 } } },
    { "\x1bOA",    { { SCAN_UP, 0, 0 } } },
    { "\x1bOD",    { { SCAN_LEFT, 0, 0 } } },
    { "\x1bOH",    { { SCAN_HOME, 0, 0 } } },
    { "\x1bOF",    { { SCAN_END, 0, 0 } } },
    { "\x1b[1~",   { { SCAN_HOME, 0, 0 } } },
    { "\x1b[2~",   { { SCAN_INSERT, 0, 0 } } },
    { "\x1b[3~",   { { SCAN_DELETE, 0, 0 } } },
    { "\x1b[4~",   { { SCAN_END, 0, 0 } } },
    { "\x1b[5~",   { { SCAN_PAGE_UP, 0, 0 } } },
    { "\x1b[6~",   { { SCAN_PAGE_DOWN, 0, 0 } } },
    { "\x1b[7~",   { { SCAN_HOME, 0, 0 } } },
    { "\x1b[8~",   { { SCAN_END, 0, 0 } } },
    { "\x1bOP",    { { SCAN_F1, 0, 0 } } },
    { "\x1bOQ",    { { SCAN_F2, 0, 0 } } },
    { "\x1bOR",    { { SCAN_F3, 0, 0 } } },
    { "\x1bOS",    { { SCAN_F4, 0, 0 } } },
    { "\x1b[11~",  { { SCAN_F1, 0, 0 } } },
    { "\x1b[14~",  { { SCAN_F4, 0, 0 } } },
    { "\x1b[15~",  { { SCAN_F5, 0, 0 } } },
    { "\x1b[17~",  { { SCAN_F6, 0, 0 } } },
    { "\x1b[18~",  { { SCAN_F7, 0, 0 } } },
    { "\x1b[19~",  { { SCAN_F8, 0, 0 } } },
    { "\x1b[20~",  { { SCAN_F9, 0, 0 } } },
    { "\x1b[21~",  { { SCAN_F10, 0, 0 } } },
    { "\x1b[23~",  { { SCAN_F11, 0, 0 } } },
    { "\x1b[24~",  { { SCAN_F12, 0, 0 } } },
    { "\x1b[25~",  { { SCAN_F13, 0, 0 } } },
    { "\x1b[34~",  { { SCAN_F20, 0, 0 } } },
    { "\x1b[[A",   { { SCAN_F1, 0, 0 } } },
    { "\x1b[[E",   { { SCAN_F5, 0, 0 } } },
    { "\x1bOM",    { { 0, CHAR_CARRIAGE_RETURN, 0 } } },
    { "\x1b[Z",    { { 0, CHAR_TAB, kShift } } },
    { "ab\x1b[Ac", { { 0, u'a', 0 }, { 0, u'b', 0 }, { SCAN_UP, 0, 0 }, { 0, u'c', 0 } } },
  });
}

// The modifier number is 1 plus a sum of bits: shift 1, Alt 2, control 4, logo 8. So 6 is 1 + 1 +
// 4, shift with control, and 9 is 1 + 8, logo.
TEST (KeyDecoderTest, ModifiersOfSequences) {
  // The last five cases but one group aside, an ESC before a single key means Alt, and it adds to
  // a control modifier: ESC then 0x03 is Ctrl-Alt-c.
  CheckCases ({
    { "\x1b[1;2A",   { { SCAN_UP, 0, kShift } } },
    { "\x1b[1;3B",   { { SCAN_DOWN, 0, kAlt } } },
    { "\x1b[1;4C",   { { SCAN_RIGHT, 0, kShift | kAlt } } },
    { "\x1b[1;5D",   { { SCAN_LEFT, 0, kCtrl } } },
    { "\x1b[1;6H",   { { SCAN_HOME, 0, kShift | kCtrl } } },
    { "\x1b[1;8F",   { { SCAN_END, 0, kShift | kAlt | kCtrl } } },
    { "\x1b[1;9A",   { { SCAN_UP, 0, kLogo } } },
    { "\x1b[3;5~",   { { SCAN_DELETE, 0, kCtrl } } },
    { "\x1b[5;3~",   { { SCAN_PAGE_UP, 0, kAlt } } },
    { "\x1b[15;2~",  { { SCAN_F5, 0, kShift } } },
    { "\x1b[24;5~",  { { SCAN_F12, 0, kCtrl } } },
    { "\x1b[1;5P",   { { SCAN_F1, 0, kCtrl } } },
    { "\x1bO5P",     { { SCAN_F1, 0, kCtrl } } },
    { "\x1bO2S",     { { SCAN_F4, 0, kShift } } },
    { "\x1bx",       { { 0, u'x', kAlt } } },
    { "\x1b\x03",    { { 0, u'c', kAlt | kCtrl } } },
    { "\x1b\x7F",    { { 0, CHAR_BACKSPACE, kAlt } } },
    { "\x1b\r",      { { 0, CHAR_CARRIAGE_RETURN, kAlt } } },
  });
}

// A sequence that is unknown or malformed is dropped whole, so its tail never shows up as typed
// text. A control byte or a new ESC inside one ends it and is then handled in its own right.
TEST (KeyDecoderTest, BrokenAndUnknownInput) {
  // Input that stops after ESC and one more character is Alt with that character, but once a
  // parameter has come nothing is given. The number of eleven nines does not fit in 32 bits and
  // must not wrap into a known one; in the last case forty digits are skipped up to the 'A', and
  // 'b' is a key again.
  CheckCases ({
    { "\x1b",                   { { SCAN_ESC, 0, 0 } } },
    { "\x1b\x1b",               { { SCAN_ESC, 0, 0 }, { SCAN_ESC, 0, 0 } } },
    { "\x1b\x1b[A",             { { SCAN_ESC, 0, 0 }, { SCAN_UP, 0, 0 } } },
    { "\x1b\xC3\xA9",           { { SCAN_ESC, 0, 0 }, { 0, 0x00E9, 0 } } },
    { "\x1b[",                  { { 0, u'[', kAlt } } },
    { "\x1bO",                  { { 0, u'O', kAlt } } },
    { "\x1b[1;",                {} },
    { "\x1b[99~",               {} },
    { "\x1b[0~",                {} },
    { "\x1b[?1h",               {} },
    { "\x1b[1;2;3A",            {} },
    { "\x1b[ q",                {} },
    { "\x1b[x",                 {} },
    { "\x1b[[Z",                {} },
    { "\x1b[99999999999A",      {} },
    { "\x1b[1\x03",             { { 0, u'c', kCtrl } } },
    { "\x1bO1\x1b[B",           { { SCAN_DOWN, 0, 0 } } },
    { "\x1b[" + std::string (40, '1') + "A" "b", { { 0, u'b', 0 } } },
  });
}

// Drives the clock by hand, so the edges of the timeout are exact and the test never sleeps.
TEST (KeyDecoderTest, EscapeTimeoutSeparatesEscFromSequences) {
  KeyDecoder                 Decoder (50 * kMs);
  std::vector<EFI_KEY_DATA>  Keys;

  Decoder.Feed (0x1B, 1000 * kMs, Keys);
  EXPECT_TRUE (Decoder.HoldingEscape ());
  // The deadline is the time of the last byte plus the timeout: 1000 + 50. It is inclusive, since
  // the tick at 1049 gives nothing and the one at 1050 gives the key.
  EXPECT_EQ (Decoder.EscapeDeadline (), 1050 * kMs);
  Decoder.Tick (1049 * kMs, Keys);
  EXPECT_TRUE (Keys.empty ()) << "still within the timeout";
  Decoder.Tick (1050 * kMs, Keys);
  EXPECT_EQ (Simplified (Keys), (std::vector<KEY> { { SCAN_ESC, 0, 0 } }));
  EXPECT_FALSE (Decoder.HoldingEscape ());

  //
  // The bytes of a sequence come close together, even when the whole
  // sequence takes longer than the timeout.
  //
  Keys.clear ();
  // The gaps are 40 ms each, below the limit of 50, while the whole takes 120. This works only
  // because each byte starts the timeout anew.
  Decoder.Feed (0x1B, 2000 * kMs, Keys);
  Decoder.Feed ('[', 2040 * kMs, Keys);
  Decoder.Feed ('1', 2080 * kMs, Keys);
  Decoder.Feed ('~', 2120 * kMs, Keys);
  EXPECT_EQ (Simplified (Keys), (std::vector<KEY> { { SCAN_HOME, 0, 0 } }));

  //
  // A late '[' is a key of its own after the ESC.
  //
  Keys.clear ();
  Decoder.Feed (0x1B, 3000 * kMs, Keys);
  // The gap is 60 ms and no Tick came between, so Feed itself must release the overdue ESC before
  // it looks at the new byte.
  Decoder.Feed ('[', 3060 * kMs, Keys);
  Decoder.Feed ('A', 3061 * kMs, Keys);
  EXPECT_EQ (Simplified (Keys), (std::vector<KEY> { { SCAN_ESC, 0, 0 }, { 0, u'[', 0 }, { 0, u'A', 0 } }));

  //
  // ESC [ cut short by the timeout is Alt-[.
  //
  Keys.clear ();
  Decoder.Feed (0x1B, 4000 * kMs, Keys);
  Decoder.Feed ('[', 4010 * kMs, Keys);
  // The '[' at 4010 moved the deadline from 4050 to 4060, so there is still no key at 4059.
  Decoder.Tick (4059 * kMs, Keys);
  EXPECT_TRUE (Keys.empty ());
  Decoder.Tick (4060 * kMs, Keys);
  EXPECT_EQ (Simplified (Keys), (std::vector<KEY> { { 0, u'[', kAlt } }));
}

// Looks at the raw keys, because the other tests compare a simplified form without the valid bit.
TEST (KeyDecoderTest, EveryKeyCarriesTheValidBit) {
  KeyDecoder                 Decoder;
  std::vector<EFI_KEY_DATA>  Keys;

  // Five bytes give three keys: 'q', Ctrl-C, and Up from the last three. The sequence is complete,
  // so no Finish is needed.
  for (UINT8 Byte : { UINT8 ('q'), UINT8 (0x03), UINT8 (0x1B), UINT8 ('['), UINT8 ('A') }) {
    Decoder.Feed (Byte, 0, Keys);
  }

  ASSERT_EQ (Keys.size (), 3u);
  EXPECT_EQ (Keys[0].KeyState.KeyShiftState, EFI_SHIFT_STATE_VALID) << "no modifier reported for a plain letter";
  EXPECT_EQ (Keys[1].KeyState.KeyShiftState, EFI_SHIFT_STATE_VALID | EFI_LEFT_CONTROL_PRESSED);
  EXPECT_EQ (Keys[2].KeyState.KeyShiftState, EFI_SHIFT_STATE_VALID);
  EXPECT_EQ (Keys[2].KeyState.KeyToggleState, 0) << "the console fills the toggle state";
}

} // namespace
