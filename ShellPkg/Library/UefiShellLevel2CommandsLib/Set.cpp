/** @file
  The "set" command: lists, shows, defines and deletes shell environment
  variables through the shell protocol, which owns their storage and
  refuses the read-only ones.
**/

#include <Library/BaseLib.h>

#include "UefiShellLevel2CommandsLib.h"

namespace {

// Carries out one form of set per call, picked from the flags and the number of positionals:
// delete with -d, list with no name, show with a name alone, define with a name and a value.
// Variables are read and written through gEfiShellProtocol, so CommandHandlerSetUp runs before
// anything else. All exits pass through Done, which frees the parsed arguments.
constexpr SHELL_OPTION_SPEC  kSetOptions[] = {
  { u"-d", OptionKindValue },
  { u"-v", OptionKindFlag  },
  { NULL,  OptionKindEnd   }
};

/// Prints every variable with its value; the protocol keeps the name list.
VOID
SetListAll (
  VOID
  )
{
  CONST CHAR16  *Name;

  // For the names a and long the steps are 2 and 5 characters, each landing past a terminator; the
  // empty string after the last name ends the walk.
  for (Name = gEfiShellProtocol->GetEnv (NULL); (Name != NULL) && (*Name != u'\0'); Name += StrLen (Name) + 1) {
    LEVEL2_PRINT (STR_SET_ENTRY, Name, gEfiShellProtocol->GetEnv (Name));
  }
}

} // namespace

SHELL_STATUS
EFIAPI
RunCommandSet (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
  LIST_LINK     *Arguments;
  CONST CHAR16  *Name;
  CONST CHAR16  *Value;
  BOOLEAN       Volatile;
  EFI_STATUS    EfiStatus;
  SHELL_STATUS  Status;

  CommandHandlerSetUp ();
  Arguments = NULL;
  Status    = Level2ParseArguments (kSetOptions, u"set", &Arguments);
  if (Status != SHELL_SUCCESS) {
    goto Done;
  }

  Volatile = ParamListHasFlag (Arguments, u"-v");
  Name     = ParamListGetPositional (Arguments, 1);
  Value    = ParamListGetPositional (Arguments, 2);
  // The value of -d is not a positional: set -d x passes, but in set -d x y the y lands in Name
  // and is refused.
  if ((ParamListGetPositional (Arguments, 3) != NULL) || (ParamListHasFlag (Arguments, u"-d") && (Name != NULL))) {
    LEVEL2_PRINT (STR_LEVEL2_TOO_MANY, u"set");
    Status = SHELL_INVALID_PARAMETER;
    goto Done;
  }

  if (ParamListHasFlag (Arguments, u"-d")) {
    Name = ParamListGetValue (Arguments, u"-d");
    if (Name == NULL) {
      LEVEL2_PRINT (STR_LEVEL2_MISSING_ARGUMENT, u"set", u"-d");
      Status = SHELL_INVALID_PARAMETER;
      goto Done;
    }

    //
    // An empty value deletes the variable.
    //
    if (EFI_ERROR (gEfiShellProtocol->SetEnv (Name, u"", Volatile))) {
      LEVEL2_PRINT (STR_SET_CANNOT_DELETE, u"set", Name);
      Status = SHELL_DEVICE_ERROR;
    }

    goto Done;
  }

  if (Name == NULL) {
    SetListAll ();
  } else if (Value == NULL) {
    if (gEfiShellProtocol->GetEnv (Name) != NULL) {
      LEVEL2_PRINT (STR_SET_ENTRY, Name, gEfiShellProtocol->GetEnv (Name));
    } else {
      // An undefined name is reported, yet Status stays SHELL_SUCCESS.
      LEVEL2_PRINT (STR_SET_NOT_DEFINED, u"set", Name);
    }
  } else {
    EfiStatus = gEfiShellProtocol->SetEnv (Name, Value, Volatile);
    if (EFI_ERROR (EfiStatus)) {
      LEVEL2_PRINT (STR_SET_CANNOT_SET, u"set", Name);
      // With a 64-bit EFI_STATUS the mask drops the error bit, bit 63, so EFI_INVALID_PARAMETER
      // becomes 2, SHELL_INVALID_PARAMETER.
      Status = (SHELL_STATUS)(EfiStatus & MAX_UINT32);
    }
  }

Done:
  ParamListFree (Arguments);
  return Status;
}
