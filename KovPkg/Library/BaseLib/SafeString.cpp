/** @file
  Bounded lengths of CHAR16 and ASCII strings; bounded copies and appends
  of CHAR16 strings.

  Every check of a copy or an append happens before the first character is
  written, so a failing call leaves the destination exactly as it was.
  Misaligned pointers are a broken contract and assert; everything else the
  caller can get wrong (null pointers, sizes, too-short or overlapping
  buffers) is reported as a status.
**/

#include "SafeStringInternal.h"

namespace {

//
// Writes Count characters of Source and a terminator at Destination, one
// character at a time.  The callers have checked that the areas do not
// overlap and that Count + 1 characters fit.
//
VOID
InternalSafeStringWrite (
  OUT CHAR16        *Destination,
  IN  CONST CHAR16  *Source,
  IN  UINTN         Count
  )
{
  for (UINTN Index = 0; Index < Count; Index++) {
    Destination[Index] = Source[Index];
  }

  Destination[Count] = u'\0';
}

//
// The length of a CHAR16 or ASCII string, at most MaxSize.  It never looks
// at a character beyond the first MaxSize: the caller may hand a buffer
// without a terminator.
//
template <typename CHAR>
UINTN
InternalSafeStringBoundedLength (
  IN CONST CHAR  *String,
  IN UINTN       MaxSize
  )
{
  UINTN  Length;

  if ((String == NULL) || (MaxSize == 0)) {
    return 0;
  }

  for (Length = 0; (Length < MaxSize) && (String[Length] != 0); Length++) {
  }

  return Length;
}

} // namespace

BOOLEAN
InternalSafeStringIsOverlap (
  IN CONST VOID  *Base1,
  IN UINTN       Size1,
  IN CONST VOID  *Base2,
  IN UINTN       Size2
  )
{
  UINTN  Start1 = (UINTN)Base1;
  UINTN  Start2 = (UINTN)Base2;

  return (BOOLEAN)(((Start1 >= Start2) && (Start1 - Start2 < Size2)) ||
                   ((Start2 >= Start1) && (Start2 - Start1 < Size1)));
}

BOOLEAN
InternalSafeStringNoStrOverlap (
  IN CONST CHAR16  *Str1,
  IN UINTN         Size1,
  IN CONST CHAR16  *Str2,
  IN UINTN         Size2
  )
{
  return (BOOLEAN)!InternalSafeStringIsOverlap (Str1, Size1 * sizeof (CHAR16), Str2, Size2 * sizeof (CHAR16));
}

UINTN
StrnLenS (
  IN CONST CHAR16  *String,
  IN UINTN         MaxSize
  )
{
  ASSERT (((UINTN) String & BIT0) == 0);

  return InternalSafeStringBoundedLength (String, MaxSize);
}

UINTN
AsciiStrnLenS (
  IN CONST CHAR8  *String,
  IN UINTN        MaxSize
  )
{
  return InternalSafeStringBoundedLength (String, MaxSize);
}

RETURN_STATUS
StrCpyS (
  OUT CHAR16       *Destination,
  IN  UINTN        DestMax,
  IN  CONST CHAR16 *Source
  )
{
  UINTN  SourceLen;

  ASSERT (((UINTN) Destination & BIT0) == 0);
  ASSERT (((UINTN) Source & BIT0) == 0);

  SAFE_STRING_CONSTRAINT_CHECK ((Destination != NULL), RETURN_INVALID_PARAMETER);
  SAFE_STRING_CONSTRAINT_CHECK ((Source != NULL), RETURN_INVALID_PARAMETER);
  SAFE_STRING_CONSTRAINT_CHECK ((DestMax <= RSIZE_MAX), RETURN_INVALID_PARAMETER);
  SAFE_STRING_CONSTRAINT_CHECK ((DestMax != 0), RETURN_INVALID_PARAMETER);

  SourceLen = StrnLenS (Source, DestMax);
  SAFE_STRING_CONSTRAINT_CHECK ((DestMax > SourceLen), RETURN_BUFFER_TOO_SMALL);
  SAFE_STRING_CONSTRAINT_CHECK (InternalSafeStringNoStrOverlap (Destination, DestMax, (CHAR16 *)Source, SourceLen + 1), RETURN_ACCESS_DENIED);

  InternalSafeStringWrite (Destination, Source, SourceLen);
  return RETURN_SUCCESS;
}

RETURN_STATUS
StrnCpyS (
  OUT CHAR16       *Destination,
  IN  UINTN        DestMax,
  IN  CONST CHAR16 *Source,
  IN  UINTN        Length
  )
{
  UINTN  SourceLen;

  ASSERT (((UINTN) Destination & BIT0) == 0);
  ASSERT (((UINTN) Source & BIT0) == 0);

  SAFE_STRING_CONSTRAINT_CHECK ((Destination != NULL), RETURN_INVALID_PARAMETER);
  SAFE_STRING_CONSTRAINT_CHECK ((Source != NULL), RETURN_INVALID_PARAMETER);
  SAFE_STRING_CONSTRAINT_CHECK ((DestMax <= RSIZE_MAX), RETURN_INVALID_PARAMETER);
  SAFE_STRING_CONSTRAINT_CHECK ((Length <= RSIZE_MAX), RETURN_INVALID_PARAMETER);
  SAFE_STRING_CONSTRAINT_CHECK ((DestMax != 0), RETURN_INVALID_PARAMETER);

  //
  // At most Length characters are taken, so the source need not be
  // terminated within them; the bound only bites when Length >= DestMax.
  //
  SourceLen = StrnLenS (Source, MIN (DestMax, Length));
  SAFE_STRING_CONSTRAINT_CHECK ((DestMax > SourceLen), RETURN_BUFFER_TOO_SMALL);
  SAFE_STRING_CONSTRAINT_CHECK (InternalSafeStringNoStrOverlap (Destination, DestMax, (CHAR16 *)Source, SourceLen + 1), RETURN_ACCESS_DENIED);

  InternalSafeStringWrite (Destination, Source, SourceLen);
  return RETURN_SUCCESS;
}

RETURN_STATUS
StrCatS (
  IN OUT CHAR16       *Destination,
  IN     UINTN        DestMax,
  IN     CONST CHAR16 *Source
  )
{
  UINTN  DestLen;
  UINTN  CopyLen;
  UINTN  SourceLen;

  ASSERT (((UINTN) Destination & BIT0) == 0);
  ASSERT (((UINTN) Source & BIT0) == 0);

  SAFE_STRING_CONSTRAINT_CHECK ((Destination != NULL), RETURN_INVALID_PARAMETER);
  SAFE_STRING_CONSTRAINT_CHECK ((Source != NULL), RETURN_INVALID_PARAMETER);
  SAFE_STRING_CONSTRAINT_CHECK ((DestMax <= RSIZE_MAX), RETURN_INVALID_PARAMETER);
  SAFE_STRING_CONSTRAINT_CHECK ((DestMax != 0), RETURN_INVALID_PARAMETER);

  //
  // A destination without a terminator within DestMax leaves no room at
  // all: that is a malformed destination, not a short one.
  //
  DestLen = StrnLenS (Destination, DestMax);
  CopyLen = DestMax - DestLen;
  SAFE_STRING_CONSTRAINT_CHECK ((CopyLen != 0), RETURN_BAD_BUFFER_SIZE);

  SourceLen = StrnLenS (Source, CopyLen);
  SAFE_STRING_CONSTRAINT_CHECK ((CopyLen > SourceLen), RETURN_BUFFER_TOO_SMALL);
  SAFE_STRING_CONSTRAINT_CHECK (InternalSafeStringNoStrOverlap (Destination, DestMax, (CHAR16 *)Source, SourceLen + 1), RETURN_ACCESS_DENIED);

  InternalSafeStringWrite (Destination + DestLen, Source, SourceLen);
  return RETURN_SUCCESS;
}

RETURN_STATUS
StrnCatS (
  IN OUT CHAR16       *Destination,
  IN     UINTN        DestMax,
  IN     CONST CHAR16 *Source,
  IN     UINTN        Length
  )
{
  UINTN  DestLen;
  UINTN  CopyLen;
  UINTN  SourceLen;

  ASSERT (((UINTN) Destination & BIT0) == 0);
  ASSERT (((UINTN) Source & BIT0) == 0);

  SAFE_STRING_CONSTRAINT_CHECK ((Destination != NULL), RETURN_INVALID_PARAMETER);
  SAFE_STRING_CONSTRAINT_CHECK ((Source != NULL), RETURN_INVALID_PARAMETER);
  SAFE_STRING_CONSTRAINT_CHECK ((DestMax <= RSIZE_MAX), RETURN_INVALID_PARAMETER);
  SAFE_STRING_CONSTRAINT_CHECK ((Length <= RSIZE_MAX), RETURN_INVALID_PARAMETER);
  SAFE_STRING_CONSTRAINT_CHECK ((DestMax != 0), RETURN_INVALID_PARAMETER);

  DestLen = StrnLenS (Destination, DestMax);
  CopyLen = DestMax - DestLen;
  SAFE_STRING_CONSTRAINT_CHECK ((CopyLen != 0), RETURN_BAD_BUFFER_SIZE);

  SourceLen = StrnLenS (Source, MIN (CopyLen, Length));
  SAFE_STRING_CONSTRAINT_CHECK ((CopyLen > SourceLen), RETURN_BUFFER_TOO_SMALL);
  SAFE_STRING_CONSTRAINT_CHECK (InternalSafeStringNoStrOverlap (Destination, DestMax, (CHAR16 *)Source, SourceLen + 1), RETURN_ACCESS_DENIED);

  InternalSafeStringWrite (Destination + DestLen, Source, SourceLen);
  return RETURN_SUCCESS;
}
