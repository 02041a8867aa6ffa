/** @file
  The screen of a text console: its modes, a grid of characters with their
  attributes, the cursor, and the text-output operations on them.

  Both console kinds keep their screen here; the terminal kind also renders
  it (AnsiRenderer.h).  The model follows the UEFI console rules:

    CR            the cursor goes to column 0
    LF            the cursor goes down one row; on the last row the grid
                  scrolls instead
    BS            the cursor goes left one column, never past column 0; the
                  cell keeps its character
    printable     the character is stored at the cursor with the current
                  attribute and the cursor advances; writing the last column
                  moves the cursor to column 0 of the next row at once
                  (scrolling when that was the last row), so 80 characters
                  on an 80-column row leave the cursor on the next row
    other         characters the console cannot show (control characters,
                  surrogates, U+FFF0-U+FFFF) are skipped and OutputString
                  answers EFI_WARN_UNKNOWN_GLYPH

  Scrolling moves every row up by one and fills the new last row with
  blanks in the current attribute.  The modes come from the creator (the
  consoles give mode 0 = 80x25, as UEFI requires); a mode with 0 columns is
  absent (QueryMode and SetMode answer EFI_UNSUPPORTED), as UEFI allows for
  mode 1.
**/

#ifndef KOV_HOST_CONSOLE_SCREEN_MODEL_H_
#define KOV_HOST_CONSOLE_SCREEN_MODEL_H_

#include <Uefi.h>

#include <string>
#include <string_view>
#include <vector>

namespace Kov::Host {

struct CONSOLE_MODE {
  UINTN    Columns;        // 0: the mode is absent
  UINTN    Rows;
};

struct SCREEN_CELL {
  CHAR16    Char;
  UINT8     Attribute;

  bool
  operator== (
    const SCREEN_CELL  &Other
    ) const = default;
};

//
// What changed since the renderer last looked.  Rows are numbered after the
// scrolls: a row written and then scrolled up is reported at its new place.
//
struct SCREEN_DAMAGE {
  bool                 Geometry = false;   // a mode was set: everything changed
  UINTN                Scrolled = 0;       // rows scrolled
  std::vector<bool>    Rows;               // rows whose cells changed
};

class ScreenModel {
public:
  /// An empty list, or an absent mode 0, gives mode 0 = 80x25.
  explicit ScreenModel (
    std::vector<CONSOLE_MODE>  Modes
    );

  //
  // The text-output operations, with the statuses of the protocol.
  //
  EFI_STATUS
  Reset ();

  EFI_STATUS
  OutputString (
    std::u16string_view  String
    );

  EFI_STATUS
  TestString (
    std::u16string_view  String
    ) const;

  EFI_STATUS
  QueryMode (
    UINTN  ModeNumber,
    UINTN  *Columns,
    UINTN  *Rows
    ) const;

  EFI_STATUS
  SetMode (
    UINTN  ModeNumber
    );

  EFI_STATUS
  SetAttribute (
    UINTN  Attribute
    );

  EFI_STATUS
  ClearScreen ();

  EFI_STATUS
  SetCursorPosition (
    UINTN  Column,
    UINTN  Row
    );

  EFI_STATUS
  EnableCursor (
    BOOLEAN  Visible
    );

  /// TRUE for the characters OutputString draws (CR, LF and BS are moves).
  static bool
  IsPrintable (
    CHAR16  Char
    );

  //
  // State.
  //
  UINTN Columns () const { return mColumns; }
  UINTN Rows () const { return mRows; }
  UINTN Mode () const { return mMode; }
  UINTN MaxMode () const { return mModes.size (); }
  UINT8 Attribute () const { return mAttribute; }
  UINTN CursorColumn () const { return mCursorColumn; }
  UINTN CursorRow () const { return mCursorRow; }
  bool CursorVisible () const { return mCursorVisible; }

  /// Copies the state into the protocol's mode record.
  void
  FillModeRecord (
    SIMPLE_TEXT_OUTPUT_MODE  &Record
    ) const;

  const SCREEN_CELL &
  Cell (
    UINTN  Column,
    UINTN  Row
    ) const;

  /// The characters of Row, trailing blanks removed.
  std::u16string
  RowText (
    UINTN  Row
    ) const;

  /// Every row as UTF-8 without trailing blanks, each ended by a newline.
  std::string
  DumpText () const;

  /// Every row as runs of equal attribute, "07x75 1Fx5": the attribute in
  /// two hexadecimal digits and the run's length; each row ended by a
  /// newline.
  std::string
  DumpAttributes () const;

  /// The screen file: the text rows, "-- attributes", the attribute rows,
  /// then "-- cursor C,R visible|hidden, mode M (CxR)".
  std::string
  Dump () const;

  /// What changed since the previous call; the record starts over.
  SCREEN_DAMAGE
  TakeDamage ();

private:
  void
  Resize (
    UINTN  ModeNumber
    );

  void
  LineFeed ();

  void
  Scroll ();

  void
  ClearRow (
    UINTN  Row
    );

  SCREEN_CELL &
  At (
    UINTN  Column,
    UINTN  Row
    )
  {
    return mCells[Row * mColumns + Column];
  }

  std::vector<CONSOLE_MODE>    mModes;
  UINTN                        mMode    = 0;
  UINTN                        mColumns = 0;
  UINTN                        mRows    = 0;
  std::vector<SCREEN_CELL>     mCells;
  UINT8                        mAttribute     = EFI_TEXT_ATTR (EFI_LIGHTGRAY, EFI_BLACK);
  UINTN                        mCursorColumn  = 0;
  UINTN                        mCursorRow     = 0;
  bool                         mCursorVisible = true;
  SCREEN_DAMAGE                mDamage;
};

} // namespace Kov::Host

#endif // KOV_HOST_CONSOLE_SCREEN_MODEL_H_
