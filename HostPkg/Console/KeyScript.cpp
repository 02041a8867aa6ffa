/** @file
  Parsing of key scripts.
**/

#include "KeyScript.h"

#include "KeyDecoder.h"

#include <array>
#include <optional>

namespace Kov::Host {

namespace {

//
// Room for the longest escape, "{Ctrl-Alt-Shift-Logo-PageDown}", with some
// to spare; a brace further away is not the end of an escape.
//
constexpr size_t  kMaxEscape = 48;

// A name a script may use for a key. Several names may stand for one key; F1 to F24 have no rows,
// as NamedKey works them out from their number.
struct KEY_NAME {
  std::string_view    Name;
  UINT16              ScanCode;
  CHAR16              UnicodeChar;
};

constexpr std::array<KEY_NAME, 22>  kKeyNames = { {
  { "Up",        SCAN_UP,        CHAR_NULL            },
  { "Down",      SCAN_DOWN,      CHAR_NULL            },
  { "Right",     SCAN_RIGHT,     CHAR_NULL            },
  { "Left",      SCAN_LEFT,      CHAR_NULL            },
  { "Home",      SCAN_HOME,      CHAR_NULL            },
  { "End",       SCAN_END,       CHAR_NULL            },
  { "Ins",       SCAN_INSERT,    CHAR_NULL            },
  { "Insert",    SCAN_INSERT,    CHAR_NULL            },
  { "Del",       SCAN_DELETE,    CHAR_NULL            },
  { "Delete",    SCAN_DELETE,    CHAR_NULL            },
  { "PgUp",      SCAN_PAGE_UP,   CHAR_NULL            },
  { "PageUp",    SCAN_PAGE_UP,   CHAR_NULL            },
  { "PgDn",      SCAN_PAGE_DOWN, CHAR_NULL            },
  { "PageDown",  SCAN_PAGE_DOWN, CHAR_NULL            },
  { "Esc",       SCAN_ESC,       CHAR_NULL            },
  { "Escape",    SCAN_ESC,       CHAR_NULL            },
  { "Pause",     SCAN_PAUSE,     CHAR_NULL            },
  { "Enter",     SCAN_NULL,      CHAR_CARRIAGE_RETURN },
  { "Tab",       SCAN_NULL,      CHAR_TAB             },
  { "Backspace", SCAN_NULL,      CHAR_BACKSPACE       },
  { "BS",        SCAN_NULL,      CHAR_BACKSPACE       },
  { "Space",     SCAN_NULL,      u' '                 },
} };

// The dash is part of the prefix. The states are the left-hand ones, as the decoder reports them,
// so scripted and typed keys compare equal.
struct MODIFIER_NAME {
  std::string_view    Prefix;
  UINT32              State;
};

constexpr std::array<MODIFIER_NAME, 4>  kModifierNames = { {
  { "Ctrl-",  EFI_LEFT_CONTROL_PRESSED },
  { "Alt-",   EFI_LEFT_ALT_PRESSED     },
  { "Shift-", EFI_LEFT_SHIFT_PRESSED   },
  { "Logo-",  EFI_LEFT_LOGO_PRESSED    },
} };

// Compares without regard to case for ASCII letters only; other bytes have to be identical.
bool
SameWord (
  std::string_view  Left,
  std::string_view  Right
  )
{
  if (Left.size () != Right.size ()) {
    return false;
  }

  for (size_t Index = 0; Index < Left.size (); Index++) {
    char  A = Left[Index];
    char  B = Right[Index];
    if ((A >= 'A') && (A <= 'Z')) {
      A = static_cast<char> (A - 'A' + 'a');
    }

    if ((B >= 'A') && (B <= 'Z')) {
      B = static_cast<char> (B - 'A' + 'a');
    }

    if (A != B) {
      return false;
    }
  }

  return true;
}

std::optional<EFI_KEY_DATA>
NamedKey (
  std::string_view  Name
  )
{
  for (const KEY_NAME &Entry : kKeyNames) {
    if (SameWord (Name, Entry.Name)) {
      return MakeKey (Entry.ScanCode, Entry.UnicodeChar);
    }
  }

  // The length is tested first, so that short or empty names are not indexed. A leading zero is
  // refused, which rules out F0 and F05.
  if ((Name.size () < 2) || (Name.size () > 3) || ((Name[0] != 'F') && (Name[0] != 'f')) || (Name[1] == '0')) {
    return std::nullopt;
  }

  UINT32  Number = 0;
  for (char Digit : Name.substr (1)) {
    if ((Digit < '0') || (Digit > '9')) {
      return std::nullopt;
    }

    Number = Number * 10 + static_cast<UINT32> (Digit - '0');
  }

  if ((Number >= 1) && (Number <= 12)) {
    return MakeKey (static_cast<UINT16> (SCAN_F1 + Number - 1), CHAR_NULL);
  }

  // The scan codes of F13 and up do not follow on from F12, hence a second range. F15 gives
  // SCAN_F13 + 2; F25 and above are no key.
  if ((Number >= 13) && (Number <= 24)) {
    return MakeKey (static_cast<UINT16> (SCAN_F13 + Number - 13), CHAR_NULL);
  }

  return std::nullopt;
}

//
// One character written as itself (UTF-8), for modified keys like {Alt-x}.
//
std::optional<CHAR16>
SingleCharacter (
  std::string_view  Text
  )
{
  // A decoder of its own keeps this trial from disturbing the state of the script's decoder.
  KeyDecoder                 Decoder;
  std::vector<EFI_KEY_DATA>  Keys;

  for (char Byte : Text) {
    Decoder.Feed (static_cast<UINT8> (Byte), 0, Keys);
  }

  Decoder.Finish (Keys);
  // Exactly one plain character has to come out. Empty text gives no key, "ab" gives two, and
  // control bytes fail on their shift state or on a character below 0x20.
  if ((Keys.size () != 1) || (Keys[0].Key.ScanCode != SCAN_NULL) || (Keys[0].Key.UnicodeChar < 0x20) ||
      (Keys[0].KeyState.KeyShiftState != EFI_SHIFT_STATE_VALID))
  {
    return std::nullopt;
  }

  return Keys[0].Key.UnicodeChar;
}

//
// The key of an escape's inside ("Ctrl-C"), or nothing when it is none.
//
std::optional<EFI_KEY_DATA>
EscapeKey (
  std::string_view  Inside
  )
{
  UINT32  Modifiers = 0;
  bool    Found     = true;

  // Goes round again until no prefix is found, so modifiers may stand in any order. "Shift-Ctrl-x"
  // loses "Shift-" in the first pass and "Ctrl-" in the second.
  while (Found) {
    Found = false;
    for (const MODIFIER_NAME &Entry : kModifierNames) {
      // Something has to remain after the prefix: "Ctrl--" is Ctrl with '-', while "Ctrl-" alone
      // is not stripped and ends up as text.
      if ((Inside.size () > Entry.Prefix.size ()) && SameWord (Inside.substr (0, Entry.Prefix.size ()), Entry.Prefix)) {
        Modifiers |= Entry.State;
        Inside.remove_prefix (Entry.Prefix.size ());
        Found = true;
      }
    }
  }

  std::optional<EFI_KEY_DATA>  Key = NamedKey (Inside);
  if (Key.has_value ()) {
    // Added to the state MakeKey set, which keeps the valid bit.
    Key->KeyState.KeyShiftState |= Modifiers;
    return Key;
  }

  //
  // A bare character in braces is text ("{a}" types all three), so that
  // braces in commands survive.
  //
  std::optional<CHAR16>  Char = SingleCharacter (Inside);
  if ((Modifiers == 0) || !Char.has_value ()) {
    return std::nullopt;
  }

  // Shift alone decides the case of a letter. {Ctrl-C} gives 'c' with Ctrl, just as the decoder
  // does for byte 0x03, and {Ctrl-Shift-c} gives 'C'. Other characters stay as written, so
  // {Shift-1} keeps '1'.
  CHAR16  Letter = *Char;
  if ((Letter >= u'A') && (Letter <= u'Z')) {
    Letter = static_cast<CHAR16> (Letter - u'A' + u'a');
  }

  if ((Letter >= u'a') && (Letter <= u'z')) {
    *Char = ((Modifiers & EFI_LEFT_SHIFT_PRESSED) != 0) ? static_cast<CHAR16> (Letter - u'a' + u'A') : Letter;
  }

  return MakeKey (SCAN_NULL, *Char, Modifiers);
}

} // namespace

// Plain text goes through a KeyDecoder and escapes in braces through EscapeKey, both appending to
// one list in script order. Bytes are fed at time 0, so the decoder's default timeout does not run
// out: an ESC byte in the script joins the bytes after it until Finish or an escape in braces cuts
// it off.
std::vector<EFI_KEY_DATA>
ParseKeyScript (
  std::string_view  Script
  )
{
  std::vector<EFI_KEY_DATA>  Keys;
  KeyDecoder                 Decoder;
  size_t                     Index = 0;

  while (Index < Script.size ()) {
    char  Byte = Script[Index];
    if (Byte == '{') {
      if ((Index + 1 < Script.size ()) && (Script[Index + 1] == '{')) {
        // "{{" types one brace. Both bytes are skipped, so the second cannot open an escape.
        Decoder.Feed ('{', 0, Keys);
        Index += 2;
        continue;
      }

      size_t  Close = Script.find ('}', Index + 1);
      // The distance counts the opening brace, so up to 47 bytes fit between the braces.
      if ((Close != std::string_view::npos) && (Close - Index <= kMaxEscape)) {
        std::optional<EFI_KEY_DATA>  Key = EscapeKey (Script.substr (Index + 1, Close - Index - 1));
        if (Key.has_value ()) {
          // Has to come before the push: an ESC byte still held then precedes the named key. It
          // also makes an LF after the escape an Enter of its own.
          Decoder.Finish (Keys);
          Keys.push_back (*Key);
          Index = Close + 1;
          continue;
        }
      }
    }

    // Also reached by a '{' that opens no known escape. Just the brace is consumed, and what
    // follows it is read as script again, so "{a{Up}" types '{', 'a' and then Up.
    Decoder.Feed (static_cast<UINT8> (Byte), 0, Keys);
    Index++;
  }

  // A script that ends in an ESC byte still yields its key here.
  Decoder.Finish (Keys);
  return Keys;
}

} // namespace Kov::Host
