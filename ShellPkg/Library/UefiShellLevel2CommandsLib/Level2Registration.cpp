/** @file
  Registration of the files and mappings command set: its string package,
  then its commands, then the built-in aliases that stand for them.
**/

#include <Library/ShellLevel2CommandsLib.h>

#include "UefiShellLevel2CommandsLib.h"

namespace {

/// The package list of the set's strings.
constexpr EFI_GUID  kShellLevel2PackageListGuid = {
  0xF95A7CCC, 0x4C55, 0x4426, { 0xA7, 0xB4, 0xDC, 0x89, 0x61, 0x95, 0x0B, 0xAE }
};

constexpr UINT32  kLevel2SupportLevel = 2;

/// Every command of the set sets "lasterror" except set, so that a script
/// can keep the status of the command before it.
constexpr SHELL_COMMAND_SET_ENTRY  kLevel2Commands[] = {
  { u"attrib", RunCommandAttrib, TRUE, STR_HELP_ATTRIB },
  { u"cd",     RunCommandCd,     TRUE, STR_HELP_CD     },
  { u"cp",     RunCommandCp,     TRUE, STR_HELP_CP     },
  { u"mkdir",  RunCommandMkdir,  TRUE, STR_HELP_MKDIR  },
  { u"mv",     RunCommandMv,     TRUE, STR_HELP_MV     },
  { u"ls",     RunCommandLs,     TRUE, STR_HELP_LS     },
  { u"rm",     RunCommandRm,     TRUE, STR_HELP_RM     },
  { u"vol",    RunCommandVol,    TRUE, STR_HELP_VOL    },
  // parse, set, map, date, time, timezone, reset, load
  { u"parse",    RunCommandParse,    TRUE,  STR_HELP_PARSE    },
  { u"set",      RunCommandSet,      FALSE, STR_HELP_SET      },
  { u"map",      RunCommandMap,      TRUE,  STR_HELP_MAP      },
  { u"date",     RunCommandDate,     TRUE,  STR_HELP_DATE     },
  { u"time",     RunCommandTime,     TRUE,  STR_HELP_TIME     },
  { u"timezone", RunCommandTimezone, TRUE,  STR_HELP_TIMEZONE },
  { u"reset",    RunCommandReset,    TRUE,  STR_HELP_RESET    },
  { u"load",     RunCommandLoad,     TRUE,  STR_HELP_LOAD     },
};

constexpr SHELL_COMMAND_SET  kLevel2Set = {
  &kShellLevel2PackageListGuid,
  kLevel2Commands,
  ARRAY_SIZE (kLevel2Commands),
  kLevel2SupportLevel,
  u"",
  Level2ManualName
};

/// A built-in alias of the set: Alias stands for Command.
struct LEVEL2_ALIAS {
  CONST CHAR16    *Alias;
  CONST CHAR16    *Command;
};

constexpr LEVEL2_ALIAS  kLevel2Aliases[] = {
  { u"del",  u"rm"    },
  { u"dir",  u"ls"    },
  { u"copy", u"cp"    },
  { u"md",   u"mkdir" },
  { u"cd..", u"cd .." },
  { u"cd\\", u"cd \\" },
  { u"ren",  u"mv"    },
  { u"move", u"mv"    },
  // map
  { u"mount", u"map"  },
};

} // namespace

EFI_HII_HANDLE  gShellLevel2HiiHandle = NULL;

CONST CHAR16 *
EFIAPI
Level2ManualName (
  VOID
  )
{
  return u"ShellCommands";
}

EFI_STATUS
ShellLevel2CommandsRegister (
  IN EFI_HANDLE  ImageHandle
  )
{
  EFI_STATUS  Status;
  UINTN       Index;

  Status = RegisterCommandSet (&kLevel2Set, gShellLevel2StringsBlob, ImageHandle, &gShellLevel2HiiHandle);
  for (Index = 0; !EFI_ERROR (Status) && (Index < ARRAY_SIZE (kLevel2Aliases)); Index++) {
    Status = AddAliasEntry (kLevel2Aliases[Index].Command, kLevel2Aliases[Index].Alias);
  }

  return Status;
}

VOID
ShellLevel2CommandsUnregister (
  VOID
  )
{
  UnregisterCommandSet (&gShellLevel2HiiHandle);
}
