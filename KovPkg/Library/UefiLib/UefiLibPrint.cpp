/** @file
  Formatted text appended to a pool string, and formatted text on the
  console.
**/

#include <Library/BaseLib.h>
#include <Library/DebugLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/PrintLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiLib.h>

namespace {

//
// ConsolePrintF formats into one pool buffer of this many characters, the
// terminator included.
//
constexpr UINTN  kConsolePrintCharacters = 8000 + 1;

} // namespace

// Goes through the arguments twice: once to count the characters, once to print them behind a copy
// of String in a new pool buffer of just the needed size. The caller owns that buffer; String is
// neither changed nor freed. Gives null when the pool has no room.
CHAR16 *
AppendFormattedV (
  IN CONST CHAR16  *String OPTIONAL,
  IN CONST CHAR16  *FormatString,
  IN VA_LIST       Marker
  )
{
  VA_LIST  CountMarker;
  UINTN    CharactersRequired;
  UINTN    SizeRequired;
  CHAR16   *BufferToReturn;
  CHAR16   *End;

  ASSERT ((((UINTN) (FormatString)) & 0x01) == 0);

  //
  // Counting consumes the arguments, and they are needed again to print.
  //
  VA_COPY (CountMarker, Marker);
  // Counts without a buffer, hence the size 0 and NULL. The result leaves out the terminator.
  CharactersRequired = PrintLibFormatCore (
                         reinterpret_cast<CONST CHAR8 *>(FormatString),
                         FORMAT_WIDE_FORMAT | FORMAT_WIDE_OUTPUT | FORMAT_COUNT_ONLY,
                         CountMarker,
                         0,
                         NULL
                         );
  VA_END (CountMarker);

  if (String != NULL) {
    // StrSize already includes a terminator, so none is added. "fs0:\\> " takes 16 bytes and six
    // formatted characters 12, which makes 28.
    SizeRequired = CharactersRequired * sizeof (CHAR16) + StrSize (String);
  } else {
    SizeRequired = CharactersRequired * sizeof (CHAR16) + sizeof (CHAR16);
  }

  BufferToReturn = static_cast<CHAR16 *>(PoolAllocZeroed (SizeRequired));
  if (BufferToReturn == NULL) {
    return NULL;
  }

  End = BufferToReturn;
  if (String != NULL) {
    // The limit is in characters, terminator included, not in bytes.
    StrCpyS (BufferToReturn, SizeRequired / sizeof (CHAR16), String);
    // End points at the copy's terminator, which the formatted text overwrites.
    End = BufferToReturn + StrLen (BufferToReturn);
  }

  // Marker is still unread here, since the count used its own copy. The size is the room from End
  // on, in bytes.
  WideFormatToBufferV (End, CharactersRequired * sizeof (CHAR16) + sizeof (CHAR16), FormatString, Marker);

  // Holds only if the counting and the printing pass agree on the length.
  ASSERT (StrSize(BufferToReturn)==SizeRequired);
  return BufferToReturn;
}

CHAR16 *
AppendFormatted (
  IN CONST CHAR16  *String OPTIONAL,
  IN CONST CHAR16  *FormatString,
  ...
  )
{
  VA_LIST  Marker;
  CHAR16   *Result;

  VA_START (Marker, FormatString);
  Result = AppendFormattedV (String, FormatString, Marker);
  VA_END (Marker);
  return Result;
}

// Returns the number of characters printed without the terminator, or 0 if the buffer or the
// console fails. Longer text is cut to fit the buffer.
UINTN
ConsolePrintF (
  IN CONST CHAR16  *Format,
  ...
  )
{
  VA_LIST                          Marker;
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *Console;
  CHAR16                           *Buffer;
  UINTN                            Length;
  EFI_STATUS                       Status;

  ASSERT (Format != NULL);
  ASSERT (((UINTN) Format & 0x00000001) == 0);

  Console = gST->ConOut;
  ASSERT (Console != NULL);

  Buffer = static_cast<CHAR16 *>(PoolAlloc (kConsolePrintCharacters * sizeof (CHAR16)));
  ASSERT (Buffer != NULL);
  // Reached with a null buffer where assertions are disabled.
  if (Buffer == NULL) {
    return 0;
  }

  VA_START (Marker, Format);
  Length = WideFormatToBufferV (Buffer, kConsolePrintCharacters * sizeof (CHAR16), Format, Marker);
  VA_END (Marker);

  Status = Console->OutputString (Console, Buffer);
  // Freed before the status is tested, so that both returns below leave nothing allocated.
  PoolFree (Buffer);
  if (EFI_ERROR (Status)) {
    return 0;
  }

  return Length;
}
