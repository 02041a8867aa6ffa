/** @file
  What the command sets share: registering a set's commands from its
  table, and what every built-in command does before its own work
  (binding the shell library to the running shell, choosing the collation,
  and parsing its arguments against its option table).
**/

#include <Library/DebugLib.h>
#include <Library/HiiLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/ShellPrintLib.h>

#include "UefiShellCommandLibInternal.h"

VOID
CommandHandlerSetUp (
  VOID
  )
{
  EFI_STATUS  Status;

  Status = ShellLibReinitialize ();
  ASSERT_EFI_ERROR (Status);
  Status = PickCollationForLanguage ();
  ASSERT_EFI_ERROR (Status);
}

SHELL_STATUS
CommandParseArguments (
  IN  CONST SHELL_OPTION_SPEC  *Table,
  IN  BOOLEAN                  AllowNumbers,
  IN  CONST CHAR16             *CommandName,
  IN  EFI_HII_HANDLE           HiiHandle,
  IN  EFI_STRING_ID            UnknownFlagId,
  OUT LIST_LINK                **List
  )
{
  EFI_STATUS  Status;
  CHAR16      *Problem;

  Problem = NULL;
  Status  = ShellLibParseArguments (Table, List, &Problem, TRUE, AllowNumbers);
  if (Status == EFI_VOLUME_CORRUPTED) {
    PrintHiiAt (SHELL_PRINT_AT_CURSOR, SHELL_PRINT_AT_CURSOR, NULL, UnknownFlagId, HiiHandle, CommandName, Problem);
    PoolFree (Problem);
    return SHELL_INVALID_PARAMETER;
  }

  // The parser fails otherwise only when the pool is exhausted.
  ASSERT_EFI_ERROR (Status);
  if (EFI_ERROR (Status)) {
    return SHELL_OUT_OF_RESOURCES;
  }

  // The dispatcher turns "-?" into a help request before any handler runs.
  ASSERT (!ParamListHasFlag (*List, u"-?"));
  return SHELL_SUCCESS;
}

EFI_STATUS
RegisterCommandSet (
  IN  CONST SHELL_COMMAND_SET  *Set,
  IN  CONST UINT8              *StringsBlob,
  IN  EFI_HANDLE               ImageHandle,
  OUT EFI_HII_HANDLE           *HiiHandle
  )
{
  EFI_STATUS  Status;
  UINTN       Index;

  *HiiHandle = HiiRegisterPackages (Set->PackageListGuid, ImageHandle, StringsBlob, NULL);
  if (*HiiHandle == NULL) {
    return EFI_DEVICE_ERROR;
  }

  for (Index = 0; Index < Set->CommandCount; Index++) {
    Status = AddCommandEntry (
               Set->Commands[Index].Name,
               Set->Commands[Index].Handler,
               Set->ManualNameCallback,
               Set->SupportLevel,
               Set->ProfileName,
               Set->Commands[Index].AffectsLastError,
               *HiiHandle,
               Set->Commands[Index].HelpStringId
               );
    if (EFI_ERROR (Status)) {
      return Status;
    }
  }

  return EFI_SUCCESS;
}

VOID
UnregisterCommandSet (
  IN OUT EFI_HII_HANDLE  *HiiHandle
  )
{
  if (*HiiHandle != NULL) {
    HiiUnregisterPackages (*HiiHandle);
    *HiiHandle = NULL;
  }
}
