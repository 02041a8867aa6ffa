/** @file
  What the manual-page readers share: the line reader and the tests on the
  lines' leading tags.
**/

#ifndef MANUAL_PAGES_INTERNAL_H_
#define MANUAL_PAGES_INTERNAL_H_

#include <Uefi.h>

#include <Library/FileHandleLib.h>

/// Characters of the line buffer, the terminator included; longer lines
/// are cut.
inline constexpr UINTN  kManualLineLength = 1024;

/// Reads the next line into Line (kManualLineLength characters); a longer
/// line is cut.  *AtEnd is set when the read reached the end of the file
/// (the last line had no line end), so that a file whose end cannot be
/// told from its size still ends the walk.  Read errors are returned.
EFI_STATUS
ManualReadLine (
  IN     SHELL_FILE_HANDLE  Handle,
  OUT    CHAR16             *Line,
  IN OUT BOOLEAN            *Ascii,
  OUT    BOOLEAN            *AtEnd
  );

/// Text after the leading blanks and tabs of Text.
CONST CHAR16 *
ManualSkipBlanks (
  IN CONST CHAR16  *Text
  );

/// When Line starts with Tag (".TH", ".SH") followed by a blank, a tab or
/// the end of the line: the text after the tag and the blanks and tabs
/// behind it.  Null otherwise.
CONST CHAR16 *
ManualTagArgument (
  IN CONST CHAR16  *Line,
  IN CONST CHAR16  *Tag
  );

#endif // MANUAL_PAGES_INTERNAL_H_
