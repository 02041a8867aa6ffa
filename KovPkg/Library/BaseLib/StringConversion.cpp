/** @file
  Text to numbers, bytes and GUIDs.

  These parse text that often comes from outside (command lines, variables,
  configuration files), so everything about the text itself is a returned
  status; only a misaligned string pointer asserts.  Overflow is not a
  message: it answers UNSUPPORTED with the value saturated at all ones.
**/

#include <Library/BaseMemoryLib.h>

#include "SafeStringInternal.h"

namespace {

BOOLEAN
InternalIsBlankChar (
  IN CHAR16  Char
  )
{
  return (BOOLEAN)((Char == u' ') || (Char == u'\t'));
}

//
// The hexadecimal reader behind StrHexToUint64S and StrHexToUintnS, for a
// result of at most MaxValue.  The caller has checked the string.
//
RETURN_STATUS
InternalStrHexToValue (
  IN  CONST CHAR16  *String,
  OUT CHAR16        **EndPointer OPTIONAL,
  IN  UINT64        MaxValue,
  OUT UINT64        *Data
  )
{
  CONST CHAR16  *Start;
  UINT64        Value;
  UINTN         Digit;

  Start = String;
  if (EndPointer != NULL) {
    *EndPointer = const_cast<CHAR16 *>(String);
  }

  while (InternalIsBlankChar (*String)) {
    String++;
  }

  while (*String == u'0') {
    String++;
  }

  if (WideCharUpper (*String) == u'X') {
    //
    // Only "0x" is a prefix; an 'x' after anything else ends the number
    // before it began.  The character before the 'x' is only looked at
    // when there is one: "x12" starts the text.
    //
    if ((String == Start) || (String[-1] != u'0')) {
      *Data = 0;
      return RETURN_SUCCESS;
    }

    String++;
  }

  for (Value = 0; IsHexDigitChar (*String); String++) {
    Digit = HexDigitValue (*String);
    if (Value > ((MaxValue - Digit) >> 4)) {
      *Data = MaxValue;
      if (EndPointer != NULL) {
        *EndPointer = const_cast<CHAR16 *>(String);
      }

      return RETURN_UNSUPPORTED;
    }

    Value = (Value << 4) + Digit;
  }

  *Data = Value;
  if (EndPointer != NULL) {
    *EndPointer = const_cast<CHAR16 *>(String);
  }

  return RETURN_SUCCESS;
}

//
// Where each field of the text form of a GUID lies, and where its bytes go.
// The first three fields are numbers stored little-endian, so their bytes
// come out of the text in reverse order; Data4 is a plain byte string.
//
struct GUID_TEXT_FIELD {
  UINT8      TextOffset;
  UINT8      Digits;
  UINT8      ByteOffset;
  BOOLEAN    Reversed;
};

constexpr GUID_TEXT_FIELD  mGuidTextFields[] = {
  { 0,  8,  OFFSET_OF (GUID, Data1),     TRUE  },
  { 9,  4,  OFFSET_OF (GUID, Data2),     TRUE  },
  { 14, 4,  OFFSET_OF (GUID, Data3),     TRUE  },
  { 19, 4,  OFFSET_OF (GUID, Data4),     FALSE },
  { 24, 12, OFFSET_OF (GUID, Data4) + 2, FALSE },
};

constexpr CHAR16  mGuidFieldSeparator = u'-';

} // namespace

RETURN_STATUS
StrDecimalToUintnS (
  IN  CONST CHAR16  *String,
  OUT CHAR16        **EndPointer OPTIONAL,
  OUT UINTN         *Data
  )
{
  UINTN  Value;
  UINTN  Digit;

  ASSERT (((UINTN) String & BIT0) == 0);

  SAFE_STRING_CONSTRAINT_CHECK ((String != NULL), RETURN_INVALID_PARAMETER);
  SAFE_STRING_CONSTRAINT_CHECK ((Data != NULL), RETURN_INVALID_PARAMETER);
  SAFE_STRING_CONSTRAINT_CHECK ((StrnLenS (String, RSIZE_MAX + 1) <= RSIZE_MAX), RETURN_INVALID_PARAMETER);

  if (EndPointer != NULL) {
    *EndPointer = const_cast<CHAR16 *>(String);
  }

  while (InternalIsBlankChar (*String)) {
    String++;
  }

  while (*String == u'0') {
    String++;
  }

  for (Value = 0; InternalIsDecimalDigitChar (*String); String++) {
    Digit = (UINTN)(*String - u'0');
    if (Value > ((MAX_UINTN - Digit) / 10)) {
      *Data = MAX_UINTN;
      if (EndPointer != NULL) {
        *EndPointer = const_cast<CHAR16 *>(String);
      }

      return RETURN_UNSUPPORTED;
    }

    Value = Value * 10 + Digit;
  }

  *Data = Value;
  if (EndPointer != NULL) {
    *EndPointer = const_cast<CHAR16 *>(String);
  }

  return RETURN_SUCCESS;
}

RETURN_STATUS
StrHexToUint64S (
  IN  CONST CHAR16  *String,
  OUT UINT64        *Data
  )
{
  ASSERT (((UINTN) String & BIT0) == 0);

  SAFE_STRING_CONSTRAINT_CHECK ((String != NULL), RETURN_INVALID_PARAMETER);
  SAFE_STRING_CONSTRAINT_CHECK ((Data != NULL), RETURN_INVALID_PARAMETER);
  SAFE_STRING_CONSTRAINT_CHECK ((StrnLenS (String, RSIZE_MAX + 1) <= RSIZE_MAX), RETURN_INVALID_PARAMETER);

  return InternalStrHexToValue (String, NULL, MAX_UINT64, Data);
}

RETURN_STATUS
StrHexToUintnS (
  IN  CONST CHAR16  *String,
  OUT CHAR16        **EndPointer OPTIONAL,
  OUT UINTN         *Data
  )
{
  RETURN_STATUS  Status;
  UINT64         Value;

  ASSERT (((UINTN) String & BIT0) == 0);

  SAFE_STRING_CONSTRAINT_CHECK ((String != NULL), RETURN_INVALID_PARAMETER);
  SAFE_STRING_CONSTRAINT_CHECK ((Data != NULL), RETURN_INVALID_PARAMETER);
  SAFE_STRING_CONSTRAINT_CHECK ((StrnLenS (String, RSIZE_MAX + 1) <= RSIZE_MAX), RETURN_INVALID_PARAMETER);

  Status = InternalStrHexToValue (String, EndPointer, MAX_UINTN, &Value);
  *Data  = (UINTN)Value;
  return Status;
}

RETURN_STATUS
StrHexToBytes (
  IN  CONST CHAR16  *String,
  IN  UINTN         Length,
  OUT UINT8         *Buffer,
  IN  UINTN         MaxBufferSize
  )
{
  UINTN  Index;

  ASSERT (((UINTN) String & BIT0) == 0);

  SAFE_STRING_CONSTRAINT_CHECK ((String != NULL), RETURN_INVALID_PARAMETER);
  SAFE_STRING_CONSTRAINT_CHECK ((Buffer != NULL), RETURN_INVALID_PARAMETER);
  SAFE_STRING_CONSTRAINT_CHECK ((Length <= RSIZE_MAX), RETURN_INVALID_PARAMETER);
  SAFE_STRING_CONSTRAINT_CHECK (((Length & BIT0) == 0), RETURN_INVALID_PARAMETER);
  SAFE_STRING_CONSTRAINT_CHECK ((MaxBufferSize >= Length / 2), RETURN_BUFFER_TOO_SMALL);

  //
  // Validate everything before writing anything.  A terminator is not a
  // hexadecimal digit, so a text shorter than Length stops this scan
  // before it can run past the string.
  //
  for (Index = 0; Index < Length; Index++) {
    if (!IsHexDigitChar (String[Index])) {
      return RETURN_UNSUPPORTED;
    }
  }

  for (Index = 0; Index < Length; Index += 2) {
    Buffer[Index / 2] = (UINT8)((HexDigitValue (String[Index]) << 4) | HexDigitValue (String[Index + 1]));
  }

  return RETURN_SUCCESS;
}

RETURN_STATUS
StrToGuid (
  IN  CONST CHAR16  *String,
  OUT GUID          *Guid
  )
{
  UINT8  Bytes[sizeof (GUID)];

  ASSERT (((UINTN) String & BIT0) == 0);

  SAFE_STRING_CONSTRAINT_CHECK ((String != NULL), RETURN_INVALID_PARAMETER);
  SAFE_STRING_CONSTRAINT_CHECK ((Guid != NULL), RETURN_INVALID_PARAMETER);

  for (UINTN FieldIndex = 0; FieldIndex < ARRAY_SIZE (mGuidTextFields); FieldIndex++) {
    CONST GUID_TEXT_FIELD  &Field    = mGuidTextFields[FieldIndex];
    UINT8                  *Target   = Bytes + Field.ByteOffset;
    UINTN                  ByteCount = Field.Digits / 2U;

    if (RETURN_ERROR (StrHexToBytes (String + Field.TextOffset, Field.Digits, Target, ByteCount))) {
      return RETURN_UNSUPPORTED;
    }

    //
    // The field's digits are all present, so the character after them
    // exists (it is at worst the terminator).
    //
    if ((FieldIndex + 1 < ARRAY_SIZE (mGuidTextFields)) &&
        (String[Field.TextOffset + Field.Digits] != mGuidFieldSeparator))
    {
      return RETURN_UNSUPPORTED;
    }

    if (Field.Reversed) {
      for (UINTN Low = 0, High = ByteCount - 1; Low < High; Low++, High--) {
        UINT8  Byte = Target[Low];
        Target[Low]  = Target[High];
        Target[High] = Byte;
      }
    }
  }

  //
  // The caller's GUID may lie at any byte address.
  //
  CopyBytes (Guid, Bytes, sizeof (Bytes));
  return RETURN_SUCCESS;
}
