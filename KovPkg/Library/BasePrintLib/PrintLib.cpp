/** @file
  Front ends of the formatting core: ASCII into an ASCII buffer, UCS-2 into
  a CHAR16 buffer.
**/

#include <Library/DebugLib.h>
#include <Library/PrintLib.h>

UINTN
AsciiFormatToBuffer (
  OUT CHAR8        *Buffer,
  IN  UINTN        BufferSize,
  IN  CONST CHAR8  *Format,
  ...
  )
{
  VA_LIST  Marker;
  UINTN    Length;

  VA_START (Marker, Format);
  Length = PrintLibFormatCore (Format, 0, Marker, BufferSize, Buffer);
  VA_END (Marker);
  return Length;
}

UINTN
WideFormatToBufferV (
  OUT CHAR16        *StartOfBuffer,
  IN  UINTN         BufferSize,
  IN  CONST CHAR16  *FormatString,
  IN  VA_LIST       Marker
  )
{
  ASSERT ((((UINTN) (StartOfBuffer)) & 0x01) == 0);
  ASSERT ((((UINTN) (FormatString)) & 0x01) == 0);

  //
  // BufferSize counts bytes here and characters in the core; an odd last
  // byte is left alone.
  //
  return PrintLibFormatCore (
           reinterpret_cast<CONST CHAR8 *>(FormatString),
           FORMAT_WIDE_FORMAT | FORMAT_WIDE_OUTPUT,
           Marker,
           BufferSize / sizeof (CHAR16),
           reinterpret_cast<CHAR8 *>(StartOfBuffer)
           );
}

UINTN
WideFormatToBuffer (
  OUT CHAR16        *StartOfBuffer,
  IN  UINTN         BufferSize,
  IN  CONST CHAR16  *FormatString,
  ...
  )
{
  VA_LIST  Marker;
  UINTN    Length;

  VA_START (Marker, FormatString);
  Length = WideFormatToBufferV (StartOfBuffer, BufferSize, FormatString, Marker);
  VA_END (Marker);
  return Length;
}
