/** @file
  Text consoles over a file: while a command line redirects a standard
  stream, the system table's ConOut, StdErr or ConIn is one of these, so
  that whatever prints or reads keys through the system table is redirected
  too.  The file is any SHELL_FILE_HANDLE (a real file, or a memory,
  variable, NUL or ASCII-wrapped file) and is not owned by the console.

  End of input: ReadKeyStroke of a console over a file answers
  EFI_END_OF_FILE once the file is exhausted (or was empty), never
  EFI_NOT_READY.  Its WaitForKey is always signalled, so a reader that
  treated the end as "no key yet" would spin forever; a line editor ends its
  read with an empty line on that error.  A byte-order mark at the start of
  the file is passed over, never handed out as a key.
**/

#ifndef FILE_CONSOLES_H_
#define FILE_CONSOLES_H_

#include <Uefi.h>
#include <Protocol/SimpleTextIn.h>
#include <Protocol/SimpleTextOut.h>
#include <Library/FileHandleLib.h>

///
/// A text output whose text goes to FileHandle as UCS-2, without
/// terminators; colours and cursor moves write nothing.  Its screen size is
/// the replaced console's.
///
typedef struct {
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL    Protocol;         ///< Mode points to ModeRecord
  SHELL_FILE_HANDLE                  FileHandle;
  EFI_HANDLE                         Handle;           ///< the handle the protocol is installed on
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL    *ReplacedConsole;
  EFI_SIMPLE_TEXT_OUTPUT_MODE        ModeRecord;       ///< copied from ReplacedConsole at creation
} SHELL_FILE_CONSOLE_OUT;

///
/// A text input whose keys are the characters of FileHandle: one byte each
/// when StdInIsAscii is set, two otherwise.
///
typedef struct {
  EFI_SIMPLE_TEXT_INPUT_PROTOCOL    Protocol;
  SHELL_FILE_HANDLE                 FileHandle;
  EFI_HANDLE                        Handle;     ///< the handle the protocol is installed on
  UINT64                            Remaining;  ///< bytes left to read; MAX_UINT64 when the size is unknown
  BOOLEAN                           KeySeen;    ///< a character was read, so a mark is no longer expected
} SHELL_FILE_CONSOLE_IN;

static_assert (OFFSET_OF (SHELL_FILE_CONSOLE_OUT, Protocol) == 0, "the console is its protocol");
static_assert (OFFSET_OF (SHELL_FILE_CONSOLE_IN, Protocol) == 0, "the console is its protocol");

/// A new text output over FileHandle, installed on a new handle that
/// *NewHandle receives; NULL for a NULL FileHandle or on a failure.
SHELL_FILE_CONSOLE_OUT *
CreateFileConOut (
  IN  SHELL_FILE_HANDLE                FileHandle,
  IN  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *ReplacedConsole,
  OUT EFI_HANDLE                       *NewHandle
  );

/// Uninstalls and frees Object; nothing for NULL.
VOID
CloseFileConOut (
  IN SHELL_FILE_CONSOLE_OUT  *Object OPTIONAL
  );

/// A new text input over FileHandle from its current position, installed
/// on a new handle that *NewHandle receives; NULL for a NULL FileHandle or
/// on a failure.
SHELL_FILE_CONSOLE_IN *
CreateFileConIn (
  IN  SHELL_FILE_HANDLE  FileHandle,
  OUT EFI_HANDLE         *NewHandle
  );

/// Closes the WaitForKey event, uninstalls and frees Object.
/// EFI_INVALID_PARAMETER for NULL.
EFI_STATUS
CloseFileConIn (
  IN SHELL_FILE_CONSOLE_IN  *Object
  );

#endif // FILE_CONSOLES_H_
