/** @file
  Printing a command's help text from its manual.
**/

#include "ShellLibInternal.h"

#include <Library/BaseLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/ShellPrintLib.h>

// Asks the shell protocol for the manual text of one command, strips line ends and blanks from its
// tail, and prints it with or without the command name in front; the pool string handed back is
// freed on each way out.
EFI_STATUS
PrintCommandHelp (
  IN CONST CHAR16  *Command,
  IN CONST CHAR16  *Sections OPTIONAL,
  IN BOOLEAN       WithCommandName
  )
{
  EFI_STATUS  Status;
  CHAR16      *HelpText;
  UINTN       Length;

  if (gEfiShellProtocol == NULL) {
    return EFI_UNSUPPORTED;
  }

  HelpText = NULL;
  Status   = gEfiShellProtocol->GetHelpText (Command, Sections, &HelpText);
  if (EFI_ERROR (Status)) {
    if (HelpText != NULL) {
      PoolFree (HelpText);
    }

    return Status;
  }

  if ((HelpText == NULL) || (*HelpText == u'\0')) {
    if (HelpText != NULL) {
      PoolFree (HelpText);
    }

    return EFI_NOT_FOUND;
  }

  // The print formats add their own line end, so "Lists files.\r\n" loses two characters here to
  // avoid a blank line. The Length > 0 test keeps Length - 1 from wrapping when the text is all
  // blanks.
  for (Length = StrLen (HelpText); Length > 0; Length--) {
    if ((HelpText[Length - 1] != u'\r') && (HelpText[Length - 1] != u'\n') && (HelpText[Length - 1] != u' ')) {
      break;
    }

    HelpText[Length - 1] = u'\0';
  }

  if (WithCommandName) {
    PrintAtWithCodes (SHELL_PRINT_AT_CURSOR, SHELL_PRINT_AT_CURSOR, u"%H%-14s%N- %s\r\n", Command, HelpText);
  } else {
    PrintAtWithCodes (SHELL_PRINT_AT_CURSOR, SHELL_PRINT_AT_CURSOR, u"%N%s\r\n", HelpText);
  }

  PoolFree (HelpText);
  return EFI_SUCCESS;
}
