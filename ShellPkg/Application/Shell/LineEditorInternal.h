/** @file
  The state of one line-editor read, shared by the files of the editor:
  the key loop, the editing keys, history recall and listing, and Tab
  completion.

  Screen positions: the line starts at OriginColumn of some row; index I of
  the line sits OriginColumn + I cells after the start of that row, rows
  wrapping at ScreenColumns.  (Column, Row) is always the screen cell of
  CursorIndex, except between a key and its redraw, when it is the cell of
  RedrawFrom.
**/

#ifndef LINE_EDITOR_INTERNAL_H_
#define LINE_EDITOR_INTERNAL_H_

#include <Uefi.h>
#include <Library/BaseLib.h>
#include <Protocol/Shell.h>
#include <Protocol/SimpleTextIn.h>

#include "LineEditor.h"

/// RedrawFrom when the key moved the cursor only.
inline constexpr UINTN  LINE_EDITOR_NO_REDRAW = MAX_UINTN;

typedef struct {
  CHAR16                 *Line;             ///< the caller's buffer
  UINTN                  Capacity;          ///< characters of the caller's buffer
  UINTN                  ScreenColumns;
  UINTN                  ScreenRows;
  UINTN                  OriginColumn;      ///< screen column of index 0
  UINTN                  MaxLength;         ///< the line holds at most MaxLength - 1 characters
  UINTN                  LineLength;
  UINTN                  CursorIndex;
  UINTN                  Column;
  UINTN                  Row;
  UINTN                  RedrawFrom;        ///< first index to redraw, or LINE_EDITOR_NO_REDRAW
  UINTN                  CursorAdvance;     ///< columns the cursor moves after the redraw
  UINTN                  ClearCount;        ///< cells blanked after the redrawn text
  BOOLEAN                CursorPlaced;      ///< the key left (Column, Row) at the cursor already
  BOOLEAN                Finished;          ///< the read ends after this key
  LIST_LINK              *HistoryPos;       ///< entry recalled last; the list head for none
  BOOLEAN                ScrollbackActive;
  EFI_SHELL_FILE_INFO    *TabCompleteList;
  LIST_LINK              *TabCandidate;     ///< link of the entry shown last
  BOOLEAN                TabCycling;
  UINTN                  TabInsertAt;
} LINE_EDITOR;

/// Moves (Column, Row) from the cell of CursorIndex to the cell of Index;
/// the row never goes above the top of the screen.
VOID
LineEditorMoveToIndex (
  IN OUT LINE_EDITOR  *Editor,
  IN     UINTN        Index
  );

/// Replaces the line from index From on with Text (between double quotes
/// when Quoted), cut so that the line keeps at most MaxLength - 1
/// characters, and arranges the redraw: the cursor goes behind the new
/// text and the cells of a longer old line are blanked.
VOID
LineEditorReplaceFrom (
  IN OUT LINE_EDITOR   *Editor,
  IN     UINTN         From,
  IN     CONST CHAR16  *Text,
  IN     BOOLEAN       Quoted
  );

/// Applies one key to the line (everything but the scroll-back keys).
VOID
LineEditorHandleKey (
  IN OUT LINE_EDITOR          *Editor,
  IN     CONST EFI_INPUT_KEY  *Key
  );

/// Up (Older) or Down: recalls the next older or newer history entry.
VOID
LineEditorRecallHistory (
  IN OUT LINE_EDITOR  *Editor,
  IN     BOOLEAN      Older
  );

/// F7: lists the history, numbered, pausing after each screen; the read
/// then ends with an empty line.
VOID
LineEditorListHistory (
  IN OUT LINE_EDITOR  *Editor
  );

/// Tab: completes the word before the cursor with the next matching file
/// name.
VOID
LineEditorTabComplete (
  IN OUT LINE_EDITOR  *Editor
  );

/// Ends Tab cycling, freeing the candidates.
VOID
LineEditorEndTabCycle (
  IN OUT LINE_EDITOR  *Editor
  );

#endif // LINE_EDITOR_INTERNAL_H_
