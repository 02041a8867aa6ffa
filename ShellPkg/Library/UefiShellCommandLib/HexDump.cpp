/** @file
  The hex dump that memory, variable and table commands print: sixteen
  bytes per line, in hexadecimal and as characters.
**/

#include <Library/ShellPrintLib.h>

#include "UefiShellCommandLibInternal.h"

namespace {

// Cuts the data into lines of up to sixteen bytes, builds the hexadecimal and character columns of
// each in two stack buffers, and prints them together. Offset is only the label of the first line
// and does not move the start of Data; a DataSize of 0 prints nothing.
constexpr UINTN  kBytesPerLine = 16;

constexpr CHAR8  kHexDigits[] = "0123456789ABCDEF";

} // namespace

VOID
HexDumpLines (
  IN UINTN       Indent,
  IN UINTN       Offset,
  IN UINTN       DataSize,
  IN CONST VOID  *Data
  )
{
  CONST UINT8  *Bytes;
  // Three characters per byte, two digits and a separator, plus the terminator: 49 for a full
  // line.
  CHAR8        HexText[kBytesPerLine * 3 + 1];
  CHAR8        CharText[kBytesPerLine + 1];
  UINTN        Count;
  UINTN        Index;
  UINT8        Byte;

  Bytes = (CONST UINT8 *)Data;
  while (DataSize > 0) {
    Count = (DataSize < kBytesPerLine) ? DataSize : kBytesPerLine;
    for (Index = 0; Index < Count; Index++) {
      Byte                   = Bytes[Index];
      HexText[Index * 3]     = kHexDigits[Byte >> 4];
      HexText[Index * 3 + 1] = kHexDigits[Byte & 0xF];
      HexText[Index * 3 + 2] = (Index == 7) ? '-' : ' ';
      CharText[Index]        = ((Byte >= 0x20) && (Byte <= 0x7E)) ? (CHAR8)Byte : '.';
    }

    // A short last line ends here; the field width of 48 in the format pads it so the character
    // column stays aligned.
    HexText[Count * 3] = '\0';
    CharText[Count]    = '\0';
    PrintAtWithCodes (
      SHELL_PRINT_AT_CURSOR,
      SHELL_PRINT_AT_CURSOR,
      u"%*a%08X: %-48a *%a*\r\n",
      (UINT32)Indent,
      "",
      (UINT32)Offset,
      HexText,
      CharText
      );

    Bytes    += Count;
    DataSize -= Count;
    Offset   += kBytesPerLine;
  }
}
