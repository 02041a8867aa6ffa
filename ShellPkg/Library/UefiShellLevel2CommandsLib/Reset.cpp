/** @file
  The "reset" command: a cold or warm reset or a shutdown through
  ResetSystem, optionally asking the firmware to stop in its setup user
  interface on the next boot.
**/

#include <Guid/GlobalVariable.h>
#include <Library/UefiRuntimeServicesTableLib.h>

#include "UefiShellLevel2CommandsLib.h"

namespace {

constexpr SHELL_OPTION_SPEC  kResetOptions[] = {
  { u"-w",    OptionKindValue },
  { u"-s",    OptionKindValue },
  { u"-c",    OptionKindValue },
  { u"-fwui", OptionKindFlag  },
  { NULL,     OptionKindEnd   }
};

constexpr UINT32  kOsIndicationsAttributes = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS |
                                             EFI_VARIABLE_RUNTIME_ACCESS;

/// Asks for the firmware's setup interface on the next boot when the
/// firmware offers it; SHELL_UNSUPPORTED when the request cannot be read
/// or stored.
SHELL_STATUS
ResetRequestFirmwareUi (
  VOID
  )
{
  UINT64  Supported;
  UINT64  Indications;
  UINTN   Size;

  Size = sizeof (Supported);
  if (EFI_ERROR (gRT->GetVariable ((CHAR16 *)u"OsIndicationsSupported", &gEfiGlobalVariableGuid, NULL, &Size,
                                   &Supported)))
  {
    return SHELL_UNSUPPORTED;
  }

  if ((Supported & EFI_OS_INDICATIONS_BOOT_TO_FW_UI) == 0) {
    return SHELL_SUCCESS;
  }

  Size = sizeof (Indications);
  if (EFI_ERROR (gRT->GetVariable ((CHAR16 *)u"OsIndications", &gEfiGlobalVariableGuid, NULL, &Size,
                                   &Indications)))
  {
    Indications = 0;
  }

  Indications |= EFI_OS_INDICATIONS_BOOT_TO_FW_UI;
  if (EFI_ERROR (gRT->SetVariable ((CHAR16 *)u"OsIndications", &gEfiGlobalVariableGuid, kOsIndicationsAttributes,
                                   sizeof (Indications), &Indications)))
  {
    return SHELL_UNSUPPORTED;
  }

  return SHELL_SUCCESS;
}

} // namespace

SHELL_STATUS
EFIAPI
RunCommandReset (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
  LIST_LINK       *Arguments;
  BOOLEAN         Warm;
  BOOLEAN         Shutdown;
  BOOLEAN         Cold;
  CONST CHAR16    *Text;
  EFI_RESET_TYPE  Type;
  SHELL_STATUS    Status;

  CommandHandlerSetUp ();
  Arguments = NULL;
  Status    = Level2ParseArguments (kResetOptions, u"reset", &Arguments);
  if (Status != SHELL_SUCCESS) {
    goto Done;
  }

  Warm     = ParamListHasFlag (Arguments, u"-w");
  Shutdown = ParamListHasFlag (Arguments, u"-s");
  Cold     = ParamListHasFlag (Arguments, u"-c");
  if ((ParamListGetPositional (Arguments, 1) != NULL) || (Warm && (Shutdown || Cold)) || (Shutdown && Cold)) {
    LEVEL2_PRINT (STR_LEVEL2_TOO_MANY, u"reset");
    Status = SHELL_INVALID_PARAMETER;
    goto Done;
  }

  if (ParamListHasFlag (Arguments, u"-fwui")) {
    Status = ResetRequestFirmwareUi ();
    if (Status != SHELL_SUCCESS) {
      goto Done;
    }
  }

  if (Warm) {
    Type = EfiResetWarm;
    Text = ParamListGetValue (Arguments, u"-w");
  } else if (Shutdown) {
    Type = EfiResetShutdown;
    Text = ParamListGetValue (Arguments, u"-s");
    LEVEL2_PRINT (STR_RESET_SHUTDOWN, (Text == NULL) ? u"" : Text, (INT32)((Text == NULL) ? 0 : StrSize (Text)));
  } else {
    Type = EfiResetCold;
    Text = ParamListGetValue (Arguments, u"-c");
  }

  gRT->ResetSystem (Type, EFI_SUCCESS, (Text == NULL) ? 0 : StrSize (Text), (VOID *)Text);
  //
  // ResetSystem does not return on a platform that reset; one that did
  // not reset must not look like a success.
  //
  Status = SHELL_DEVICE_ERROR;

Done:
  ParamListFree (Arguments);
  return Status;
}
