/** @file
  The "goto" command: continues the script at a label line (":label"),
  searching forward from the goto and then from the top.  A label inside a
  "for" loop that the search has not entered is not taken.
**/

#include <Library/BaseLib.h>
#include <Library/MemoryAllocationLib.h>

#include "UefiShellLevel1CommandsLib.h"

SHELL_STATUS
EFIAPI
RunCommandGoto (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
  LIST_LINK     *Arguments;
  CHAR16        *Label;
  UINTN         LabelSize;
  SHELL_STATUS  Status;

  CommandHandlerSetUp ();
  if (!gEfiShellProtocol->BatchIsActive ()) {
    LEVEL1_PRINT (STR_LEVEL1_NOT_IN_SCRIPT, u"Goto");
    return SHELL_UNSUPPORTED;
  }

  Status = Level1ParseArguments (kLevel1NoOptions, u"goto", &Arguments);
  if (Status != SHELL_SUCCESS) {
    return Status;
  }

  Label = NULL;
  if (ParamListCountPositional (Arguments) > 2) {
    LEVEL1_PRINT (STR_LEVEL1_TOO_MANY, u"goto");
    Status = SHELL_INVALID_PARAMETER;
    goto Done;
  }

  if (ParamListCountPositional (Arguments) < 2) {
    LEVEL1_PRINT (STR_LEVEL1_TOO_FEW, u"goto");
    Status = SHELL_INVALID_PARAMETER;
    goto Done;
  }

  LabelSize = 0;
  if ((GrowAppend (&Label, &LabelSize, u":", 0) == NULL) ||
      (GrowAppend (&Label, &LabelSize, ParamListGetPositional (Arguments, 1), 0) == NULL))
  {
    Status = SHELL_OUT_OF_RESOURCES;
    goto Done;
  }

  if (!MoveScriptToTag (ListNext, u"endfor", u"for", Label, CurrentScript (), FALSE, FALSE, TRUE)) {
    LEVEL1_PRINT (STR_LEVEL1_NO_MATCHING, Label, u"Goto", (UINT32)CurrentLineNumber (CurrentScript ()));
    Status = SHELL_NOT_FOUND;
  }

Done:
  if (Label != NULL) {
    PoolFree (Label);
  }

  ParamListFree (Arguments);
  return Status;
}
