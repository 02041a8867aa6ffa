/** @file
  Scrolling the console logger's history: the screen shows the history
  from another row on, half a screen at a time, and the live screen comes
  back with its colour and cursor.
**/

#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/MemoryAllocationLib.h>

#include "ConsoleLogger.h"

// Repaints the screen from history row CurrentStartRow on, writing straight to OldConOut so that
// nothing drawn here is recorded again. It does not clear first: ScrollbackShowHistory does, and
// cells skipped here keep what the screen already shows.
EFI_STATUS
ScrollbackRedraw (
  IN SHELL_SCROLLBACK_CONSOLE  *ConsoleInfo
  )
{
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *Console;
  CHAR16                           *Run;
  CHAR16                           *Text;
  UINT32                           *Attributes;
  UINTN                            SavedAttribute;
  UINTN                            ScreenRow;
  UINTN                            Limit;
  UINTN                            Start;
  UINTN                            End;
  EFI_STATUS                       Status;

  ASSERT (ConsoleInfo != NULL);
  if ((ConsoleInfo->Buffer == NULL) ||
      (ConsoleInfo->CurrentStartRow + ConsoleInfo->RowsPerScreen > ScrollbackTotalRows (ConsoleInfo)))
  {
    return EFI_NOT_READY;
  }

  Run = static_cast<CHAR16 *>(PoolAlloc ((ConsoleInfo->ColumnsPerScreen + 1) * sizeof (CHAR16)));
  if (Run == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }

  Console        = ConsoleInfo->OldConOut;
  SavedAttribute = (UINTN)Console->Mode->Attribute;
  Console->EnableCursor (Console, FALSE);
  Console->SetCursorPosition (Console, 0, 0);
  for (ScreenRow = 0; ScreenRow < ConsoleInfo->RowsPerScreen; ScreenRow++) {
    Text       = ScrollbackRowText (ConsoleInfo, ConsoleInfo->CurrentStartRow + ScreenRow);
    Attributes = ScrollbackRowAttributes (ConsoleInfo, ConsoleInfo->CurrentStartRow + ScreenRow);

    //
    // Writing the last cell of the screen would scroll it.
    //
    Limit = ConsoleInfo->ColumnsPerScreen;
    if (ScreenRow + 1 == ConsoleInfo->RowsPerScreen) {
      Limit--;
    }

    // Each pass writes one run of cells that share an attribute. If A and B have attribute 7 and C
    // has 4, AB goes out at column 0, then C at column 2.
    for (Start = 0; Start < Limit; Start = End) {
      // Zero marks a cell not written since the buffer was allocated zeroed. In a run it would end
      // the string early, so it is stepped over.
      if (Text[Start] == 0) {
        End = Start + 1;
        continue;
      }

      for (End = Start; (End < Limit) && (Text[End] != 0) && (Attributes[End] == Attributes[Start]); End++) {
      }

      CopyBytes (Run, Text + Start, (End - Start) * sizeof (CHAR16));
      Run[End - Start] = 0;
      Console->SetAttribute (Console, Attributes[Start]);
      Console->SetCursorPosition (Console, Start, ScreenRow);
      Status = Console->OutputString (Console, Run);
      ASSERT_EFI_ERROR (Status);
    }
  }

  PoolFree (Run);
  // While the view is scrolled back, the cursor stays hidden and the console gets back the colour
  // it had on entry.
  if (ConsoleInfo->CurrentStartRow != ConsoleInfo->OriginalStartRow) {
    return Console->SetAttribute (Console, SavedAttribute);
  }

  Console->SetAttribute (Console, (UINTN)ConsoleInfo->HistoryMode.Attribute);
  // CursorRow counts history rows: with CursorRow 40 and OriginalStartRow 30, the cursor goes to
  // screen row 10.
  Console->SetCursorPosition (
             Console,
             (UINTN)ConsoleInfo->HistoryMode.CursorColumn,
             (UINTN)ConsoleInfo->HistoryMode.CursorRow - ConsoleInfo->OriginalStartRow
             );
  return Console->EnableCursor (Console, ConsoleInfo->HistoryMode.CursorVisible);
}

EFI_STATUS
ScrollbackShowHistory (
  IN     BOOLEAN                   Forward,
  IN OUT SHELL_SCROLLBACK_CONSOLE  *ConsoleInfo
  )
{
  UINTN  Step;

  ASSERT (ConsoleInfo != NULL);
  Step = ConsoleInfo->RowsPerScreen / 2;
  if (Forward) {
    // The unsigned subtraction relies on CurrentStartRow not exceeding OriginalStartRow. With 25
    // rows per screen, a view at row 25 and the live screen at 30, the step of 12 is cut to 5.
    Step = MIN (Step, ConsoleInfo->OriginalStartRow - ConsoleInfo->CurrentStartRow);
  } else {
    Step = MIN (Step, ConsoleInfo->CurrentStartRow);
  }

  // Nothing further to show in that direction, so the screen is not cleared.
  if (Step == 0) {
    return EFI_SUCCESS;
  }

  ConsoleInfo->OldConOut->ClearScreen (ConsoleInfo->OldConOut);
  if (Forward) {
    ConsoleInfo->CurrentStartRow += Step;
  } else {
    ConsoleInfo->CurrentStartRow -= Step;
  }

  return ScrollbackRedraw (ConsoleInfo);
}
