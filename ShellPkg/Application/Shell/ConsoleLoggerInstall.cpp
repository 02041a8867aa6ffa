/** @file
  Putting the console logger in place of the system table's console output
  and taking it out again, and sizing its history for the console mode.
**/

#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiBootServicesTableLib.h>

#include "ArgumentSplitting.h"
#include "ConsoleLogger.h"

namespace {

// Frees both history buffers. Other members take a null Buffer to mean that there is no history,
// and the null checks let this run again or after just one allocation succeeded.
VOID
ScrollbackFreeBuffers (
  IN OUT SHELL_SCROLLBACK_CONSOLE  *ConsoleInfo
  )
{
  if (ConsoleInfo->Buffer != NULL) {
    PoolFree (ConsoleInfo->Buffer);
    ConsoleInfo->Buffer = NULL;
  }

  if (ConsoleInfo->Attributes != NULL) {
    PoolFree (ConsoleInfo->Attributes);
    ConsoleInfo->Attributes = NULL;
  }

  ConsoleInfo->BufferSize = 0;
  ConsoleInfo->AttribSize = 0;
}

/// *Product = A * B, FALSE when that does not fit.
BOOLEAN
ScrollbackMultiply (
  IN  UINTN  A,
  IN  UINTN  B,
  OUT UINTN  *Product
  )
{
  // Dividing first tests for overflow without causing it, and a zero A must skip the division. If
  // the maximum were 255, A = 16 would allow B up to 15 (240) and refuse 16 (256).
  if ((A != 0) && (B > MAX_UINTN / A)) {
    return FALSE;
  }

  *Product = A * B;
  return TRUE;
}

} // namespace

// Fills Count rows from Row on with spaces in the given colour. Spaces, unlike the zeros of a new
// buffer, are drawn by ScrollbackRedraw, so the colour shows. LoggerClearScreen blanks the live
// rows with it, ScrollbackNewLine the row freed by scrolling.
VOID
ScrollbackBlankRows (
  IN OUT SHELL_SCROLLBACK_CONSOLE  *ConsoleInfo,
  IN     UINTN                     Row,
  IN     UINTN                     Count,
  IN     UINT32                    Attribute
  )
{
  UINTN  Index;
  UINTN  Column;

  ASSERT (Row + Count <= ScrollbackTotalRows (ConsoleInfo));
  for (Index = Row; Index < Row + Count; Index++) {
    FillWords16 (ScrollbackRowText (ConsoleInfo, Index), ConsoleInfo->ColumnsPerScreen * sizeof (CHAR16), u' ');
    for (Column = 0; Column < ConsoleInfo->ColumnsPerScreen; Column++) {
      ScrollbackRowAttributes (ConsoleInfo, Index)[Column] = Attribute;
    }
  }
}

// Replaces the history with an empty one sized for the console's current mode. OldConOut and
// ScreenCount must be set beforehand. The old buffers go first, so a failure at any step leaves no
// history, not one of the wrong shape.
EFI_STATUS
ScrollbackResetBuffers (
  IN OUT SHELL_SCROLLBACK_CONSOLE  *ConsoleInfo
  )
{
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *Console;
  UINTN                            Columns;
  UINTN                            Rows;
  UINTN                            Cells;
  UINTN                            TextChars;
  UINTN                            TotalRows;
  EFI_STATUS                       Status;

  ScrollbackFreeBuffers (ConsoleInfo);
  Console = ConsoleInfo->OldConOut;
  Status  = Console->QueryMode (Console, (UINTN)Console->Mode->Mode, &Columns, &Rows);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  //
  // A console reporting an empty screen, or one too large to count, gets
  // no history rather than buffers whose arithmetic wraps.
  //
  if ((Columns == 0) || (Rows == 0) || (Columns > MAX_UINTN - SCROLLBACK_ROW_SPARE_CHARS) ||
      !ScrollbackMultiply (Rows, ConsoleInfo->ScreenCount, &TotalRows) || (TotalRows == 0) ||
      !ScrollbackMultiply (TotalRows, Columns + SCROLLBACK_ROW_SPARE_CHARS, &TextChars) ||
      !ScrollbackMultiply (TextChars, sizeof (CHAR16), &TextChars) ||
      !ScrollbackMultiply (TotalRows, Columns, &Cells) ||
      !ScrollbackMultiply (Cells, sizeof (UINT32), &Cells))
  {
    return EFI_UNSUPPORTED;
  }

  // TextChars and Cells are byte counts by now. For 25 rows, 3 screens and 80 columns there are 75
  // rows and 6000 cells, so the attributes take 24000 bytes; the text also has spare characters in
  // each row.
  ConsoleInfo->Buffer = static_cast<CHAR16 *>(PoolAllocZeroed (TextChars));
  if (ConsoleInfo->Buffer == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }

  ConsoleInfo->Attributes = static_cast<UINT32 *>(PoolAllocZeroed (Cells));
  if (ConsoleInfo->Attributes == NULL) {
    ScrollbackFreeBuffers (ConsoleInfo);
    return EFI_OUT_OF_RESOURCES;
  }

  //
  // The history starts empty, so the view starts at its first row: start
  // rows left from the old history would point the screen at rows that
  // the cursor, copied from the console, never writes.
  //
  ConsoleInfo->BufferSize       = TextChars;
  ConsoleInfo->AttribSize       = Cells;
  ConsoleInfo->RowsPerScreen    = Rows;
  ConsoleInfo->ColumnsPerScreen = Columns;
  ConsoleInfo->OriginalStartRow = 0;
  ConsoleInfo->CurrentStartRow  = 0;
  // This is a copy, so later drawing on the console does not move the logger's cursor or colour.
  // With the start row at 0, the copied screen row is also the right history row.
  ConsoleInfo->HistoryMode      = *Console->Mode;
  return EFI_SUCCESS;
}

// Hands the logger to the caller through *ConsoleInfo on success; on failure *ConsoleInfo and the
// system table are left unchanged.
EFI_STATUS
ScrollbackInstall (
  IN  UINTN                     ScreenCount,
  OUT SHELL_SCROLLBACK_CONSOLE  **ConsoleInfo
  )
{
  SHELL_SCROLLBACK_CONSOLE  *Info;
  EFI_HANDLE                Handle;
  EFI_STATUS                Status;

  ASSERT (ConsoleInfo != NULL);
  Info = static_cast<SHELL_SCROLLBACK_CONSOLE *>(PoolAllocZeroed (sizeof (SHELL_SCROLLBACK_CONSOLE)));
  if (Info == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }

  Info->Signature                      = SHELL_SCROLLBACK_CONSOLE_SIGNATURE;
  Info->OldConOut                      = gST->ConOut;
  Info->OldConOutHandle                = gST->ConsoleOutHandle;
  Info->ScreenCount                    = ScreenCount;
  Info->HistoryMode.MaxMode            = 1;
  Info->LoggerConOut.Reset             = LoggerReset;
  Info->LoggerConOut.OutputString      = LoggerOutputString;
  Info->LoggerConOut.TestString        = LoggerTestString;
  Info->LoggerConOut.QueryMode         = LoggerQueryMode;
  Info->LoggerConOut.SetMode           = LoggerSetMode;
  Info->LoggerConOut.SetAttribute      = LoggerSetAttribute;
  Info->LoggerConOut.ClearScreen       = LoggerClearScreen;
  Info->LoggerConOut.SetCursorPosition = LoggerSetCursorPosition;
  Info->LoggerConOut.EnableCursor      = LoggerEnableCursor;
  // Callers reading Mode see the replaced console's own state; the logger's separate cursor and
  // colour are in HistoryMode.
  Info->LoggerConOut.Mode              = gST->ConOut->Mode;
  Info->Enabled                        = TRUE;

  Status = ScrollbackResetBuffers (Info);
  if (EFI_ERROR (Status)) {
    goto Failed;
  }

  // InstallProtocolInterface takes the handle by address, so it gets a local copy.
  Handle = gImageHandle;
  Status = gBS->InstallProtocolInterface (&Handle, &gEfiSimpleTextOutProtocolGuid, EFI_NATIVE_INTERFACE,
                                          &Info->LoggerConOut);
  if (EFI_ERROR (Status)) {
    goto Failed;
  }

  // The table's CRC covers both fields, so it is recomputed after they change.
  gST->ConsoleOutHandle = gImageHandle;
  gST->ConOut           = &Info->LoggerConOut;
  RefreshSystemTableCrc (gST);
  *ConsoleInfo = Info;
  return EFI_SUCCESS;

Failed:
  ScrollbackFreeBuffers (Info);
  PoolFree (Info);
  return Status;
}

// Undoes ScrollbackInstall and frees ConsoleInfo, which the caller must not use afterwards. The
// system table is switched back before that, because the protocol it pointed to lies inside
// ConsoleInfo.
EFI_STATUS
ScrollbackUninstall (
  IN SHELL_SCROLLBACK_CONSOLE  *ConsoleInfo
  )
{
  EFI_STATUS  Status;

  ASSERT (ConsoleInfo != NULL);
  ScrollbackFreeBuffers (ConsoleInfo);
  gST->ConsoleOutHandle = ConsoleInfo->OldConOutHandle;
  gST->ConOut           = ConsoleInfo->OldConOut;
  RefreshSystemTableCrc (gST);
  Status = gBS->UninstallProtocolInterface (gImageHandle, &gEfiSimpleTextOutProtocolGuid, &ConsoleInfo->LoggerConOut);
  PoolFree (ConsoleInfo);
  return Status;
}
