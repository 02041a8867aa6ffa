/** @file
  Draws a screen model on a terminal with ANSI escape sequences, sending
  only what changed since the last drawing.

  The renderer keeps a copy of what the terminal shows.  Each Render takes
  the model's damage record: scrolls become real terminal scrolls inside a
  scroll region of the model's height (so a long listing costs one line per
  line), changed cells are rewritten in runs with cursor positioning and
  colour changes only where needed, and the cursor ends where the model has
  it, shown or hidden.  Auto-wrap is off while the renderer owns the
  terminal, so writing the last column never scrolls.

  Colours: the UEFI foreground 0-7 maps to SGR 30-37, 8-15 to the bright
  90-97, the background 0-7 to 40-47 (UEFI orders blue, green, red from bit
  0; ANSI red, green, blue).  A terminal smaller than the mode shows the
  part of the screen that holds the cursor; characters a terminal would not
  draw in one cell (wide and combining ones) are drawn as '?'.
**/

#ifndef KOV_HOST_CONSOLE_ANSI_RENDERER_H_
#define KOV_HOST_CONSOLE_ANSI_RENDERER_H_

#include "ScreenModel.h"

#include <string>
#include <vector>

namespace Kov::Host {

class AnsiRenderer {
public:
  AnsiRenderer (
    UINTN  TerminalColumns,
    UINTN  TerminalRows
    );

  /// What takes the terminal over (auto-wrap off); the first Render then
  /// clears it and draws everything.
  std::string
  Start () const;

  /// What brings the terminal up to date with Screen (whose damage record
  /// it takes).
  std::string
  Render (
    ScreenModel  &Screen
    );

  /// What hands the terminal back: colours reset, scroll region and
  /// auto-wrap restored, cursor shown, below the drawn rows on a new line.
  std::string
  Finish () const;

  /// The terminal changed its size: the next Render draws everything.
  void
  Resize (
    UINTN  TerminalColumns,
    UINTN  TerminalRows
    );

  /// The SGR sequence of a UEFI attribute, "\x1b[0;97;44m" for 0x1F.
  static std::string
  AttributeSequence (
    UINT8  Attribute
    );

  /// TRUE for characters a terminal draws in exactly one cell.
  static bool
  IsSingleWidth (
    CHAR16  Char
    );

private:
  enum class CURSOR_SHOWN {
    Unknown,
    Hidden,
    Shown
  };

  void
  MoveTo (
    std::string  &Out,
    UINTN        Column,
    UINTN        Row
    );

  void
  Invalidate ();

  UINTN                       mTerminalColumns;
  UINTN                       mTerminalRows;
  UINTN                       mColumns = 0;          // geometry the copy is for
  UINTN                       mRows    = 0;
  std::vector<SCREEN_CELL>    mShown;                // what the terminal shows
  std::vector<bool>           mRowShown;             // FALSE: the row's copy is unknown
  UINTN                       mTop          = 0;     // first model row on the terminal
  bool                        mRepaint      = true;  // clear and draw everything
  bool                        mRegion       = false; // scroll region = the model's rows
  bool                        mCursorKnown  = false;
  UINTN                       mCursorColumn = 0;
  UINTN                       mCursorRow    = 0;
  bool                        mAttributeKnown = false;
  UINT8                       mAttribute      = 0;
  CURSOR_SHOWN                mCursorShown    = CURSOR_SHOWN::Unknown;
};

} // namespace Kov::Host

#endif // KOV_HOST_CONSOLE_ANSI_RENDERER_H_
