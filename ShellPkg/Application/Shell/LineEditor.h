/** @file
  The interactive line editor behind the shell's console standard input,
  and the shell-wide history of entered lines.

  StdInLineEditorRead is the Read slot of ShellStdInFile: it reads keys
  from the system table's ConIn, edits the line in the caller's buffer in
  place, echoes it on ConOut and records it in ShellInfoObject.HistoryList.
  Insert or overwrite mode (ShellInfoObject.InsertMode) and the history
  outlive one read; everything else lives for one read only.
**/

#ifndef LINE_EDITOR_H_
#define LINE_EDITOR_H_

#include <Uefi.h>
#include <Library/BaseLib.h>
#include <Protocol/SimpleFileSystem.h>

/// One entered line of the history, oldest first in HistoryList.
typedef struct {
  LIST_LINK    Link;
  CHAR16       *Buffer;
} SHELL_HISTORY_NODE;

/// The history keeps the newest lines only.
inline constexpr UINTN  SHELL_HISTORY_MAX_ENTRIES = 32;

/// Reads one line from the console.  *Size is the buffer's capacity in
/// bytes on entry (at least 4: else EFI_BUFFER_TOO_SMALL with *Size 4) and
/// the line's length in bytes, without the terminator, on return.  An input
/// that reports its end, or a key-read error, ends the read with an empty
/// line (the error is returned).
EFI_STATUS
EFIAPI
StdInLineEditorRead (
  IN     EFI_FILE_PROTOCOL  *This,
  IN OUT UINTN              *Size,
  OUT    VOID               *Buffer
  );

/// Appends a copy of Line to the history, dropping the oldest entry when
/// the history is full.  An empty line, or one that cannot be copied, is
/// not recorded.
VOID
LineHistoryAppend (
  IN CONST CHAR16  *Line
  );

/// Frees every entry of the history (shell teardown).
VOID
LineHistoryFree (
  VOID
  );

#endif // LINE_EDITOR_H_
