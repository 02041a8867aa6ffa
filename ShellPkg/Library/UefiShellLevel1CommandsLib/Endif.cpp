/** @file
  The "endif" command: closes a block.  It moves nothing; it only checks
  that an "if" opened the block.
**/

#include "UefiShellLevel1CommandsLib.h"

SHELL_STATUS
EFIAPI
RunCommandEndif (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
  CommandHandlerSetUp ();
  if (gEfiShellParametersProtocol->Argc > 1) {
    LEVEL1_PRINT (STR_LEVEL1_TOO_MANY, u"if");
    return SHELL_INVALID_PARAMETER;
  }

  if (!gEfiShellProtocol->BatchIsActive ()) {
    LEVEL1_PRINT (STR_LEVEL1_NOT_IN_SCRIPT, u"Endif");
    return SHELL_UNSUPPORTED;
  }

  if (!MoveScriptToTag (ListPrevious, u"if", u"endif", NULL, CurrentScript (), FALSE, TRUE, FALSE)) {
    LEVEL1_PRINT (STR_LEVEL1_NO_MATCHING, u"If", u"EndIf", (UINT32)CurrentLineNumber (CurrentScript ()));
    return SHELL_DEVICE_ERROR;
  }

  return SHELL_SUCCESS;
}
