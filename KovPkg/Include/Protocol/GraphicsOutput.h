/** @file
  Graphics output: the display modes of a video device, its frame buffer
  and block transfers to and from it.
**/

#ifndef KOV_PROTOCOL_GRAPHICS_OUTPUT_H_
#define KOV_PROTOCOL_GRAPHICS_OUTPUT_H_

#include <Uefi/UefiBaseType.h>

// Describes a video device's modes and lets a caller switch between them and draw. QueryMode looks
// at a mode without selecting it, SetMode selects one, and the structure behind the protocol's
// Mode pointer describes the mode in force. Drawing goes through Blt or, when the pixel format
// allows it, straight to the linear frame buffer. Geometry and frame-buffer values taken from Mode
// must be read again after SetMode.
inline constexpr EFI_GUID  gEfiGraphicsOutputProtocolGuid = {
  0x9042A9DE, 0x23DC, 0x4A38, { 0x96, 0xFB, 0x7A, 0xDE, 0xD0, 0x80, 0x51, 0x6A }
};

typedef struct _EFI_GRAPHICS_OUTPUT_PROTOCOL EFI_GRAPHICS_OUTPUT_PROTOCOL;

template <>
inline constexpr EFI_GUID  kProtocolGuid<EFI_GRAPHICS_OUTPUT_PROTOCOL> = gEfiGraphicsOutputProtocolGuid;

// Each mask marks the bits of one colour in a pixel, so a writer must derive the shift from it: a
// mask of 0x00FF0000 means a shift of 16.
typedef struct {
  UINT32    RedMask;
  UINT32    GreenMask;
  UINT32    BlueMask;
  UINT32    ReservedMask;
} EFI_PIXEL_BITMASK;

// The first two formats name the colours in memory order, lowest byte first. PixelBltOnly means
// that there is no linear frame buffer to write to, so drawing must use Blt. PixelFormatMax is a
// bound and not a format.
typedef enum {
  PixelRedGreenBlueReserved8BitPerColor,
  PixelBlueGreenRedReserved8BitPerColor,
  PixelBitMask,
  PixelBltOnly,
  PixelFormatMax
} EFI_GRAPHICS_PIXEL_FORMAT;

typedef struct {
  UINT32                       Version;
  UINT32                       HorizontalResolution;
  UINT32                       VerticalResolution;
  EFI_GRAPHICS_PIXEL_FORMAT    PixelFormat;
  EFI_PIXEL_BITMASK            PixelInformation;   // meaningful for PixelBitMask only
  // Distance between rows in pixels, which may exceed HorizontalResolution. With 1366 visible
  // pixels, 1376 per scan line and 4 bytes per pixel, row 10 starts at byte 10 * 1376 * 4 = 55040.
  UINT32                       PixelsPerScanLine;
} EFI_GRAPHICS_OUTPUT_MODE_INFORMATION;

typedef struct {
  // A count: valid mode numbers run from 0 to MaxMode - 1.
  UINT32                                  MaxMode;
  UINT32                                  Mode;
  EFI_GRAPHICS_OUTPUT_MODE_INFORMATION    *Info;
  UINTN                                   SizeOfInfo;
  alignas (8) EFI_PHYSICAL_ADDRESS        FrameBufferBase;
  UINTN                                   FrameBufferSize;
} EFI_GRAPHICS_OUTPUT_PROTOCOL_MODE;

// Pixel layout of Blt buffers, blue in the lowest byte. It stays the same whatever PixelFormat the
// mode has, as Blt does the conversion.
typedef struct {
  UINT8    Blue;
  UINT8    Green;
  UINT8    Red;
  UINT8    Reserved;
} EFI_GRAPHICS_OUTPUT_BLT_PIXEL;

// Names the direction of a transfer. EfiBltVideoFill reads just the first pixel of BltBuffer and
// repeats it over the rectangle; EfiBltVideoToVideo does not use the buffer.
typedef enum {
  EfiBltVideoFill,
  EfiBltVideoToBltBuffer,
  EfiBltBufferToVideo,
  EfiBltVideoToVideo,
  EfiGraphicsOutputBltOperationMax
} EFI_GRAPHICS_OUTPUT_BLT_OPERATION;

//
// *Info is allocated from pool by the callee; the caller frees it.
//
typedef
EFI_STATUS
(EFIAPI *EFI_GRAPHICS_OUTPUT_PROTOCOL_QUERY_MODE)(
  IN  EFI_GRAPHICS_OUTPUT_PROTOCOL          *This,
  IN  UINT32                                ModeNumber,
  OUT UINTN                                 *SizeOfInfo,
  OUT EFI_GRAPHICS_OUTPUT_MODE_INFORMATION  **Info
  );

// A successful switch also clears the visible screen to black, so the contents must be drawn
// again.
typedef
EFI_STATUS
(EFIAPI *EFI_GRAPHICS_OUTPUT_PROTOCOL_SET_MODE)(
  IN EFI_GRAPHICS_OUTPUT_PROTOCOL  *This,
  IN UINT32                        ModeNumber
  );

// Coordinates, Width and Height count pixels, but Delta counts bytes per row of BltBuffer. Delta 0
// means rows of exactly Width pixels; to copy a part of a 640-pixel-wide buffer, pass 640 * 4 =
// 2560.
typedef
EFI_STATUS
(EFIAPI *EFI_GRAPHICS_OUTPUT_PROTOCOL_BLT)(
  IN     EFI_GRAPHICS_OUTPUT_PROTOCOL       *This,
  IN OUT EFI_GRAPHICS_OUTPUT_BLT_PIXEL      *BltBuffer OPTIONAL,
  IN     EFI_GRAPHICS_OUTPUT_BLT_OPERATION  BltOperation,
  IN     UINTN                              SourceX,
  IN     UINTN                              SourceY,
  IN     UINTN                              DestinationX,
  IN     UINTN                              DestinationY,
  IN     UINTN                              Width,
  IN     UINTN                              Height,
  IN     UINTN                              Delta OPTIONAL
  );

struct _EFI_GRAPHICS_OUTPUT_PROTOCOL {
  EFI_GRAPHICS_OUTPUT_PROTOCOL_QUERY_MODE    QueryMode;
  EFI_GRAPHICS_OUTPUT_PROTOCOL_SET_MODE      SetMode;
  EFI_GRAPHICS_OUTPUT_PROTOCOL_BLT           Blt;
  EFI_GRAPHICS_OUTPUT_PROTOCOL_MODE          *Mode;
};

static_assert (sizeof (EFI_PIXEL_BITMASK) == 16, "EFI_PIXEL_BITMASK layout");
static_assert (sizeof (EFI_GRAPHICS_OUTPUT_MODE_INFORMATION) == 36, "EFI_GRAPHICS_OUTPUT_MODE_INFORMATION layout");
static_assert (OFFSET_OF (EFI_GRAPHICS_OUTPUT_MODE_INFORMATION, PixelsPerScanLine) == 32,
               "EFI_GRAPHICS_OUTPUT_MODE_INFORMATION layout");
static_assert (OFFSET_OF (EFI_GRAPHICS_OUTPUT_PROTOCOL_MODE, FrameBufferBase) == 8 + 2 * sizeof (VOID *),
               "EFI_GRAPHICS_OUTPUT_PROTOCOL_MODE layout");
// Both pointer sizes are covered: 16 + 3 * 8 = 40 on 64-bit builds, and 16 + 3 * 4 + 4 = 32 on
// 32-bit ones, where the last 4 bytes are tail padding from the 8-byte alignment of
// FrameBufferBase.
static_assert (sizeof (EFI_GRAPHICS_OUTPUT_PROTOCOL_MODE) == 16 + 3 * sizeof (VOID *) + (sizeof (VOID *) == 4 ? 4 : 0),
               "EFI_GRAPHICS_OUTPUT_PROTOCOL_MODE layout");
static_assert (sizeof (EFI_GRAPHICS_OUTPUT_BLT_PIXEL) == 4, "EFI_GRAPHICS_OUTPUT_BLT_PIXEL layout");
static_assert (sizeof (EFI_GRAPHICS_OUTPUT_PROTOCOL) == 4 * sizeof (VOID *), "EFI_GRAPHICS_OUTPUT_PROTOCOL layout");

#endif // KOV_PROTOCOL_GRAPHICS_OUTPUT_H_
