/** @file
  ManualFindTitle: whether a manual page's title line names a command.
**/

#include <Library/BaseLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/ShellCommandLib.h>

#include "ManualPages.h"
#include "ManualPagesInternal.h"

namespace {

/// Command's name without the path in front of it ("fs0:\tools\ls.efi"
/// gives "ls.efi").
CONST CHAR16 *
CommandBaseName (
  IN CONST CHAR16  *Command
  )
{
  CONST CHAR16  *Name;

  Name = Command;
  for (CONST CHAR16 *Walker = Command; *Walker != u'\0'; Walker++) {
    if ((*Walker == u'/') || (*Walker == u':') || (*Walker == u'\\')) {
      Name = Walker + 1;
    }
  }

  return Name;
}

/// ASCII letters folded to upper case; what a title comparison needs.
CHAR16
FoldLetter (
  IN CHAR16  Char
  )
{
  return ((Char >= u'a') && (Char <= u'z')) ? (CHAR16)(Char - u'a' + u'A') : Char;
}

/// TRUE when the page name at the start of Title (ended by a blank, a tab
/// or the line's end) is Name, or Name's part before an extension: a page
/// "ls" serves "ls.efi" but not "lsx".
BOOLEAN
TitleNamesCommand (
  IN CONST CHAR16  *Title,
  IN CONST CHAR16  *Name
  )
{
  UINTN  Index;

  for (Index = 0; (Title[Index] != u' ') && (Title[Index] != u'\t') && (Title[Index] != u'\0'); Index++) {
    if (FoldLetter (Title[Index]) != FoldLetter (Name[Index])) {
      return FALSE;
    }
  }

  return (BOOLEAN)((Index > 0) && ((Name[Index] == u'\0') || (Name[Index] == u'.')));
}

} // namespace

EFI_STATUS
ManualFindTitle (
  IN     SHELL_FILE_HANDLE  Handle,
  IN     CONST CHAR16       *Command,
  IN OUT BOOLEAN            *Ascii
  )
{
  CONST CHAR16  *Name;
  CONST CHAR16  *Title;
  CHAR16        *Line;
  BOOLEAN       AtEnd;
  EFI_STATUS    Status;

  if ((Handle == NULL) || (Command == NULL) || (Ascii == NULL)) {
    return EFI_INVALID_PARAMETER;
  }

  Line = (CHAR16 *)PoolAllocZeroed (kManualLineLength * sizeof (CHAR16));
  if (Line == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }

  Name   = CommandBaseName (Command);
  Status = EFI_NOT_FOUND;
  AtEnd  = FALSE;
  while (!AtEnd && !FileAtEnd (Handle)) {
    Status = ManualReadLine (Handle, Line, Ascii, &AtEnd);
    if (EFI_ERROR (Status)) {
      break;
    }

    //
    // Only the first title line counts: a file that starts with another
    // command's page is not this command's page.
    //
    Title = ManualTagArgument (ManualSkipBlanks (Line), u".TH");
    if (Title != NULL) {
      Status = TitleNamesCommand (Title, Name) ? EFI_SUCCESS : EFI_NOT_FOUND;
      break;
    }

    Status = EFI_NOT_FOUND;
  }

  PoolFree (Line);
  return Status;
}
