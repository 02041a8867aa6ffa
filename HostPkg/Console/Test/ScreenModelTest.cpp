/** @file
  Unit tests of the console screen model: the output rules, modes, cursor
  bounds, attributes and the dumps the platform's tests compare.
**/

#include <ScreenModel.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Kov::Host::CONSOLE_MODE;
using Kov::Host::ScreenModel;

//
// A 4x3 screen keeps the tables short; the rules do not depend on the size.
//
ScreenModel
SmallScreen ()
{
  // The outer braces are the list of modes and the inner pair is its single entry, so mode 0 is 4
  // columns by 3 rows.
  return ScreenModel ({ { 4, 3 } });
}

// Collects the text from the top row down. Cells left blank at the end of a row do not appear, so
// an untouched row is an empty string, while blanks before a character are kept, as in u" b".
std::vector<std::u16string>
Rows (
  const ScreenModel  &Screen
  )
{
  std::vector<std::u16string>  Text;

  for (UINTN Row = 0; Row < Screen.Rows (); Row++) {
    Text.push_back (Screen.RowText (Row));
  }

  return Text;
}

// Input goes to a fresh screen in one OutputString call; Rows, Status and the zero-based cursor in
// Column and Row are what that call must leave.
struct OUTPUT_CASE {
  const char                     *Name;
  std::u16string                 Input;
  std::vector<std::u16string>    Rows;
  UINTN                          Column;
  UINTN                          Row;
  EFI_STATUS                     Status;
};

// The cursor wraps as soon as the last column is filled, not when the next character arrives. On
// 4x3, "abcdefghijkl" fills all 12 cells, so the final "l" already scrolls: "abcd" is lost and the
// cursor waits at column 0 of an empty row 2.
TEST (ScreenModelTest, OutputStringFollowsTheConsoleRules) {
  // A skipped character takes no cell and does not move the cursor, and the rest of the string is
  // still drawn: "a\tb\x01" with "c" ends at column 3 with a warning. The literals are split after
  // the hex escapes because "c" and "b" are hex digits and would otherwise become part of the
  // number.
  const std::vector<OUTPUT_CASE>  Cases = {
    { "plain text",                   u"ab",            { u"ab", u"", u"" },        2, 0, EFI_SUCCESS },
    { "last column wraps at once",    u"abcd",          { u"abcd", u"", u"" },      0, 1, EFI_SUCCESS },
    { "text runs on after a wrap",    u"abcde",         { u"abcd", u"e", u"" },     1, 1, EFI_SUCCESS },
    { "CR LF starts a line",          u"a\r\nb",        { u"a", u"b", u"" },        1, 1, EFI_SUCCESS },
    { "CR alone overwrites",          u"ab\rc",         { u"cb", u"", u"" },        1, 0, EFI_SUCCESS },
    { "LF keeps the column",          u"a\nb",          { u"a", u" b", u"" },       2, 1, EFI_SUCCESS },
    { "BS moves left, keeps cells",   u"ab\b\bc",       { u"cb", u"", u"" },        1, 0, EFI_SUCCESS },
    { "BS stops at column 0",         u"\b\ba",         { u"a", u"", u"" },         1, 0, EFI_SUCCESS },
    { "BS does not go up a row",      u"abcd\bx",       { u"abcd", u"x", u"" },     1, 1, EFI_SUCCESS },
    { "LF on the last row scrolls",   u"1\r\n2\r\n3\r\n4", { u"2", u"3", u"4" },   1, 2, EFI_SUCCESS },
    { "filling the screen scrolls",   u"abcdefghijkl",  { u"efgh", u"ijkl", u"" },  0, 2, EFI_SUCCESS },
    { "many LFs stay on the last row", u"a\n\n\n\n",    { u"", u"", u"" },          1, 2, EFI_SUCCESS },
    { "box drawing is drawn",         u"\u2554\u2550\u2557", { u"\u2554\u2550\u2557", u"", u"" }, 3, 0, EFI_SUCCESS },
    { "control characters skipped",   u"a\tb\x01" u"c", { u"abc", u"", u"" },       3, 0, EFI_WARN_UNKNOWN_GLYPH },
    { "surrogates skipped",           u"a\xD800" u"b",  { u"ab", u"", u"" },        2, 0, EFI_WARN_UNKNOWN_GLYPH },
  };

  for (const OUTPUT_CASE &Case : Cases) {
    // Cells and cursor carry over between calls, so each case needs its own screen.
    ScreenModel  Screen = SmallScreen ();
    EXPECT_EQ (Screen.OutputString (Case.Input), Case.Status) << Case.Name;
    EXPECT_EQ (Rows (Screen), Case.Rows) << Case.Name;
    EXPECT_EQ (Screen.CursorColumn (), Case.Column) << Case.Name;
    EXPECT_EQ (Screen.CursorRow (), Case.Row) << Case.Name;
  }
}

TEST (ScreenModelTest, ScrollingFillsTheNewRowWithTheCurrentAttribute) {
  ScreenModel  Screen = SmallScreen ();

  // If a colour were refused, the dumps below would prove nothing, so the test stops here on
  // failure.
  ASSERT_EQ (Screen.SetAttribute (EFI_TEXT_ATTR (EFI_YELLOW, EFI_BLUE)), EFI_SUCCESS);
  Screen.OutputString (u"ab\r\n");
  ASSERT_EQ (Screen.SetAttribute (EFI_TEXT_ATTR (EFI_WHITE, EFI_RED)), EFI_SUCCESS);
  // The cursor starts on row 1, so "c" lands there and "d" on row 2. The last line feed then
  // scrolls once, which takes row 0 off the screen.
  Screen.OutputString (u"c\r\nd\r\n");

  //
  // "ab" (yellow on blue) and "c" (white on red) moved up with their own
  // colours; "d" is on the middle row and the row that came in is blank in
  // the attribute current when it scrolled in.
  //
  EXPECT_EQ (Rows (Screen), (std::vector<std::u16string> { u"c", u"d", u"" }));
  // Each line is one row in runs of attribute and cell count, which add up to 4 columns. White (F)
  // on red (4) gives 4F; 07 marks cells that were never written and keep the starting colours.
  EXPECT_EQ (Screen.DumpAttributes (), "4Fx1 07x3\n4Fx1 07x3\n4Fx4\n");

  // The cursor is already on the last row, so one more line feed drops the row of "c" and brings
  // in another blank 4F row.
  Screen.OutputString (u"\r\n");
  EXPECT_EQ (Screen.DumpAttributes (), "4Fx1 07x3\n4Fx4\n4Fx4\n");
}

TEST (ScreenModelTest, ClearScreenUsesTheAttributeAndHomesTheCursor) {
  ScreenModel  Screen = SmallScreen ();

  // Six characters leave the cursor at column 2 of row 1, so the zeros checked below show that
  // ClearScreen moved it.
  Screen.OutputString (u"abcdef");
  Screen.SetAttribute (EFI_TEXT_ATTR (EFI_LIGHTGRAY, EFI_BLUE));
  EXPECT_EQ (Screen.ClearScreen (), EFI_SUCCESS);
  EXPECT_EQ (Rows (Screen), (std::vector<std::u16string> { u"", u"", u"" }));
  EXPECT_EQ (Screen.DumpAttributes (), "17x4\n17x4\n17x4\n");
  EXPECT_EQ (Screen.CursorColumn (), 0u);
  EXPECT_EQ (Screen.CursorRow (), 0u);
}

// Positions are zero-based, so column 4 and row 3 are the first ones outside a 4x3 mode. MAX_UINTN
// makes sure that huge values are refused and do not wrap into range.
TEST (ScreenModelTest, SetCursorPositionStaysInsideTheMode) {
  struct {
    UINTN         Column;
    UINTN         Row;
    EFI_STATUS    Status;
  } const  Cases[] = {
    { 0,         0,         EFI_SUCCESS     },
    { 3,         2,         EFI_SUCCESS     },
    { 4,         0,         EFI_UNSUPPORTED },
    { 0,         3,         EFI_UNSUPPORTED },
    { MAX_UINTN, MAX_UINTN, EFI_UNSUPPORTED },
  };

  for (const auto &Case : Cases) {
    ScreenModel  Screen = SmallScreen ();
    // Starting away from the origin shows the difference between a refused move that keeps the
    // cursor and one that sends it to 0,0.
    Screen.SetCursorPosition (1, 1);
    EXPECT_EQ (Screen.SetCursorPosition (Case.Column, Case.Row), Case.Status) << Case.Column << "," << Case.Row;
    UINTN  ExpectedColumn = (Case.Status == EFI_SUCCESS) ? Case.Column : 1;
    UINTN  ExpectedRow    = (Case.Status == EFI_SUCCESS) ? Case.Row : 1;
    EXPECT_EQ (Screen.CursorColumn (), ExpectedColumn);
    EXPECT_EQ (Screen.CursorRow (), ExpectedRow);
  }
}

// A mode's number is its place in the list. The 0x0 entry keeps number 1 and counts towards
// MaxMode, but it can be neither queried nor set, so mode 2 does not move down.
TEST (ScreenModelTest, QueryModeAndSetModeKnowAbsentModes) {
  ScreenModel  Screen ({ { 80, 25 }, { 0, 0 }, { 100, 31 } });
  UINTN        Columns = 0;
  UINTN        Rows    = 0;

  EXPECT_EQ (Screen.MaxMode (), 3u);
  EXPECT_EQ (Screen.QueryMode (0, &Columns, &Rows), EFI_SUCCESS);
  EXPECT_EQ (Columns, 80u);
  EXPECT_EQ (Rows, 25u);
  EXPECT_EQ (Screen.QueryMode (1, &Columns, &Rows), EFI_UNSUPPORTED);
  EXPECT_EQ (Screen.QueryMode (2, &Columns, &Rows), EFI_SUCCESS);
  EXPECT_EQ (Columns, 100u);
  EXPECT_EQ (Rows, 31u);
  // Valid numbers end at MaxMode - 1, so 3 is the first one past the list.
  EXPECT_EQ (Screen.QueryMode (3, &Columns, &Rows), EFI_UNSUPPORTED);
  EXPECT_EQ (Screen.QueryMode (0, nullptr, &Rows), EFI_INVALID_PARAMETER);
  EXPECT_EQ (Screen.QueryMode (0, &Columns, nullptr), EFI_INVALID_PARAMETER);

  // Text and colours are set first so that the refused SetMode has something to damage, and so
  // that the later accepted one must clear the text but keep the colours.
  Screen.SetAttribute (EFI_TEXT_ATTR (EFI_WHITE, EFI_BLUE));
  Screen.OutputString (u"text");
  EXPECT_EQ (Screen.SetMode (1), EFI_UNSUPPORTED);
  EXPECT_EQ (Screen.Columns (), 80u) << "a refused mode leaves the screen alone";
  EXPECT_EQ (Screen.RowText (0), u"text");

  EXPECT_EQ (Screen.SetMode (2), EFI_SUCCESS);
  EXPECT_EQ (Screen.Columns (), 100u);
  EXPECT_EQ (Screen.Rows (), 31u);
  EXPECT_EQ (Screen.RowText (0), u"");
  // Column 99, row 30 is the last cell of the 100x31 mode, so the clearing must reach the whole
  // new size and not just the old 80x25 area.
  EXPECT_EQ (Screen.Cell (99, 30).Attribute, EFI_TEXT_ATTR (EFI_WHITE, EFI_BLUE)) << "cleared in the current colours";
  EXPECT_EQ (Screen.CursorColumn (), 0u);

  SIMPLE_TEXT_OUTPUT_MODE  Record = {};
  // These values differ from what SetMode left, so the record has to reflect the current state.
  // White on blue is 0x0F with 1 in the upper digit, hence 0x1F.
  Screen.EnableCursor (FALSE);
  Screen.SetCursorPosition (7, 9);
  Screen.FillModeRecord (Record);
  EXPECT_EQ (Record.MaxMode, 3);
  EXPECT_EQ (Record.Mode, 2);
  EXPECT_EQ (Record.Attribute, 0x1F);
  EXPECT_EQ (Record.CursorColumn, 7);
  EXPECT_EQ (Record.CursorRow, 9);
  EXPECT_EQ (Record.CursorVisible, FALSE);
}

// UEFI requires mode 0 to be 80x25. The model falls back to that size when the entry is absent or
// the list is empty, and does not start in the 132x60 mode instead.
TEST (ScreenModelTest, AbsentModeZeroBecomes80x25) {
  ScreenModel  Screen ({ { 0, 0 }, { 132, 60 } });

  EXPECT_EQ (Screen.Columns (), 80u);
  EXPECT_EQ (Screen.Rows (), 25u);
  EXPECT_EQ (ScreenModel ({}).Columns (), 80u);
}

// A valid attribute has four foreground bits and three background bits, so 0x7F is the highest.
// 0x17F must be refused as a whole and not cut down to its low byte, and a refused value leaves
// the earlier 0x7F in force.
TEST (ScreenModelTest, AttributesAndResets) {
  ScreenModel  Screen = SmallScreen ();

  EXPECT_EQ (Screen.SetAttribute (0x7F), EFI_SUCCESS);
  EXPECT_EQ (Screen.SetAttribute (0x80), EFI_UNSUPPORTED) << "bit 7 is no colour";
  EXPECT_EQ (Screen.SetAttribute (0x17F), EFI_UNSUPPORTED);
  EXPECT_EQ (Screen.Attribute (), 0x7F);

  Screen.OutputString (u"abc");
  // Unlike ClearScreen, Reset also returns the attribute to light grey on black, so the blank
  // cells read 07 and not 7F.
  EXPECT_EQ (Screen.Reset (), EFI_SUCCESS);
  EXPECT_EQ (Screen.Attribute (), EFI_TEXT_ATTR (EFI_LIGHTGRAY, EFI_BLACK));
  EXPECT_EQ (Screen.RowText (0), u"");
  EXPECT_EQ (Screen.DumpAttributes (), "07x4\n07x4\n07x4\n");
}

// Carriage return, line feed and backspace pass although they draw nothing, because OutputString
// acts on them. One unsupported character refuses the whole string: the tab in u"tab\there" is
// enough.
TEST (ScreenModelTest, TestStringAcceptsWhatTheScreenShows) {
  struct {
    std::u16string    Text;
    EFI_STATUS        Status;
  } const  Cases[] = {
    { u"plain text",                      EFI_SUCCESS     },
    { u"\r\n\b",                          EFI_SUCCESS     },
    { u"\u2500\u257F\u2588\u2591\u25B2\u2191\u00E9\u20AC", EFI_SUCCESS },
    { u"tab\there",                       EFI_UNSUPPORTED },
    { u"\x7F",                            EFI_UNSUPPORTED },
    { u"\x9B",                            EFI_UNSUPPORTED },
    { u"\xDC00",                          EFI_UNSUPPORTED },
    { u"\xFFFF",                          EFI_UNSUPPORTED },
  };

  ScreenModel  Screen = SmallScreen ();
  for (const auto &Case : Cases) {
    EXPECT_EQ (Screen.TestString (Case.Text), Case.Status) << std::string (Case.Text.begin (), Case.Text.end ());
  }
}

// The five characters fill columns 0 to 4 of 6, so the cursor stands at column 5 without wrapping.
// The first three cells are 07, the next two are 70 (black on light grey), and the last is an
// untouched 07.
TEST (ScreenModelTest, DumpShowsTextAttributesAndCursor) {
  ScreenModel  Screen ({ { 6, 2 } });

  Screen.OutputString (u"ok ");
  Screen.SetAttribute (EFI_TEXT_ATTR (EFI_BLACK, EFI_LIGHTGRAY));
  Screen.OutputString (u"\u2502x");
  Screen.EnableCursor (FALSE);

  EXPECT_EQ (Screen.Dump (),
             "ok \u2502x\n"
             "\n"
             "-- attributes\n"
             "07x3 70x2 07x1\n"
             "07x6\n"
             "-- cursor 5,0 hidden, mode 0 (6x2)\n");
}

TEST (ScreenModelTest, DamageFollowsScrolledRows) {
  ScreenModel  Screen = SmallScreen ();

  // Taking the damage also clears it, so this call drops whatever the new screen had pending.
  Screen.TakeDamage ();
  Screen.SetCursorPosition (0, 2);
  Screen.OutputString (u"a\n");

  // The "a" marks row 2, then the line feed scrolls by one: that mark moves up to row 1 and the
  // incoming row 2 is marked as new. Row 0 stays unmarked because its content only moved, which
  // Scrolled already tells the reader.
  Kov::Host::SCREEN_DAMAGE  Damage = Screen.TakeDamage ();
  EXPECT_FALSE (Damage.Geometry);
  EXPECT_EQ (Damage.Scrolled, 1u);
  EXPECT_EQ (Damage.Rows, (std::vector<bool> { false, true, true })) << "the written row moved up to row 1";

  Damage = Screen.TakeDamage ();
  EXPECT_EQ (Damage.Scrolled, 0u);
  EXPECT_EQ (Damage.Rows, (std::vector<bool> { false, false, false }));
}

} // namespace
