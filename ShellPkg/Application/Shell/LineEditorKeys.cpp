/** @file
  What each key does to the line being edited.
**/

#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/UefiBootServicesTableLib.h>

#include "LineEditorInternal.h"
#include "Shell.h"

namespace {

/// The text that ends a line on the screen.
constexpr CHAR16  kLineEnd[] = u"\r\n";

/// Characters below this one are control characters, ignored unless the
/// editor knows them.
constexpr CHAR16  kFirstPrintable = u' ';

VOID
CursorLeft (
  IN OUT LINE_EDITOR  *Editor
  )
{
  if (Editor->CursorIndex == 0) {
    return;
  }

  Editor->CursorIndex--;
  if (Editor->Column > 0) {
    Editor->Column--;
  } else {
    Editor->Column = Editor->ScreenColumns - 1;
    if (Editor->Row > 0) {
      Editor->Row--;
    }
  }
}

VOID
CursorRight (
  IN OUT LINE_EDITOR  *Editor
  )
{
  if (Editor->CursorIndex >= Editor->LineLength) {
    return;
  }

  Editor->CursorIndex++;
  if (Editor->Column + 1 < Editor->ScreenColumns) {
    Editor->Column++;
  } else {
    Editor->Column = 0;
    if (Editor->Row + 1 < Editor->ScreenRows) {
      Editor->Row++;
    }
  }
}

VOID
CursorHome (
  IN OUT LINE_EDITOR  *Editor
  )
{
  LineEditorMoveToIndex (Editor, 0);
  Editor->CursorIndex = 0;
}

VOID
CursorEnd (
  IN OUT LINE_EDITOR  *Editor
  )
{
  LineEditorMoveToIndex (Editor, Editor->LineLength);
  Editor->CursorIndex = Editor->LineLength;
}

VOID
ToggleInsert (
  IN OUT LINE_EDITOR  *Editor
  )
{
  (VOID)Editor;
  ShellInfoObject.InsertMode = (BOOLEAN)!ShellInfoObject.InsertMode;
}

/// Removes the character at Index; the tail, terminator included, moves
/// left.
VOID
RemoveCharacter (
  IN OUT LINE_EDITOR  *Editor,
  IN     UINTN        Index
  )
{
  CopyBytes (
    Editor->Line + Index,
    Editor->Line + Index + 1,
    (Editor->LineLength - Index) * sizeof (CHAR16)
    );
  Editor->RedrawFrom   = Index;
  Editor->ClearCount   = 1;
  Editor->CursorPlaced = TRUE;
}

VOID
Backspace (
  IN OUT LINE_EDITOR  *Editor
  )
{
  if (Editor->CursorIndex == 0) {
    return;
  }

  CursorLeft (Editor);
  RemoveCharacter (Editor, Editor->CursorIndex);
}

/// Removes the character under the cursor.  At the end of the line there
/// is none: removing the terminator would read past the line.
VOID
DeleteUnderCursor (
  IN OUT LINE_EDITOR  *Editor
  )
{
  if (Editor->CursorIndex < Editor->LineLength) {
    RemoveCharacter (Editor, Editor->CursorIndex);
  }
}

VOID
ClearLine (
  IN OUT LINE_EDITOR  *Editor
  )
{
  LineEditorReplaceFrom (Editor, 0, u"", FALSE);
}

VOID
RecallOlder (
  IN OUT LINE_EDITOR  *Editor
  )
{
  LineEditorRecallHistory (Editor, TRUE);
}

VOID
RecallNewer (
  IN OUT LINE_EDITOR  *Editor
  )
{
  LineEditorRecallHistory (Editor, FALSE);
}

/// Enter: the cursor goes behind the line's last character and on to the
/// start of the next row.
VOID
EndLine (
  IN OUT LINE_EDITOR  *Editor
  )
{
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *ConOut;

  CursorEnd (Editor);
  ConOut = gST->ConOut;
  ConOut->SetCursorPosition (ConOut, Editor->Column, Editor->Row);
  ConOut->OutputString (ConOut, kLineEnd);
  Editor->Finished = TRUE;
}

/// A printable character, inserted or written over the one under the
/// cursor.
VOID
TypeCharacter (
  IN OUT LINE_EDITOR  *Editor,
  IN     CHAR16       Character
  )
{
  if (Editor->LineLength + 1 >= Editor->MaxLength) {
    //
    // A full line takes no more characters; only one under the cursor can
    // be replaced, in overwrite mode.
    //
    if (ShellInfoObject.InsertMode || (Editor->CursorIndex >= Editor->LineLength)) {
      return;
    }
  } else if (ShellInfoObject.InsertMode) {
    CopyBytes (
      Editor->Line + Editor->CursorIndex + 1,
      Editor->Line + Editor->CursorIndex,
      (Editor->LineLength - Editor->CursorIndex + 1) * sizeof (CHAR16)
      );
  }

  Editor->Line[Editor->CursorIndex] = Character;
  Editor->RedrawFrom                = Editor->CursorIndex;
  Editor->CursorAdvance             = 1;
  Editor->CursorIndex++;
}

struct LINE_EDITOR_SCAN_KEY {
  UINT16    ScanCode;
  VOID      (*Handler)(LINE_EDITOR *Editor);
};

constexpr LINE_EDITOR_SCAN_KEY  kScanKeys[] = {
  { SCAN_UP,     RecallOlder           },
  { SCAN_DOWN,   RecallNewer           },
  { SCAN_RIGHT,  CursorRight           },
  { SCAN_LEFT,   CursorLeft            },
  { SCAN_HOME,   CursorHome            },
  { SCAN_END,    CursorEnd             },
  { SCAN_INSERT, ToggleInsert          },
  { SCAN_DELETE, DeleteUnderCursor     },
  { SCAN_F7,     LineEditorListHistory },
  { SCAN_ESC,    ClearLine             },
};

} // namespace

VOID
LineEditorHandleKey (
  IN OUT LINE_EDITOR          *Editor,
  IN     CONST EFI_INPUT_KEY  *Key
  )
{
  switch (Key->UnicodeChar) {
    case CHAR_NULL:
      for (CONST LINE_EDITOR_SCAN_KEY &Entry : kScanKeys) {
        if (Entry.ScanCode == Key->ScanCode) {
          Entry.Handler (Editor);
          break;
        }
      }

      break;

    case CHAR_CARRIAGE_RETURN:
      EndLine (Editor);
      break;

    case CHAR_BACKSPACE:
      Backspace (Editor);
      break;

    case CHAR_TAB:
      LineEditorTabComplete (Editor);
      break;

    default:
      if (Key->UnicodeChar >= kFirstPrintable) {
        TypeCharacter (Editor, Key->UnicodeChar);
      }

      break;
  }
}
