/** @file
  Decoding of terminal bytes into keys.
**/

#include "KeyDecoder.h"

#include <array>

namespace Kov::Host {

namespace {

// Decodes terminal bytes one at a time with a small state machine and appends finished keys to the
// caller's vector. Feed first lets Tick complete an escape whose timeout has run out, then hands
// the byte to the handler of the current state. Ground takes plain bytes, Escape the byte after
// ESC, Sequence what follows ESC [ or ESC O, and Utf8 the rest of a character. A byte that breaks
// off a character or sequence goes back to Ground and is decoded afresh. The caller has to call
// Tick while no bytes come and Finish at the end, or a lone ESC stays held.
constexpr UINT8  kEsc = 0x1B;

//
// Longest parameter text of a sequence worth decoding ("1;16" and the like
// are four bytes); anything longer is no key.
//
constexpr size_t  kMaxParameters = 16;

// The last byte alone picks the row; parameters add modifiers at most. ESC [ A and ESC [ 1 ; 5 A
// both give SCAN_UP, the second with left Ctrl.
struct FINAL_KEY {
  UINT8     Final;
  UINT16    ScanCode;
};

//
// Final bytes shared by ESC [ and ESC O.
//
constexpr std::array<FINAL_KEY, 10>  kFinalKeys = { {
  { 'A', SCAN_UP },
  { 'B', SCAN_DOWN },
  { 'C', SCAN_RIGHT },
  { 'D', SCAN_LEFT },
  { 'H', SCAN_HOME },
  { 'F', SCAN_END },
  { 'P', SCAN_F1 },
  { 'Q', SCAN_F2 },
  { 'R', SCAN_F3 },
  { 'S', SCAN_F4 },
} };

// Number is the first parameter before the '~'. Two numbers may share a key (1 and 7 are both
// Home), and a number without a row gives no key.
struct TILDE_KEY {
  UINT32    Number;
  UINT16    ScanCode;
};

//
// ESC [ n ~ (VT220 and xterm).
//
constexpr std::array<TILDE_KEY, 28>  kTildeKeys = { {
  { 1,  SCAN_HOME      },
  { 2,  SCAN_INSERT    },
  { 3,  SCAN_DELETE    },
  { 4,  SCAN_END       },
  { 5,  SCAN_PAGE_UP   },
  { 6,  SCAN_PAGE_DOWN },
  { 7,  SCAN_HOME      },
  { 8,  SCAN_END       },
  { 11, SCAN_F1        },
  { 12, SCAN_F2        },
  { 13, SCAN_F3        },
  { 14, SCAN_F4        },
  { 15, SCAN_F5        },
  { 17, SCAN_F6        },
  { 18, SCAN_F7        },
  { 19, SCAN_F8        },
  { 20, SCAN_F9        },
  { 21, SCAN_F10       },
  { 23, SCAN_F11       },
  { 24, SCAN_F12       },
  { 25, SCAN_F13       },
  { 26, SCAN_F14       },
  { 28, SCAN_F15       },
  { 29, SCAN_F16       },
  { 31, SCAN_F17       },
  { 32, SCAN_F18       },
  { 33, SCAN_F19       },
  { 34, SCAN_F20       },
} };

//
// Control bytes 0x1C-0x1F are Ctrl with these characters.
//
constexpr std::array<CHAR16, 4>  kControlSymbols = { u'\\', u']', u'^', u'_' };

//
// The modifier parameter of xterm is 1 + a bit set: 1 Shift, 2 Alt,
// 4 Ctrl, 8 Meta.
//
UINT32
ModifierState (
  UINT32  Parameter
  )
{
  // An absent parameter is 0, and the test keeps 0 - 1 from wrapping to all bits set. A parameter
  // of 6 gives 5, which is Shift and Ctrl.
  UINT32  Bits  = (Parameter > 1) ? Parameter - 1 : 0;
  UINT32  State = 0;

  if ((Bits & 1) != 0) {
    State |= EFI_LEFT_SHIFT_PRESSED;
  }

  if ((Bits & 2) != 0) {
    State |= EFI_LEFT_ALT_PRESSED;
  }

  if ((Bits & 4) != 0) {
    State |= EFI_LEFT_CONTROL_PRESSED;
  }

  if ((Bits & 8) != 0) {
    State |= EFI_LEFT_LOGO_PRESSED;
  }

  return State;
}

//
// Splits "n;m" into its two numbers (absent ones are 0).  FALSE for any
// other text: private markers, intermediates, a third number, huge values.
//
bool
ParseParameters (
  const std::string  &Text,
  UINT32             &First,
  UINT32             &Second
  )
{
  UINT32  Numbers[2] = { 0, 0 };
  size_t  Index      = 0;

  for (char Byte : Text) {
    if (Byte == ';') {
      // The second ';' is refused here, before Index could reach past the two numbers.
      if (++Index == 2) {
        return false;
      }
    } else if ((Byte >= '0') && (Byte <= '9')) {
      Numbers[Index] = Numbers[Index] * 10 + static_cast<UINT32> (Byte - '0');
      // Checked after each digit, so the value multiplied by ten is at most 9999 and cannot
      // overflow.
      if (Numbers[Index] > 9999) {
        return false;
      }
    } else {
      return false;
    }
  }

  // The results are written on success only. "1;5" gives 1 and 5, ";5" gives 0 and 5, and empty
  // text gives 0 and 0.
  First  = Numbers[0];
  Second = Numbers[1];
  return true;
}

} // namespace

EFI_KEY_DATA
MakeKey (
  UINT16  ScanCode,
  CHAR16  UnicodeChar,
  UINT32  Modifiers
  )
{
  EFI_KEY_DATA  Key = {};

  Key.Key.ScanCode            = ScanCode;
  Key.Key.UnicodeChar         = UnicodeChar;
  Key.KeyState.KeyShiftState  = EFI_SHIFT_STATE_VALID | Modifiers;
  Key.KeyState.KeyToggleState = 0;
  return Key;
}

KeyDecoder::KeyDecoder (
  UINT64  EscTimeoutNs
  )
  : mEscTimeoutNs (EscTimeoutNs)
{
}

bool
KeyDecoder::HoldingEscape () const
{
  // Utf8 is left out on purpose of the timeout: Tick does not touch a partial character, which
  // waits for its next byte or for Finish.
  return (mState == STATE::Escape) || (mState == STATE::Csi) || (mState == STATE::CsiLinux) ||
         (mState == STATE::Ss3);
}

void
KeyDecoder::Feed (
  UINT8                      Byte,
  UINT64                     NowNs,
  std::vector<EFI_KEY_DATA>  &Keys
  )
{
  // Has to run before mLastByteNs is updated, or the elapsed time would be zero and a late byte
  // would join the old ESC. With the default 50 ms, ESC at 0 and '[' at 60 ms are two separate
  // keys.
  Tick (NowNs, Keys);
  mLastByteNs = NowNs;

  switch (mState) {
    case STATE::Ground:
      Ground (Byte, 0, Keys);
      break;

    case STATE::Utf8:
      Utf8 (Byte, Keys);
      break;

    case STATE::Escape:
      Escape (Byte, Keys);
      break;

    case STATE::Csi:
    case STATE::CsiLinux:
    case STATE::Ss3:
      Sequence (Byte, Keys);
      break;
  }
}

void
KeyDecoder::Tick (
  UINT64                     NowNs,
  std::vector<EFI_KEY_DATA>  &Keys
  )
{
  // Time counts from the last byte, so each byte of a sequence restarts the timeout. A clock that
  // went backwards counts as expired.
  if (HoldingEscape () && ((NowNs < mLastByteNs) || (NowNs - mLastByteNs >= mEscTimeoutNs))) {
    CompleteEscape (Keys);
  }
}

void
KeyDecoder::Finish (
  std::vector<EFI_KEY_DATA>  &Keys
  )
{
  if (HoldingEscape ()) {
    CompleteEscape (Keys);
  }

  // Also drops a partial UTF-8 character without a key. Forgetting the CR makes an LF fed after
  // this an Enter of its own.
  mState   = STATE::Ground;
  mAfterCr = false;
}

void
KeyDecoder::CompleteEscape (
  std::vector<EFI_KEY_DATA>  &Keys
  )
{
  if (mState == STATE::Escape) {
    Keys.push_back (MakeKey (SCAN_ESC, CHAR_NULL));
  } else if (mParameters.empty () && !mOverlong && (mState != STATE::CsiLinux)) {
    Keys.push_back (MakeKey (SCAN_NULL, (mState == STATE::Csi) ? u'[' : u'O', EFI_LEFT_ALT_PRESSED));
  }

  mState = STATE::Ground;
}

void
KeyDecoder::Ground (
  UINT8                      Byte,
  UINT32                     Modifiers,
  std::vector<EFI_KEY_DATA>  &Keys
  )
{
  // The flag lives for one byte: CR LF LF is two Enters, since the first LF uses it up.
  bool  AfterCr = mAfterCr;

  mAfterCr = false;
  switch (Byte) {
    case 0x00:
      return;

    case kEsc:
      // Each sequence starts through this state, so clearing the parameters and the overlong flag
      // here is enough to keep an earlier sequence out of the next.
      mState      = STATE::Escape;
      mParameters.clear ();
      mOverlong   = false;
      return;

    case 0x0D:
      mAfterCr = true;
      Keys.push_back (MakeKey (SCAN_NULL, CHAR_CARRIAGE_RETURN, Modifiers));
      return;

    case 0x0A:
      if (!AfterCr) {
        Keys.push_back (MakeKey (SCAN_NULL, CHAR_CARRIAGE_RETURN, Modifiers));
      }

      return;

    case 0x08:
    case 0x7F:
      Keys.push_back (MakeKey (SCAN_NULL, CHAR_BACKSPACE, Modifiers));
      return;

    case 0x09:
      Keys.push_back (MakeKey (SCAN_NULL, CHAR_TAB, Modifiers));
      return;

    default:
      break;
  }

  // Backspace, Tab, LF and CR returned above, so Ctrl-H, Ctrl-I, Ctrl-J and Ctrl-M come out as
  // those keys. 0x03 gives 'a' + 3 - 1, which is 'c'.
  if (Byte <= 0x1A) {
    Keys.push_back (MakeKey (SCAN_NULL, static_cast<CHAR16> (u'a' + Byte - 1), Modifiers | EFI_LEFT_CONTROL_PRESSED));
  } else if (Byte < 0x20) {
    // 0x1B was taken as ESC above, so the index runs from 0 to 3.
    Keys.push_back (MakeKey (SCAN_NULL, kControlSymbols[Byte - 0x1C], Modifiers | EFI_LEFT_CONTROL_PRESSED));
  } else if (Byte < 0x80) {
    Keys.push_back (MakeKey (SCAN_NULL, Byte, Modifiers));
  } else if ((Byte >= 0xC2) && (Byte <= 0xDF)) {
    // mUtf8Min is the smallest value that needs this many bytes; Utf8 checks it to refuse overlong
    // forms. Stray continuation bytes, 0xC0, 0xC1 and 0xF5 upward match no branch and give
    // nothing.
    mState      = STATE::Utf8;
    mUtf8Value  = Byte & 0x1F;
    mUtf8Min    = 0x80;
    mUtf8Needed = 1;
  } else if ((Byte >= 0xE0) && (Byte <= 0xEF)) {
    mState      = STATE::Utf8;
    mUtf8Value  = Byte & 0x0F;
    mUtf8Min    = 0x800;
    mUtf8Needed = 2;
  } else if ((Byte >= 0xF0) && (Byte <= 0xF4)) {
    //
    // Characters beyond the BMP have no CHAR16; they are read and dropped.
    //
    mState      = STATE::Utf8;
    mUtf8Value  = Byte & 0x07;
    mUtf8Min    = 0x10000;
    mUtf8Needed = 3;
  }
}

void
KeyDecoder::Utf8 (
  UINT8                      Byte,
  std::vector<EFI_KEY_DATA>  &Keys
  )
{
  if ((Byte & 0xC0) != 0x80) {
    mState = STATE::Ground;
    Ground (Byte, 0, Keys);
    return;
  }

  // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
  mUtf8Value = (mUtf8Value << 6) | (Byte & 0x3F);
  if (--mUtf8Needed > 0) {
    return;
  }

  mState = STATE::Ground;
  // Drops overlong forms (E0 80 AF gives 0x2F, below 0x800), values that do not fit a CHAR16, and
  // surrogates.
  if ((mUtf8Value >= mUtf8Min) && (mUtf8Value <= 0xFFFF) && ((mUtf8Value < 0xD800) || (mUtf8Value > 0xDFFF))) {
    Keys.push_back (MakeKey (SCAN_NULL, static_cast<CHAR16> (mUtf8Value)));
  }
}

void
KeyDecoder::Escape (
  UINT8                      Byte,
  std::vector<EFI_KEY_DATA>  &Keys
  )
{
  if (Byte == '[') {
    mState = STATE::Csi;
    return;
  }

  if (Byte == 'O') {
    mState = STATE::Ss3;
    return;
  }

  // Set before Ground runs, because Ground may move on to Escape or Utf8 itself.
  mState = STATE::Ground;
  if (Byte == kEsc) {
    // The first ESC is a finished key and the second is held anew, so ESC ESC [ A gives SCAN_ESC
    // and then SCAN_UP.
    Keys.push_back (MakeKey (SCAN_ESC, CHAR_NULL));
    Ground (Byte, 0, Keys);
  } else if (Byte < 0x80) {
    Ground (Byte, EFI_LEFT_ALT_PRESSED, Keys);
  } else {
    // Ground does not carry modifiers over the bytes of a UTF-8 character, so the ESC becomes a
    // key of its own.
    Keys.push_back (MakeKey (SCAN_ESC, CHAR_NULL));
    Ground (Byte, 0, Keys);
  }
}

void
KeyDecoder::Sequence (
  UINT8                      Byte,
  std::vector<EFI_KEY_DATA>  &Keys
  )
{
  if ((Byte < 0x20) || (Byte > 0x7E)) {
    //
    // A control byte or a non-ASCII one breaks the sequence; the byte is a
    // key of its own.
    //
    mState = STATE::Ground;
    Ground (Byte, 0, Keys);
    return;
  }

  // The Linux console sends F1 to F5 as ESC [ [ A to ESC [ [ E. One byte ends this form, whether
  // it names a key or not.
  if (mState == STATE::CsiLinux) {
    mState = STATE::Ground;
    if ((Byte >= 'A') && (Byte <= 'E')) {
      Keys.push_back (MakeKey (static_cast<UINT16> (SCAN_F1 + (Byte - 'A')), CHAR_NULL));
    }

    return;
  }

  if (Byte < 0x40) {
    // Excess bytes are swallowed up to the final byte, so the tail of a long sequence does not
    // turn into typed text.
    if (mParameters.size () < kMaxParameters) {
      mParameters.push_back (static_cast<char> (Byte));
    } else {
      mOverlong = true;
    }

    return;
  }

  // '[' lies in the range of final bytes, so this test has to come before CompleteSequence.
  if ((mState == STATE::Csi) && (Byte == '[') && mParameters.empty ()) {
    mState = STATE::CsiLinux;
    return;
  }

  CompleteSequence (Byte, Keys);
}

void
KeyDecoder::CompleteSequence (
  UINT8                      Final,
  std::vector<EFI_KEY_DATA>  &Keys
  )
{
  // Saved before the state is reset, since the meaning of the parameters depends on it.
  STATE   Kind   = mState;
  UINT32  First  = 0;
  UINT32  Second = 0;

  mState = STATE::Ground;
  if (mOverlong || !ParseParameters (mParameters, First, Second)) {
    return;
  }

  if ((Kind == STATE::Csi) && (Final == '~')) {
    // ESC [ 3 ; 5 ~ has First 3, which is Delete, and Second 5, which is left Ctrl.
    for (const TILDE_KEY &Entry : kTildeKeys) {
      if (Entry.Number == First) {
        Keys.push_back (MakeKey (Entry.ScanCode, CHAR_NULL, ModifierState (Second)));
        return;
      }
    }

    return;
  }

  if ((Kind == STATE::Csi) && (Final == 'Z')) {
    Keys.push_back (MakeKey (SCAN_NULL, CHAR_TAB, EFI_LEFT_SHIFT_PRESSED));
    return;
  }

  //
  // ESC O carries its modifier alone ("ESC O 5 P"); ESC [ after a 1
  // ("ESC [ 1 ; 5 P").
  //
  UINT32  Modifier = (Kind == STATE::Ss3) ? First : Second;

  if ((Kind == STATE::Ss3) && (Final == 'M')) {
    Keys.push_back (MakeKey (SCAN_NULL, CHAR_CARRIAGE_RETURN, ModifierState (Modifier)));
    return;
  }

  for (const FINAL_KEY &Entry : kFinalKeys) {
    if (Entry.Final == Final) {
      Keys.push_back (MakeKey (Entry.ScanCode, CHAR_NULL, ModifierState (Modifier)));
      return;
    }
  }
}

} // namespace Kov::Host
