/** @file
  Reading a manual page line by line.
**/

#include <Library/BaseLib.h>
#include <Library/ShellLib.h>

#include "ManualPagesInternal.h"

EFI_STATUS
ManualReadLine (
  IN     SHELL_FILE_HANDLE  Handle,
  OUT    CHAR16             *Line,
  IN OUT BOOLEAN            *Ascii,
  OUT    BOOLEAN            *AtEnd
  )
{
  UINTN       Size;
  EFI_STATUS  Status;

  //
  // The reader reports the size a cut line would have needed in Size, so
  // every read starts again from the buffer's own size.
  //
  Size   = kManualLineLength * sizeof (CHAR16);
  Status = ShellFileHandleReadLine (Handle, Line, &Size, TRUE, Ascii);
  *AtEnd = (BOOLEAN)(Status == EFI_END_OF_FILE);
  if ((Status == EFI_BUFFER_TOO_SMALL) || *AtEnd) {
    return EFI_SUCCESS;
  }

  return Status;
}

CONST CHAR16 *
ManualSkipBlanks (
  IN CONST CHAR16  *Text
  )
{
  while ((*Text == u' ') || (*Text == u'\t')) {
    Text++;
  }

  return Text;
}

CONST CHAR16 *
ManualTagArgument (
  IN CONST CHAR16  *Line,
  IN CONST CHAR16  *Tag
  )
{
  UINTN  TagLength;

  TagLength = StrLen (Tag);
  if (WideStrCompareN (Line, Tag, TagLength) != 0) {
    return NULL;
  }

  Line += TagLength;
  if ((*Line != u' ') && (*Line != u'\t') && (*Line != u'\0')) {
    return NULL;
  }

  return ManualSkipBlanks (Line);
}
