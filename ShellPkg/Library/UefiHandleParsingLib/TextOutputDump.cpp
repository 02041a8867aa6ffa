/** @file
  Description of a text console: its attribute and every mode it offers.
**/

#include <Library/DebugLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/PrintLib.h>
#include <Library/UefiBootServicesTableLib.h>

#include "ProtocolDumps.h"

namespace HandleParsing {
namespace {

// Room for the header, and for each mode line, in bytes.
constexpr UINTN  kLineBytes = 80;

} // namespace

// Builds a pool string that the caller owns: the header line, then one line for each mode. NULL
// comes back when Verbose is FALSE, when the protocol or its mode data is not usable, or when a
// text or the buffer cannot be had.
CHAR16 *
DumpSimpleTextOut (
  IN CONST EFI_HANDLE  TheHandle,
  IN CONST BOOLEAN     Verbose
  )
{
  if (!Verbose) {
    return NULL;
  }

  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *Dev = NULL;

  EFI_STATUS  Status = gBS->HandleProtocol (TheHandle, &gEfiSimpleTextOutProtocolGuid, reinterpret_cast<VOID **>(&Dev));
  ASSERT_EFI_ERROR (Status);
  ASSERT (Dev != NULL && Dev->Mode != NULL);
  // The tests repeat the asserts for builds without them. A negative MaxMode must stop here, since
  // the cast to UINTN below would turn it into a huge size.
  if (EFI_ERROR (Status) || (Dev == NULL) || (Dev->Mode == NULL) || (Dev->Mode->MaxMode < 0)) {
    return NULL;
  }

  CHAR16  *Header   = FetchDumpText (DumpTextTextOutHeader);
  CHAR16  *ModeLine = FetchDumpText (DumpTextTextOutMode);
  // With MaxMode 3 this is (3 + 1) * 80 = 320 bytes, room for 160 characters.
  UINTN   Size      = (static_cast<UINTN>(Dev->Mode->MaxMode) + 1) * kLineBytes;
  CHAR16  *Result   = (Header != NULL && ModeLine != NULL) ? static_cast<CHAR16 *>(PoolAllocZeroed (Size)) : NULL;

  if (Result != NULL) {
    // The format reads the address as a 32-bit value.
    UINTN  Used = WideFormatToBuffer (Result, Size, Header, static_cast<UINT32>(reinterpret_cast<UINTN>(Dev)),
                                      Dev->Mode->Attribute);

    for (INT32 Mode = 0; Mode < Dev->Mode->MaxMode; Mode++) {
      UINTN  Columns = 0;
      UINTN  Rows    = 0;
      // A mode whose query fails is still listed, with -1 for both dimensions.
      INT32  ShownColumns = -1;
      INT32  ShownRows    = -1;

      if (!EFI_ERROR (Dev->QueryMode (Dev, static_cast<UINTN>(Mode), &Columns, &Rows))) {
        ShownColumns = static_cast<INT32>(Columns);
        ShownRows    = static_cast<INT32>(Rows);
      }

      // Used counts characters but Size counts bytes, hence the multiplication for the room left.
      Used += WideFormatToBuffer (Result + Used, Size - Used * sizeof (CHAR16), ModeLine,
                                  (Mode == Dev->Mode->Mode) ? u'*' : u' ', Mode, ShownColumns, ShownRows);
    }
  }

  if (Header != NULL) {
    PoolFree (Header);
  }

  if (ModeLine != NULL) {
    PoolFree (ModeLine);
  }

  return Result;
}

} // namespace HandleParsing
