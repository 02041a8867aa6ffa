/** @file
  The formatted print engine and its front ends.

  One core, PrintLibFormatCore, reads ASCII or UCS-2 formats and writes ASCII
  or UCS-2 output into a bounded buffer, or only counts.  Directives: flags
  '-', '+', ' ', ',', 'l'/'L', '0', width and precision (digits or '*'), and
  the types d u x X p c a s S g t r %.  Hexadecimal digits are upper case.
**/

#ifndef KOV_PRINT_LIB_H_
#define KOV_PRINT_LIB_H_

#include <Base.h>

//
// Mode bits of PrintLibFormatCore.
//
#define FORMAT_WIDE_OUTPUT  0x0040
#define FORMAT_WIDE_FORMAT  0x0100
#define FORMAT_COUNT_ONLY   0x2000

//
// Size of the engine's value buffer (numbers, GUID and time texts).
//
#define PRINT_VALUE_BUFFER_SIZE  38

/// The engine.  BufferSize counts characters (of the output width) and
/// includes the terminator.  Returns the number of characters written
/// without the terminator, or in count-only mode the number that would be
/// written; count-only mode writes nothing, whatever Buffer and BufferSize
/// are, and counts the whole text.
UINTN
PrintLibFormatCore (
  IN  CONST CHAR8  *Format,
  IN  UINTN        Flags,
  IN  VA_LIST      Marker,
  IN  UINTN        BufferSize,
  OUT CHAR8        *Buffer
  );

/// ASCII format into an ASCII buffer of BufferSize characters.
UINTN
AsciiFormatToBuffer (
  OUT CHAR8        *Buffer,
  IN  UINTN        BufferSize,
  IN  CONST CHAR8  *Format,
  ...
  );

/// CHAR16 format into a CHAR16 buffer; BufferSize is in bytes.
UINTN
WideFormatToBufferV (
  OUT CHAR16        *StartOfBuffer,
  IN  UINTN         BufferSize,
  IN  CONST CHAR16  *FormatString,
  IN  VA_LIST       Marker
  );

UINTN
WideFormatToBuffer (
  OUT CHAR16        *StartOfBuffer,
  IN  UINTN         BufferSize,
  IN  CONST CHAR16  *FormatString,
  ...
  );

/// Writes Character Count times, never at or past EndBuffer; returns the
/// new write position.
CHAR8 *
PrintFillChars (
  OUT CHAR8  *Buffer,
  IN  CHAR8  *EndBuffer,
  IN  INTN   Count,
  IN  UINTN  Character,
  IN  UINTN  BytesPerCharacter
  );

/// Writes a NUL, then the digits of Value least significant first; returns
/// the position of the last digit written.
CHAR8 *
PrintValueDigits (
  IN OUT CHAR8  *Buffer,
  IN     UINT64 Value,
  IN     UINTN  Radix
  );

/// Decimal text of Value (with '-' when negative) into a CHAR16 buffer of
/// BufferSize bytes.
RETURN_STATUS
FormatSignedDecimalWide (
  OUT CHAR16  *Buffer,
  IN  UINTN   BufferSize,
  IN  INT64   Value
  );

#endif // KOV_PRINT_LIB_H_
