/** @file
  Simple text output: a text console with modes, attributes and a cursor.
**/

#ifndef KOV_PROTOCOL_SIMPLE_TEXT_OUT_H_
#define KOV_PROTOCOL_SIMPLE_TEXT_OUT_H_

#include <Uefi/UefiBaseType.h>

// Defines the console's output interface: glyph codes, colour attributes, a state record and the
// table of calls that draw text. A caller picks a mode with QueryMode and SetMode, sets colours
// and cursor, then writes with OutputString. The calls act on one shared state, which the console
// publishes through the Mode pointer, so a caller that changes colours or cursor for a while
// should save the old values from there and put them back.
typedef struct _EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL;

inline constexpr EFI_GUID  gEfiSimpleTextOutProtocolGuid = {
  0x387477C2, 0x69C7, 0x11D2, { 0x8E, 0x39, 0x00, 0xA0, 0xC9, 0x69, 0x72, 0x3B }
};

template <>
inline constexpr EFI_GUID  kProtocolGuid<EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL> = gEfiSimpleTextOutProtocolGuid;

//
// Box-drawing and other glyphs every console must render.
//
#define BOXDRAW_HORIZONTAL                  0x2500
#define BOXDRAW_VERTICAL                    0x2502
// Names tell where the arms point, not where the corner sits: DOWN_RIGHT is the top left corner of
// a box.
#define BOXDRAW_DOWN_RIGHT                  0x250C
#define BOXDRAW_DOWN_LEFT                   0x2510
#define BOXDRAW_UP_RIGHT                    0x2514
#define BOXDRAW_UP_LEFT                     0x2518
#define BOXDRAW_VERTICAL_RIGHT              0x251C
#define BOXDRAW_VERTICAL_LEFT               0x2524
#define BOXDRAW_DOWN_HORIZONTAL             0x252C
#define BOXDRAW_UP_HORIZONTAL               0x2534
#define BOXDRAW_VERTICAL_HORIZONTAL         0x253C
#define BOXDRAW_DOUBLE_HORIZONTAL           0x2550
#define BOXDRAW_DOUBLE_VERTICAL             0x2551
// In the mixed glyphs DOUBLE follows the stroke that is doubled: here the right arm is double and
// the down arm single, and in DOWN_DOUBLE_RIGHT it is the other way round. A leading DOUBLE
// doubles both.
#define BOXDRAW_DOWN_RIGHT_DOUBLE           0x2552
#define BOXDRAW_DOWN_DOUBLE_RIGHT           0x2553
#define BOXDRAW_DOUBLE_DOWN_RIGHT           0x2554
#define BOXDRAW_DOWN_LEFT_DOUBLE            0x2555
#define BOXDRAW_DOWN_DOUBLE_LEFT            0x2556
#define BOXDRAW_DOUBLE_DOWN_LEFT            0x2557
#define BOXDRAW_UP_RIGHT_DOUBLE             0x2558
#define BOXDRAW_UP_DOUBLE_RIGHT             0x2559
#define BOXDRAW_DOUBLE_UP_RIGHT             0x255A
#define BOXDRAW_UP_LEFT_DOUBLE              0x255B
#define BOXDRAW_UP_DOUBLE_LEFT              0x255C
#define BOXDRAW_DOUBLE_UP_LEFT              0x255D
#define BOXDRAW_VERTICAL_RIGHT_DOUBLE       0x255E
#define BOXDRAW_VERTICAL_DOUBLE_RIGHT       0x255F
#define BOXDRAW_DOUBLE_VERTICAL_RIGHT       0x2560
#define BOXDRAW_VERTICAL_LEFT_DOUBLE        0x2561
#define BOXDRAW_VERTICAL_DOUBLE_LEFT        0x2562
#define BOXDRAW_DOUBLE_VERTICAL_LEFT        0x2563
#define BOXDRAW_DOWN_HORIZONTAL_DOUBLE      0x2564
#define BOXDRAW_DOWN_DOUBLE_HORIZONTAL      0x2565
#define BOXDRAW_DOUBLE_DOWN_HORIZONTAL      0x2566
#define BOXDRAW_UP_HORIZONTAL_DOUBLE        0x2567
#define BOXDRAW_UP_DOUBLE_HORIZONTAL        0x2568
#define BOXDRAW_DOUBLE_UP_HORIZONTAL        0x2569
#define BOXDRAW_VERTICAL_HORIZONTAL_DOUBLE  0x256A
#define BOXDRAW_VERTICAL_DOUBLE_HORIZONTAL  0x256B
#define BOXDRAW_DOUBLE_VERTICAL_HORIZONTAL  0x256C

#define BLOCKELEMENT_FULL_BLOCK   0x2588
#define BLOCKELEMENT_LIGHT_SHADE  0x2591

#define GEOMETRICSHAPE_UP_TRIANGLE     0x25B2
#define GEOMETRICSHAPE_RIGHT_TRIANGLE  0x25BA
#define GEOMETRICSHAPE_DOWN_TRIANGLE   0x25BC
#define GEOMETRICSHAPE_LEFT_TRIANGLE   0x25C4

#define ARROW_LEFT   0x2190
#define ARROW_UP     0x2191
#define ARROW_RIGHT  0x2192
#define ARROW_DOWN   0x2193

//
// Attributes: a foreground colour in bits 0-3, a background colour in
// bits 4-6.
//
#define EFI_BLACK         0x00
#define EFI_BLUE          0x01
#define EFI_GREEN         0x02
#define EFI_CYAN          (EFI_BLUE | EFI_GREEN)
#define EFI_RED           0x04
#define EFI_MAGENTA       (EFI_BLUE | EFI_RED)
#define EFI_BROWN         (EFI_GREEN | EFI_RED)
#define EFI_LIGHTGRAY     (EFI_BLUE | EFI_GREEN | EFI_RED)
// Brightness is a bit of its own added to a base colour: EFI_YELLOW is EFI_BROWN 0x06 | 0x08,
// which is 0x0E.
#define EFI_BRIGHT        0x08
#define EFI_DARKGRAY      (EFI_BLACK | EFI_BRIGHT)
#define EFI_LIGHTBLUE     (EFI_BLUE | EFI_BRIGHT)
#define EFI_LIGHTGREEN    (EFI_GREEN | EFI_BRIGHT)
#define EFI_LIGHTCYAN     (EFI_CYAN | EFI_BRIGHT)
#define EFI_LIGHTRED      (EFI_RED | EFI_BRIGHT)
#define EFI_LIGHTMAGENTA  (EFI_MAGENTA | EFI_BRIGHT)
#define EFI_YELLOW        (EFI_BROWN | EFI_BRIGHT)
#define EFI_WHITE         (EFI_BLUE | EFI_GREEN | EFI_RED | EFI_BRIGHT)

// Background is one of the plain colours 0 to 7, not an EFI_BACKGROUND_ value, which is already
// shifted. Yellow on blue is 0x0E | (0x01 << 4), or 0x1E. A bright background would set bit 7,
// which is EFI_WIDE_ATTRIBUTE.
#define EFI_TEXT_ATTR(Foreground, Background)  ((Foreground) | ((Background) << 4))

// Already in bits 4-6, to be ORed directly with a foreground colour. There is no bright form,
// since bit 3 belongs to the foreground.
#define EFI_BACKGROUND_BLACK      0x00
#define EFI_BACKGROUND_BLUE       0x10
#define EFI_BACKGROUND_GREEN      0x20
#define EFI_BACKGROUND_CYAN       (EFI_BACKGROUND_BLUE | EFI_BACKGROUND_GREEN)
#define EFI_BACKGROUND_RED        0x40
#define EFI_BACKGROUND_MAGENTA    (EFI_BACKGROUND_BLUE | EFI_BACKGROUND_RED)
#define EFI_BACKGROUND_BROWN      (EFI_BACKGROUND_GREEN | EFI_BACKGROUND_RED)
#define EFI_BACKGROUND_LIGHTGRAY  (EFI_BACKGROUND_BLUE | EFI_BACKGROUND_GREEN | EFI_BACKGROUND_RED)

//
// Bit 7 of a cell's attribute: the cell shows a wide glyph.  It is the
// console's own marking; SetAttribute takes only bits 0-6 (the colours).
//
#define EFI_WIDE_ATTRIBUTE  0x80

//
// The console's current state.
//
typedef struct {
  // A count, not the highest mode: valid mode numbers run from 0 to MaxMode - 1.
  INT32      MaxMode;
  INT32      Mode;
  INT32      Attribute;
  INT32      CursorColumn;
  INT32      CursorRow;
  BOOLEAN    CursorVisible;
} SIMPLE_TEXT_OUTPUT_MODE;

//
// The same record under the name the console's users know it by.
//
typedef SIMPLE_TEXT_OUTPUT_MODE EFI_SIMPLE_TEXT_OUTPUT_MODE;

// Five INT32 fields take 20 bytes; the BOOLEAN at offset 20 and three bytes of padding make 24.
static_assert (sizeof (SIMPLE_TEXT_OUTPUT_MODE) == 24, "SIMPLE_TEXT_OUTPUT_MODE layout");
static_assert (OFFSET_OF (SIMPLE_TEXT_OUTPUT_MODE, CursorColumn) == 12, "SIMPLE_TEXT_OUTPUT_MODE layout");
static_assert (OFFSET_OF (SIMPLE_TEXT_OUTPUT_MODE, CursorVisible) == 20, "SIMPLE_TEXT_OUTPUT_MODE layout");

typedef
EFI_STATUS
(EFIAPI *EFI_TEXT_RESET)(
  IN EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *This,
  IN BOOLEAN                          ExtendedVerification
  );

// Writes at the cursor and moves it along. A line feed only moves down and a carriage return only
// goes back to column 0, so a new line needs both.
typedef
EFI_STATUS
(EFIAPI *EFI_TEXT_STRING)(
  IN EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *This,
  IN CONST CHAR16                     *String
  );

// Draws nothing; it answers EFI_UNSUPPORTED when the console cannot render some character of
// String.
typedef
EFI_STATUS
(EFIAPI *EFI_TEXT_TEST_STRING)(
  IN EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *This,
  IN CONST CHAR16                     *String
  );

// Mode 0 is always 80 by 25. A number below MaxMode can still be unsupported, so a loop over the
// modes must check each status.
typedef
EFI_STATUS
(EFIAPI *EFI_TEXT_QUERY_MODE)(
  IN  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *This,
  IN  UINTN                            ModeNumber,
  OUT UINTN                            *Columns,
  OUT UINTN                            *Rows
  );

// On success this also clears the screen and puts the cursor at column 0, row 0.
typedef
EFI_STATUS
(EFIAPI *EFI_TEXT_SET_MODE)(
  IN EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *This,
  IN UINTN                            ModeNumber
  );

// Affects what is written afterwards; cells already on the screen keep their colours until
// ClearScreen fills it with the current background.
typedef
EFI_STATUS
(EFIAPI *EFI_TEXT_SET_ATTRIBUTE)(
  IN EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *This,
  IN UINTN                            Attribute
  );

typedef
EFI_STATUS
(EFIAPI *EFI_TEXT_CLEAR_SCREEN)(
  IN EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *This
  );

// Both coordinates count from 0, so the last cell of an 80 by 25 mode is column 79, row 24.
typedef
EFI_STATUS
(EFIAPI *EFI_TEXT_SET_CURSOR_POSITION)(
  IN EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *This,
  IN UINTN                            Column,
  IN UINTN                            Row
  );

typedef
EFI_STATUS
(EFIAPI *EFI_TEXT_ENABLE_CURSOR)(
  IN EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *This,
  IN BOOLEAN                          Visible
  );

struct _EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL {
  EFI_TEXT_RESET                  Reset;
  EFI_TEXT_STRING                 OutputString;
  EFI_TEXT_TEST_STRING            TestString;
  EFI_TEXT_QUERY_MODE             QueryMode;
  EFI_TEXT_SET_MODE               SetMode;
  EFI_TEXT_SET_ATTRIBUTE          SetAttribute;
  EFI_TEXT_CLEAR_SCREEN           ClearScreen;
  EFI_TEXT_SET_CURSOR_POSITION    SetCursorPosition;
  EFI_TEXT_ENABLE_CURSOR          EnableCursor;
  // The console's own live record. Callers only read it and change the state through the calls
  // above.
  SIMPLE_TEXT_OUTPUT_MODE         *Mode;
};

static_assert (sizeof (EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL) == 10 * sizeof (VOID *),
               "EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL layout");
// The nine calls come first, which places the state pointer in slot 9.
static_assert (OFFSET_OF (EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL, Mode) == 9 * sizeof (VOID *),
               "EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL layout");

#endif // KOV_PROTOCOL_SIMPLE_TEXT_OUT_H_
