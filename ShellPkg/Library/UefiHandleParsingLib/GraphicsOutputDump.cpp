/** @file
  Description of a graphics output device: its current mode and the
  resolutions it offers.
**/

#include <Library/MemoryAllocationLib.h>
#include <Library/UefiLib.h>
#include <Library/UefiBootServicesTableLib.h>

#include "ProtocolDumps.h"

namespace HandleParsing {
namespace {

// Produces the display text for a handle that carries the graphics output protocol. A terse
// request gets just the protocol name; a verbose one gets the current mode, a heading, and a line
// for each mode the firmware can describe. The verbose text grows through one string pointer
// passed by address to each append, and a failed append ends the dump with NULL.
constexpr CONST CHAR16  *kPixelFormatNames[] = {
  u"PixelRedGreenBlueReserved8BitPerColor",
  u"PixelBlueGreenRedReserved8BitPerColor",
  u"PixelBitMask",
  u"PixelBltOnly",
};

static_assert (ARRAY_SIZE (kPixelFormatNames) == PixelFormatMax, "one name per pixel format");

CONST CHAR16 *
PixelFormatName (
  IN EFI_GRAPHICS_PIXEL_FORMAT  Format
  )
{
  // A negative enum value turns into a huge unsigned one, so the single upper bound test rejects
  // it too.
  UINTN  Index = static_cast<UINTN>(Format);

  return (Index < ARRAY_SIZE (kPixelFormatNames)) ? kPixelFormatNames[Index] : NULL;
}

BOOLEAN
AppendCurrentMode (
  IN OUT CHAR16                                   **Result,
  IN     CONST EFI_GRAPHICS_OUTPUT_PROTOCOL_MODE  *Mode
  )
{
  CONST EFI_GRAPHICS_OUTPUT_MODE_INFORMATION  *Info = Mode->Info;
  // The masks mean something only for the bit-mask format.
  BOOLEAN                                     Masks = (Info->PixelFormat == PixelBitMask);

  // FrameBufferSize and SizeOfInfo are UINTN, so widening them gives the same argument width on
  // 32-bit and 64-bit builds.
  return AppendDumpText (
           Result,
           DumpTextGraphicsMode,
           Mode->MaxMode,
           Mode->Mode,
           static_cast<UINT64>(Mode->FrameBufferBase),
           static_cast<UINT64>(Mode->FrameBufferSize),
           static_cast<UINT64>(Mode->SizeOfInfo),
           Info->Version,
           Info->HorizontalResolution,
           Info->VerticalResolution,
           PixelFormatName (Info->PixelFormat),
           Info->PixelsPerScanLine,
           Masks ? Info->PixelInformation.RedMask : 0,
           Masks ? Info->PixelInformation.GreenMask : 0,
           Masks ? Info->PixelInformation.BlueMask : 0
           );
}

} // namespace

CHAR16 *
DumpGraphicsOutput (
  IN CONST EFI_HANDLE  TheHandle,
  IN CONST BOOLEAN     Verbose
  )
{
  EFI_GRAPHICS_OUTPUT_PROTOCOL  *Gop = static_cast<EFI_GRAPHICS_OUTPUT_PROTOCOL *>(InterfaceOf (TheHandle, &gEfiGraphicsOutputProtocolGuid));

  if (Gop == NULL) {
    return NULL;
  }

  if (!Verbose) {
    return AppendFormatted (NULL, u"GraphicsOutput");
  }

  // Both pointers are dereferenced from here on.
  if ((Gop->Mode == NULL) || (Gop->Mode->Info == NULL)) {
    return NULL;
  }

  CHAR16  *Result = NULL;
  if (!AppendCurrentMode (&Result, Gop->Mode) || !AppendDumpText (&Result, DumpTextGraphicsListHeading)) {
    return NULL;
  }

  for (UINT32 Mode = 0; Mode < Gop->Mode->MaxMode; Mode++) {
    UINTN                                 Size = 0;
    EFI_GRAPHICS_OUTPUT_MODE_INFORMATION  *Info = NULL;

    // A mode that cannot be queried is skipped rather than ending the dump: if mode 1 of 3 fails,
    // modes 0 and 2 are still listed.
    if (EFI_ERROR (Gop->QueryMode (Gop, Mode, &Size, &Info)) || (Info == NULL)) {
      continue;
    }

    BOOLEAN  Appended = AppendDumpText (&Result, DumpTextGraphicsResolution, Mode, Info->HorizontalResolution,
                                        Info->VerticalResolution);
    // QueryMode allocates Info for the caller. It is released before Appended is tested, so the
    // early return does not leak it.
    PoolFree (Info);
    if (!Appended) {
      return NULL;
    }
  }

  return Result;
}

} // namespace HandleParsing
