/** @file
  The "alias" command: lists, shows, defines and deletes command aliases
  through the shell's alias members, which keep them (as UEFI variables,
  kept across resets unless volatile).
**/

#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/MemoryAllocationLib.h>

#include "UefiShellLevel3CommandsLib.h"

namespace {

// Runs one alias request per invocation: flags and the number of positional arguments decide
// whether aliases are listed, one is shown, or one is defined or deleted. Every read goes through
// GetAlias and every change through SetAlias of the shell protocol, so no alias state is held
// here. Listing splits the names the shell returns and prints each by the same routine that shows
// a single alias. Definitions and deletions share one routine that turns the protocol's status
// into a message and a shell status.
constexpr SHELL_OPTION_SPEC  kAliasOptions[] = {
  { u"-v", OptionKindFlag  },
  { u"-d", OptionKindValue },
  { NULL,  OptionKindEnd   }
};

/// Prints every alias of the ';'-separated list Names.  An alias that
/// vanished since the list was made is reported and passed over.
SHELL_STATUS
PrintAliasList (
  IN CONST CHAR16  *Names
  )
{
  CHAR16        *Copy;
  CHAR16        *Name;
  CHAR16        *End;

  // The split writes terminators over the separators, so it works on a private copy of the
  // constant list.
  Copy = static_cast<CHAR16 *>(PoolAllocCopy (StrSize (Names), Names));
  if (Copy == NULL) {
    return SHELL_OUT_OF_RESOURCES;
  }

  for (Name = Copy; *Name != u'\0'; Name = End) {
    for (End = Name; (*End != u'\0') && (*End != u';'); End++) {
    }

    // Stepping past the ';' makes End the start of the next name; at the final terminator End
    // stays put, which ends the outer loop. "a;b" gives "a", then "b".
    if (*End == u';') {
      *End++ = u'\0';
    }

    // Empty pieces, as in "a;;b", are skipped.
    if (*Name != u'\0') {
      PrintOneAlias (Name);
    }
  }

  PoolFree (Copy);
  return SHELL_SUCCESS;
}

/// A copy of Text without the double quotes that enclose all of it.
CHAR16 *
CopyCommandText (
  IN CONST CHAR16  *Text
  )
{
  CHAR16  *Copy;
  UINTN   Length;

  Copy = static_cast<CHAR16 *>(PoolAllocCopy (StrSize (Text), Text));
  if (Copy == NULL) {
    return NULL;
  }

  Length = StrLen (Copy);
  // The length test keeps a lone quote from counting as both the opening and the closing one.
  if ((Length >= 2) && (Copy[0] == u'"') && (Copy[Length - 1] == u'"')) {
    Copy[Length - 1] = u'\0';
    // Moves the text and its new terminator down one place: for "ab" in quotes, Length is 4 and
    // three characters move.
    CopyBytes (Copy, Copy + 1, (Length - 1) * sizeof (CHAR16));
  }

  return Copy;
}

} // namespace

SHELL_STATUS
PrintOneAlias (
  IN CONST CHAR16  *Name
  )
{
  CONST CHAR16  *Command;
  BOOLEAN       Volatile;

  Volatile = FALSE;
  Command  = gEfiShellProtocol->GetAlias (Name, &Volatile);
  if (Command == NULL) {
    LEVEL3_PRINT (STR_LEVEL3_INVALID_ARGUMENT, u"alias", Name);
    return SHELL_INVALID_PARAMETER;
  }

  // The star marks a volatile alias, but a built-in one gets a blank whatever Volatile says.
  LEVEL3_PRINT (STR_LEVEL3_ALIAS_LINE, (!IsBuiltInAlias (Name) && Volatile) ? u'*' : u' ', Name, Command);
  return SHELL_SUCCESS;
}

// With a null Alias, Command is the name of the alias to delete, not a command text.
SHELL_STATUS
SetAliasChecked (
  IN CONST CHAR16  *Command,
  IN CONST CHAR16  *Alias OPTIONAL,
  IN BOOLEAN       Replace,
  IN BOOLEAN       Volatile
  )
{
  EFI_STATUS  Status;

  Status = gEfiShellProtocol->SetAlias (Command, Alias, Replace, Volatile);
  if (Status == EFI_ACCESS_DENIED) {
    LEVEL3_PRINT (STR_LEVEL3_ACCESS_DENIED, u"alias");
    return SHELL_ACCESS_DENIED;
  }

  if (Status == EFI_NOT_FOUND) {
    LEVEL3_PRINT (STR_LEVEL3_DOES_NOT_EXIST, u"alias", Command);
    return SHELL_NOT_FOUND;
  }

  if (EFI_ERROR (Status)) {
    LEVEL3_PRINT (STR_LEVEL3_STATUS, u"alias", Status);
    return SHELL_DEVICE_ERROR;
  }

  return SHELL_SUCCESS;
}

SHELL_STATUS
EFIAPI
RunCommandAlias (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
  LIST_LINK     *Arguments;
  CONST CHAR16  *Name;
  CONST CHAR16  *Names;
  CONST CHAR16  *Deleted;
  CHAR16        *Command;
  UINTN         Count;
  SHELL_STATUS  Status;

  CommandHandlerSetUp ();
  Status = Level3ParseArguments (kAliasOptions, FALSE, u"alias", &Arguments);
  if (Status != SHELL_SUCCESS) {
    return Status;
  }

  // The count includes the command's own name at position 0, so "alias x y" counts 3.
  Count   = ParamListCountPositional (Arguments);
  Name    = ParamListGetPositional (Arguments, 1);
  Command = NULL;
  if (Count > 2) {
    Command = CopyCommandText (ParamListGetPositional (Arguments, 2));
    if (Command == NULL) {
      ParamListFree (Arguments);
      return SHELL_OUT_OF_RESOURCES;
    }
  }

  if (ParamListHasFlag (Arguments, u"-d")) {
    Deleted = ParamListGetValue (Arguments, u"-d");
    if (ParamListHasFlag (Arguments, u"-v") || (Count > 1)) {
      LEVEL3_PRINT (STR_LEVEL3_TOO_MANY, u"alias");
      Status = SHELL_INVALID_PARAMETER;
    } else if (Deleted == NULL) {
      LEVEL3_PRINT (STR_LEVEL3_TOO_FEW, u"alias");
      Status = SHELL_INVALID_PARAMETER;
    } else {
      Status = SetAliasChecked (Deleted, NULL, TRUE, FALSE);
    }
  } else if (Count > 3) {
    LEVEL3_PRINT (STR_LEVEL3_TOO_MANY, u"alias");
    Status = SHELL_INVALID_PARAMETER;
  } else if (ParamListHasFlag (Arguments, u"-v")) {
    if (Count < 3) {
      LEVEL3_PRINT (STR_LEVEL3_TOO_FEW, u"alias");
      Status = SHELL_INVALID_PARAMETER;
    } else {
      // Command is set here, since a count of 3 or more made the copy above.
      Status = SetAliasChecked (Command, Name, FALSE, TRUE);
    }
  } else if (Count == 3) {
    Status = SetAliasChecked (Command, Name, FALSE, FALSE);
  } else if (Count == 2) {
    Status = PrintOneAlias (Name);
  } else {
    Names = gEfiShellProtocol->GetAlias (NULL, NULL);
    // Without a list, Status keeps the success from parsing and nothing is printed.
    if (Names != NULL) {
      Status = PrintAliasList (Names);
    }
  }

  if (Command != NULL) {
    PoolFree (Command);
  }

  ParamListFree (Arguments);
  return Status;
}
