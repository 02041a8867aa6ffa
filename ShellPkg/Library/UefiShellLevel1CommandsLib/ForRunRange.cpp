/** @file
  The numbers of a "for ... run (start end [step])" loop: which words are
  bounds, their values, and the range as a whole.
**/

#include <Library/BaseLib.h>

#include "UefiShellLevel1CommandsLib.h"

namespace {

/// The longest bound, in characters (without its sign).
constexpr UINTN  kForLoopNumberMaxLength = 6;

CONST CHAR16 *
SkipBlanks (
  IN CONST CHAR16  *Text
  )
{
  while (*Text == u' ') {
    Text++;
  }

  return Text;
}

/// TRUE when the word at Digits (up to a blank) is all decimal digits, or
/// all hexadecimal ones after "0x".  The number conversion would read
/// "12ab" as hexadecimal, a bound nobody meant.
BOOLEAN
WordIsPlainNumber (
  IN CONST CHAR16  *Digits
  )
{
  BOOLEAN  Hex;

  Hex = (BOOLEAN)((Digits[0] == u'0') && ((Digits[1] == u'x') || (Digits[1] == u'X')));
  if (Hex) {
    Digits += 2;
    if ((*Digits == u'\0') || (*Digits == u' ')) {
      return FALSE;
    }
  }

  for ( ; (*Digits != u'\0') && (*Digits != u' '); Digits++) {
    if (Hex ? !IsHexDigitWide (*Digits) : ((*Digits < u'0') || (*Digits > u'9'))) {
      return FALSE;
    }
  }

  return TRUE;
}

/// Reads the bound at *Cursor into *Value (negated after '-') and moves
/// *Cursor to the blank or the end after it.  FALSE for a word that is no
/// bound or no plain number.
BOOLEAN
ReadBound (
  IN OUT CONST CHAR16  **Cursor,
  OUT    INTN          *Value
  )
{
  CONST CHAR16  *Digits;
  UINTN         Magnitude;

  if (!IsForLoopNumber (*Cursor)) {
    return FALSE;
  }

  Digits = (**Cursor == u'-') ? *Cursor + 1 : *Cursor;
  if (!WordIsPlainNumber (Digits)) {
    return FALSE;
  }

  Magnitude = ForLoopNumberValue (Digits);
  if (Magnitude == MAX_UINTN) {
    return FALSE;
  }

  *Value = (**Cursor == u'-') ? -(INTN)Magnitude : (INTN)Magnitude;
  for (*Cursor = Digits; (**Cursor != u'\0') && (**Cursor != u' '); (*Cursor)++) {
  }

  return TRUE;
}

} // namespace

BOOLEAN
IsForLoopNumber (
  IN CONST CHAR16  *Text
  )
{
  UINTN  Length;

  if ((Text == NULL) || (*Text == u'\0')) {
    return FALSE;
  }

  if (*Text == u'-') {
    Text++;
    if (*Text == u'\0') {
      return FALSE;
    }
  }

  for (Length = 0; (Text[Length] != u'\0') && (Text[Length] != u' '); Length++) {
    if (Length == kForLoopNumberMaxLength) {
      return FALSE;
    }
  }

  return (BOOLEAN)((*Text >= u'0') && (*Text <= u'9'));
}

UINTN
ForLoopNumberValue (
  IN CONST CHAR16  *Text
  )
{
  UINT64  Value;

  if (EFI_ERROR (TextToUint64 (Text, &Value, FALSE, TRUE)) || (Value > MAX_UINTN)) {
    return MAX_UINTN;
  }

  return (UINTN)Value;
}

BOOLEAN
ForParseRunRange (
  IN OUT CHAR16         *Text,
  IN OUT FOR_LOOP_INFO  *Info
  )
{
  CHAR16        *Close;
  CONST CHAR16  *Cursor;

  if (Text[0] != u'(') {
    return FALSE;
  }

  Close = StrStr (Text, u")");
  if ((Close == NULL) || (*SkipBlanks (Close + 1) != u'\0')) {
    return FALSE;
  }

  *Close = u'\0';
  Cursor = SkipBlanks (Text + 1);
  if (!ReadBound (&Cursor, &Info->RunValue) || (*Cursor != u' ')) {
    return FALSE;
  }

  Cursor = SkipBlanks (Cursor);
  if (!ReadBound (&Cursor, &Info->RunEnd)) {
    return FALSE;
  }

  Info->Step = (Info->RunValue < Info->RunEnd) ? 1 : -1;
  Cursor     = SkipBlanks (Cursor);
  if (*Cursor == u'\0') {
    return TRUE;
  }

  return (BOOLEAN)(ReadBound (&Cursor, &Info->Step) && (*Cursor == u'\0'));
}
