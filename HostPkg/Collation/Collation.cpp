/** @file
  Case-insensitive comparison, wildcard matching and case conversion.
**/

#include "CollationInternal.h"

namespace Kov::Host {
namespace {

BOOLEAN
InRangeIgnoringCase (
  CHAR16  Char,
  CHAR16  Low,
  CHAR16  High
  )
{
  if ((Low <= Char) && (Char <= High)) {
    return TRUE;
  }

  CHAR16  Upper = CollationToUpper (Char);
  if ((CollationToUpper (Low) <= Upper) && (Upper <= CollationToUpper (High))) {
    return TRUE;
  }

  CHAR16  Lower = CollationToLower (Char);
  return (CollationToLower (Low) <= Lower) && (Lower <= CollationToLower (High));
}

//
// Matches one character against the pattern element at Pattern: '?', a
// set "[...]" (single characters and ranges "a-z"; a '-' right before the
// closing ']' is itself a member), or a literal character.  Returns the
// element's length in characters, or 0 when the element is a set that the
// pattern never closes: such a pattern matches nothing, and the scan stops
// at the pattern's NUL instead of running past it.
//
UINTN
MatchElement (
  IN  CONST CHAR16  *Pattern,
  IN  CHAR16        Char,
  OUT BOOLEAN       *Matches
  )
{
  if (*Pattern == u'?') {
    *Matches = TRUE;
    return 1;
  }

  if (*Pattern != u'[') {
    *Matches = (BOOLEAN)(CollationToUpper (*Pattern) == CollationToUpper (Char));
    return 1;
  }

  CONST CHAR16  *Member = Pattern + 1;
  BOOLEAN       Found   = FALSE;
  while (*Member != u']') {
    if (*Member == 0) {
      return 0;
    }

    CHAR16  Low  = Member[0];
    CHAR16  High = Low;
    if ((Member[1] == u'-') && (Member[2] != u']') && (Member[2] != 0)) {
      High    = Member[2];
      Member += 3;
    } else {
      Member += 1;
    }

    if (InRangeIgnoringCase (Char, Low, High)) {
      Found = TRUE;
    }
  }

  *Matches = Found;
  return (UINTN)(Member + 1 - Pattern);
}

} // namespace

INTN EFIAPI
CollationStriColl (
  IN EFI_UNICODE_COLLATION_PROTOCOL  *This,
  IN CONST CHAR16                    *Str1,
  IN CONST CHAR16                    *Str2
  ) noexcept
{
  //
  // A null string orders as the empty string: the order stays total and no
  // caller's slip becomes a fault inside the platform.
  //
  static constexpr CHAR16  kEmpty[] = u"";
  CONST CHAR16             *Left    = (Str1 != nullptr) ? Str1 : kEmpty;
  CONST CHAR16             *Right   = (Str2 != nullptr) ? Str2 : kEmpty;

  while ((*Left != 0) && (CollationToUpper (*Left) == CollationToUpper (*Right))) {
    Left++;
    Right++;
  }

  return (INTN)CollationToUpper (*Left) - (INTN)CollationToUpper (*Right);
}

BOOLEAN EFIAPI
CollationMetaiMatch (
  IN EFI_UNICODE_COLLATION_PROTOCOL  *This,
  IN CONST CHAR16                    *String,
  IN CONST CHAR16                    *Pattern
  ) noexcept
{
  if ((String == nullptr) || (Pattern == nullptr)) {
    return FALSE;
  }

  //
  // Every element but '*' matches exactly one character, so remembering
  // only the last '*' and retrying from one character further on finds a
  // match whenever one exists, in time proportional to the product of the
  // two lengths at worst.
  //
  CONST CHAR16  *StarPattern = nullptr;
  CONST CHAR16  *StarString  = nullptr;
  while (*String != 0) {
    if (*Pattern == u'*') {
      StarPattern = ++Pattern;
      StarString  = String;
      continue;
    }

    if (*Pattern != 0) {
      BOOLEAN  Matches = FALSE;
      UINTN    Length  = MatchElement (Pattern, *String, &Matches);
      if (Length == 0) {
        return FALSE;
      }

      if (Matches) {
        Pattern += Length;
        String++;
        continue;
      }
    }

    if (StarPattern == nullptr) {
      return FALSE;
    }

    Pattern = StarPattern;
    String  = ++StarString;
  }

  while (*Pattern == u'*') {
    Pattern++;
  }

  return (BOOLEAN)(*Pattern == 0);
}

VOID EFIAPI
CollationStrLwr (
  IN     EFI_UNICODE_COLLATION_PROTOCOL  *This,
  IN OUT CHAR16                          *Str
  ) noexcept
{
  for ( ; (Str != nullptr) && (*Str != 0); Str++) {
    *Str = CollationToLower (*Str);
  }
}

VOID EFIAPI
CollationStrUpr (
  IN     EFI_UNICODE_COLLATION_PROTOCOL  *This,
  IN OUT CHAR16                          *Str
  ) noexcept
{
  for ( ; (Str != nullptr) && (*Str != 0); Str++) {
    *Str = CollationToUpper (*Str);
  }
}

} // namespace Kov::Host
