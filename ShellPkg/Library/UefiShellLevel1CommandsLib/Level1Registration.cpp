/** @file
  Registration of the script command set: its string package, then its
  commands.
**/

#include <Library/ShellLevel1CommandsLib.h>

#include "UefiShellLevel1CommandsLib.h"

namespace {

/// The package list of the set's strings.
constexpr EFI_GUID  kShellLevel1PackageListGuid = {
  0xDEC5DAA4, 0x6781, 0x4820, { 0x9C, 0x63, 0xA7, 0xB0, 0xE4, 0xF1, 0xDB, 0x31 }
};

constexpr UINT32  kLevel1SupportLevel = 1;

/// Only exit leaves its result in "lasterror": the flow-control commands
/// must not hide the status of the command before them.
constexpr SHELL_COMMAND_SET_ENTRY  kLevel1Commands[] = {
  { u"stall",  RunCommandStall,  FALSE, STR_HELP_STALL  },
  { u"for",    RunCommandFor,    FALSE, STR_HELP_FOR    },
  { u"goto",   RunCommandGoto,   FALSE, STR_HELP_GOTO   },
  { u"if",     RunCommandIf,     FALSE, STR_HELP_IF     },
  { u"shift",  RunCommandShift,  FALSE, STR_HELP_SHIFT  },
  { u"exit",   RunCommandExit,   TRUE,  STR_HELP_EXIT   },
  { u"else",   RunCommandElse,   FALSE, STR_HELP_ELSE   },
  { u"endif",  RunCommandEndif,  FALSE, STR_HELP_ENDIF  },
  { u"endfor", RunCommandEndfor, FALSE, STR_HELP_ENDFOR },
};

constexpr SHELL_COMMAND_SET  kLevel1Set = {
  &kShellLevel1PackageListGuid,
  kLevel1Commands,
  ARRAY_SIZE (kLevel1Commands),
  kLevel1SupportLevel,
  u"",
  Level1ManualName
};

} // namespace

EFI_HII_HANDLE  gShellLevel1HiiHandle = NULL;

CONST CHAR16 *
EFIAPI
Level1ManualName (
  VOID
  )
{
  return u"ShellCommands";
}

EFI_STATUS
ShellLevel1CommandsRegister (
  IN EFI_HANDLE  ImageHandle
  )
{
  return RegisterCommandSet (&kLevel1Set, gShellLevel1StringsBlob, ImageHandle, &gShellLevel1HiiHandle);
}

VOID
ShellLevel1CommandsUnregister (
  VOID
  )
{
  UnregisterCommandSet (&gShellLevel1HiiHandle);
}
