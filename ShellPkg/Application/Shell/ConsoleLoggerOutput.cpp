/** @file
  The console logger's OutputString: text goes to the replaced console and
  into the history; while a command asked for page breaks, output stops
  after each screen and asks whether to go on, and while Ctrl-S halted
  output it waits for a key.
**/

#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/ShellPrintLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/SimpleTextInEx.h>

#include "ConsoleLogger.h"
#include "Shell.h"
#include "ShellCoreStrings.h"

namespace {

/// Moves the logger's cursor to the next history row, scrolling the
/// history by one row when the cursor is on its last one.  The view
/// follows the live screen unless it is scrolled back.
VOID
ScrollbackNewLine (
  IN OUT SHELL_SCROLLBACK_CONSOLE  *Info
  )
{
  UINTN  LastRow;
  UINTN  CursorRow;
  UINTN  RowChars;

  LastRow   = ScrollbackTotalRows (Info) - 1;
  CursorRow = (UINTN)Info->HistoryMode.CursorRow;
  if (CursorRow < LastRow) {
    if (Info->OriginalStartRow + Info->RowsPerScreen == CursorRow + 1) {
      if (Info->CurrentStartRow == Info->OriginalStartRow) {
        Info->CurrentStartRow++;
      }

      Info->OriginalStartRow++;
    }

    Info->HistoryMode.CursorRow++;
    return;
  }

  ASSERT (CursorRow == LastRow);
  RowChars = Info->ColumnsPerScreen + SCROLLBACK_ROW_SPARE_CHARS;
  ASSERT (LastRow * RowChars * sizeof (CHAR16) < Info->BufferSize);
  ASSERT (LastRow * Info->ColumnsPerScreen * sizeof (UINT32) < Info->AttribSize);
  CopyBytes (Info->Buffer, Info->Buffer + RowChars, LastRow * RowChars * sizeof (CHAR16));
  CopyBytes (
    Info->Attributes,
    Info->Attributes + Info->ColumnsPerScreen,
    LastRow * Info->ColumnsPerScreen * sizeof (UINT32)
    );
  ScrollbackBlankRows (Info, LastRow, 1, (UINT32)Info->HistoryMode.Attribute);
}

/// Records Length characters of Text, as the replaced console showed them,
/// in the history.
VOID
ScrollbackAppendHistory (
  IN OUT SHELL_SCROLLBACK_CONSOLE  *Info,
  IN     CONST CHAR16              *Text,
  IN     UINTN                     Length
  )
{
  UINTN   Index;
  CHAR16  Character;
  UINTN   Column;
  UINTN   Row;

  if (Info->Buffer == NULL) {
    return;
  }

  for (Index = 0; Index < Length; Index++) {
    Character = Text[Index];
    switch (Character) {
      case CHAR_LINEFEED:
        ScrollbackNewLine (Info);
        break;
      case CHAR_CARRIAGE_RETURN:
        Info->HistoryMode.CursorColumn = 0;
        break;
      case CHAR_BACKSPACE:
        if (Info->HistoryMode.CursorColumn >= 1) {
          Info->HistoryMode.CursorColumn--;
        }

        break;
      default:
        //
        // The console wraps as soon as the last column is written; the
        // history does the same so that both agree on the rows.  A cursor
        // copied from a console that defers its wrap may stand one past the
        // last column; the character then belongs to the next row.
        //
        if ((UINTN)Info->HistoryMode.CursorColumn >= Info->ColumnsPerScreen) {
          Info->HistoryMode.CursorColumn = 0;
          ScrollbackNewLine (Info);
        }

        Column = (UINTN)Info->HistoryMode.CursorColumn;
        Row    = (UINTN)Info->HistoryMode.CursorRow;
        ScrollbackRowText (Info, Row)[Column]       = Character;
        ScrollbackRowAttributes (Info, Row)[Column] = (UINT32)Info->HistoryMode.Attribute;
        Info->HistoryMode.CursorColumn++;
        if ((UINTN)Info->HistoryMode.CursorColumn >= Info->ColumnsPerScreen) {
          Info->HistoryMode.CursorColumn = 0;
          ScrollbackNewLine (Info);
        }

        break;
    }
  }
}

/// Writes Length characters of Text to the replaced console and, when it
/// took them, to the history.
EFI_STATUS
ScrollbackWritePiece (
  IN OUT SHELL_SCROLLBACK_CONSOLE  *Info,
  IN OUT CHAR16                    *Text,
  IN     UINTN                     Length
  )
{
  CHAR16      Saved;
  EFI_STATUS  Status;

  //
  // A piece that ends the caller's string is already terminated, and the
  // caller's string may be read-only: only an inner piece is cut.
  //
  Saved = Text[Length];
  if (Saved != 0) {
    Text[Length] = 0;
  }

  Status = Info->OldConOut->OutputString (Info->OldConOut, Text);
  if (Saved != 0) {
    Text[Length] = Saved;
  }

  if (!EFI_ERROR (Status)) {
    ScrollbackAppendHistory (Info, Text, Length);
  }

  return Status;
}

/// Waits while Ctrl-S halted output; another Ctrl-S keeps it halted.
VOID
ScrollbackWaitWhileHalted (
  VOID
  )
{
  EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL  *TextInEx;
  EFI_KEY_DATA                       KeyData;
  UINTN                              EventIndex;
  UINT32                             ShiftState;
  EFI_STATUS                         Status;

  if (!ShellInfoObject.OutputHalted) {
    return;
  }

  TextInEx = NULL;
  Status   = gBS->HandleProtocol (
                    gST->ConsoleInHandle,
                    &gEfiSimpleTextInputExProtocolGuid,
                    reinterpret_cast<VOID **>(&TextInEx)
                    );
  if (EFI_ERROR (Status) || (TextInEx == NULL)) {
    return;
  }

  while (ShellInfoObject.OutputHalted) {
    ShellInfoObject.OutputHalted = FALSE;
    Status                       = gBS->WaitForEvent (1, &TextInEx->WaitForKeyEx, &EventIndex);
    ASSERT_EFI_ERROR (Status);
    Status = TextInEx->ReadKeyStrokeEx (TextInEx, &KeyData);
    if (EFI_ERROR (Status)) {
      break;
    }

    ShiftState = KeyData.KeyState.KeyShiftState;
    if ((KeyData.Key.UnicodeChar == u's') && (KeyData.Key.ScanCode == SCAN_NULL) &&
        ((ShiftState == (EFI_SHIFT_STATE_VALID | EFI_RIGHT_CONTROL_PRESSED)) ||
         (ShiftState == (EFI_SHIFT_STATE_VALID | EFI_LEFT_CONTROL_PRESSED))))
    {
      ShellInfoObject.OutputHalted = TRUE;
    }
  }
}

/// Asks whether to go on after a screen of output.  EFI_SUCCESS to go on,
/// EFI_DEVICE_ERROR when the user quit (execution is broken) or the prompt
/// failed.
EFI_STATUS
ScrollbackPageBreak (
  IN OUT SHELL_SCROLLBACK_CONSOLE  *Info
  )
{
  SHELL_PROMPT_ANSWER  *Answer;
  BOOLEAN              Quit;
  EFI_STATUS           Status;

  ASSERT (ShellInfoObject.PageBreakEnabled);
  ShellInfoObject.PageBreakEnabled = FALSE;
  Answer                           = NULL;
  Status                           = PromptForAnswerHii (
                                       ShellPromptQuitContinue,
                                       STR_SHELL_QUIT_OR_CONTINUE,
                                       ShellInfoObject.HiiHandle,
                                       reinterpret_cast<VOID **>(&Answer)
                                       );
  ShellInfoObject.PageBreakEnabled = TRUE;
  if (EFI_ERROR (Status)) {
    if (Answer != NULL) {
      PoolFree (Answer);
    }

    return EFI_DEVICE_ERROR;
  }

  ASSERT (Answer != NULL);
  Quit = (Answer != NULL) && (*Answer == ShellAnswerQuit);
  if (Answer != NULL) {
    PoolFree (Answer);
  }

  if (Quit) {
    Info->Enabled = FALSE;
    if ((ShellInfoObject.NewEfiShellProtocol != NULL) &&
        (ShellInfoObject.NewEfiShellProtocol->ExecutionBreak != NULL))
    {
      gBS->SignalEvent (ShellInfoObject.NewEfiShellProtocol->ExecutionBreak);
    }

    return EFI_DEVICE_ERROR;
  }

  Info->RowCounter = 0;
  return EFI_SUCCESS;
}

/// Writes String a row at a time, counting rows as the console lays them
/// out, and stops for a page break when a screen is full.
EFI_STATUS
ScrollbackOutputPaged (
  IN OUT SHELL_SCROLLBACK_CONSOLE  *Info,
  IN     CONST CHAR16              *String
  )
{
  CHAR16      *Text;
  UINTN       Start;
  UINTN       Index;
  UINTN       Column;
  BOOLEAN     RowDone;
  EFI_STATUS  Status;

  Text = static_cast<CHAR16 *>(PoolAllocCopy (StrSize (String), String));
  if (Text == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }

  Status = EFI_SUCCESS;
  Column = (UINTN)Info->OldConOut->Mode->CursorColumn;
  Start  = 0;
  for (Index = 0; Text[Index] != 0; Index++) {
    RowDone = FALSE;
    switch (Text[Index]) {
      case CHAR_LINEFEED:
        RowDone = TRUE;
        break;
      case CHAR_CARRIAGE_RETURN:
        Column = 0;
        break;
      case CHAR_BACKSPACE:
        if (Column > 0) {
          Column--;
        }

        break;
      default:
        if (Column + 1 >= Info->ColumnsPerScreen) {
          RowDone = TRUE;
          Column  = 0;
        } else {
          Column++;
        }

        break;
    }

    if (RowDone) {
      Status = ScrollbackWritePiece (Info, Text + Start, Index + 1 - Start);
      if (EFI_ERROR (Status)) {
        break;
      }

      Start = Index + 1;
      Info->RowCounter++;
    }

    //
    // A screen of one row has no room for a prompt below the text.
    //
    if ((Info->RowsPerScreen > 1) && (Info->RowCounter >= Info->RowsPerScreen - 1)) {
      Status = ScrollbackPageBreak (Info);
      if (EFI_ERROR (Status)) {
        break;
      }
    }
  }

  if (!EFI_ERROR (Status) && (Text[Start] != 0)) {
    Status = ScrollbackWritePiece (Info, Text + Start, StrLen (Text + Start));
  }

  PoolFree (Text);
  return Status;
}

} // namespace

EFI_STATUS
EFIAPI
LoggerOutputString (
  IN EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *This,
  IN CONST CHAR16                     *String
  )
{
  SHELL_SCROLLBACK_CONSOLE  *Info;

  Info = ScrollbackFromConOut (This);
  if ((ShellInfoObject.ShellInitSettings.Options & SHELL_OPTION_NOCONSOLEOUT) != 0) {
    return EFI_UNSUPPORTED;
  }

  ASSERT (Info == ShellInfoObject.ConsoleInfo);
  ScrollbackWaitWhileHalted ();
  if (!Info->Enabled) {
    return EFI_DEVICE_ERROR;
  }

  if (!ShellInfoObject.PageBreakEnabled) {
    return ScrollbackWritePiece (Info, const_cast<CHAR16 *>(String), StrLen (String));
  }

  return ScrollbackOutputPaged (Info, String);
}
