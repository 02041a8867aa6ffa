/** @file
  The "exit" command: asks for the end of the running script ("/b") or of
  the shell, with an exit code.  The script runner and the prompt loop act
  on the request once the command has returned.
**/

#include "UefiShellLevel1CommandsLib.h"

namespace {

constexpr SHELL_OPTION_SPEC  kExitOptions[] = {
  { u"/b", OptionKindFlag },
  { NULL,  OptionKindEnd  }
};

} // namespace

SHELL_STATUS
EFIAPI
RunCommandExit (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
  LIST_LINK     *Arguments;
  CONST CHAR16  *CodeText;
  UINT64        Code;
  BOOLEAN       ScriptOnly;
  SHELL_STATUS  Status;

  CommandHandlerSetUp ();
  Status = Level1ParseArguments (kExitOptions, u"exit", &Arguments);
  if (Status != SHELL_SUCCESS) {
    return Status;
  }

  Code     = 0;
  CodeText = ParamListGetPositional (Arguments, 1);
  if ((CodeText != NULL) && !ArgumentToNumber (CodeText, &Code)) {
    LEVEL1_PRINT (STR_LEVEL1_INVALID_ARGUMENT, u"exit", CodeText);
    ParamListFree (Arguments);
    return SHELL_INVALID_PARAMETER;
  }

  // Outside a script "/b" has nothing to end but the shell.
  ScriptOnly = (BOOLEAN)(ParamListHasFlag (Arguments, u"/b") && gEfiShellProtocol->BatchIsActive ());
  ParamListFree (Arguments);
  RequestExit (ScriptOnly, Code);
  return SHELL_SUCCESS;
}
