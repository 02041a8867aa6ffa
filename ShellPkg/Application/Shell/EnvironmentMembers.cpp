/** @file
  The shell protocol's variable members: reading a shell variable (or the
  list of all names), setting one through the read-only check, and the
  internal setter that keeps the store and the cache in step.
**/

#include "ShellProtocolMembers.h"

#include "Shell.h"
#include "ShellVariables.h"

#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/MemoryAllocationLib.h>

/// Variables that only the shell itself sets.
static constexpr CONST CHAR16  *kReadOnlyVariables[] = {
  u"cwd", u"lasterror", u"profiles", u"uefishellsupport", u"uefishellversion", u"uefiversion"
};

/// Every cached name, each terminated, then one more NUL.
static CHAR16 *
CachedNameList (
  VOID
  )
{
  UINTN   Size = sizeof (CHAR16);
  CHAR16  *List;
  CHAR16  *Walker;

  for (LIST_LINK *Link = GetFirstNode (&mShellVarCache); !ListIsHead (&mShellVarCache, Link); Link = ListNext (&mShellVarCache, Link)) {
    Size += StrSize (BASE_CR (Link, SHELL_VAR_NODE, Link)->Key);
  }

  List = (CHAR16 *)PoolAllocZeroed (Size);
  if (List == NULL) {
    return NULL;
  }

  Walker = List;
  for (LIST_LINK *Link = GetFirstNode (&mShellVarCache); !ListIsHead (&mShellVarCache, Link); Link = ListNext (&mShellVarCache, Link)) {
    CONST CHAR16  *Key = BASE_CR (Link, SHELL_VAR_NODE, Link)->Key;

    CopyBytes (Walker, Key, StrSize (Key));
    Walker += StrLen (Key) + 1;
  }

  return List;
}

CONST CHAR16 *
EFIAPI
GetEnvEx (
  IN  CONST CHAR16  *Name OPTIONAL,
  OUT UINT32        *Attributes OPTIONAL
  )
{
  if (Name == NULL) {
    return (CONST CHAR16 *)TrackBufferToFree (CachedNameList ());
  }

  SHELL_VAR_NODE  *Node = FindCachedShellVar (Name);

  if (Node != NULL) {
    if (Attributes != NULL) {
      *Attributes = Node->Attributes;
    }

    return (CONST CHAR16 *)TrackBufferToFree (PoolAllocCopy (StrSize (Node->Value), Node->Value));
  }

  //
  // Another image (a nested shell, a program) may have set the variable in
  // the store; finding it there means the cache is behind, so it is
  // reloaded as a whole.
  //
  CHAR16      *Value         = NULL;
  UINT32      ReadAttributes = 0;
  EFI_STATUS  Status         = ReadShellVarFromStore (Name, &Value, NULL, &ReadAttributes);

  if (EFI_ERROR (Status)) {
    return NULL;
  }

  ReloadShellVarCache ();
  if (Attributes != NULL) {
    *Attributes = ReadAttributes;
  }

  return (CONST CHAR16 *)TrackBufferToFree (Value);
}

CONST CHAR16 *
EFIAPI
GetEnv (
  IN CONST CHAR16  *Name OPTIONAL
  )
{
  return GetEnvEx (Name, NULL);
}

EFI_STATUS
EFIAPI
SetEnv (
  IN CONST CHAR16  *Name,
  IN CONST CHAR16  *Value,
  IN BOOLEAN       Volatile
  )
{
  if ((Name == NULL) || (Name[0] == u'\0')) {
    return EFI_INVALID_PARAMETER;
  }

  for (CONST CHAR16 *ReadOnly : kReadOnlyVariables) {
    if (WideStrCompare (Name, ReadOnly) == 0) {
      return EFI_INVALID_PARAMETER;
    }
  }

  if ((WideStrCompare (Name, u"nonesting") == 0) &&
      ((ShellInfoObject.ShellInitSettings.Options & SHELL_OPTION_NONEST) == 0))
  {
    return EFI_INVALID_PARAMETER;
  }

  return SetShellVariable (Name, Value, Volatile);
}

EFI_STATUS
SetShellVariable (
  IN CONST CHAR16  *Name,
  IN CONST CHAR16  *Value OPTIONAL,
  IN BOOLEAN       Volatile
  )
{
  EFI_STATUS  Status;

  if (Name == NULL) {
    return EFI_INVALID_PARAMETER;
  }

  if ((Value == NULL) || (Value[0] == u'\0')) {
    Status = StoreShellVar (Name, 0, 0, NULL);
    if (!EFI_ERROR (Status) || (Status == EFI_NOT_FOUND)) {
      UncacheShellVar (Name);
    }

    return Status;
  }

  //
  // The old value is deleted first, because the store refuses a write that
  // changes a variable's attributes (volatile to non-volatile or back).  It
  // is kept here so that a refused write can put it back: a failing "set"
  // must not lose the variable it was meant to change.
  //
  UINT32      Attributes    = Volatile ? SHELL_VAR_VOLATILE_ATTRIBUTES : SHELL_VAR_NONVOLATILE_ATTRIBUTES;
  CHAR16      *OldValue     = NULL;
  UINTN       OldSize       = 0;
  UINT32      OldAttributes = 0;
  EFI_STATUS  OldStatus     = ReadShellVarFromStore (Name, &OldValue, &OldSize, &OldAttributes);

  if (EFI_ERROR (OldStatus) && (OldStatus != EFI_NOT_FOUND)) {
    return OldStatus;
  }

  if (OldValue != NULL) {
    StoreShellVar (Name, 0, 0, NULL);
  }

  Status = CacheShellVar (Name, Value, StrSize (Value), Attributes);
  if (!EFI_ERROR (Status)) {
    Status = StoreShellVar (Name, Attributes, StrSize (Value) - sizeof (CHAR16), Value);
  }

  if (EFI_ERROR (Status)) {
    UncacheShellVar (Name);
    if (OldValue != NULL) {
      if (EFI_ERROR (StoreShellVar (Name, OldAttributes, OldSize, OldValue))) {
        DEBUG ((DEBUG_ERROR, "shell variable %s lost its old value\n", Name));
      } else {
        CacheShellVar (Name, OldValue, OldSize + sizeof (CHAR16), OldAttributes);
      }
    }
  }

  if (OldValue != NULL) {
    PoolFree (OldValue);
  }

  return Status;
}
