/** @file
  What "type" prints of a file: the choice between ASCII and UCS-2 text and
  the printable form of each chunk read.
**/

#include "UefiShellLevel3CommandsLib.h"

namespace {

/// Appends the printable form of Character (Previous the one before it in
/// the chunk, Index its place) at *Out.
VOID
RenderCharacter (
  IN     CHAR16   Character,
  IN     CHAR16   Previous,
  IN     UINTN    Index,
  IN     CHAR16   HighestPrintable,
  IN OUT CHAR16   **Out
  )
{
  if (Character == u'\r') {
    *(*Out)++ = u'\r';
  } else if (Character == u'\n') {
    // A bare line feed would leave the cursor in its column.
    if ((Index == 0) || (Previous != u'\r')) {
      *(*Out)++ = u'\r';
    }

    *(*Out)++ = u'\n';
  } else if ((Character < 0x20) || (Character > HighestPrintable)) {
    *(*Out)++ = u'.';
  } else {
    *(*Out)++ = Character;
  }
}

} // namespace

TYPE_ENCODING
TypeDetectEncoding (
  IN CONST VOID  *Chunk,
  IN UINTN       Size
  )
{
  CONST UINT8  *Bytes = static_cast<CONST UINT8 *>(Chunk);

  if ((Size >= sizeof (CHAR16)) && ((Bytes[0] | (Bytes[1] << 8)) == kTypeByteOrderMark)) {
    return TypeEncodingUcs2;
  }

  return TypeEncodingAscii;
}

VOID
TypeRenderChunk (
  IN  CONST VOID     *Chunk,
  IN  UINTN          Size,
  IN  TYPE_ENCODING  Encoding,
  OUT CHAR16         *Text
  )
{
  CONST UINT8  *Bytes;
  CHAR16       *Out;
  CHAR16       Character;
  CHAR16       Previous;
  UINTN        Index;
  UINTN        Count;

  Bytes    = static_cast<CONST UINT8 *>(Chunk);
  Out      = Text;
  Previous = u'\0';
  if (Encoding == TypeEncodingUcs2) {
    // A last odd byte is half a character and prints as none.
    Count = Size / sizeof (CHAR16);
    Index = (TypeDetectEncoding (Chunk, Size) == TypeEncodingUcs2) ? 1 : 0;
    for ( ; Index < Count; Index++) {
      Character = (CHAR16)(Bytes[2 * Index] | (Bytes[2 * Index + 1] << 8));
      RenderCharacter (Character, Previous, Index, MAX_UINT16, &Out);
      Previous = Character;
    }
  } else {
    for (Index = 0; Index < Size; Index++) {
      RenderCharacter (Bytes[Index], Previous, Index, 0x7E, &Out);
      Previous = Bytes[Index];
    }
  }

  *Out = u'\0';
}
