/** @file
  Registration of the console and utility command set: its string package,
  then its commands, then the built-in alias "cat" for type.
**/

#include <Library/ShellLevel3CommandsLib.h>

#include "UefiShellLevel3CommandsLib.h"

namespace {

/// The package list of the set's strings.
constexpr EFI_GUID  kShellLevel3PackageListGuid = {
  0x4344558D, 0x4EF9, 0x4725, { 0xB1, 0xE4, 0x33, 0x76, 0xE8, 0xD6, 0x97, 0x4F }
};

constexpr UINT32  kLevel3SupportLevel = 3;

/// echo leaves "lasterror" alone, so that a script can print it.
constexpr SHELL_COMMAND_SET_ENTRY  kLevel3Commands[] = {
  { u"type",   RunCommandType,   TRUE,  STR_HELP_TYPE   },
  { u"touch",  RunCommandTouch,  TRUE,  STR_HELP_TOUCH  },
  { u"ver",    RunCommandVer,    TRUE,  STR_HELP_VER    },
  { u"alias",  RunCommandAlias,  TRUE,  STR_HELP_ALIAS  },
  { u"cls",    RunCommandCls,    TRUE,  STR_HELP_CLS    },
  { u"echo",   RunCommandEcho,   FALSE, STR_HELP_ECHO   },
  { u"pause",  RunCommandPause,  TRUE,  STR_HELP_PAUSE  },
  { u"getmtc", RunCommandGetMtc, TRUE,  STR_HELP_GETMTC },
  { u"help",   RunCommandHelp,   TRUE,  STR_HELP_HELP   },
};

constexpr SHELL_COMMAND_SET  kLevel3Set = {
  &kShellLevel3PackageListGuid,
  kLevel3Commands,
  ARRAY_SIZE (kLevel3Commands),
  kLevel3SupportLevel,
  u"",
  Level3ManualName
};

} // namespace

EFI_HII_HANDLE  gShellLevel3HiiHandle = NULL;

CONST CHAR16 *
EFIAPI
Level3ManualName (
  VOID
  )
{
  return u"ShellCommands";
}

EFI_STATUS
ShellLevel3CommandsRegister (
  IN EFI_HANDLE  ImageHandle
  )
{
  EFI_STATUS  Status;

  Status = RegisterCommandSet (&kLevel3Set, gShellLevel3StringsBlob, ImageHandle, &gShellLevel3HiiHandle);
  if (!EFI_ERROR (Status)) {
    Status = AddAliasEntry (u"type", u"cat");
  }

  return Status;
}

VOID
ShellLevel3CommandsUnregister (
  VOID
  )
{
  UnregisterCommandSet (&gShellLevel3HiiHandle);
}
