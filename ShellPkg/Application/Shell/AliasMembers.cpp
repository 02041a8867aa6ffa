/** @file
  The shell protocol's alias members.  Aliases are firmware variables under
  the alias vendor GUID: the name is the alias in lower case, the data the
  command text with its terminator.
**/

#include "ShellProtocolMembers.h"

#include "ShellVariables.h"

#include <Guid/ShellAliasGuid.h>
#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/ShellCommandLib.h>
#include <Library/ShellLib.h>
#include <Library/UefiLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>

/// A new copy of Name with A..Z lowered (the variable name of an alias).
static CHAR16 *
AliasVariableName (
  IN CONST CHAR16  *Name
  )
{
  CHAR16  *Copy = (CHAR16 *)PoolAllocCopy (StrSize (Name), Name);

  if (Copy != NULL) {
    for (CHAR16 *Walker = Copy; *Walker != u'\0'; Walker++) {
      if ((*Walker >= u'A') && (*Walker <= u'Z')) {
        *Walker = (CHAR16)(*Walker - u'A' + u'a');
      }
    }
  }

  return Copy;
}

/// Every alias name followed by ';', in the store's order.
static CHAR16 *
AliasNameList (
  VOID
  )
{
  CHAR16      *Name          = NULL;
  UINTN       NameBufferSize = 0;
  CHAR16      *List          = NULL;
  UINTN       ListSize       = 0;
  EFI_GUID    Guid;
  EFI_STATUS  Status;

  while (!EFI_ERROR (Status = NextVariableName (&Name, &NameBufferSize, &Guid))) {
    if (CompareGuid (&Guid, &gShellAliasGuid) &&
        ((GrowAppend (&List, &ListSize, Name, 0) == NULL) || (GrowAppend (&List, &ListSize, u";", 0) == NULL)))
    {
      Status = EFI_OUT_OF_RESOURCES;
      break;
    }
  }

  if (Name != NULL) {
    PoolFree (Name);
  }

  //
  // A list cut short by a full pool would name too few aliases; the walk's
  // normal end is the store's "no more names".
  //
  if ((Status != EFI_NOT_FOUND) && (List != NULL)) {
    PoolFree (List);
    List = NULL;
  }

  return List;
}

CONST CHAR16 *
EFIAPI
GetAlias (
  IN  CONST CHAR16  *Alias OPTIONAL,
  OUT BOOLEAN       *Volatile OPTIONAL
  )
{
  if (Alias == NULL) {
    return (CONST CHAR16 *)TrackBufferToFree (AliasNameList ());
  }

  CHAR16  *VariableName = AliasVariableName (Alias);

  if (VariableName == NULL) {
    return NULL;
  }

  VOID        *Value = NULL;
  UINTN       Size   = 0;
  EFI_STATUS  Status = ReadVariableAlloc (VariableName, &gShellAliasGuid, &Value, &Size);

  if (!EFI_ERROR (Status) && !IsTerminatedWideValue (Value, Size)) {
    //
    // Another image may have written the variable without a terminator;
    // such a value is no command text.
    //
    PoolFree (Value);
    Value  = NULL;
    Status = EFI_NOT_FOUND;
  }

  if (!EFI_ERROR (Status) && (Volatile != NULL)) {
    UINT32  Attributes = 0;

    Size   = 0;
    Status = gRT->GetVariable (VariableName, &gShellAliasGuid, &Attributes, &Size, NULL);
    if ((Status == EFI_BUFFER_TOO_SMALL) || !EFI_ERROR (Status)) {
      *Volatile = (BOOLEAN)((Attributes & EFI_VARIABLE_NON_VOLATILE) == 0);
      Status    = EFI_SUCCESS;
    }
  }

  PoolFree (VariableName);
  if (EFI_ERROR (Status)) {
    if (Value != NULL) {
      PoolFree (Value);
    }

    return NULL;
  }

  return (CONST CHAR16 *)TrackBufferToFree (Value);
}

/// TRUE when the alias Name exists in the store.
static BOOLEAN
AliasExists (
  IN CONST CHAR16  *Name
  )
{
  CHAR16  *VariableName = AliasVariableName (Name);

  if (VariableName == NULL) {
    return FALSE;
  }

  UINTN       Size   = 0;
  EFI_STATUS  Status = gRT->GetVariable (VariableName, &gShellAliasGuid, NULL, &Size, NULL);

  PoolFree (VariableName);
  return (BOOLEAN)((Status == EFI_BUFFER_TOO_SMALL) || !EFI_ERROR (Status));
}

EFI_STATUS
EFIAPI
SetAlias (
  IN CONST CHAR16  *Command,
  IN CONST CHAR16  *Alias OPTIONAL,
  IN BOOLEAN       Replace,
  IN BOOLEAN       Volatile
  )
{
  CONST CHAR16  *Defined = (Alias != NULL) ? Alias : Command;

  if ((Defined != NULL) && IsBuiltInAlias (Defined)) {
    return EFI_ACCESS_DENIED;
  }

  if ((Command == NULL) || (Command[0] == u'\0')) {
    return EFI_INVALID_PARAMETER;
  }

  if (!Replace && AliasExists (Defined)) {
    return EFI_ACCESS_DENIED;
  }

  return StoreAliasVariable (Command, Alias, Volatile);
}

EFI_STATUS
StoreAliasVariable (
  IN CONST CHAR16  *Command,
  IN CONST CHAR16  *Alias OPTIONAL,
  IN BOOLEAN       Volatile
  )
{
  if (Command == NULL) {
    return EFI_INVALID_PARAMETER;
  }

  CHAR16  *VariableName = AliasVariableName ((Alias != NULL) ? Alias : Command);

  if (VariableName == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }

  UINT32      Attributes = Volatile ? EFI_VARIABLE_BOOTSERVICE_ACCESS :
                           (EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS);
  EFI_STATUS  Status;

  if (Alias == NULL) {
    Status = gRT->SetVariable (VariableName, &gShellAliasGuid, 0, 0, NULL);
  } else {
    //
    // An existing alias of the other kind (volatile or not) must go first:
    // the store refuses a write that changes a variable's attributes.
    //
    gRT->SetVariable (VariableName, &gShellAliasGuid, 0, 0, NULL);
    Status = gRT->SetVariable (VariableName, &gShellAliasGuid, Attributes, StrSize (Command), (VOID *)Command);
  }

  PoolFree (VariableName);
  return Status;
}
