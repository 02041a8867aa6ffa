/** @file
  Unit tests of the ANSI renderer: the exact bytes it sends for the first
  drawing, for changes, scrolls, cursor moves and small terminals.
**/

#include <AnsiRenderer.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using Kov::Host::AnsiRenderer;
using Kov::Host::ScreenModel;

//
// A 4x2 screen on a 10x5 terminal, drawn once already.
//
class AnsiRendererTest : public ::testing::Test {
protected:
  ScreenModel   Screen { { { 4, 2 } } };
  AnsiRenderer  Renderer { 10, 5 };

  void
  SetUp () override
  {
    // Takes the full first drawing out of the way, so the tests see only what later changes send,
    // with the terminal's cursor at its top left cell.
    Renderer.Render (Screen);
  }
};

// UEFI and ANSI number red and blue the other way round: EFI_BLUE is 1 but ANSI blue is 4, hence
// 34. Bright foregrounds move from the 30s to the 90s: EFI_LIGHTCYAN is 8 + 3, and 3 (green and
// blue) becomes 6, giving 96.
TEST (AnsiRendererColours, AttributeSequences) {
  struct {
    UINT8          Attribute;
    const char     *Sequence;
  } const  Cases[] = {
    { EFI_TEXT_ATTR (EFI_LIGHTGRAY, EFI_BLACK),  "\x1b[0;37;40m" },
    { EFI_TEXT_ATTR (EFI_WHITE, EFI_BLUE),       "\x1b[0;97;44m" },
    { EFI_TEXT_ATTR (EFI_YELLOW, EFI_RED),       "\x1b[0;93;41m" },
    { EFI_TEXT_ATTR (EFI_BLACK, EFI_LIGHTGRAY),  "\x1b[0;30;47m" },
    { EFI_TEXT_ATTR (EFI_BLUE, EFI_BLACK),       "\x1b[0;34;40m" },
    { EFI_TEXT_ATTR (EFI_LIGHTRED, EFI_GREEN),   "\x1b[0;91;42m" },
    { EFI_TEXT_ATTR (EFI_BROWN, EFI_CYAN),       "\x1b[0;33;46m" },
    { EFI_TEXT_ATTR (EFI_DARKGRAY, EFI_MAGENTA), "\x1b[0;90;45m" },
    { EFI_TEXT_ATTR (EFI_LIGHTCYAN, EFI_BROWN),  "\x1b[0;96;43m" },
  };

  for (const auto &Case : Cases) {
    // The cast prints the attribute as a number; a UINT8 would be streamed as a character.
    EXPECT_EQ (AnsiRenderer::AttributeSequence (Case.Attribute), Case.Sequence) << int (Case.Attribute);
  }
}

TEST (AnsiRendererStart, FirstDrawingClearsAndDrawsEverything) {
  ScreenModel   Screen ({ { 4, 2 } });
  AnsiRenderer  Renderer (10, 5);

  EXPECT_EQ (Renderer.Start (), "\x1b[?7l");
  // Row 2 carries no colour sequence, as the one sent for row 1 is still in force.
  EXPECT_EQ (Renderer.Render (Screen),
             "\x1b[0m\x1b[2J\x1b[1;2r"
             "\x1b[?25l"
             "\x1b[1;1H\x1b[0;37;40m    "
             "\x1b[2;1H    "
             "\x1b[1;1H\x1b[?25h");
  EXPECT_EQ (Renderer.Render (Screen), "") << "nothing changed";
  // Colours, scroll region, line wrap and cursor are put back, then the cursor goes below the last
  // screen row so that later output does not overwrite it.
  EXPECT_EQ (Renderer.Finish (), "\x1b[0m\x1b[r\x1b[?7h\x1b[?25h\x1b[2;1H\r\n");
}

TEST_F (AnsiRendererTest, ChangedCellsOnly) {
  Screen.SetAttribute (EFI_TEXT_ATTR (EFI_YELLOW, EFI_BLUE));
  Screen.OutputString (u"ab");
  EXPECT_EQ (Renderer.Render (Screen), "\x1b[?25l\x1b[0;93;44mab\x1b[?25h")
    << "the terminal's cursor is at the cell already, and where the text left it";

  Screen.SetCursorPosition (0, 0);
  // The model marks the row as changed although 'a' is stored again with the same attribute, so
  // skipping it takes a comparison cell by cell. The X in model column 1 is addressed as column 2,
  // since terminal positions count from 1.
  Screen.OutputString (u"aX");
  EXPECT_EQ (Renderer.Render (Screen), "\x1b[?25l\x1b[1;2HX\x1b[?25h") << "the unchanged 'a' is skipped";

  Screen.SetCursorPosition (3, 1);
  EXPECT_EQ (Renderer.Render (Screen), "\x1b[2;4H");

  Screen.EnableCursor (FALSE);
  EXPECT_EQ (Renderer.Render (Screen), "\x1b[?25l");
  Screen.SetCursorPosition (0, 1);
  Screen.OutputString (u"\u2502");
  EXPECT_EQ (Renderer.Render (Screen), "\x1b[2;1H\u2502") << "hidden cursor: no hide, no show, no move back";
}

TEST_F (AnsiRendererTest, ScrollsTheTerminal) {
  Screen.SetCursorPosition (0, 1);
  Screen.OutputString (u"up");
  Renderer.Render (Screen);

  // The cursor is on the last row, so LF scrolls the model once and "up" moves to row 0. The
  // expected bytes do not redraw "up": the terminal's own scroll has moved it.
  Screen.OutputString (u"\r\nz");
  EXPECT_EQ (Renderer.Render (Screen),
             "\x1b[?25l"
             "\x1b[2;1H\n"
             "\x1b[2;1Hz   "
             "\x1b[2;2H\x1b[?25h")
    << "one line fed at the bottom of the region, then only the new row";
}

TEST_F (AnsiRendererTest, WideCharactersAreDrawnInOneCell) {
  // A wide ideograph and a combining mark would take two columns and none on a terminal. One '?'
  // for each keeps the x in the third column, where the model has it.
  Screen.OutputString (u"\u4E00\u0301x");
  EXPECT_EQ (Renderer.Render (Screen), "\x1b[?25l??x\x1b[?25h");
  EXPECT_TRUE (AnsiRenderer::IsSingleWidth (0x2500));
  EXPECT_TRUE (AnsiRenderer::IsSingleWidth (0x2191));
  EXPECT_FALSE (AnsiRenderer::IsSingleWidth (0xFF21));
  EXPECT_FALSE (AnsiRenderer::IsSingleWidth (0xAC00));
}

TEST (AnsiRendererStart, ModeChangeRepaints) {
  ScreenModel  Wide ({ { 4, 2 }, { 5, 1 } });
  AnsiRenderer Fresh (10, 5);
  Fresh.Render (Wide);

  // Mode 1 has one row of five columns, so the scroll region shrinks to 1;1 and five blanks are
  // drawn.
  Wide.SetMode (1);
  EXPECT_EQ (Fresh.Render (Wide),
             "\x1b[0m\x1b[2J\x1b[1;1r"
             "\x1b[?25l\x1b[1;1H\x1b[0;37;40m     "
             "\x1b[1;1H\x1b[?25h");
}

TEST (AnsiRendererSmallTerminal, ShowsTheRowsAroundTheCursor) {
  ScreenModel   Screen ({ { 4, 3 } });
  AnsiRenderer  Renderer (4, 2);

  EXPECT_EQ (Renderer.Render (Screen),
             "\x1b[0m\x1b[2J\x1b[r"
             "\x1b[?25l\x1b[1;1H\x1b[0;37;40m    \x1b[2;1H    "
             "\x1b[1;1H\x1b[?25h")
    << "no scroll region: the mode does not fit";

  // Model row 2 lies below the two rows shown, so the view moves down by one and both terminal
  // rows are redrawn.
  Screen.SetCursorPosition (0, 2);
  Screen.OutputString (u"q");
  EXPECT_EQ (Renderer.Render (Screen),
             "\x1b[?25l\x1b[1;1H    \x1b[2;1Hq   "
             "\x1b[2;2H\x1b[?25h")
    << "rows 1 and 2 now on the terminal's rows 1 and 2";

  // The view still starts at model row 1, so this cell is on terminal row 1, column 4. The model
  // wraps to 0,2, which is terminal position 2;1.
  Screen.SetCursorPosition (3, 1);
  Screen.OutputString (u"\u2500");
  EXPECT_EQ (Renderer.Render (Screen), "\x1b[?25l\x1b[1;4H\u2500\x1b[2;1H\x1b[?25h")
    << "the write at the last column leaves the cursor unknown; the cursor wrapped to model row 2";
}

TEST (AnsiRendererSmallTerminal, NarrowTerminalClipsColumns) {
  ScreenModel   Screen ({ { 6, 1 } });
  AnsiRenderer  Renderer (4, 3);

  Renderer.Render (Screen);
  // Only columns 0 to 3 fit, so 'e' in column 4 is not sent.
  Screen.OutputString (u"abcde");
  EXPECT_EQ (Renderer.Render (Screen), "\x1b[?25labcd")
    << "the cursor (column 5) is beyond the terminal: it stays hidden";
}

TEST (AnsiRendererSmallTerminal, ResizeRepaints) {
  ScreenModel   Screen ({ { 2, 1 } });
  AnsiRenderer  Renderer (10, 5);

  Renderer.Render (Screen);
  // The model has not changed since the last Render; the new terminal size alone brings the clear
  // and the full drawing.
  Renderer.Resize (20, 10);
  EXPECT_EQ (Renderer.Render (Screen), "\x1b[0m\x1b[2J\x1b[1;1r\x1b[?25l\x1b[1;1H\x1b[0;37;40m  \x1b[1;1H\x1b[?25h");
}

} // namespace
