/** @file
  The work both probe images do with the foundation library.
**/

#include "FoundationProbe.h"

#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/PrintLib.h>

//
// One writable string, so that a marker points into .data as well as into
// .rdata.
//
CHAR8  mWritableString[] = "Vorl marker: writable data";

//
// The writable table lies in .data; the constant one in read-only data, which
// holds pointers only because of its relocations.
//
MARKER_TABLE  mMarkerTable = {
  "Vorl-relocation",
  MARKER_STRING_COUNT,
  { "Vorl marker: first constant", mWritableString, "Vorl marker: second constant" }
};

CONST MARKER_TABLE  mConstantMarkerTable = {
  "Vorl-relocation",
  MARKER_STRING_COUNT,
  { "Vorl marker: second constant", "Vorl marker: third constant", mWritableString }
};

static
UINTN
FormatMarkers (
  OUT CHAR8               *Buffer,
  IN  UINTN               BufferSize,
  IN  CONST MARKER_TABLE  *Table
  )
{
  UINTN  Length = 0;

  for (UINTN Index = 0; Index < Table->Count && Length < BufferSize; Index++) {
    Length += AsciiFormatToBuffer (Buffer + Length, BufferSize - Length, "%a at %p\n", Table->Strings[Index],
                                   Table->Strings[Index]);
  }

  return Length;
}

UINTN
FoundationProbeRun (
  IN UINTN        Seed,
  IN CONST CHAR8  *ImageName
  )
{
  CHAR8   Report[DEBUG_MESSAGE_SIZE];
  CHAR8   Copy[DEBUG_MESSAGE_SIZE];
  UINT64  Dividend;
  UINT64  Divisor;
  UINTN   Length;

  //
  // A 64-bit division whose operands are known only at run time: on IA-32
  // the compiler calls its helpers (__udivdi3, __umoddi3) for it.
  //
  Dividend = 0x123456789ABCDEF0ULL ^ Seed;
  Divisor  = (Seed & 0xFFFF) + 7;

  Length  = AsciiFormatToBuffer (Report, sizeof (Report), "%a: %lu / %lu = %lu remainder %lu\n", ImageName,
                                 Dividend, Divisor, Dividend / Divisor, Dividend % Divisor);
  Length += FormatMarkers (Report + Length, sizeof (Report) - Length, &mMarkerTable);
  DEBUG ((DEBUG_INFO, "%a", Report));

  ZeroBytes (Copy, sizeof (Copy));
  Length = FormatMarkers (Report, sizeof (Report), &mConstantMarkerTable);
  CopyBytes (Copy, Report, Length);
  DEBUG ((DEBUG_INFO, "%a", Copy));
  return Length;
}
