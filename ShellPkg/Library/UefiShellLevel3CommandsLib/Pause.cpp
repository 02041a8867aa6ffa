/** @file
  The "pause" command: waits for a key in a script; 'q' ends the script.
**/

#include <Library/MemoryAllocationLib.h>

#include "UefiShellLevel3CommandsLib.h"

namespace {

// Works just inside a running script: it prompts for a key and turns 'q', or the lack of an
// answer, into a request to end that script. The script check comes before parsing, so outside a
// script even a wrong flag gets the "not allowed" message. The quiet flag is read out before the
// argument list is freed.
constexpr SHELL_OPTION_SPEC  kPauseOptions[] = {
  { u"-q", OptionKindFlag },
  { NULL,  OptionKindEnd  }
};

} // namespace

SHELL_STATUS
EFIAPI
RunCommandPause (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
  LIST_LINK            *Arguments;
  SHELL_PROMPT_ANSWER  *Answer;
  EFI_STATUS           PromptStatus;
  SHELL_STATUS         Status;
  BOOLEAN              Quiet;

  CommandHandlerSetUp ();
  if (!gEfiShellProtocol->BatchIsActive ()) {
    LEVEL3_PRINT (STR_LEVEL3_NOT_ALLOWED_OUTSIDE_SCRIPT, u"pause");
    return SHELL_UNSUPPORTED;
  }

  Status = Level3ParseArguments (kPauseOptions, FALSE, u"pause", &Arguments);
  if (Status != SHELL_SUCCESS) {
    return Status;
  }

  Quiet = ParamListHasFlag (Arguments, u"-q");
  if (ParamListCountPositional (Arguments) > 1) {
    ParamListFree (Arguments);
    LEVEL3_PRINT (STR_LEVEL3_TOO_MANY, u"pause");
    return SHELL_INVALID_PARAMETER;
  }

  ParamListFree (Arguments);
  Answer = NULL;
  if (Quiet) {
    PromptStatus = PromptForAnswer (ShellPromptQuitContinue, NULL, reinterpret_cast<VOID **>(&Answer));
  } else {
    PromptStatus = PromptForAnswerHii (
                     ShellPromptQuitContinue,
                     STR_LEVEL3_PAUSE_PROMPT,
                     gShellLevel3HiiHandle,
                     reinterpret_cast<VOID **>(&Answer)
                     );
  }

  // Without an answer to go on with, the script ends as if 'q' was typed.
  if (EFI_ERROR (PromptStatus) || (Answer == NULL) || (*Answer == ShellAnswerQuit) || (*Answer == ShellAnswerNone)) {
    // TRUE limits the exit to the script, with exit code 0; the command itself still reports
    // SHELL_ABORTED.
    RequestExit (TRUE, 0);
    Status = SHELL_ABORTED;
  }

  // The answer is pool memory that this function must free, also when the prompt failed after
  // setting it.
  if (Answer != NULL) {
    PoolFree (Answer);
  }

  return Status;
}
