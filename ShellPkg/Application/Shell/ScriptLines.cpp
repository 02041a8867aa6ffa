/** @file
  A script's text: reading the file into numbered lines, and turning one
  stored line into the text that runs (comment cut, escapes resolved,
  positional parameters replaced).
**/

#include "ScriptRunner.h"

#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/ShellCommandLib.h>
#include <Library/ShellLib.h>

/// Positional parameters run from %0 to %9.
static constexpr UINTN  kPositionalCount = 10;

/// What a positional parameter the script did not get becomes: an empty
/// quoted argument, so that the words after it keep their places.
static constexpr CONST CHAR16  kMissingArgument[] = u"\"\"";

EFI_STATUS
ScriptReadLines (
  IN     SHELL_FILE_HANDLE  Handle,
  IN OUT LIST_LINK          *Lines
  )
{
  BOOLEAN  Ascii      = FALSE;
  UINTN    LineNumber = 0;

  while (!FileAtEnd (Handle)) {
    UINT64  Before = 0;
    UINT64  After  = 0;

    LibFileGetPosition (Handle, &Before);
    CHAR16  *Text = ReadLineAlloc (Handle, &Ascii);

    LineNumber++;
    if ((Text == NULL) || (Text[0] == u'\0') || (Text[0] == u'#')) {
      if (Text != NULL) {
        PoolFree (Text);
      }

      //
      // A line that cannot be read is skipped; a file that does not move
      // on when read has no further lines to give.
      //
      if (EFI_ERROR (LibFileGetPosition (Handle, &After)) || (After == Before)) {
        break;
      }

      continue;
    }

    SHELL_SCRIPT_LINE  *Line = (SHELL_SCRIPT_LINE *)PoolAllocZeroed (sizeof (SHELL_SCRIPT_LINE));

    if (Line == NULL) {
      PoolFree (Text);
      return EFI_OUT_OF_RESOURCES;
    }

    Line->LineNumber = LineNumber;
    Line->Text       = Text;
    ListPushBack (Lines, &Line->Link);
  }

  return EFI_SUCCESS;
}

/// Cuts Text at its comment: "^:" becomes ':', "^#" stays (the command
/// line's own pass resolves it), and the first other '#' ends the text.
static VOID
CutScriptComment (
  IN OUT CHAR16  *Text
  )
{
  CHAR16  *Write = Text;

  for (CHAR16 *Read = Text; *Read != u'\0'; Read++) {
    if ((Read[0] == u'^') && (Read[1] == u':')) {
      Read++;
    } else if ((Read[0] == u'^') && (Read[1] == u'#')) {
      *Write++ = *Read++;
    } else if (Read[0] == u'#') {
      break;
    }

    *Write++ = *Read;
  }

  *Write = u'\0';
}

/// Replaces every Find in *Current by Replace, the result landing in the
/// other buffer, which then becomes *Current.
static EFI_STATUS
ReplaceInTurn (
  IN OUT CHAR16        **Current,
  IN OUT CHAR16        **Other,
  IN     UINTN         BufferSize,
  IN     CONST CHAR16  *Find,
  IN     CONST CHAR16  *Replace
  )
{
  //
  // An empty text has nothing to replace (and the replacer refuses it).
  //
  if ((*Current)[0] == u'\0') {
    return EFI_SUCCESS;
  }

  EFI_STATUS  Status = TextSearchReplaceCopy (*Current, *Other, BufferSize, Find, Replace, FALSE);

  if (EFI_ERROR (Status)) {
    return Status;
  }

  CHAR16  *Swap = *Current;

  *Current = *Other;
  *Other   = Swap;
  return EFI_SUCCESS;
}

/// Replaces %0 .. %9 by the script's arguments (highest first), then every
/// remaining %1 .. %9 by an empty quoted argument.
static EFI_STATUS
ReplacePositionals (
  IN OUT CHAR16                     **Current,
  IN OUT CHAR16                     **Other,
  IN     UINTN                      BufferSize,
  IN     CONST SHELL_SCRIPT_RECORD  *Script
  )
{
  CHAR16      Find[3] = { u'%', u'0', u'\0' };
  EFI_STATUS  Status  = EFI_SUCCESS;

  if ((Script != NULL) && (Script->Argv != NULL)) {
    UINTN  Count = (Script->Argc < kPositionalCount) ? Script->Argc : kPositionalCount;

    //
    // "shift" moves the arguments down, so an entry below Argc may be one
    // of the never-filled ones from index 10 on; it counts as missing.
    //
    for (UINTN Index = Count; Index > 0 && !EFI_ERROR (Status); Index--) {
      if (Script->Argv[Index - 1] != NULL) {
        Find[1] = (CHAR16)(u'0' + Index - 1);
        Status  = ReplaceInTurn (Current, Other, BufferSize, Find, Script->Argv[Index - 1]);
      }
    }
  }

  for (UINTN Index = 1; Index < kPositionalCount && !EFI_ERROR (Status); Index++) {
    Find[1] = (CHAR16)(u'0' + Index);
    Status  = ReplaceInTurn (Current, Other, BufferSize, Find, kMissingArgument);
  }

  return Status;
}

EFI_STATUS
ScriptPrepareLine (
  IN  CONST CHAR16               *Text,
  IN  CONST SHELL_SCRIPT_RECORD  *Script,
  OUT CHAR16                     *Buffer,
  OUT CHAR16                     *Scratch,
  IN  UINTN                      BufferSize,
  OUT CHAR16                     **Start
  )
{
  CHAR16      *Current = Buffer;
  CHAR16      *Other   = Scratch;
  EFI_STATUS  Status;

  *Start = Buffer;
  Buffer[0] = u'\0';
  if (StrSize (Text) > BufferSize) {
    return EFI_BUFFER_TOO_SMALL;
  }

  CopyBytes (Buffer, Text, StrSize (Text));
  CutScriptComment (Buffer);
  if (Buffer[0] == u'\0') {
    return EFI_SUCCESS;
  }

  Status = ReplacePositionals (&Current, &Other, BufferSize, Script);
  if (EFI_ERROR (Status)) {
    Buffer[0] = u'\0';
    return Status;
  }

  if (Current != Buffer) {
    CopyBytes (Buffer, Current, StrSize (Current));
  }

  CHAR16  *Walker = Buffer;

  while (*Walker == u' ') {
    Walker++;
  }

  *Start = Walker;
  return EFI_SUCCESS;
}
