/** @file
  The shell protocol's GetHelpText: the manual page of a command, found
  through the command's registered manual name or, for anything else, the
  command's own name.
**/

#include "ShellProtocolMembers.h"

#include "ManualPages.h"

#include <Library/BaseLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/ShellCommandLib.h>

/// Shortest name that may lose a final ".efi": the extension and at least
/// one character before it.
static constexpr UINTN  kEfiSuffixLength = 4;

EFI_STATUS
EFIAPI
GetHelpText (
  IN  CONST CHAR16  *Command,
  IN  CONST CHAR16  *Sections OPTIONAL,
  OUT CHAR16        **HelpText
  )
{
  CONST CHAR16  *ManualName = NULL;
  CHAR16        *OwnName    = NULL;
  EFI_STATUS    Status;

  if ((Command == NULL) || (HelpText == NULL)) {
    return EFI_INVALID_PARAMETER;
  }

  SHELL_COMMAND_RECORD  *Record = FindCommandRecord (Command);

  if ((Record != NULL) && (Record->ManualNameCallback != NULL)) {
    ManualName = Record->ManualNameCallback ();
  }

  if (ManualName == NULL) {
    UINTN  Length = StrLen (Command);

    OwnName = (CHAR16 *)PoolAllocCopy (StrSize (Command), Command);
    if (OwnName == NULL) {
      return EFI_OUT_OF_RESOURCES;
    }

    if ((Length > kEfiSuffixLength) && (CommandLibNameCompare (OwnName + Length - kEfiSuffixLength, u".efi") == 0)) {
      OwnName[Length - kEfiSuffixLength] = u'\0';
    }

    ManualName = OwnName;
  }

  Status = FindManualSections (ManualName, Command, Sections, HelpText);
  if (OwnName != NULL) {
    PoolFree (OwnName);
  }

  return Status;
}
