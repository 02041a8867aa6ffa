/** @file
  Hex dump appended to a growing string, for the protocol dumps of the
  handle-information commands.
**/

#include "ShellLibInternal.h"

#include <Library/MemoryAllocationLib.h>
#include <Library/UefiLib.h>

namespace {

// Renders a byte buffer as rows of offset, hex digits and characters, appended to a pool string.
// HexDumpAppendToString takes over Text: each row is formatted into a new string and the old one
// freed, so the caller goes on with the returned pointer only. With DataSize 0 Text comes back as
// it was; if a row cannot be allocated, the text gathered so far is freed and the result is null.
constexpr UINTN  kBytesPerRow = 16;
constexpr CHAR8  kHexDigits[] = "0123456789ABCDEF";

} // namespace

CHAR16 *
HexDumpAppendToString (
  IN CHAR16      *Text OPTIONAL,
  IN UINTN       Unused1,
  IN UINTN       Unused2,
  IN UINTN       DataSize,
  IN CONST VOID  *Data
  )
{
  CONST UINT8  *Bytes;
  CHAR8        HexText[kBytesPerRow * 3 + 1];
  CHAR8        CharText[kBytesPerRow + 1];
  UINTN        Offset;
  UINTN        Index;
  UINTN        RowSize;
  UINT8        Byte;
  CHAR16       *Result;

  (VOID)Unused1;
  (VOID)Unused2;
  Bytes = static_cast<CONST UINT8 *>(Data);
  for (Offset = 0; Offset < DataSize; Offset += RowSize) {
    // The last row may be short: 20 bytes give rows of 16 and 4, at offsets 0 and 0x10.
    RowSize = (DataSize - Offset < kBytesPerRow) ? DataSize - Offset : kBytesPerRow;
    for (Index = 0; Index < RowSize; Index++) {
      Byte                   = Bytes[Offset + Index];
      HexText[Index * 3]     = kHexDigits[Byte >> 4];
      HexText[Index * 3 + 1] = kHexDigits[Byte & 0x0F];
      HexText[Index * 3 + 2] = (Index == 7) ? '-' : ' ';
      CharText[Index]        = ((Byte >= 0x20) && (Byte <= 0x7A)) ? (CHAR8)Byte : '.';
    }

    HexText[RowSize * 3] = '\0';
    CharText[RowSize]    = '\0';
    // A full row has 16 * 3 = 48 hex characters; shorter rows are padded to that width so the
    // character column lines up.
    Result               = AppendFormatted (
                             Text,
                             u"%*a%08X: %-48a *%a*\r\n",
                             (UINTN)4,
                             "",
                             (UINT32)Offset,
                             HexText,
                             CharText
                             );
    if (Text != NULL) {
      PoolFree (Text);
    }

    Text = Result;
    if (Text == NULL) {
      return NULL;
    }
  }

  return Text;
}
