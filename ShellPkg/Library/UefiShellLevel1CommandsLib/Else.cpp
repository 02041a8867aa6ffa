/** @file
  The "else" command: reached at the end of a true block, it continues the
  script at the block's "endif".
**/

#include "UefiShellLevel1CommandsLib.h"

// Skips the "else" part of a block whose "if" part has just run, after checking that the line
// belongs to an "if".
SHELL_STATUS
EFIAPI
RunCommandElse (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
  SHELL_SCRIPT_RECORD  *Script;

  CommandHandlerSetUp ();
  if (gEfiShellParametersProtocol->Argc > 1) {
    LEVEL1_PRINT (STR_LEVEL1_TOO_MANY, u"if");
    return SHELL_INVALID_PARAMETER;
  }

  if (!gEfiShellProtocol->BatchIsActive ()) {
    LEVEL1_PRINT (STR_LEVEL1_NOT_IN_SCRIPT, u"Else");
    return SHELL_UNSUPPORTED;
  }

  Script = CurrentScript ();
  // Both backward searches only test and leave the script's position alone, so the forward search
  // below still starts from this line.
  if (!MoveScriptToTag (ListPrevious, u"if", u"endif", NULL, Script, FALSE, TRUE, FALSE) ||
      !MoveScriptToTag (ListPrevious, u"if", u"else", NULL, Script, FALSE, TRUE, FALSE))
  {
    LEVEL1_PRINT (STR_LEVEL1_NO_MATCHING, u"If", u"Else", (UINT32)CurrentLineNumber (Script));
    return SHELL_DEVICE_ERROR;
  }

  // This search does move the script, and it stops on the "endif" rather than after it.
  if (!MoveScriptToTag (ListNext, u"endif", u"if", NULL, Script, FALSE, FALSE, FALSE)) {
    LEVEL1_PRINT (STR_LEVEL1_NO_MATCHING, u"EndIf", u"Else", (UINT32)CurrentLineNumber (Script));
    return SHELL_DEVICE_ERROR;
  }

  return SHELL_SUCCESS;
}
