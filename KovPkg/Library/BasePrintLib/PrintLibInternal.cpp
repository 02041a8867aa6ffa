/** @file
  The formatting core shared by every print front end, with its number
  helpers and the status texts of the 'r' directive.

  The core never allocates: numbers, GUID, time and unknown-status texts are
  built in one value buffer on its stack.  Every character it produces goes
  through one emit routine that either writes (bounded by the end of the
  caller's buffer) or counts, so a count-only run always gives the length a
  print of the same arguments writes.
**/

#include <Library/BaseLib.h>
#include <Library/DebugLib.h>
#include <Library/PrintLib.h>
#include <Uefi/UefiSpec.h>

//
// Per-directive flags.  The caller's mode bits (FORMAT_*) are kept in a word
// of their own, so that clearing the directive state can never lose them.
//
#define PRINT_LEFT_JUSTIFY     BIT0
#define PRINT_PREFIX_SIGN      BIT1
#define PRINT_PREFIX_BLANK     BIT2
#define PRINT_COMMA_GROUPS     BIT3
#define PRINT_LONG_ARGUMENT    BIT4
#define PRINT_PREFIX_ZERO      BIT5
#define PRINT_RADIX_HEX        BIT6
#define PRINT_UNSIGNED         BIT7
#define PRINT_PAD_TO_WIDTH     BIT8
#define PRINT_PRECISION_GIVEN  BIT9
#define PRINT_STRING_ARGUMENT  BIT10

namespace {

constexpr CHAR8  mDigits[] = "0123456789ABCDEF";

constexpr CHAR8  mGuidFormat[]      = "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x";
constexpr CHAR8  mTimeFormat[]      = "%02d/%02d/%04d  %02d:%02d";
constexpr CHAR8  mStatusFormat[]    = "%08X";
constexpr CHAR8  mNullString[]      = "<null string>";
constexpr CHAR8  mNullGuid[]        = "<null guid>";
constexpr CHAR8  mNullTime[]        = "<null time>";
constexpr CHAR8  mCarriageReturn[]  = "\r";
constexpr CHAR8  mLineBreak[]       = "\r\n";

//
// Status texts.  Fixed-size rows keep the tables free of pointers, so they
// need no relocation in the images.
//
#define STATUS_TEXT_SIZE  25

constexpr CHAR8  mWarningText[][STATUS_TEXT_SIZE] = {
  "Success",                    //  0
  "Warning Unknown Glyph",      //  1
  "Warning Delete Failure",     //  2
  "Warning Write Failure",      //  3
  "Warning Buffer Too Small",   //  4
  "Warning Stale Data",         //  5
};

constexpr CHAR8  mErrorText[][STATUS_TEXT_SIZE] = {
  "Load Error",                 //  1
  "Invalid Parameter",          //  2
  "Unsupported",                //  3
  "Bad Buffer Size",            //  4
  "Buffer Too Small",           //  5
  "Not Ready",                  //  6
  "Device Error",               //  7
  "Write Protected",            //  8
  "Out of Resources",           //  9
  "Volume Corrupt",             // 10
  "Volume Full",                // 11
  "No Media",                   // 12
  "Media changed",              // 13
  "Not Found",                  // 14
  "Access Denied",              // 15
  "No Response",                // 16
  "No mapping",                 // 17
  "Time out",                   // 18
  "Not started",                // 19
  "Already started",            // 20
  "Aborted",                    // 21
  "ICMP Error",                 // 22
  "TFTP Error",                 // 23
  "Protocol Error",             // 24
  "Incompatible Version",       // 25
  "Security Violation",         // 26
  "CRC Error",                  // 27
  "End of Media",               // 28
  "Reserved (29)",              // 29
  "Reserved (30)",              // 30
  "End of File",                // 31
  "Invalid Language",           // 32
  "Compromised Data",           // 33
};

static_assert (ARRAY_SIZE (mWarningText) == 6, "six warning texts, 0 to 5");
static_assert (ARRAY_SIZE (mErrorText) == 33, "33 error texts, 1 to 33");

//
// Where the characters go: a bounded buffer, or nowhere (count-only mode,
// Position null).  End is the place of the terminator.
//
struct PRINT_OUTPUT {
  CHAR8    *Position;
  CHAR8    *End;
  UINTN    BytesPerCharacter;
  UINTN    Counted;
};

//
// One directive: its flags, width, precision and prefix, and the text it
// prints.  A number's text is its digits in the value buffer, least
// significant first, so it is read backwards from Text.
//
struct PRINT_DIRECTIVE {
  UINTN          Flags;
  UINTN          Width;
  UINTN          Precision;
  CHAR8          Prefix;
  BOOLEAN        IsNumber;
  CONST CHAR8    *Text;
  UINTN          TextBytesPerCharacter;
  UINTN          Digits;
  UINTN          Count;
};

UINTN
PrintLibFormatVarArgs (
  OUT CHAR8        *Buffer,
  IN  UINTN        BufferSize,
  IN  UINTN        Flags,
  IN  CONST CHAR8  *Format,
  ...
  );

/// One character of a format or an argument text, 1 or 2 bytes, read byte
/// by byte so that the text's alignment does not matter.
UINTN
PrintReadCharacter (
  IN CONST CHAR8  *Text,
  IN UINTN        BytesPerCharacter
  )
{
  UINTN  Character;

  Character = (UINT8)Text[0];
  if (BytesPerCharacter == 2) {
    Character |= (UINTN)(UINT8)Text[1] << 8;
  }

  return Character;
}

BOOLEAN
PrintIsDigit (
  IN UINTN  Character
  )
{
  return (BOOLEAN)(Character >= '0' && Character <= '9');
}

VOID
PrintEmit (
  IN OUT PRINT_OUTPUT  *Output,
  IN     UINTN         Character,
  IN     INTN          Count
  )
{
  if (Count <= 0) {
    return;
  }

  if (Output->Position == NULL) {
    Output->Counted += (UINTN)Count;
    return;
  }

  Output->Position = PrintFillChars (Output->Position, Output->End, Count, Character, Output->BytesPerCharacter);
}

/// Emits Count characters of a text of 1- or 2-byte characters.  The room
/// left in the buffer is worked out once, not per character, because long
/// strings are the bulk of what the engine copies.
VOID
PrintEmitText (
  IN OUT PRINT_OUTPUT  *Output,
  IN     CONST CHAR8   *Text,
  IN     UINTN         TextBytesPerCharacter,
  IN     UINTN         Count
  )
{
  UINTN  Room;
  UINTN  Index;
  UINTN  Character;

  if (Output->Position == NULL) {
    Output->Counted += Count;
    return;
  }

  Room  = (UINTN)(Output->End - Output->Position) / Output->BytesPerCharacter;
  Count = MIN (Count, Room);
  if ((TextBytesPerCharacter == 1) && (Output->BytesPerCharacter == 1)) {
    for (Index = 0; Index < Count; Index++) {
      Output->Position[Index] = Text[Index];
    }

    Output->Position += Count;
    return;
  }

  for (Index = 0; Index < Count; Index++) {
    Character           = PrintReadCharacter (Text, TextBytesPerCharacter);
    Text               += TextBytesPerCharacter;
    Output->Position[0] = (CHAR8)Character;
    if (Output->BytesPerCharacter == 2) {
      Output->Position[1] = (CHAR8)(Character >> 8);
    }

    Output->Position += Output->BytesPerCharacter;
  }
}

/// Reads flags, width and precision after a '%'.  Returns the position of
/// the type character (the terminator when the format ends inside the
/// directive) and stores that character in Type.
CONST CHAR8 *
PrintParseDirective (
  IN     CONST CHAR8      *Format,
  IN     UINTN            FormatBytes,
  IN OUT VA_LIST          *Arguments,
  IN OUT PRINT_DIRECTIVE  *Directive,
  OUT    UINTN            *Type
  )
{
  UINTN  Character;
  UINTN  Number;

  for ( ; ;) {
    Format   += FormatBytes;
    Character = PrintReadCharacter (Format, FormatBytes);
    if (PrintIsDigit (Character)) {
      //
      // A '0' is the zero prefix only as the first character of a width.
      //
      if ((Character == '0') && ((Directive->Flags & PRINT_PRECISION_GIVEN) == 0)) {
        Directive->Flags |= PRINT_PREFIX_ZERO;
      }

      Number = 0;
      while (PrintIsDigit (PrintReadCharacter (Format, FormatBytes))) {
        Number  = Number * 10 + (PrintReadCharacter (Format, FormatBytes) - '0');
        Format += FormatBytes;
      }

      //
      // Back to the last digit; the loop steps onto the character after it.
      //
      Format -= FormatBytes;
      if ((Directive->Flags & PRINT_PRECISION_GIVEN) != 0) {
        Directive->Precision = Number;
      } else {
        Directive->Flags |= PRINT_PAD_TO_WIDTH;
        Directive->Width  = Number;
      }

      continue;
    }

    switch (Character) {
      case '.':
        Directive->Flags |= PRINT_PRECISION_GIVEN;
        break;
      case '-':
        Directive->Flags |= PRINT_LEFT_JUSTIFY;
        break;
      case '+':
        Directive->Flags |= PRINT_PREFIX_SIGN;
        break;
      case ' ':
        Directive->Flags |= PRINT_PREFIX_BLANK;
        break;
      case ',':
        Directive->Flags |= PRINT_COMMA_GROUPS;
        break;
      case 'l':
      case 'L':
        Directive->Flags |= PRINT_LONG_ARGUMENT;
        break;
      case '*':
        if ((Directive->Flags & PRINT_PRECISION_GIVEN) != 0) {
          Directive->Precision = VA_ARG (*Arguments, UINTN);
        } else {
          Directive->Flags |= PRINT_PAD_TO_WIDTH;
          Directive->Width  = VA_ARG (*Arguments, UINTN);
        }

        break;
      default:
        *Type = Character;
        return Format;
    }
  }
}

/// Fetches the number of a 'd', 'u', 'x', 'X' or 'p' directive and converts
/// it into the value buffer.
VOID
PrintNumberText (
  IN OUT PRINT_DIRECTIVE  *Directive,
  IN     UINTN            Type,
  IN OUT VA_LIST          *Arguments,
  OUT    CHAR8            *ValueBuffer
  )
{
  UINT64  Value;
  UINTN   Radix;
  CHAR8   *LastDigit;

  switch (Type) {
    case 'p':
      Directive->Flags &= ~(UINTN)(PRINT_PREFIX_BLANK | PRINT_PREFIX_SIGN | PRINT_PREFIX_ZERO | PRINT_LONG_ARGUMENT);
      Directive->Flags |= PRINT_LONG_ARGUMENT | PRINT_PREFIX_ZERO | PRINT_RADIX_HEX;
      break;
    case 'X':
      Directive->Flags |= PRINT_PREFIX_ZERO | PRINT_RADIX_HEX;
      break;
    case 'x':
      Directive->Flags |= PRINT_RADIX_HEX;
      break;
    case 'u':
      Directive->Flags &= ~(UINTN)PRINT_PREFIX_SIGN;
      Directive->Flags |= PRINT_UNSIGNED;
      break;
    default:
      break;
  }

  //
  // A pointer is fetched at its own width: on IA-32 it occupies 4 bytes of
  // the argument list, and reading 8 would swallow the next argument.  It
  // is printed as a 64-bit value, zero-extended.
  //
  if (Type == 'p') {
    Value = (UINT64)(UINTN)VA_ARG (*Arguments, VOID *);
  } else if ((Directive->Flags & PRINT_LONG_ARGUMENT) != 0) {
    Value = (UINT64)VA_ARG (*Arguments, INT64);
  } else {
    Value = (UINT64)(INT64)VA_ARG (*Arguments, int);
  }

  if ((Directive->Flags & PRINT_PREFIX_BLANK) != 0) {
    Directive->Prefix = ' ';
  }

  if ((Directive->Flags & PRINT_PREFIX_SIGN) != 0) {
    Directive->Prefix = '+';
  }

  if ((Directive->Flags & PRINT_RADIX_HEX) == 0) {
    Radix = 10;
    if ((Directive->Flags & PRINT_COMMA_GROUPS) != 0) {
      Directive->Flags    &= ~(UINTN)PRINT_PREFIX_ZERO;
      Directive->Precision = 1;
    }

    if (((Directive->Flags & PRINT_UNSIGNED) == 0) && ((INT64)Value < 0)) {
      Directive->Prefix = '-';
      Value             = 0 - Value;
    } else if (((Directive->Flags & PRINT_UNSIGNED) != 0) && ((Directive->Flags & PRINT_LONG_ARGUMENT) == 0)) {
      Value = (UINT32)Value;
    }
  } else {
    Radix             = 16;
    Directive->Flags &= ~(UINTN)PRINT_COMMA_GROUPS;
    if ((Directive->Flags & PRINT_LONG_ARGUMENT) == 0) {
      Value = (UINT32)Value;
    }
  }

  Directive->IsNumber = TRUE;
  Directive->Digits   = 0;
  Directive->Text     = ValueBuffer;
  if ((Value != 0) || (Directive->Precision != 0)) {
    LastDigit         = PrintValueDigits (ValueBuffer, Value, Radix);
    Directive->Digits = (UINTN)(LastDigit - ValueBuffer);
    Directive->Text   = LastDigit;
  }

  Directive->Count = Directive->Digits;
  if (((Directive->Flags & PRINT_COMMA_GROUPS) != 0) && (Directive->Digits > 0)) {
    Directive->Count += (Directive->Digits - 1) / 3;
  }

  if (Directive->Prefix != 0) {
    Directive->Count++;
    Directive->Precision++;
  }

  if ((Directive->Flags & (PRINT_PREFIX_ZERO | PRINT_PAD_TO_WIDTH | PRINT_LEFT_JUSTIFY | PRINT_PRECISION_GIVEN)) ==
      (PRINT_PREFIX_ZERO | PRINT_PAD_TO_WIDTH))
  {
    Directive->Precision = Directive->Width;
  }
}

/// The text of an 'r' directive: a table text, or the low 32 bits in hex.
CONST CHAR8 *
PrintStatusText (
  IN  RETURN_STATUS  Status,
  OUT CHAR8          *ValueBuffer
  )
{
  UINTN  Index;

  Index = (UINTN)(Status & ~(RETURN_STATUS)MAX_BIT);
  if ((Status & MAX_BIT) != 0) {
    if ((Index >= 1) && (Index <= ARRAY_SIZE (mErrorText))) {
      return mErrorText[Index - 1];
    }
  } else if (Index < ARRAY_SIZE (mWarningText)) {
    return mWarningText[Index];
  }

  PrintLibFormatVarArgs (ValueBuffer, PRINT_VALUE_BUFFER_SIZE, 0, mStatusFormat, (UINT32)Status);
  return ValueBuffer;
}

/// The text of a 'g' directive.  The GUID may lie at any byte address.
CONST CHAR8 *
PrintGuidText (
  IN  CONST GUID  *Guid,
  OUT CHAR8       *ValueBuffer
  )
{
  CONST UINT8  *Bytes;

  if (Guid == NULL) {
    return mNullGuid;
  }

  //
  // Fields are reached through byte offsets: even naming a member of a
  // misaligned record is undefined behaviour.
  //
  Bytes = reinterpret_cast<CONST UINT8 *>(Guid);
  PrintLibFormatVarArgs (
    ValueBuffer,
    PRINT_VALUE_BUFFER_SIZE,
    0,
    mGuidFormat,
    LoadU32 (Bytes + OFFSET_OF (GUID, Data1)),
    LoadU16 (Bytes + OFFSET_OF (GUID, Data2)),
    LoadU16 (Bytes + OFFSET_OF (GUID, Data3)),
    Bytes[OFFSET_OF (GUID, Data4) + 0],
    Bytes[OFFSET_OF (GUID, Data4) + 1],
    Bytes[OFFSET_OF (GUID, Data4) + 2],
    Bytes[OFFSET_OF (GUID, Data4) + 3],
    Bytes[OFFSET_OF (GUID, Data4) + 4],
    Bytes[OFFSET_OF (GUID, Data4) + 5],
    Bytes[OFFSET_OF (GUID, Data4) + 6],
    Bytes[OFFSET_OF (GUID, Data4) + 7]
    );
  return ValueBuffer;
}

/// The text of a 't' directive.
CONST CHAR8 *
PrintTimeText (
  IN  CONST EFI_TIME  *Time,
  OUT CHAR8           *ValueBuffer
  )
{
  if (Time == NULL) {
    return mNullTime;
  }

  PrintLibFormatVarArgs (
    ValueBuffer,
    PRINT_VALUE_BUFFER_SIZE,
    0,
    mTimeFormat,
    Time->Month,
    Time->Day,
    Time->Year,
    Time->Hour,
    Time->Minute
    );
  return ValueBuffer;
}

/// A carriage return or line feed: a line feed becomes the pair, a pair in
/// either order stays one pair, and a lone carriage return stays alone.
/// Returns the position of the last format character consumed.
CONST CHAR8 *
PrintLineBreak (
  IN     CONST CHAR8      *Format,
  IN     UINTN            FormatBytes,
  IN     UINTN            Character,
  IN OUT PRINT_DIRECTIVE  *Directive
  )
{
  UINTN  Next;

  Next                             = PrintReadCharacter (Format + FormatBytes, FormatBytes);
  Directive->Text                  = mLineBreak;
  Directive->TextBytesPerCharacter = 1;
  if (Character == '\r') {
    if (Next != '\n') {
      Directive->Text = mCarriageReturn;
      return Format;
    }

    return Format + FormatBytes;
  }

  return (Next == '\r') ? Format + FormatBytes : Format;
}

/// The length of a text directive's argument, at most the precision when
/// one was given.  Never reads past the text's terminator.
VOID
PrintTextLength (
  IN OUT PRINT_DIRECTIVE  *Directive
  )
{
  UINTN  Limit;

  if (((Directive->Flags & PRINT_STRING_ARGUMENT) != 0) && ((Directive->Flags & PRINT_PRECISION_GIVEN) == 0)) {
    Directive->Precision = 0;
  }

  Limit            = ((Directive->Flags & PRINT_PRECISION_GIVEN) != 0) ? Directive->Precision : MAX_UINTN;
  Directive->Count = 0;
  while ((Directive->Count < Limit) &&
         (PrintReadCharacter (Directive->Text + Directive->Count * Directive->TextBytesPerCharacter, Directive->TextBytesPerCharacter) != 0))
  {
    Directive->Count++;
  }
}

/// Writes (or counts) one directive: padding, prefix, zeros or blanks up to
/// the precision, the text, and the padding of a left-justified field.
VOID
PrintDirectiveOutput (
  IN OUT PRINT_OUTPUT           *Output,
  IN     CONST PRINT_DIRECTIVE  *Directive
  )
{
  UINTN  Precision;
  INTN   Padding;
  UINTN  Index;

  Precision = MAX (Directive->Precision, Directive->Count);
  Padding   = 0;
  if (((Directive->Flags & PRINT_PAD_TO_WIDTH) != 0) && (Directive->Width > Precision)) {
    Padding = (INTN)(Directive->Width - Precision);
  }

  if ((Directive->Flags & PRINT_LEFT_JUSTIFY) == 0) {
    PrintEmit (Output, ' ', Padding);
  }

  if (Directive->IsNumber) {
    if (Directive->Prefix != 0) {
      PrintEmit (Output, (UINT8)Directive->Prefix, 1);
    }

    PrintEmit (Output, '0', (INTN)(Precision - Directive->Count));
    for (Index = 0; Index < Directive->Digits; Index++) {
      if (((Directive->Flags & PRINT_COMMA_GROUPS) != 0) && (Index > 0) && ((Directive->Digits - Index) % 3 == 0)) {
        PrintEmit (Output, ',', 1);
      }

      PrintEmit (Output, (UINT8)*(Directive->Text - Index), 1);
    }
  } else {
    PrintEmit (Output, ' ', (INTN)(Precision - Directive->Count));
    PrintEmitText (Output, Directive->Text, Directive->TextBytesPerCharacter, Directive->Count);
  }

  if ((Directive->Flags & PRINT_LEFT_JUSTIFY) != 0) {
    PrintEmit (Output, ' ', Padding);
  }
}

/// Prints one format character or one directive.  Returns the position of
/// the next format character.
CONST CHAR8 *
PrintFormatItem (
  IN     CONST CHAR8   *Format,
  IN     UINTN         FormatBytes,
  IN OUT VA_LIST       *Arguments,
  IN OUT PRINT_OUTPUT  *Output
  )
{
  PRINT_DIRECTIVE  Directive;
  CHAR8            ValueBuffer[PRINT_VALUE_BUFFER_SIZE];
  CHAR16           Character[2];
  CONST CHAR16     *WideText;
  UINTN            Type;

  //
  // Plain characters are the common case: no directive state to build.
  //
  Type = PrintReadCharacter (Format, FormatBytes);
  if ((Type != '%') && (Type != '\r') && (Type != '\n')) {
    PrintEmit (Output, Type, 1);
    return Format + FormatBytes;
  }

  Directive.Flags                 = 0;
  Directive.Width                 = 0;
  Directive.Precision             = 1;
  Directive.Prefix                = 0;
  Directive.IsNumber              = FALSE;
  Directive.Digits                = 0;
  Directive.Count                 = 0;
  Directive.Text                  = reinterpret_cast<CONST CHAR8 *>(Character);
  Directive.TextBytesPerCharacter = sizeof (CHAR16);

  if (Type == '%') {
    Format = PrintParseDirective (Format, FormatBytes, Arguments, &Directive, &Type);
    if (Type == '\0') {
      return Format;
    }
  }

  Character[0] = (CHAR16)Type;
  Character[1] = 0;
  switch (Type) {
    case 'd':
    case 'u':
    case 'x':
    case 'X':
    case 'p':
      PrintNumberText (&Directive, Type, Arguments, ValueBuffer);
      break;
    case 'c':
      Character[0] = (CHAR16)(VA_ARG (*Arguments, int) & 0xFFFF);
      break;
    case 'a':
      Directive.Flags                |= PRINT_STRING_ARGUMENT;
      Directive.Text                  = VA_ARG (*Arguments, CONST CHAR8 *);
      Directive.TextBytesPerCharacter = 1;
      if (Directive.Text == NULL) {
        Directive.Text = mNullString;
      }

      break;
    case 's':
    case 'S':
      Directive.Flags |= PRINT_STRING_ARGUMENT;
      WideText         = VA_ARG (*Arguments, CONST CHAR16 *);
      if (WideText != NULL) {
        Directive.Text = reinterpret_cast<CONST CHAR8 *>(WideText);
      } else {
        Directive.Text                  = mNullString;
        Directive.TextBytesPerCharacter = 1;
      }

      break;
    case 'g':
      Directive.Text                  = PrintGuidText (VA_ARG (*Arguments, CONST GUID *), ValueBuffer);
      Directive.TextBytesPerCharacter = 1;
      break;
    case 't':
      Directive.Text                  = PrintTimeText (VA_ARG (*Arguments, CONST EFI_TIME *), ValueBuffer);
      Directive.TextBytesPerCharacter = 1;
      break;
    case 'r':
      Directive.Text                  = PrintStatusText (VA_ARG (*Arguments, RETURN_STATUS), ValueBuffer);
      Directive.TextBytesPerCharacter = 1;
      break;
    case '\r':
    case '\n':
      Format = PrintLineBreak (Format, FormatBytes, Type, &Directive);
      break;
    default:
      //
      // '%' and every unknown type print the type character itself.
      //
      break;
  }

  if (!Directive.IsNumber) {
    PrintTextLength (&Directive);
  }

  PrintDirectiveOutput (Output, &Directive);
  return Format + FormatBytes;
}

/// The core's own re-entry for the GUID, time and unknown-status texts.
UINTN
PrintLibFormatVarArgs (
  OUT CHAR8        *Buffer,
  IN  UINTN        BufferSize,
  IN  UINTN        Flags,
  IN  CONST CHAR8  *Format,
  ...
  )
{
  VA_LIST  Marker;
  UINTN    Length;

  VA_START (Marker, Format);
  Length = PrintLibFormatCore (Format, Flags, Marker, BufferSize, Buffer);
  VA_END (Marker);
  return Length;
}

} // namespace

CHAR8 *
PrintFillChars (
  OUT CHAR8  *Buffer,
  IN  CHAR8  *EndBuffer,
  IN  INTN   Count,
  IN  UINTN  Character,
  IN  UINTN  BytesPerCharacter
  )
{
  //
  // A character is written only when all of its bytes lie before EndBuffer.
  //
  for ( ; Count > 0 && (EndBuffer - Buffer) >= (INTN)BytesPerCharacter; Count--) {
    Buffer[0] = (CHAR8)Character;
    if (BytesPerCharacter == 2) {
      Buffer[1] = (CHAR8)(Character >> 8);
    }

    Buffer += BytesPerCharacter;
  }

  return Buffer;
}

CHAR8 *
PrintValueDigits (
  IN OUT CHAR8   *Buffer,
  IN     UINT64  Value,
  IN     UINTN   Radix
  )
{
  *Buffer = '\0';
  do {
    Buffer++;
    *Buffer = mDigits[Value % Radix];
    Value  /= Radix;
  } while (Value != 0);

  return Buffer;
}

RETURN_STATUS
FormatSignedDecimalWide (
  OUT CHAR16  *Buffer,
  IN  UINTN   BufferSize,
  IN  INT64   Value
  )
{
  CHAR8    ValueBuffer[PRINT_VALUE_BUFFER_SIZE];
  CHAR8    *Digit;
  BOOLEAN  Negative;
  UINTN    Width;
  UINTN    Increment;

  Negative  = (BOOLEAN)(Value < 0);
  Digit     = PrintValueDigits (ValueBuffer, Negative ? 0 - (UINT64)Value : (UINT64)Value, 10);
  Width     = (UINTN)(Digit - ValueBuffer) + (Negative ? 1 : 0);
  Increment = sizeof (CHAR16);

  ASSERT ((BufferSize >= (Width + 1) * Increment));
  if (BufferSize < (Width + 1) * Increment) {
    return RETURN_BUFFER_TOO_SMALL;
  }

  if (Negative) {
    *Buffer++ = u'-';
  }

  for ( ; *Digit != '\0'; Digit--) {
    *Buffer++ = (CHAR16)*Digit;
  }

  *Buffer = 0;
  return RETURN_SUCCESS;
}

UINTN
PrintLibFormatCore (
  IN  CONST CHAR8  *Format,
  IN  UINTN        Flags,
  IN  VA_LIST      Marker,
  IN  UINTN        BufferSize,
  OUT CHAR8        *Buffer
  )
{
  PRINT_OUTPUT  Output;
  CHAR8         *StartOfBuffer;
  UINTN         FormatBytes;
  BOOLEAN       CountOnly;
  VA_LIST       Arguments;

  CountOnly = (BOOLEAN)((Flags & FORMAT_COUNT_ONLY) != 0);
  if (!CountOnly && (BufferSize > 0)) {
    ASSERT ((Buffer != NULL));
  }

  if ((BufferSize > 0) || CountOnly) {
    ASSERT ((Format != NULL));
  }

  if ((Flags & FORMAT_WIDE_OUTPUT) != 0) {
    ASSERT ((BufferSize <= (_gPcd_FixedAtBuild_PcdMaximumUnicodeStringLength)));
    Output.BytesPerCharacter = sizeof (CHAR16);
  } else {
    ASSERT ((BufferSize <= (_gPcd_FixedAtBuild_PcdMaximumAsciiStringLength)));
    Output.BytesPerCharacter = sizeof (CHAR8);
  }

  if ((Flags & FORMAT_WIDE_FORMAT) != 0) {
    ASSERT ((StrnLenS ((CHAR16 *)Format, (_gPcd_FixedAtBuild_PcdMaximumUnicodeStringLength) + 1) <= (_gPcd_FixedAtBuild_PcdMaximumUnicodeStringLength)));
    FormatBytes = sizeof (CHAR16);
  } else {
    ASSERT ((AsciiStrnLenS (Format, (_gPcd_FixedAtBuild_PcdMaximumAsciiStringLength) + 1) <= (_gPcd_FixedAtBuild_PcdMaximumAsciiStringLength)));
    FormatBytes = sizeof (CHAR8);
  }

  if ((BufferSize == 0) && !CountOnly) {
    return 0;
  }

  //
  // Count-only mode never writes, whatever buffer came with it.  Otherwise
  // one character is kept back for the terminator.
  //
  Output.Counted = 0;
  StartOfBuffer   = CountOnly ? NULL : Buffer;
  Output.Position = StartOfBuffer;
  Output.End      = CountOnly ? NULL : Buffer + (BufferSize - 1) * Output.BytesPerCharacter;

  //
  // The helpers fetch arguments through a pointer to a list of our own: a
  // list handed down by value would not advance on every processor.
  //
  VA_COPY (Arguments, Marker);
  while ((PrintReadCharacter (Format, FormatBytes) != '\0') && (CountOnly || (Output.Position < Output.End))) {
    Format = PrintFormatItem (Format, FormatBytes, &Arguments, &Output);
  }

  VA_END (Arguments);

  if (CountOnly) {
    return Output.Counted;
  }

  Buffer = Output.Position;
  ASSERT (Buffer != NULL);
  PrintFillChars (Buffer, Output.End + Output.BytesPerCharacter, 1, 0, Output.BytesPerCharacter);
  return (UINTN)(Buffer - StartOfBuffer) / Output.BytesPerCharacter;
}
