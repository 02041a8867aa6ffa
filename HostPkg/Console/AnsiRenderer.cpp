/** @file
  Incremental ANSI drawing of a console screen.
**/

#include "AnsiRenderer.h"

#include "Utf8.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace Kov::Host {

namespace {

// Turns the difference between a screen model and a private copy of the terminal's contents into
// ANSI bytes. Render settles geometry, vertical offset and scrolling first, because these decide
// which copied rows still hold, and compares cells after that. Cursor position, colour and cursor
// visibility are tracked too, each with an unknown state that forces the next sequence out.
// Nothing is written here: the caller has to send the returned strings completely and in order, or
// the copy no longer matches the terminal.
struct CHAR_RANGE {
  CHAR16    First;
  CHAR16    Last;
};

//
// Combining marks, zero-width and formatting characters, and the East Asian
// wide blocks of the BMP: a terminal draws them in zero or two cells, which
// would shift everything after them on the row.
//
constexpr std::array<CHAR_RANGE, 20>  kNotSingleWidth = { {
  { 0x0300, 0x036F },
  { 0x0483, 0x0489 },
  { 0x0591, 0x05C7 },
  { 0x0610, 0x061A },
  { 0x064B, 0x065F },
  { 0x1100, 0x115F },
  { 0x200B, 0x200F },
  { 0x2028, 0x202E },
  { 0x2060, 0x206F },
  { 0x20D0, 0x20FF },
  { 0x2E80, 0x303E },
  { 0x3041, 0x33FF },
  { 0x3400, 0x4DBF },
  { 0x4E00, 0x9FFF },
  { 0xA000, 0xA4CF },
  { 0xAC00, 0xD7A3 },
  { 0xF900, 0xFAFF },
  { 0xFE00, 0xFE2F },
  { 0xFE30, 0xFE4F },
  { 0xFF00, 0xFF60 },
} };

constexpr CHAR_RANGE  kFullwidthSigns = { 0xFFE0, 0xFFE6 };

//
// UEFI colour bits are blue, green, red from bit 0; ANSI colour numbers are
// red, green, blue.
//
UINTN
AnsiColour (
  UINTN  UefiColour
  )
{
  // Bits 0 and 2 change places and bit 1 stays: UEFI 1 (blue) becomes 4, UEFI 6 (green and red)
  // becomes 3.
  return ((UefiColour & 1) << 2) | (UefiColour & 2) | ((UefiColour & 4) >> 2);
}

} // namespace

// A size of 0 is raised to 1: with no visible rows, Render would compute a top row below the
// cursor.
AnsiRenderer::AnsiRenderer (
  UINTN  TerminalColumns,
  UINTN  TerminalRows
  )
  : mTerminalColumns (std::max<UINTN> (TerminalColumns, 1)),
    mTerminalRows (std::max<UINTN> (TerminalRows, 1))
{
}

bool
AnsiRenderer::IsSingleWidth (
  CHAR16  Char
  )
{
  for (const CHAR_RANGE &Range : kNotSingleWidth) {
    if ((Char >= Range.First) && (Char <= Range.Last)) {
      return false;
    }
  }

  return (Char < kFullwidthSigns.First) || (Char > kFullwidthSigns.Last);
}

std::string
AnsiRenderer::AttributeSequence (
  UINT8  Attribute
  )
{
  UINTN  Foreground = Attribute & 0x0F;
  UINTN  Background = (Attribute >> 4) & 0x07;
  char   Text[24];

  // The leading 0 resets earlier attributes, so a sequence never depends on the one before. For
  // 0x1F the foreground 15 gives 90 + 7 = 97 and the background 1 gives 40 + 4 = 44.
  std::snprintf (Text, sizeof (Text), "\x1b[0;%zu;%zum",
                 static_cast<size_t> (((Foreground & EFI_BRIGHT) != 0 ? 90 : 30) + AnsiColour (Foreground & 7)),
                 static_cast<size_t> (40 + AnsiColour (Background)));
  return Text;
}

std::string
AnsiRenderer::Start () const
{
  return "\x1b[?7l";
}

std::string
AnsiRenderer::Finish () const
{
  // With 25 rows on a terminal of 40, the move goes to row 25 and the line feed to row 26. Before
  // the first Render mRows is 0, and the lower limit makes it row 1.
  char  Move[32];

  //
  // Resetting the scroll region homes the cursor; the move comes after it.
  //
  std::snprintf (Move, sizeof (Move), "\x1b[%zu;1H",
                 static_cast<size_t> (std::max<UINTN> (std::min (mRows, mTerminalRows), 1)));
  return std::string ("\x1b[0m\x1b[r\x1b[?7h\x1b[?25h") + Move + "\r\n";
}

void
AnsiRenderer::Resize (
  UINTN  TerminalColumns,
  UINTN  TerminalRows
  )
{
  mTerminalColumns = std::max<UINTN> (TerminalColumns, 1);
  mTerminalRows    = std::max<UINTN> (TerminalRows, 1);
  // Only noted here; the next Render clears the terminal and decides anew whether a scroll region
  // fits.
  mRepaint         = true;
}

void
AnsiRenderer::Invalidate ()
{
  // The cells stay in mShown, but Render ignores them while the row's flag is false.
  std::fill (mRowShown.begin (), mRowShown.end (), false);
}

// Takes model coordinates and sends 1-based terminal ones, row first: row 30 with mTop 11 becomes
// 20. The tracked position changes at once, so strings built by successive calls must be sent in
// the same order.
void
AnsiRenderer::MoveTo (
  std::string  &Out,
  UINTN        Column,
  UINTN        Row
  )
{
  char  Text[32];

  if (mCursorKnown && (mCursorColumn == Column) && (mCursorRow == Row)) {
    return;
  }

  std::snprintf (Text, sizeof (Text), "\x1b[%zu;%zuH", static_cast<size_t> (Row - mTop + 1),
                 static_cast<size_t> (Column + 1));
  Out           += Text;
  mCursorKnown   = true;
  mCursorColumn  = Column;
  mCursorRow     = Row;
}

std::string
AnsiRenderer::Render (
  ScreenModel  &Screen
  )
{
  SCREEN_DAMAGE  Damage = Screen.TakeDamage ();
  std::string    Out;
  char           Text[32];

  if (mRepaint || Damage.Geometry || (mColumns != Screen.Columns ()) || (mRows != Screen.Rows ())) {
    mColumns = Screen.Columns ();
    mRows    = Screen.Rows ();
    mShown.assign (mColumns * mRows, SCREEN_CELL {});
    mRowShown.assign (mRows, false);
    mTop             = 0;
    mRepaint         = false;
    mCursorKnown     = false;
    mAttributeKnown  = false;
    // The cleared screen has nothing left to scroll; the count would shift the fresh copy.
    Damage.Scrolled  = 0;
    Out             += "\x1b[0m\x1b[2J";
    // Line feeds can stand for model scrolls only when all model rows are on the terminal.
    mRegion          = (mRows <= mTerminalRows);
    if (mRegion) {
      std::snprintf (Text, sizeof (Text), "\x1b[1;%zur", static_cast<size_t> (mRows));
      Out += Text;
    } else {
      Out += "\x1b[r";
    }
  }

  UINTN  VisibleRows    = std::min (mRows, mTerminalRows);
  UINTN  VisibleColumns = std::min (mColumns, mTerminalColumns);

  //
  // On a terminal shorter than the mode, follow the cursor.
  //
  UINTN  Top = mTop;
  // The top moves just far enough: 50 rows on a terminal of 30 with the cursor in row 40 give 40 -
  // 30 + 1 = 11, showing rows 11 to 40.
  if (Screen.CursorRow () < Top) {
    Top = Screen.CursorRow ();
  } else if (Screen.CursorRow () >= Top + VisibleRows) {
    Top = Screen.CursorRow () - VisibleRows + 1;
  }

  // Every terminal line now stands for another model row, so neither the copied rows nor the
  // cursor position hold.
  if (Top != mTop) {
    mTop         = Top;
    mCursorKnown = false;
    Invalidate ();
  }

  //
  // Body: the scroll and the cells, drawn with the cursor hidden so that it
  // does not flicker across the screen.
  //
  std::string  Body;
  if (Damage.Scrolled > 0) {
    if (mRegion && (Damage.Scrolled < mRows)) {
      // A line feed scrolls only from the bottom row of the region. For 25 rows scrolled by 2,
      // copied rows 2 to 24 move to 0 to 22, and rows 23 and 24 become unknown and are drawn in
      // full.
      MoveTo (Body, 0, mRows - 1);
      Body.append (Damage.Scrolled, '\n');
      std::move (mShown.begin () + Damage.Scrolled * mColumns, mShown.end (), mShown.begin ());
      std::move (mRowShown.begin () + Damage.Scrolled, mRowShown.end (), mRowShown.begin ());
      std::fill (mRowShown.end () - Damage.Scrolled, mRowShown.end (), false);
      mCursorKnown = false;
    } else {
      Invalidate ();
    }
  }

  for (UINTN Row = mTop; Row < mTop + VisibleRows; Row++) {
    if (mRowShown[Row] && !Damage.Rows[Row]) {
      continue;
    }

    for (UINTN Column = 0; Column < VisibleColumns; Column++) {
      const SCREEN_CELL  &Cell  = Screen.Cell (Column, Row);
      SCREEN_CELL        &Shown = mShown[Row * mColumns + Column];
      if (mRowShown[Row] && (Shown == Cell)) {
        continue;
      }

      // Adds nothing inside a run of changed cells, as the tracked column has already advanced to
      // this one.
      MoveTo (Body, Column, Row);
      if (!mAttributeKnown || (mAttribute != Cell.Attribute)) {
        Body            += AttributeSequence (Cell.Attribute);
        mAttribute       = Cell.Attribute;
        mAttributeKnown  = true;
      }

      AppendUtf8 (Body, IsSingleWidth (Cell.Char) ? Cell.Char : u'?');
      // The copy keeps the model's character even where '?' was drawn, or the cell would differ
      // again each time.
      Shown = Cell;
      mCursorColumn++;
      if (mCursorColumn >= mTerminalColumns) {
        //
        // Without auto-wrap the terminal's cursor stays on the last column.
        //
        mCursorKnown = false;
      }
    }

    // Columns right of the terminal's edge were not drawn. The flag still holds, since a wider
    // terminal arrives through Resize, which repaints.
    mRowShown[Row] = true;
  }

  bool  ShowCursor = Screen.CursorVisible () && (Screen.CursorRow () >= mTop) &&
                     (Screen.CursorRow () < mTop + VisibleRows) && (Screen.CursorColumn () < mTerminalColumns);

  if (!Body.empty () && (mCursorShown != CURSOR_SHOWN::Hidden)) {
    Out          += "\x1b[?25l";
    mCursorShown  = CURSOR_SHOWN::Hidden;
  }

  Out += Body;
  // The move has to follow the body, because MoveTo compares with the position the body left. With
  // no changes and the cursor in place, Out stays empty.
  if (ShowCursor) {
    MoveTo (Out, Screen.CursorColumn (), Screen.CursorRow ());
    if (mCursorShown != CURSOR_SHOWN::Shown) {
      Out          += "\x1b[?25h";
      mCursorShown  = CURSOR_SHOWN::Shown;
    }
  } else if (mCursorShown != CURSOR_SHOWN::Hidden) {
    Out          += "\x1b[?25l";
    mCursorShown  = CURSOR_SHOWN::Hidden;
  }

  return Out;
}

} // namespace Kov::Host
