/** @file
  Length, size, comparison and search of CHAR16 and ASCII strings, and the
  single-character helpers the conversions use.

  These routines trust their caller: a null or misaligned string, or one
  longer than the build-time limit, is a broken contract and asserts.  The
  bounded routines that report such conditions as a status instead live in
  SafeString.cpp.
**/

#include <Library/BaseLib.h>
#include <Library/DebugLib.h>

UINTN
StrLen (
  IN CONST CHAR16  *String
  )
{
  UINTN  Length;

  ASSERT (String != NULL);
  ASSERT (((UINTN) String & BIT0) == 0);

  //
  // The check runs once per character met, with Length counting the ones
  // before it, so a string of exactly the limit passes and the first
  // character beyond it fails.
  //
  for (Length = 0; String[Length] != u'\0'; Length++) {
    ASSERT (Length < _gPcd_FixedAtBuild_PcdMaximumUnicodeStringLength);
  }

  return Length;
}

UINTN
StrSize (
  IN CONST CHAR16  *String
  )
{
  return (StrLen (String) + 1) * sizeof (*String);
}

UINTN
AsciiLength (
  IN CONST CHAR8  *String
  )
{
  UINTN  Length;

  ASSERT (String != NULL);

  for (Length = 0; String[Length] != '\0'; Length++) {
    ASSERT (Length < _gPcd_FixedAtBuild_PcdMaximumAsciiStringLength);
  }

  return Length;
}

UINTN
AsciiStrSize (
  IN CONST CHAR8  *String
  )
{
  return AsciiLength (String) + 1;
}

INTN
WideStrCompare (
  IN CONST CHAR16  *FirstString,
  IN CONST CHAR16  *SecondString
  )
{
  ASSERT (StrSize (FirstString) != 0);
  ASSERT (StrSize (SecondString) != 0);

  while ((*FirstString != u'\0') && (*FirstString == *SecondString)) {
    FirstString++;
    SecondString++;
  }

  return (INTN)*FirstString - (INTN)*SecondString;
}

INTN
WideStrCompareN (
  IN CONST CHAR16  *FirstString,
  IN CONST CHAR16  *SecondString,
  IN UINTN         Length
  )
{
  if (Length == 0) {
    return 0;
  }

  ASSERT (StrSize (FirstString) != 0);
  ASSERT (StrSize (SecondString) != 0);
  ASSERT (Length <= _gPcd_FixedAtBuild_PcdMaximumUnicodeStringLength);

  while ((*FirstString != u'\0') && (*FirstString == *SecondString) && (Length > 1)) {
    FirstString++;
    SecondString++;
    Length--;
  }

  return (INTN)*FirstString - (INTN)*SecondString;
}

INTN
AsciiCompareN (
  IN CONST CHAR8  *FirstString,
  IN CONST CHAR8  *SecondString,
  IN UINTN        Length
  )
{
  if (Length == 0) {
    return 0;
  }

  ASSERT (AsciiStrSize (FirstString));
  ASSERT (AsciiStrSize (SecondString));
  ASSERT (Length <= _gPcd_FixedAtBuild_PcdMaximumAsciiStringLength);

  while ((*FirstString != '\0') && (*FirstString == *SecondString) && (Length > 1)) {
    FirstString++;
    SecondString++;
    Length--;
  }

  //
  // ASCII characters compare as signed bytes, so a byte above 0x7F sorts
  // before every ASCII character.
  //
  return (INTN)(INT8)*FirstString - (INTN)(INT8)*SecondString;
}

CHAR16 *
StrStr (
  IN CONST CHAR16  *String,
  IN CONST CHAR16  *SearchString
  )
{
  CONST CHAR16  *FirstMatch;
  CONST CHAR16  *SearchStringTmp;

  ASSERT (StrSize (String) != 0);
  ASSERT (StrSize (SearchString) != 0);

  if (*SearchString == u'\0') {
    return const_cast<CHAR16 *>(String);
  }

  for ( ; *String != u'\0'; String++) {
    FirstMatch      = String;
    SearchStringTmp = SearchString;
    while ((*FirstMatch != u'\0') && (*FirstMatch == *SearchStringTmp)) {
      FirstMatch++;
      SearchStringTmp++;
    }

    if (*SearchStringTmp == u'\0') {
      return const_cast<CHAR16 *>(String);
    }

    //
    // The rest of String is shorter than SearchString: no later start can
    // match either.
    //
    if (*FirstMatch == u'\0') {
      return NULL;
    }
  }

  return NULL;
}

CHAR16
WideCharUpper (
  IN CHAR16  Char
  )
{
  if ((Char >= u'a') && (Char <= u'z')) {
    return (CHAR16)(Char - (u'a' - u'A'));
  }

  return Char;
}

BOOLEAN
IsHexDigitChar (
  IN CHAR16  Char
  )
{
  return (BOOLEAN)(((Char >= u'0') && (Char <= u'9')) ||
                   ((Char >= u'A') && (Char <= u'F')) ||
                   ((Char >= u'a') && (Char <= u'f')));
}

UINTN
HexDigitValue (
  IN CHAR16  Char
  )
{
  if ((Char >= u'0') && (Char <= u'9')) {
    return Char - u'0';
  }

  //
  // 'A' is 65; callers pass only characters that IsHexDigitChar accepted.
  //
  return (UINTN)(WideCharUpper (Char) - 55);
}
