/** @file
  The "stall" command: waits the given number of microseconds.
**/

#include <Library/UefiBootServicesTableLib.h>

#include "UefiShellLevel1CommandsLib.h"

// Turns one positional argument into a number and passes it to the boot service that waits. The
// checks form one chain, so the first that fails picks both the message and the status. Every path
// after a successful parse reaches the single free at the end.
SHELL_STATUS
EFIAPI
RunCommandStall (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
  LIST_LINK     *Arguments;
  CONST CHAR16  *Text;
  UINT64        Microseconds;
  SHELL_STATUS  Status;

  CommandHandlerSetUp ();
  Status = Level1ParseArguments (kLevel1NoOptions, u"stall", &Arguments);
  if (Status != SHELL_SUCCESS) {
    return Status;
  }

  // Positional 0 is the command word, so a count of 2 means one number; Text is used only once
  // both count checks have passed.
  Text = ParamListGetPositional (Arguments, 1);
  if (ParamListCountPositional (Arguments) < 2) {
    LEVEL1_PRINT (STR_LEVEL1_TOO_FEW, u"stall");
    Status = SHELL_INVALID_PARAMETER;
  } else if (ParamListCountPositional (Arguments) > 2) {
    LEVEL1_PRINT (STR_LEVEL1_TOO_MANY, u"stall");
    Status = SHELL_INVALID_PARAMETER;
  } else if (!ArgumentToNumber (Text, &Microseconds)) {
    LEVEL1_PRINT (STR_LEVEL1_INVALID_ARGUMENT, u"stall", Text);
    Status = SHELL_INVALID_PARAMETER;
  } else if (EFI_ERROR (gBS->Stall (static_cast<UINTN>(Microseconds)))) {
    LEVEL1_PRINT (STR_LEVEL1_STALL_FAILED, u"stall");
    Status = SHELL_DEVICE_ERROR;
  }

  ParamListFree (Arguments);
  return Status;
}
