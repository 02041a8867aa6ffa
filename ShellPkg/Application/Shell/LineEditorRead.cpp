/** @file
  The line editor's read: the set-up from the screen, the key loop, the
  scroll-back keys and the redraw that follows every key.
**/

#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/SimpleTextOut.h>

#include "ConsoleLogger.h"
#include "LineEditorInternal.h"
#include "Shell.h"

namespace {

/// The screen assumed when the console cannot tell its size.
constexpr UINTN  kFallbackColumns = 80;
constexpr UINTN  kFallbackRows    = 25;

/// Blanks written in pieces of this text.
constexpr CHAR16  kBlanks[] = u"                                ";

UINTN
ClampToScreen (
  IN INT32  Value,
  IN UINTN  Limit
  )
{
  if (Value < 0) {
    return 0;
  }

  return ((UINTN)Value < Limit) ? (UINTN)Value : Limit - 1;
}

/// Sizes the read from the screen and the caller's buffer.
VOID
LineEditorBegin (
  OUT LINE_EDITOR  *Editor,
  IN  CHAR16       *Line,
  IN  UINTN        Capacity
  )
{
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *ConOut;
  UINTN                            Fit;

  ZeroBytes (Editor, sizeof (*Editor));
  ConOut = gST->ConOut;
  if (EFI_ERROR (ConOut->QueryMode (ConOut, (UINTN)ConOut->Mode->Mode, &Editor->ScreenColumns, &Editor->ScreenRows)) ||
      (Editor->ScreenColumns == 0) || (Editor->ScreenRows == 0))
  {
    Editor->ScreenColumns = kFallbackColumns;
    Editor->ScreenRows    = kFallbackRows;
  }

  Editor->OriginColumn = ClampToScreen (ConOut->Mode->CursorColumn, Editor->ScreenColumns);
  Editor->Column       = Editor->OriginColumn;
  Editor->Row          = ClampToScreen (ConOut->Mode->CursorRow, Editor->ScreenRows);

  //
  // The longest line that fits below the start.  On a one-row screen (or
  // a start past it) nothing fits, yet the terminator still needs its cell.
  //
  Fit = (Editor->ScreenRows - 1) * Editor->ScreenColumns;
  Fit = (Fit > Editor->OriginColumn) ? Fit - Editor->OriginColumn : 1;

  Editor->Line       = Line;
  Editor->Capacity   = Capacity;
  Editor->MaxLength  = MIN (Fit, Capacity);
  Editor->HistoryPos = &ShellInfoObject.HistoryList;
  Editor->RedrawFrom = 0;
  ZeroBytes (Line, Editor->MaxLength * sizeof (CHAR16));
}

/// Page Up and Page Down scroll the logger's history; any other key first
/// brings the live screen back.
VOID
LineEditorScrollback (
  IN OUT LINE_EDITOR          *Editor,
  IN     CONST EFI_INPUT_KEY  *Key
  )
{
  SHELL_SCROLLBACK_CONSOLE  *Console;

  Console = ShellInfoObject.ConsoleInfo;
  if ((Key->UnicodeChar == CHAR_NULL) && ((Key->ScanCode == SCAN_PAGE_UP) || (Key->ScanCode == SCAN_PAGE_DOWN))) {
    if (Console != NULL) {
      ScrollbackShowHistory ((BOOLEAN)(Key->ScanCode == SCAN_PAGE_DOWN), Console);
    }

    Editor->ScrollbackActive = TRUE;
    return;
  }

  if (Editor->ScrollbackActive && (Console != NULL) && (Console->CurrentStartRow != Console->OriginalStartRow)) {
    Console->OldConOut->ClearScreen (Console->OldConOut);
    Console->CurrentStartRow = Console->OriginalStartRow;
    ScrollbackRedraw (Console);
  }

  Editor->ScrollbackActive = FALSE;
}

VOID
WriteBlanks (
  IN EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *ConOut,
  IN UINTN                            Count
  )
{
  constexpr UINTN  kPiece = ARRAY_SIZE (kBlanks) - 1;

  for ( ; Count >= kPiece; Count -= kPiece) {
    ConOut->OutputString (ConOut, kBlanks);
  }

  if (Count > 0) {
    ConOut->OutputString (ConOut, kBlanks + kPiece - Count);
  }
}

/// Shows the line from RedrawFrom on and moves the cursor where the key
/// left it.  The text is written as it stands: a '%' the user typed is a
/// character of the line, not a colour code.
VOID
LineEditorRedraw (
  IN OUT LINE_EDITOR  *Editor
  )
{
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *ConOut;
  UINTN                            Columns;
  UINTN                            End;
  UINTN                            ClearEnd;

  ConOut  = gST->ConOut;
  Columns = Editor->ScreenColumns;
  if (Editor->RedrawFrom != LINE_EDITOR_NO_REDRAW) {
    ConOut->SetCursorPosition (ConOut, Editor->Column, Editor->Row);
    ConOut->OutputString (ConOut, Editor->Line + Editor->RedrawFrom);
    WriteBlanks (ConOut, Editor->ClearCount);

    Editor->LineLength = StrnLenS (Editor->Line, Editor->MaxLength);
    ClearEnd           = MIN (Editor->LineLength + Editor->ClearCount, Editor->MaxLength);
    for (UINTN Index = Editor->LineLength; Index < ClearEnd; Index++) {
      Editor->Line[Index] = u'\0';
    }

    Editor->ClearCount  = 0;
    Editor->CursorIndex = MIN (Editor->LineLength, Editor->CursorIndex);

    if (!Editor->CursorPlaced) {
      Editor->Column += Editor->CursorAdvance;

      //
      // A line whose end lands exactly on a row boundary left the console's
      // cursor on the next row, which scrolled the screen at the bottom.
      //
      End = Editor->LineLength + Editor->Column - Editor->CursorIndex;
      if ((End != 0) && ((End % Columns) == 0) && (Editor->Row + End / Columns >= Editor->ScreenRows) &&
          (Editor->Row > 0))
      {
        Editor->Row--;
      }

      if (Editor->Column >= Columns) {
        Editor->Row    = MIN (Editor->Row + (Editor->Column - Columns) / Columns + 1, Editor->ScreenRows - 1);
        Editor->Column = (Editor->Column - Columns) % Columns;
      }
    }
  }

  ConOut->SetCursorPosition (ConOut, Editor->Column, Editor->Row);
  Editor->RedrawFrom    = LINE_EDITOR_NO_REDRAW;
  Editor->CursorAdvance = 0;
  Editor->CursorPlaced  = FALSE;
}

} // namespace

VOID
LineEditorMoveToIndex (
  IN OUT LINE_EDITOR  *Editor,
  IN     UINTN        Index
  )
{
  UINTN  Columns;
  UINTN  RowsAbove;
  UINTN  FirstRow;

  Columns   = Editor->ScreenColumns;
  RowsAbove = (Editor->OriginColumn + Editor->CursorIndex) / Columns;
  FirstRow  = (Editor->Row > RowsAbove) ? Editor->Row - RowsAbove : 0;

  Editor->Row    = MIN (FirstRow + (Editor->OriginColumn + Index) / Columns, Editor->ScreenRows - 1);
  Editor->Column = (Editor->OriginColumn + Index) % Columns;
}

VOID
LineEditorReplaceFrom (
  IN OUT LINE_EDITOR   *Editor,
  IN     UINTN         From,
  IN     CONST CHAR16  *Text,
  IN     BOOLEAN       Quoted
  )
{
  UINTN  Limit;
  UINTN  Index;

  ASSERT (From <= Editor->LineLength);
  LineEditorMoveToIndex (Editor, From);

  Limit = Editor->MaxLength - 1;
  Index = From;
  if (Quoted && (Index < Limit)) {
    Editor->Line[Index++] = u'"';
  }

  for ( ; (*Text != u'\0') && (Index < Limit); Text++) {
    Editor->Line[Index++] = *Text;
  }

  if (Quoted && (Index < Limit)) {
    Editor->Line[Index++] = u'"';
  }

  Editor->Line[Index]   = u'\0';
  Editor->ClearCount    = (Editor->LineLength > Index) ? Editor->LineLength - Index : 0;
  Editor->CursorIndex   = Index;
  Editor->RedrawFrom    = From;
  Editor->CursorAdvance = Index - From;
}

EFI_STATUS
EFIAPI
StdInLineEditorRead (
  IN     EFI_FILE_PROTOCOL  *This,
  IN OUT UINTN              *Size,
  OUT    VOID               *Buffer
  )
{
  LINE_EDITOR    Editor;
  EFI_INPUT_KEY  Key;
  EFI_STATUS     Status;
  UINTN          EventIndex;

  (VOID)This;
  if (Size == NULL) {
    return EFI_INVALID_PARAMETER;
  }

  if (*Size < 2 * sizeof (CHAR16)) {
    *Size = 2 * sizeof (CHAR16);
    return EFI_BUFFER_TOO_SMALL;
  }

  if (Buffer == NULL) {
    return EFI_INVALID_PARAMETER;
  }

  LineEditorBegin (&Editor, (CHAR16 *)Buffer, *Size / sizeof (CHAR16));
  Status = EFI_SUCCESS;
  while (!Editor.Finished) {
    gBS->WaitForEvent (1, &gST->ConIn->WaitForKey, &EventIndex);
    Status = gST->ConIn->ReadKeyStroke (gST->ConIn, &Key);
    if (Status == EFI_NOT_READY) {
      continue;
    }

    //
    // Any other failure ends the read, and so does an input at its end (a
    // console over an exhausted file answers EFI_END_OF_FILE): waiting for
    // another key would never end.
    //
    if (EFI_ERROR (Status)) {
      ZeroBytes (Editor.Line, Editor.MaxLength * sizeof (CHAR16));
      Editor.LineLength = 0;
      break;
    }

    LineEditorScrollback (&Editor, &Key);
    if (Key.UnicodeChar != CHAR_TAB) {
      LineEditorEndTabCycle (&Editor);
    }

    LineEditorHandleKey (&Editor, &Key);
    if (!Editor.Finished) {
      LineEditorRedraw (&Editor);
    }
  }

  LineEditorEndTabCycle (&Editor);
  if (!EFI_ERROR (Status)) {
    LineHistoryAppend (Editor.Line);
  }

  *Size = Editor.LineLength * sizeof (CHAR16);
  return Status;
}
