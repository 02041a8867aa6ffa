/** @file
  ManualCollectSections: the lines of the requested sections of the page
  at the file's position.
**/

#include <Library/BaseLib.h>
#include <Library/DebugLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/ShellCommandLib.h>
#include <Library/ShellLib.h>

#include "ManualPages.h"
#include "ManualPagesInternal.h"

namespace {

/// TRUE when Name is one of the comma-separated names of Sections (blanks
/// around each name do not count, case does not matter).  A name only
/// matches whole: "NAME" is not taken by "FILENAME" nor "SYNOPSISX" by
/// "SYNOPSIS".
BOOLEAN
SectionRequested (
  IN CONST CHAR16  *Sections,
  IN CONST CHAR16  *Name
  )
{
  CHAR16   *Request;
  CHAR16   *Walker;
  CHAR16   *Item;
  CHAR16   *Next;
  BOOLEAN  Found;

  Request = (CHAR16 *)PoolAllocCopy (StrSize (Sections), Sections);
  if (Request == NULL) {
    return FALSE;
  }

  Found = FALSE;
  for (Item = Request; (Item != NULL) && !Found; ) {
    for (Walker = Item; (*Walker != u'\0') && (*Walker != u','); Walker++) {
    }

    Next    = (*Walker == u',') ? Walker + 1 : NULL;
    *Walker = u'\0';
    while ((Walker > Item) && ((Walker[-1] == u' ') || (Walker[-1] == u'\t'))) {
      *--Walker = u'\0';
    }

    Found = (BOOLEAN)(CommandLibNameCompare (ManualSkipBlanks (Item), Name) == 0);
    Item  = Next;
  }

  PoolFree (Request);
  return Found;
}

/// Removes the blanks and tabs at the end of Line.
VOID
TrimTrailingBlanks (
  IN OUT CHAR16  *Line
  )
{
  UINTN  Length;

  Length = StrLen (Line);
  while ((Length > 0) && ((Line[Length - 1] == u' ') || (Line[Length - 1] == u'\t'))) {
    Line[--Length] = u'\0';
  }
}

/// Appends Line and "\r\n" to the help text.  FALSE when memory is short.
BOOLEAN
AppendHelpLine (
  IN OUT CHAR16        **HelpText,
  IN OUT UINTN         *HelpSize,
  IN     CONST CHAR16  *Line
  )
{
  if ((Line[0] != u'\0') && (GrowAppend (HelpText, HelpSize, Line, 0) == NULL)) {
    return FALSE;
  }

  return (BOOLEAN)(GrowAppend (HelpText, HelpSize, u"\r\n", 0) != NULL);
}

} // namespace

EFI_STATUS
ManualCollectSections (
  IN     SHELL_FILE_HANDLE  Handle,
  IN     CONST CHAR16       *Sections OPTIONAL,
  IN OUT CHAR16             **HelpText,
  IN OUT UINTN              *HelpSize,
  IN     BOOLEAN            Ascii
  )
{
  CHAR16        *Line;
  CONST CHAR16  *SectionName;
  BOOLEAN       Taking;
  BOOLEAN       TookLine;
  BOOLEAN       AtEnd;
  EFI_STATUS    Status;

  if ((Handle == NULL) || (HelpText == NULL) || (HelpSize == NULL)) {
    return EFI_INVALID_PARAMETER;
  }

  ASSERT ((*HelpText != NULL) || (*HelpSize == 0));
  Line = (CHAR16 *)PoolAllocZeroed (kManualLineLength * sizeof (CHAR16));
  if (Line == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }

  Status   = EFI_SUCCESS;
  Taking   = FALSE;
  TookLine = FALSE;
  AtEnd    = FALSE;
  while (!AtEnd && !FileAtEnd (Handle)) {
    Status = ManualReadLine (Handle, Line, &Ascii, &AtEnd);
    if (EFI_ERROR (Status)) {
      break;
    }

    if (Line[0] == u'#') {
      continue;
    }

    if (ManualTagArgument (Line, u".TH") != NULL) {
      break;
    }

    SectionName = ManualTagArgument (Line, u".SH");
    if (SectionName != NULL) {
      TrimTrailingBlanks (Line);
      Taking = (BOOLEAN)((Sections == NULL) || SectionRequested (Sections, SectionName));
      continue;
    }

    if (Taking) {
      if (!AppendHelpLine (HelpText, HelpSize, Line)) {
        Status = EFI_OUT_OF_RESOURCES;
        break;
      }

      TookLine = TRUE;
    }
  }

  PoolFree (Line);
  if (!EFI_ERROR (Status) && !TookLine) {
    return EFI_NOT_FOUND;
  }

  return Status;
}
