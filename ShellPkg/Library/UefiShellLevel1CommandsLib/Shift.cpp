/** @file
  The "shift" command: moves the running script's positional parameters
  down by one, so that %0 takes what %1 held, %1 what %2 held, and so on.
**/

#include <Library/MemoryAllocationLib.h>

#include "UefiShellLevel1CommandsLib.h"

SHELL_STATUS
EFIAPI
RunCommandShift (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
  SHELL_SCRIPT_RECORD  *Script;
  LIST_LINK            *Arguments;
  SHELL_STATUS         Status;
  UINTN                Index;

  CommandHandlerSetUp ();
  Status = Level1ParseArguments (kLevel1NoOptions, u"shift", &Arguments);
  if (Status != SHELL_SUCCESS) {
    return Status;
  }

  ParamListFree (Arguments);
  Script = CurrentScript ();
  if ((Script == NULL) || !gEfiShellProtocol->BatchIsActive ()) {
    LEVEL1_PRINT (STR_LEVEL1_NOT_IN_SCRIPT, u"shift");
    return SHELL_UNSUPPORTED;
  }

  if (Script->Argc <= 1) {
    LEVEL1_PRINT (STR_LEVEL1_TOO_FEW, u"shift");
    return SHELL_UNSUPPORTED;
  }

  // Entries from index 10 on were never filled, so freeing the first one
  // is all the cleanup there is.
  if (Script->Argv[0] != NULL) {
    PoolFree (Script->Argv[0]);
  }

  for (Index = 0; Index + 1 < Script->Argc; Index++) {
    Script->Argv[Index] = Script->Argv[Index + 1];
  }

  Script->Argv[Script->Argc - 1] = NULL;
  Script->Argc--;
  return SHELL_SUCCESS;
}
