/** @file
  The console logger's members other than OutputString: each forwards to
  the console the logger replaced and, when that worked, brings the
  logger's own cursor and history in step with it.
**/

#include <Library/DebugLib.h>

#include "ConsoleLogger.h"
#include "Shell.h"

namespace {

BOOLEAN
ScrollbackOutputRefused (
  VOID
  )
{
  return (ShellInfoObject.ShellInitSettings.Options & SHELL_OPTION_NOCONSOLEOUT) != 0;
}

} // namespace

EFI_STATUS
EFIAPI
LoggerReset (
  IN EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *This,
  IN BOOLEAN                          ExtendedVerification
  )
{
  SHELL_SCROLLBACK_CONSOLE  *Info;
  EFI_STATUS                Status;

  Info   = ScrollbackFromConOut (This);
  Status = Info->OldConOut->Reset (Info->OldConOut, ExtendedVerification);
  if (!EFI_ERROR (Status)) {
    Status = ScrollbackResetBuffers (Info);
  }

  return Status;
}

EFI_STATUS
EFIAPI
LoggerTestString (
  IN EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *This,
  IN CONST CHAR16                     *String
  )
{
  SHELL_SCROLLBACK_CONSOLE  *Info;

  Info = ScrollbackFromConOut (This);
  return Info->OldConOut->TestString (Info->OldConOut, String);
}

EFI_STATUS
EFIAPI
LoggerQueryMode (
  IN  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *This,
  IN  UINTN                            ModeNumber,
  OUT UINTN                            *Columns,
  OUT UINTN                            *Rows
  )
{
  SHELL_SCROLLBACK_CONSOLE  *Info;

  Info = ScrollbackFromConOut (This);
  return Info->OldConOut->QueryMode (Info->OldConOut, ModeNumber, Columns, Rows);
}

/// A new mode throws the history away: its rows no longer fit the screen.
EFI_STATUS
EFIAPI
LoggerSetMode (
  IN EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *This,
  IN UINTN                            ModeNumber
  )
{
  SHELL_SCROLLBACK_CONSOLE  *Info;
  EFI_STATUS                Status;

  Info   = ScrollbackFromConOut (This);
  Status = Info->OldConOut->SetMode (Info->OldConOut, ModeNumber);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  Info->LoggerConOut.Mode = Info->OldConOut->Mode;
  Status                  = ScrollbackResetBuffers (Info);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  return LoggerClearScreen (This);
}

EFI_STATUS
EFIAPI
LoggerSetAttribute (
  IN EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *This,
  IN UINTN                            Attribute
  )
{
  SHELL_SCROLLBACK_CONSOLE  *Info;
  EFI_STATUS                Status;

  Info   = ScrollbackFromConOut (This);
  Status = Info->OldConOut->SetAttribute (Info->OldConOut, Attribute);
  if (!EFI_ERROR (Status)) {
    Info->HistoryMode.Attribute = (INT32)Attribute;
  }

  return Status;
}

/// Blanks the rows of the live screen, from the top of the real screen to
/// the end of the history, and puts the logger's cursor at that top.
EFI_STATUS
EFIAPI
LoggerClearScreen (
  IN EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *This
  )
{
  SHELL_SCROLLBACK_CONSOLE  *Info;
  EFI_STATUS                Status;

  Info = ScrollbackFromConOut (This);
  if (ScrollbackOutputRefused ()) {
    return EFI_UNSUPPORTED;
  }

  Status = Info->OldConOut->ClearScreen (Info->OldConOut);
  if (EFI_ERROR (Status) || (Info->Buffer == NULL)) {
    return Status;
  }

  ScrollbackBlankRows (
    Info,
    Info->OriginalStartRow,
    ScrollbackTotalRows (Info) - Info->OriginalStartRow,
    (UINT32)Info->OldConOut->Mode->Attribute
    );
  Info->HistoryMode.CursorColumn = 0;
  Info->HistoryMode.CursorRow    = (INT32)Info->OriginalStartRow;
  return Status;
}

EFI_STATUS
EFIAPI
LoggerSetCursorPosition (
  IN EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *This,
  IN UINTN                            Column,
  IN UINTN                            Row
  )
{
  SHELL_SCROLLBACK_CONSOLE  *Info;
  EFI_STATUS                Status;

  Info = ScrollbackFromConOut (This);
  if (ScrollbackOutputRefused ()) {
    return EFI_UNSUPPORTED;
  }

  Status = Info->OldConOut->SetCursorPosition (Info->OldConOut, Column, Row);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  //
  // The console refuses positions off its screen, but the history is sized
  // by the logger's own view of the mode: keep its cursor inside it.
  //
  if ((Column < Info->ColumnsPerScreen) && (Row < Info->RowsPerScreen)) {
    Info->HistoryMode.CursorColumn = (INT32)Column;
    Info->HistoryMode.CursorRow    = (INT32)(Row + Info->OriginalStartRow);
  }

  return Status;
}

EFI_STATUS
EFIAPI
LoggerEnableCursor (
  IN EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *This,
  IN BOOLEAN                          Visible
  )
{
  SHELL_SCROLLBACK_CONSOLE  *Info;
  EFI_STATUS                Status;

  Info   = ScrollbackFromConOut (This);
  Status = Info->OldConOut->EnableCursor (Info->OldConOut, Visible);
  if (!EFI_ERROR (Status)) {
    Info->HistoryMode.CursorVisible = Visible;
  }

  return Status;
}
