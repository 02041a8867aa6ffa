/** @file
  Constraint checks of the bounded string routines and the text-to-number
  conversions.

  A violated constraint is the caller's input, not a broken contract: the
  routine says which check failed in a verbose debug message and returns a
  status, leaving its outputs untouched.  The message quotes the check as
  written at the call site, so the expression is stringified unexpanded
  ("(Destination != NULL)", "(DestMax <= RSIZE_MAX)").
**/

#ifndef KOV_SAFE_STRING_INTERNAL_H_
#define KOV_SAFE_STRING_INTERNAL_H_

#include <Library/BaseLib.h>
#include <Library/DebugLib.h>

#define SAFE_STRING_CONSTRAINT_CHECK(Expression, Status)                                         \
  do {                                                                                           \
    if (!(Expression)) {                                                                         \
      DEBUG ((DEBUG_VERBOSE, "%a(%d) %a: SAFE_STRING_CONSTRAINT_CHECK(%a) failed.  Return %r\n", \
              __FILE__, __LINE__, __func__, #Expression, Status));                               \
      return Status;                                                                             \
    }                                                                                            \
  } while (FALSE)

/// TRUE when Base1 lies in [Base2, Base2 + Size2) or Base2 lies in
/// [Base1, Base1 + Size1); sizes in bytes.
BOOLEAN
InternalSafeStringIsOverlap (
  IN CONST VOID  *Base1,
  IN UINTN       Size1,
  IN CONST VOID  *Base2,
  IN UINTN       Size2
  );

/// TRUE when the two CHAR16 areas, sizes in characters, do not overlap.
BOOLEAN
InternalSafeStringNoStrOverlap (
  IN CONST CHAR16  *Str1,
  IN UINTN         Size1,
  IN CONST CHAR16  *Str2,
  IN UINTN         Size2
  );

/// '0' to '9' only: the conversions accept no other digits.
inline BOOLEAN
InternalIsDecimalDigitChar (
  IN CHAR16  Char
  )
{
  return (BOOLEAN)((Char >= u'0') && (Char <= u'9'));
}

#endif // KOV_SAFE_STRING_INTERNAL_H_
