/** @file
  The screen model of the consoles: modes, grid, cursor and the UEFI text
  output rules.
**/

#include "ScreenModel.h"

#include "Utf8.h"

#include <algorithm>
#include <cstdio>

namespace Kov::Host {

namespace {

constexpr CONSOLE_MODE  kMode0 = { 80, 25 };

constexpr UINT8  kDefaultAttribute = EFI_TEXT_ATTR (EFI_LIGHTGRAY, EFI_BLACK);

//
// SetAttribute takes the foreground (bits 0-3) and background (bits 4-6)
// colours; the other bits must be zero.
//
constexpr UINTN  kAttributeMask = 0x7F;

} // namespace

ScreenModel::ScreenModel (
  std::vector<CONSOLE_MODE>  Modes
  )
  : mModes (std::move (Modes))
{
  // A mode with one zero dimension loses both, {80, 0} becoming {0, 0}, so that the later checks
  // need to look at Columns alone.
  for (CONSOLE_MODE &Mode : mModes) {
    if ((Mode.Columns == 0) || (Mode.Rows == 0)) {
      Mode = {};
    }
  }

  //
  // Every console has a mode 0; UEFI makes it 80x25.
  //
  if (mModes.empty ()) {
    mModes.push_back (kMode0);
  } else if (mModes[0].Columns == 0) {
    mModes[0] = kMode0;
  }
  Resize (0);
}

bool
ScreenModel::IsPrintable (
  CHAR16  Char
  )
{
  // CR, LF and BS fail this test too; OutputString and TestString pick them out before they ask.
  if ((Char < 0x20) || ((Char >= 0x7F) && (Char < 0xA0))) {
    return false;
  }

  if ((Char >= 0xD800) && (Char <= 0xDFFF)) {
    return false;
  }

  //
  // U+FFF0-U+FFFF holds the specials and the two non-characters; the
  // narrow/wide glyph markers of HII strings live there too and are no
  // glyphs of their own.
  //
  return Char < 0xFFF0;
}

// Expects a mode that is present, as SetMode checks. The blanks take the current attribute, and
// Geometry stands for a full repaint, so earlier scroll counts are dropped. Cursor visibility is
// kept.
void
ScreenModel::Resize (
  UINTN  ModeNumber
  )
{
  mMode    = ModeNumber;
  mColumns = mModes[ModeNumber].Columns;
  mRows    = mModes[ModeNumber].Rows;
  mCells.assign (mColumns * mRows, SCREEN_CELL { u' ', mAttribute });
  mCursorColumn    = 0;
  mCursorRow       = 0;
  mDamage.Geometry = true;
  mDamage.Scrolled = 0;
  mDamage.Rows.assign (mRows, true);
}

void
ScreenModel::ClearRow (
  UINTN  Row
  )
{
  std::fill_n (mCells.begin () + Row * mColumns, mColumns, SCREEN_CELL { u' ', mAttribute });
  mDamage.Rows[Row] = true;
}

// The damage flags move up together with the cells, which keeps each flag on its row. With three
// rows and only row 2 marked, the flags 0,0,1 become 0,1,0, and ClearRow then marks the new last
// row: 0,1,1 with Scrolled raised by one.
void
ScreenModel::Scroll ()
{
  std::move (mCells.begin () + mColumns, mCells.end (), mCells.begin ());
  mDamage.Rows.erase (mDamage.Rows.begin ());
  mDamage.Rows.push_back (false);
  mDamage.Scrolled++;
  ClearRow (mRows - 1);
}

// The column stays where it is: a lone LF at column 5 leaves the cursor at column 5.
void
ScreenModel::LineFeed ()
{
  if (mCursorRow + 1 < mRows) {
    mCursorRow++;
  } else {
    Scroll ();
  }
}

EFI_STATUS
ScreenModel::Reset ()
{
  // Set before SetMode, because Resize fills the grid with blanks in mAttribute.
  mAttribute = kDefaultAttribute;
  return SetMode (0);
}

EFI_STATUS
ScreenModel::OutputString (
  std::u16string_view  String
  )
{
  EFI_STATUS  Status = EFI_SUCCESS;

  for (CHAR16 Char : String) {
    switch (Char) {
      case CHAR_CARRIAGE_RETURN:
        mCursorColumn = 0;
        break;

      case CHAR_LINEFEED:
        LineFeed ();
        break;

      case CHAR_BACKSPACE:
        if (mCursorColumn > 0) {
          mCursorColumn--;
        }

        break;

      default:
        if (!IsPrintable (Char)) {
          // This break leaves only the switch. The rest of the string is still drawn, and the
          // warning is kept for the return value.
          Status = EFI_WARN_UNKNOWN_GLYPH;
          break;
        }

        At (mCursorColumn, mCursorRow) = { Char, mAttribute };
        // The row is marked before the cursor can wrap: if LineFeed scrolls, the mark has to
        // travel up with the row just written.
        mDamage.Rows[mCursorRow]       = true;
        mCursorColumn++;
        // Wrapping at once keeps mCursorColumn below mColumns, which At relies on because it
        // checks no bounds. On an 80x25 screen, a character written at 79,24 ends up in row 23 and
        // the cursor at 0,24.
        if (mCursorColumn == mColumns) {
          mCursorColumn = 0;
          LineFeed ();
        }

        break;
    }
  }

  return Status;
}

EFI_STATUS
ScreenModel::TestString (
  std::u16string_view  String
  ) const
{
  for (CHAR16 Char : String) {
    if ((Char != CHAR_CARRIAGE_RETURN) && (Char != CHAR_LINEFEED) && (Char != CHAR_BACKSPACE) &&
        !IsPrintable (Char))
    {
      return EFI_UNSUPPORTED;
    }
  }

  return EFI_SUCCESS;
}

EFI_STATUS
ScreenModel::QueryMode (
  UINTN  ModeNumber,
  UINTN  *Columns,
  UINTN  *Rows
  ) const
{
  if ((Columns == nullptr) || (Rows == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }

  if ((ModeNumber >= mModes.size ()) || (mModes[ModeNumber].Columns == 0)) {
    return EFI_UNSUPPORTED;
  }

  *Columns = mModes[ModeNumber].Columns;
  *Rows    = mModes[ModeNumber].Rows;
  return EFI_SUCCESS;
}

EFI_STATUS
ScreenModel::SetMode (
  UINTN  ModeNumber
  )
{
  // A refused mode leaves screen and cursor as they were; setting the mode already in use still
  // clears the screen.
  if ((ModeNumber >= mModes.size ()) || (mModes[ModeNumber].Columns == 0)) {
    return EFI_UNSUPPORTED;
  }

  Resize (ModeNumber);
  return EFI_SUCCESS;
}

EFI_STATUS
ScreenModel::SetAttribute (
  UINTN  Attribute
  )
{
  // 0x1F, white on blue, passes; 0x80 has bit 7 set and is refused. Cells already drawn keep their
  // own attribute, since the new one applies to later writes and blanks.
  if ((Attribute & ~kAttributeMask) != 0) {
    return EFI_UNSUPPORTED;
  }

  mAttribute = static_cast<UINT8> (Attribute);
  return EFI_SUCCESS;
}

EFI_STATUS
ScreenModel::ClearScreen ()
{
  for (UINTN Row = 0; Row < mRows; Row++) {
    ClearRow (Row);
  }

  mCursorColumn = 0;
  mCursorRow    = 0;
  return EFI_SUCCESS;
}

EFI_STATUS
ScreenModel::SetCursorPosition (
  UINTN  Column,
  UINTN  Row
  )
{
  if ((Column >= mColumns) || (Row >= mRows)) {
    return EFI_UNSUPPORTED;
  }

  mCursorColumn = Column;
  mCursorRow    = Row;
  return EFI_SUCCESS;
}

EFI_STATUS
ScreenModel::EnableCursor (
  BOOLEAN  Visible
  )
{
  mCursorVisible = (Visible != FALSE);
  return EFI_SUCCESS;
}

void
ScreenModel::FillModeRecord (
  SIMPLE_TEXT_OUTPUT_MODE  &Record
  ) const
{
  // MaxMode counts absent modes as well: 80x25, an absent mode 1 and a mode 2 give 3, and
  // QueryMode tells which of them can be used.
  Record.MaxMode       = static_cast<INT32> (mModes.size ());
  Record.Mode          = static_cast<INT32> (mMode);
  Record.Attribute     = mAttribute;
  Record.CursorColumn  = static_cast<INT32> (mCursorColumn);
  Record.CursorRow     = static_cast<INT32> (mCursorRow);
  Record.CursorVisible = mCursorVisible ? TRUE : FALSE;
}

const SCREEN_CELL &
ScreenModel::Cell (
  UINTN  Column,
  UINTN  Row
  ) const
{
  // Unlike At, this throws std::out_of_range when the index lies past the end of the grid.
  return mCells.at (Row * mColumns + Column);
}

std::u16string
ScreenModel::RowText (
  UINTN  Row
  ) const
{
  std::u16string  Text;

  for (UINTN Column = 0; Column < mColumns; Column++) {
    Text.push_back (Cell (Column, Row).Char);
  }

  // For a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole text is
  // erased.
  Text.erase (Text.find_last_not_of (u' ') + 1);
  return Text;
}

std::string
ScreenModel::DumpText () const
{
  std::string  Text;

  for (UINTN Row = 0; Row < mRows; Row++) {
    for (CHAR16 Char : RowText (Row)) {
      AppendUtf8 (Text, Char);
    }

    Text.push_back ('\n');
  }

  return Text;
}

std::string
ScreenModel::DumpAttributes () const
{
  std::string  Text;
  char         Run[32];

  for (UINTN Row = 0; Row < mRows; Row++) {
    UINTN  Start = 0;
    while (Start < mColumns) {
      UINT8  Attribute = Cell (Start, Row).Attribute;
      UINTN  End       = Start + 1;
      // The run grows until the attribute changes or the row ends, and the next one starts at End.
      // Runs never join across rows, so the lengths in a row add up to mColumns.
      while ((End < mColumns) && (Cell (End, Row).Attribute == Attribute)) {
        End++;
      }

      std::snprintf (Run, sizeof (Run), "%s%02Xx%zu", (Start == 0) ? "" : " ", Attribute,
                     static_cast<size_t> (End - Start));
      Text += Run;
      Start = End;
    }

    Text.push_back ('\n');
  }

  return Text;
}

std::string
ScreenModel::Dump () const
{
  char  Cursor[96];

  std::snprintf (Cursor, sizeof (Cursor), "-- cursor %zu,%zu %s, mode %zu (%zux%zu)\n",
                 static_cast<size_t> (mCursorColumn), static_cast<size_t> (mCursorRow),
                 mCursorVisible ? "visible" : "hidden", static_cast<size_t> (mMode),
                 static_cast<size_t> (mColumns), static_cast<size_t> (mRows));
  return DumpText () + "-- attributes\n" + DumpAttributes () + Cursor;
}

SCREEN_DAMAGE
ScreenModel::TakeDamage ()
{
  SCREEN_DAMAGE  Damage = std::move (mDamage);

  // Moving from the record leaves its plain members, Geometry and Scrolled, at their old values,
  // so it is replaced as a whole. Rows then needs one flag per row again, because the drawing code
  // sets flags by index.
  mDamage = SCREEN_DAMAGE {};
  mDamage.Rows.assign (mRows, false);
  return Damage;
}

} // namespace Kov::Host
