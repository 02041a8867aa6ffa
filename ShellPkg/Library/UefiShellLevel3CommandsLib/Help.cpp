/** @file
  The "help" command: lists the commands with their one-line descriptions,
  prints sections of a command's manual, and explains the special
  characters of command lines.
**/

#include <Library/BaseLib.h>
#include <Library/HiiLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiBootServicesTableLib.h>

#include "UefiShellLevel3CommandsLib.h"

namespace {

/// "-?" reaches help itself: the dispatcher turns "cmd -?" into
/// "help cmd -?", and "help -?" asks for the help of help.
constexpr SHELL_OPTION_SPEC  kHelpOptions[] = {
  { u"-usage",   OptionKindFlag       },
  { u"-section", OptionKindRestOfLine },
  { u"-verbose", OptionKindFlag       },
  { u"-v",       OptionKindFlag       },
  { u"-?",       OptionKindFlag       },
  { NULL,        OptionKindEnd        }
};

constexpr CONST CHAR16  kHelpDefaultSections[] = u"NAME,SYNOPSIS,OPTIONS,DESCRIPTION,EXAMPLES";
constexpr CONST CHAR16  kHelpUsageSections[]   = u"NAME,SYNOPSIS";

/// What help prints and for which topic.
typedef struct {
  CONST CHAR16    *Topic;
  CONST CHAR16    *Sections;       ///< null for all of them
  BOOLEAN         WithCommandName; ///< one-line entries
} HELP_REQUEST;

/// Parses help's own arguments; it cannot use the sets' parser, which
/// refuses "-?".
SHELL_STATUS
HelpParseArguments (
  OUT LIST_LINK  **Arguments
  )
{
  CHAR16      *Problem;
  EFI_STATUS  Status;

  Problem = NULL;
  Status  = ShellLibParseArguments (kHelpOptions, Arguments, &Problem, TRUE, FALSE);
  if (Status == EFI_VOLUME_CORRUPTED) {
    LEVEL3_PRINT (STR_LEVEL3_UNKNOWN_FLAG, u"help", Problem);
    PoolFree (Problem);
    return SHELL_INVALID_PARAMETER;
  }

  return EFI_ERROR (Status) ? SHELL_OUT_OF_RESOURCES : SHELL_SUCCESS;
}

/// The names of every registered and every dynamic command, sorted.
EFI_STATUS
CollectCommandNames (
  OUT CHAR16  **Names
  )
{
  CONST LIST_LINK                     *Registry;
  LIST_LINK                           *Link;
  EFI_HANDLE                          *Handles;
  UINTN                               HandleCount;
  UINTN                               Index;
  UINTN                               Size;
  EFI_SHELL_DYNAMIC_COMMAND_PROTOCOL  *Dynamic;
  EFI_STATUS                          Status;

  *Names   = NULL;
  Size     = 0;
  Status   = EFI_SUCCESS;
  Registry = CommandRegistryList ();
  for (Link = GetFirstNode (Registry); !EFI_ERROR (Status) && !ListIsHead (Registry, Link);
       Link = ListNext (Registry, Link))
  {
    Status = InsertSortedName (&Size, BASE_CR (Link, SHELL_COMMAND_RECORD, Link)->CommandString, Names);
  }

  Handles     = NULL;
  HandleCount = 0;
  if (!EFI_ERROR (Status) &&
      !EFI_ERROR (gBS->LocateHandleBuffer (ByProtocol, &gEfiShellDynamicCommandProtocolGuid, NULL, &HandleCount,
                                           &Handles)))
  {
    for (Index = 0; !EFI_ERROR (Status) && (Index < HandleCount); Index++) {
      if (!EFI_ERROR (gBS->HandleProtocol (Handles[Index], &gEfiShellDynamicCommandProtocolGuid, (VOID **)&Dynamic))) {
        Status = InsertSortedName (&Size, Dynamic->CommandName, Names);
      }
    }

    gBS->FreePool (Handles);
  }

  if (EFI_ERROR (Status) && (*Names != NULL)) {
    PoolFree (*Names);
    *Names = NULL;
  }

  return Status;
}

/// TRUE when Name is what Topic asks for: Topic as a pattern, or the
/// command an alias named Topic stands for.
BOOLEAN
NameIsSelected (
  IN CONST CHAR16  *Name,
  IN CONST CHAR16  *Topic,
  IN CONST CHAR16  *AliasCommand OPTIONAL
  )
{
  EFI_UNICODE_COLLATION_PROTOCOL  *Collation = CommandLibCollation ();

  return (BOOLEAN)(Collation->MetaiMatch (Collation, const_cast<CHAR16 *>(Name), const_cast<CHAR16 *>(Topic)) ||
                   ((AliasCommand != NULL) &&
                    Collation->MetaiMatch (Collation, const_cast<CHAR16 *>(Name), const_cast<CHAR16 *>(AliasCommand))));
}

/// Reports that the help of Name could not be printed (Status says why).
VOID
ReportMissingHelp (
  IN CONST CHAR16  *Name,
  IN EFI_STATUS    Status
  )
{
  LEVEL3_PRINT ((Status == EFI_DEVICE_ERROR) ? STR_LEVEL3_HELP_BAD_FORMAT : STR_LEVEL3_HELP_NOT_FOUND, Name);
}

/// Prints the help of every command that Request's topic selects.
SHELL_STATUS
PrintSelectedHelp (
  IN CONST HELP_REQUEST  *Request
  )
{
  CHAR16        *Names;
  CONST CHAR16  *Name;
  CONST CHAR16  *AliasCommand;
  BOOLEAN       Found;
  EFI_STATUS    Status;

  if (EFI_ERROR (CollectCommandNames (&Names))) {
    return SHELL_OUT_OF_RESOURCES;
  }

  AliasCommand = gEfiShellProtocol->GetAlias (Request->Topic, NULL);
  Found        = FALSE;
  for (Name = Names; (Name != NULL) && (*Name != u'\0') && !LibExecutionBreakPending (); Name += StrLen (Name) + 1) {
    if (!NameIsSelected (Name, Request->Topic, AliasCommand)) {
      continue;
    }

    // The registry and the dynamic commands are both in the list, and the
    // shell's help text covers both, so one try per name is enough.
    Status = PrintCommandHelp (Name, Request->Sections, Request->WithCommandName);
    if (!EFI_ERROR (Status)) {
      Found = TRUE;
    } else {
      ReportMissingHelp (Name, Status);
    }
  }

  if (Names != NULL) {
    PoolFree (Names);
  }

  if (Found) {
    return SHELL_SUCCESS;
  }

  // A command that is not registered may still have a manual file.
  Status = PrintCommandHelp (Request->Topic, Request->Sections, FALSE);
  if (EFI_ERROR (Status)) {
    ReportMissingHelp (Request->Topic, Status);
    return SHELL_NOT_FOUND;
  }

  return SHELL_SUCCESS;
}

/// Prints the special characters of command lines.
SHELL_STATUS
PrintSpecialCharacters (
  VOID
  )
{
  CHAR16  *Text;

  // The text holds '%' and is printed as it stands, not as a format.
  Text = HiiFetchString (gShellLevel3HiiHandle, STR_LEVEL3_HELP_SPECIAL_TEXT, NULL);
  if (Text == NULL) {
    return SHELL_OUT_OF_RESOURCES;
  }

  LEVEL3_PRINT (STR_LEVEL3_HELP_SPECIAL_HEADING);
  PrintAtWithCodes (SHELL_PRINT_AT_CURSOR, SHELL_PRINT_AT_CURSOR, u"%s", Text);
  PoolFree (Text);
  return SHELL_SUCCESS;
}

} // namespace

SHELL_STATUS
EFIAPI
RunCommandHelp (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
  LIST_LINK     *Arguments;
  HELP_REQUEST  Request;
  BOOLEAN       Usage;
  BOOLEAN       Verbose;
  CONST CHAR16  *Section;
  SHELL_STATUS  Status;

  CommandHandlerSetUp ();
  Status = HelpParseArguments (&Arguments);
  if (Status != SHELL_SUCCESS) {
    return Status;
  }

  Usage   = ParamListHasFlag (Arguments, u"-usage");
  Verbose = (BOOLEAN)(ParamListHasFlag (Arguments, u"-verbose") || ParamListHasFlag (Arguments, u"-v"));
  Section = ParamListGetValue (Arguments, u"-section");
  if (Usage && Verbose && ParamListHasFlag (Arguments, u"-section")) {
    LEVEL3_PRINT (STR_LEVEL3_PARAMETERS_CONFLICT, u"help");
    Status = SHELL_INVALID_PARAMETER;
  } else if (ParamListCountPositional (Arguments) > 2) {
    LEVEL3_PRINT (STR_LEVEL3_TOO_MANY, u"help");
    Status = SHELL_INVALID_PARAMETER;
  }

  if (Status == SHELL_SUCCESS) {
    Request.Topic           = ParamListGetPositional (Arguments, 1);
    Request.WithCommandName = FALSE;
    if (Section != NULL) {
      Request.Sections = Section;
    } else if (Usage) {
      Request.Sections = kHelpUsageSections;
    } else if (Verbose) {
      Request.Sections = NULL;
    } else {
      Request.Sections = kHelpDefaultSections;
    }

    if ((Request.Topic == NULL) && ParamListHasFlag (Arguments, u"-?")) {
      Request.Topic = u"help";
    } else if (Request.Topic == NULL) {
      Request.Topic           = u"*";
      Request.Sections        = u"NAME";
      Request.WithCommandName = TRUE;
    }

    if (CommandLibNameCompare (Request.Topic, u"special") == 0) {
      Status = PrintSpecialCharacters ();
    } else {
      Status = PrintSelectedHelp (&Request);
      if ((Status == SHELL_SUCCESS) && Request.WithCommandName) {
        LEVEL3_PRINT (STR_LEVEL3_HELP_USAGE);
      }
    }
  }

  ParamListFree (Arguments);
  return Status;
}
