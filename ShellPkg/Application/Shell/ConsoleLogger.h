/** @file
  The console logger: while the shell runs it is the system table's console
  output.  It forwards every call to the console it replaced and keeps the
  last screens of text with their colours, so the line editor can scroll
  back by half screens; it stops output after each screen while a command
  asked for page breaks, holds output while Ctrl-S halts it, and refuses
  all output under -noconsoleout.

  The history buffer holds ScreenCount screens of RowsPerScreen rows.  A
  text row is ColumnsPerScreen characters followed by two characters that
  stay 0 and end the row's text; Attributes holds one colour per cell.
**/

#ifndef CONSOLE_LOGGER_H_
#define CONSOLE_LOGGER_H_

#include <Uefi.h>
#include <Library/DebugLib.h>
#include <Protocol/SimpleTextOut.h>

#include "Shell.h"

#define SHELL_SCROLLBACK_CONSOLE_SIGNATURE  SIGNATURE_32 ('c', 'o', 'P', 'D')

/// Spare characters that end each history text row.
inline constexpr UINTN  SCROLLBACK_ROW_SPARE_CHARS = 2;

struct SHELL_SCROLLBACK_CONSOLE {
  UINT64                             Signature;
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL    LoggerConOut;      ///< the logger's members; Mode is OldConOut's
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL    *OldConOut;        ///< the console output that was in the system table
  EFI_HANDLE                         OldConOutHandle;
  UINTN                              ScreenCount;       ///< screens kept in the history
  CHAR16                             *Buffer;           ///< ScreenCount x RowsPerScreen text rows
  UINTN                              BufferSize;        ///< bytes of Buffer
  UINTN                              OriginalStartRow;  ///< buffer row at the top of the real screen
  UINTN                              CurrentStartRow;   ///< buffer row at the top while scrolled back
  UINTN                              RowsPerScreen;
  UINTN                              ColumnsPerScreen;
  UINT32                             *Attributes;       ///< one colour per history cell
  UINTN                              AttribSize;        ///< bytes of Attributes
  EFI_SIMPLE_TEXT_OUTPUT_MODE        HistoryMode;       ///< the logger's cursor; CursorRow is a buffer row
  BOOLEAN                            Enabled;           ///< output allowed (cleared by 'Q' at a page break)
  UINTN                              RowCounter;        ///< rows written since the last page break
};

static_assert (OFFSET_OF (SHELL_SCROLLBACK_CONSOLE, Signature) == 0, "the signature comes first");

/// The logger behind its text-output protocol (asserts the signature).
inline SHELL_SCROLLBACK_CONSOLE *
ScrollbackFromConOut (
  IN EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *This
  )
{
  return CR (This, SHELL_SCROLLBACK_CONSOLE, LoggerConOut, SHELL_SCROLLBACK_CONSOLE_SIGNATURE);
}

/// Rows the history holds.
inline UINTN
ScrollbackTotalRows (
  IN CONST SHELL_SCROLLBACK_CONSOLE  *ConsoleInfo
  )
{
  return ConsoleInfo->RowsPerScreen * ConsoleInfo->ScreenCount;
}

/// The text of history row Row.
inline CHAR16 *
ScrollbackRowText (
  IN CONST SHELL_SCROLLBACK_CONSOLE  *ConsoleInfo,
  IN UINTN                           Row
  )
{
  ASSERT (Row < ScrollbackTotalRows (ConsoleInfo));
  return ConsoleInfo->Buffer + Row * (ConsoleInfo->ColumnsPerScreen + SCROLLBACK_ROW_SPARE_CHARS);
}

/// The colours of history row Row.
inline UINT32 *
ScrollbackRowAttributes (
  IN CONST SHELL_SCROLLBACK_CONSOLE  *ConsoleInfo,
  IN UINTN                           Row
  )
{
  ASSERT (Row < ScrollbackTotalRows (ConsoleInfo));
  return ConsoleInfo->Attributes + Row * ConsoleInfo->ColumnsPerScreen;
}

/// Fills Count history rows from Row on with blanks of colour Attribute;
/// the spare characters of each row stay 0.
VOID
ScrollbackBlankRows (
  IN OUT SHELL_SCROLLBACK_CONSOLE  *ConsoleInfo,
  IN     UINTN                     Row,
  IN     UINTN                     Count,
  IN     UINT32                    Attribute
  );

/// Makes a logger keeping ScreenCount screens, installs its text output on
/// the shell's image handle and puts it into the system table in place of
/// the console output (the table's CRC32 is recomputed).  *ConsoleInfo
/// receives the record.  On a failure nothing is left allocated or changed.
EFI_STATUS
ScrollbackInstall (
  IN  UINTN                     ScreenCount,
  OUT SHELL_SCROLLBACK_CONSOLE  **ConsoleInfo
  );

/// Puts the replaced console output back into the system table, uninstalls
/// the logger's protocol and frees the record.
EFI_STATUS
ScrollbackUninstall (
  IN SHELL_SCROLLBACK_CONSOLE  *ConsoleInfo
  );

/// Throws the history away and sizes it for the current console mode.
EFI_STATUS
ScrollbackResetBuffers (
  IN OUT SHELL_SCROLLBACK_CONSOLE  *ConsoleInfo
  );

/// Scrolls the view half a screen forward (towards the live screen) or
/// back, no further than either end, and redraws it.
EFI_STATUS
ScrollbackShowHistory (
  IN     BOOLEAN                   Forward,
  IN OUT SHELL_SCROLLBACK_CONSOLE  *ConsoleInfo
  );

/// Redraws the screen from buffer row CurrentStartRow; at the live screen
/// the logger's colour, cursor position and cursor visibility come back.
/// The caller clears the screen first.
EFI_STATUS
ScrollbackRedraw (
  IN SHELL_SCROLLBACK_CONSOLE  *ConsoleInfo
  );

//
// The members of LoggerConOut.
//
EFI_STATUS
EFIAPI
LoggerReset (
  IN EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *This,
  IN BOOLEAN                          ExtendedVerification
  );

EFI_STATUS
EFIAPI
LoggerOutputString (
  IN EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *This,
  IN CONST CHAR16                     *String
  );

EFI_STATUS
EFIAPI
LoggerTestString (
  IN EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *This,
  IN CONST CHAR16                     *String
  );

EFI_STATUS
EFIAPI
LoggerQueryMode (
  IN  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *This,
  IN  UINTN                            ModeNumber,
  OUT UINTN                            *Columns,
  OUT UINTN                            *Rows
  );

EFI_STATUS
EFIAPI
LoggerSetMode (
  IN EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *This,
  IN UINTN                            ModeNumber
  );

EFI_STATUS
EFIAPI
LoggerSetAttribute (
  IN EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *This,
  IN UINTN                            Attribute
  );

EFI_STATUS
EFIAPI
LoggerClearScreen (
  IN EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *This
  );

EFI_STATUS
EFIAPI
LoggerSetCursorPosition (
  IN EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *This,
  IN UINTN                            Column,
  IN UINTN                            Row
  );

EFI_STATUS
EFIAPI
LoggerEnableCursor (
  IN EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *This,
  IN BOOLEAN                          Visible
  );

#endif // CONSOLE_LOGGER_H_
