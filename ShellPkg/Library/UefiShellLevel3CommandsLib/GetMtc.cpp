/** @file
  The "getmtc" command: prints the firmware's next monotonic count.
**/

#include <Library/UefiBootServicesTableLib.h>

#include "UefiShellLevel3CommandsLib.h"

namespace {

// Accepts neither flags nor arguments, so the parsed list serves just to refuse them and is freed
// before the firmware is asked. A firmware failure comes back as a shell status with nothing
// printed.
constexpr SHELL_OPTION_SPEC  kNoOptions[] = {
  { NULL, OptionKindEnd }
};

} // namespace

SHELL_STATUS
EFIAPI
RunCommandGetMtc (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
  LIST_LINK     *Arguments;
  UINT64        Count;
  EFI_STATUS    Status;
  SHELL_STATUS  ShellStatus;

  CommandHandlerSetUp ();
  ShellStatus = Level3ParseArguments (kNoOptions, FALSE, u"getmtc", &Arguments);
  if (ShellStatus != SHELL_SUCCESS) {
    return ShellStatus;
  }

  if (ParamListCountPositional (Arguments) > 1) {
    ParamListFree (Arguments);
    LEVEL3_PRINT (STR_LEVEL3_TOO_MANY, u"getmtc");
    return SHELL_INVALID_PARAMETER;
  }

  ParamListFree (Arguments);
  // Each successful call advances the counter, so refused lines return before this point.
  Status = gBS->GetNextMonotonicCount (&Count);
  // This is an error code too, so it must be tested before the general check, which would turn it
  // into a device error.
  if (Status == EFI_SECURITY_VIOLATION) {
    return SHELL_SECURITY_VIOLATION;
  }

  if (EFI_ERROR (Status)) {
    return SHELL_DEVICE_ERROR;
  }

  LEVEL3_PRINT (STR_LEVEL3_GETMTC_COUNT, Count);
  return SHELL_SUCCESS;
}
