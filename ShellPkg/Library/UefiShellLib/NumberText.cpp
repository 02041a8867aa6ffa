/** @file
  The tests that tell numbers from flags, and the conversion of command
  arguments into numbers.
**/

#include "ShellLibInternal.h"

#include <Library/DebugLib.h>

// Decides whether command text is a number or an option, and converts numbers into 64-bit values.
// TextIsNumber is the syntax test the rest builds on: ArgLooksLikeFlag uses it to spare signed
// numbers, and TextToUint64 runs it before AccumulateDigits gathers the digits. TextToUintn and
// ShellTextIsNumber wrap TextToUint64 and reduce its status to a plain value or a yes or no.
BOOLEAN
IsHexDigitWide (
  IN CHAR16  Character
  )
{
  return (Character >= u'0' && Character <= u'9') ||
         (Character >= u'A' && Character <= u'F') ||
         (Character >= u'a' && Character <= u'f');
}

BOOLEAN
TextIsNumber (
  IN CONST CHAR16  *Text,
  IN BOOLEAN       ForceHex,
  IN BOOLEAN       StopAtSpace,
  IN BOOLEAN       TimeNumbers
  )
{
  BOOLEAN  Hex;
  BOOLEAN  LeadingZero;

  if (Text == NULL) {
    return FALSE;
  }

  if (*Text == u'-') {
    Text++;
  }

  if (*Text == u'\0') {
    return FALSE;
  }

  // Zeros are skipped first so that an x is accepted only behind at least one of them: "0x1F" is
  // hexadecimal, "x1F" is refused.
  LeadingZero = FALSE;
  while (*Text == u'0') {
    LeadingZero = TRUE;
    Text++;
  }

  Hex = ForceHex;
  if ((*Text == u'x') || (*Text == u'X')) {
    if (!LeadingZero) {
      return FALSE;
    }

    Hex = TRUE;
    Text++;
  }

  for ( ; *Text != u'\0'; Text++) {
    if (StopAtSpace && (*Text == u' ')) {
      break;
    }

    // Colons are passed over without checking hours or minutes, so "5:30" is a number in this
    // mode.
    if (TimeNumbers && (*Text == u':')) {
      continue;
    }

    if (Hex ? !IsHexDigitWide (*Text) : !((*Text >= u'0') && (*Text <= u'9'))) {
      return FALSE;
    }
  }

  return TRUE;
}

BOOLEAN
ArgLooksLikeFlag (
  IN CONST CHAR16  *Name,
  IN BOOLEAN       TimeNumbers,
  IN BOOLEAN       AllowNumbers
  )
{
  ASSERT (Name != NULL);
  if (Name == NULL) {
    return FALSE;
  }

  //
  // A signed number such as -5 or +0x1F is a value where the command
  // allows numbers, not an option.
  //
  if (((Name[0] == u'-') || (Name[0] == u'+')) && AllowNumbers &&
      TextIsNumber (Name + 1, FALSE, FALSE, TimeNumbers))
  {
    return FALSE;
  }

  return (Name[0] == u'-') || (Name[0] == u'+') || (Name[0] == u'/');
}

static
BOOLEAN
IsBlankOrTab (
  IN CHAR16  Character
  )
{
  return (Character == u' ') || (Character == u'\t');
}

/// Accumulates the digits of Text in Radix (16 or 10) into *Value.
static
EFI_STATUS
AccumulateDigits (
  IN  CONST CHAR16  *Text,
  IN  UINTN         Radix,
  IN  BOOLEAN       StopAtSpace,
  OUT UINT64        *Value
  )
{
  UINT64  Result;
  UINT64  Digit;

  Result = 0;
  for ( ; *Text != u'\0'; Text++) {
    if (Radix == 16) {
      if (!IsHexDigitWide (*Text)) {
        break;
      }

      // Setting bit 0x20 folds capitals onto small letters: F (0x46) becomes f (0x66), which gives
      // 5 + 10 = 15.
      Digit = (*Text <= u'9') ? (UINT64)(*Text - u'0') : (UINT64)((*Text | 0x20) - u'a' + 10);
      if (Result > ((MAX_UINT64 - Digit) >> 4)) {
        return EFI_DEVICE_ERROR;
      }
    } else {
      if ((*Text < u'0') || (*Text > u'9')) {
        break;
      }

      Digit = (UINT64)(*Text - u'0');
      // The limit is tested before multiplying, because a UINT64 wraps silently. At Result
      // 1844674407370955161 a digit 5 still fits and gives MAX_UINT64, while a 6 is refused.
      if (Result > ((MAX_UINT64 - Digit) / 10)) {
        return EFI_DEVICE_ERROR;
      }
    }

    Result = Result * Radix + Digit;
    if (StopAtSpace && (Text[1] == u' ')) {
      break;
    }
  }

  *Value = Result;
  return EFI_SUCCESS;
}

EFI_STATUS
TextToUint64 (
  IN  CONST CHAR16  *Text,
  OUT UINT64        *Value OPTIONAL,
  IN  BOOLEAN       ForceHex,
  IN  BOOLEAN       StopAtSpace
  )
{
  BOOLEAN     Hex;
  UINT64      Result;
  EFI_STATUS  Status;

  Hex = ForceHex;
  if (!TextIsNumber (Text, Hex, StopAtSpace, FALSE)) {
    if (ForceHex) {
      return EFI_INVALID_PARAMETER;
    }

    //
    // Digits above 9 without a prefix still make a hexadecimal number.
    //
    Hex = TRUE;
    if (!TextIsNumber (Text, Hex, StopAtSpace, FALSE)) {
      return EFI_INVALID_PARAMETER;
    }
  }

  while (*Text == u' ') {
    Text++;
  }

  // With StopAtSpace a leading blank ends the earlier test before any digit is looked at, so the
  // text behind the blanks is tested again.
  if ((*Text == u'\0') || !TextIsNumber (Text, Hex, StopAtSpace, FALSE)) {
    return EFI_INVALID_PARAMETER;
  }

  if (Hex || ((Text[0] == u'0') && ((Text[1] == u'x') || (Text[1] == u'X')))) {
    while (IsBlankOrTab (*Text)) {
      Text++;
    }

    while (*Text == u'0') {
      Text++;
    }

    if ((*Text == u'x') || (*Text == u'X')) {
      Text++;
    }

    if (*Text == u' ') {
      return EFI_INVALID_PARAMETER;
    }

    Status = AccumulateDigits (Text, 16, StopAtSpace, &Result);
  } else {
    while (IsBlankOrTab (*Text)) {
      Text++;
    }

    while (*Text == u'0') {
      Text++;
    }

    if (StopAtSpace && (*Text == u' ')) {
      Result = 0;
      Status = EFI_SUCCESS;
    } else {
      Status = AccumulateDigits (Text, 10, StopAtSpace, &Result);
    }
  }

  if (EFI_ERROR (Status)) {
    return Status;
  }

  // The conversion has succeeded by now and merely has nowhere to store its result.
  // ShellTextIsNumber depends on this exact code.
  if (Value == NULL) {
    return EFI_NOT_FOUND;
  }

  *Value = Result;
  return EFI_SUCCESS;
}

UINTN
TextToUintn (
  IN CONST CHAR16  *Text
  )
{
  UINT64   Value;
  BOOLEAN  Hex;

  // Hexadecimal is forced only for text that fails the plain test: "10" gives 10 and "1F" gives
  // 31, while "0x10" passes by its prefix and gives 16.
  Hex = !TextIsNumber (Text, FALSE, TRUE, FALSE);
  if (EFI_ERROR (TextToUint64 (Text, &Value, Hex, TRUE))) {
    return MAX_UINTN;
  }

  return (UINTN)Value;
}

BOOLEAN
ShellTextIsNumber (
  IN CONST CHAR16  *Text,
  IN BOOLEAN       ForceHex
  )
{
  // Overflow returns a different status, so digits that exceed 64 bits do not count as a number
  // here.
  return TextToUint64 (Text, NULL, ForceHex, FALSE) == EFI_NOT_FOUND;
}
