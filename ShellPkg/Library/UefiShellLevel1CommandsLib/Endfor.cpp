/** @file
  The "endfor" command: jumps back to the "for" line of its loop, which
  decides whether the loop goes on.
**/

#include "UefiShellLevel1CommandsLib.h"

SHELL_STATUS
EFIAPI
RunCommandEndfor (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
  CommandHandlerSetUp ();
  if (!gEfiShellProtocol->BatchIsActive ()) {
    LEVEL1_PRINT (STR_LEVEL1_NOT_IN_SCRIPT, u"endfor");
    return SHELL_UNSUPPORTED;
  }

  if (gEfiShellParametersProtocol->Argc > 1) {
    LEVEL1_PRINT (STR_LEVEL1_TOO_MANY, u"endfor");
    return SHELL_INVALID_PARAMETER;
  }

  if (!MoveScriptToTag (ListPrevious, u"for", u"endfor", NULL, CurrentScript (), FALSE, FALSE, FALSE)) {
    LEVEL1_PRINT (STR_LEVEL1_NO_MATCHING, u"For", u"EndFor", (UINT32)CurrentLineNumber (CurrentScript ()));
    return SHELL_NOT_FOUND;
  }

  return SHELL_SUCCESS;
}
