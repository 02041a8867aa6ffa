/** @file
  Shell variables as firmware variables: reading the attributes of one,
  loading all of them into a list, and replacing the whole set (what a
  command run with its own environment does).
**/

#include "ShellVariables.h"

#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>

/// First size of the name buffer of a variable walk.
static constexpr UINTN  kFirstNameBufferSize = 128;

/// First size of a value buffer; the extra character allocated with it
/// keeps a full buffer terminated.
static constexpr UINTN  kFirstValueBufferSize = 1024;

EFI_STATUS
IsShellVarVolatile (
  IN  CONST CHAR16  *Name,
  OUT BOOLEAN       *Volatile
  )
{
  UINT32      Attributes = 0;
  CHAR16      *Value     = NULL;
  EFI_STATUS  Status;

  ASSERT (Volatile != NULL);

  Status = ReadShellVarFromStore (Name, &Value, NULL, &Attributes);
  if (Status == EFI_NOT_FOUND) {
    *Volatile = TRUE;
    return EFI_SUCCESS;
  }

  if (EFI_ERROR (Status)) {
    return Status;
  }

  PoolFree (Value);
  *Volatile = (BOOLEAN)((Attributes & EFI_VARIABLE_NON_VOLATILE) == 0);
  return EFI_SUCCESS;
}

EFI_STATUS
ReadShellVarFromStore (
  IN  CONST CHAR16  *Name,
  OUT CHAR16        **Value,
  OUT UINTN         *Size OPTIONAL,
  OUT UINT32        *Attributes OPTIONAL
  )
{
  UINT32      ReadAttributes = 0;
  UINTN       BufferSize     = kFirstValueBufferSize;
  UINTN       ReadSize;
  CHAR16      *Buffer;
  EFI_STATUS  Status;

  ASSERT (Name != NULL);
  ASSERT (Value != NULL);
  *Value = NULL;

  //
  // The value may grow between the size answer and the read (a callback of
  // another image); the loop asks again until the buffer holds it.
  //
  for ( ; ;) {
    Buffer = (CHAR16 *)PoolAllocZeroed (BufferSize + sizeof (CHAR16));
    if (Buffer == NULL) {
      return EFI_OUT_OF_RESOURCES;
    }

    ReadSize = BufferSize;
    Status   = gRT->GetVariable ((CHAR16 *)Name, &SHELL_ENV_VENDOR_GUID, &ReadAttributes, &ReadSize, Buffer);
    if (Status != EFI_BUFFER_TOO_SMALL) {
      break;
    }

    PoolFree (Buffer);
    BufferSize = (ReadSize > 2 * BufferSize) ? ReadSize : 2 * BufferSize;
  }

  if (EFI_ERROR (Status)) {
    PoolFree (Buffer);
    return Status;
  }

  *Value = Buffer;
  if (Size != NULL) {
    *Size = ReadSize;
  }

  if (Attributes != NULL) {
    *Attributes = ReadAttributes;
  }

  return EFI_SUCCESS;
}

/// Reads the variable Name into a new node appended to List.
static EFI_STATUS
LoadOneShellVar (
  IN     CONST CHAR16  *Name,
  IN OUT LIST_LINK     *List
  )
{
  EFI_STATUS      Status;
  SHELL_VAR_NODE  *Node = (SHELL_VAR_NODE *)PoolAllocZeroed (sizeof (SHELL_VAR_NODE));

  if (Node == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }

  Status = ReadShellVarFromStore (Name, &Node->Value, NULL, &Node->Attributes);
  if (!EFI_ERROR (Status)) {
    Node->Key = (CHAR16 *)PoolAllocCopy (StrSize (Name), Name);
    if (Node->Key == NULL) {
      Status = EFI_OUT_OF_RESOURCES;
    }
  }

  if (EFI_ERROR (Status)) {
    if (Node->Value != NULL) {
      PoolFree (Node->Value);
    }

    PoolFree (Node);
    return Status;
  }

  ListPushBack (List, &Node->Link);
  return EFI_SUCCESS;
}

EFI_STATUS
NextVariableName (
  IN OUT CHAR16    **Name,
  IN OUT UINTN     *NameBufferSize,
  OUT    EFI_GUID  *Guid
  )
{
  UINTN       NameSize;
  EFI_STATUS  Status;

  if (*Name == NULL) {
    *Name = (CHAR16 *)PoolAllocZeroed (kFirstNameBufferSize);
    if (*Name == NULL) {
      return EFI_OUT_OF_RESOURCES;
    }

    *NameBufferSize = kFirstNameBufferSize;
  }

  for ( ; ;) {
    NameSize = *NameBufferSize;
    Status   = gRT->GetNextVariableName (&NameSize, *Name, Guid);
    if (Status != EFI_BUFFER_TOO_SMALL) {
      return Status;
    }

    UINTN   NewSize  = (NameSize > 2 * *NameBufferSize) ? NameSize : 2 * *NameBufferSize;
    CHAR16  *NewName = (CHAR16 *)PoolRealloc (*NameBufferSize, NewSize, *Name);

    if (NewName == NULL) {
      return EFI_OUT_OF_RESOURCES;
    }

    *Name           = NewName;
    *NameBufferSize = NewSize;
  }
}

EFI_STATUS
LoadShellVarList (
  IN OUT LIST_LINK  *List
  )
{
  CHAR16      *Name          = NULL;
  UINTN       NameBufferSize = 0;
  EFI_GUID    Guid;
  EFI_STATUS  Status;

  ASSERT (List != NULL);
  while (!EFI_ERROR (Status = NextVariableName (&Name, &NameBufferSize, &Guid))) {
    if (CompareGuid (&Guid, &SHELL_ENV_VENDOR_GUID)) {
      Status = LoadOneShellVar (Name, List);
      if (EFI_ERROR (Status)) {
        break;
      }
    }
  }

  if (Name != NULL) {
    PoolFree (Name);
  }

  if (Status == EFI_NOT_FOUND) {
    return EFI_SUCCESS;
  }

  FreeShellVarList (List);
  return Status;
}

EFI_STATUS
StoreShellVar (
  IN CONST CHAR16  *Name,
  IN UINT32        Attributes,
  IN UINTN         Size,
  IN CONST CHAR16  *Value OPTIONAL
  )
{
  return gRT->SetVariable ((CHAR16 *)Name, &SHELL_ENV_VENDOR_GUID, Attributes, Size, (VOID *)Value);
}

EFI_STATUS
ReplaceShellVarsFromList (
  IN OUT LIST_LINK  *List
  )
{
  LIST_LINK   Current;
  EFI_STATUS  Status;
  EFI_STATUS  FirstFailure = EFI_SUCCESS;

  ASSERT (List != NULL);

  //
  // A store that refuses a write (it may be full) is the firmware's
  // answer, not a fault of the shell: every entry is still attempted, so
  // as much of the environment as possible comes back, and the first
  // failure is reported.
  //
  ListInit (&Current);
  Status = LoadShellVarList (&Current);
  if (EFI_ERROR (Status)) {
    FirstFailure = Status;
  }

  for (LIST_LINK *Link = GetFirstNode (&Current); !ListIsHead (&Current, Link); Link = ListNext (&Current, Link)) {
    SHELL_VAR_NODE  *Node = BASE_CR (Link, SHELL_VAR_NODE, Link);

    Status = StoreShellVar (Node->Key, Node->Attributes, 0, NULL);
    if (EFI_ERROR (Status) && !EFI_ERROR (FirstFailure)) {
      FirstFailure = Status;
    }
  }

  FreeShellVarList (&Current);

  for (LIST_LINK *Link = GetFirstNode (List); !ListIsHead (List, Link); Link = ListNext (List, Link)) {
    SHELL_VAR_NODE  *Node       = BASE_CR (Link, SHELL_VAR_NODE, Link);
    UINT32          Attributes  = ((Node->Attributes & EFI_VARIABLE_NON_VOLATILE) != 0) ?
                                  SHELL_VAR_NONVOLATILE_ATTRIBUTES : SHELL_VAR_VOLATILE_ATTRIBUTES;
    UINTN           Size        = StrSize (Node->Value) - sizeof (CHAR16);

    if (Size == 0) {
      continue;
    }

    Status = StoreShellVar (Node->Key, Attributes, Size, Node->Value);
    if (EFI_ERROR (Status) && !EFI_ERROR (FirstFailure)) {
      FirstFailure = Status;
    }
  }

  FreeShellVarList (List);
  return FirstFailure;
}

/// A new volatile node for the "name=value" text Entry, or null when the
/// pool has no room.  Entry holds '=' after a non-empty name.
static SHELL_VAR_NODE *
NodeFromEnvironmentEntry (
  IN CONST CHAR16  *Entry,
  IN CONST CHAR16  *Equals
  )
{
  UINTN           NameLength = (UINTN)(Equals - Entry);
  SHELL_VAR_NODE  *Node      = (SHELL_VAR_NODE *)PoolAllocZeroed (sizeof (SHELL_VAR_NODE));

  if (Node == NULL) {
    return NULL;
  }

  Node->Key        = (CHAR16 *)PoolAllocZeroed ((NameLength + 1) * sizeof (CHAR16));
  Node->Value      = (CHAR16 *)PoolAllocCopy (StrSize (Equals + 1), Equals + 1);
  Node->Attributes = SHELL_VAR_VOLATILE_ATTRIBUTES;
  if ((Node->Key == NULL) || (Node->Value == NULL)) {
    if (Node->Key != NULL) {
      PoolFree (Node->Key);
    }

    if (Node->Value != NULL) {
      PoolFree (Node->Value);
    }

    PoolFree (Node);
    return NULL;
  }

  CopyBytes (Node->Key, Entry, NameLength * sizeof (CHAR16));
  return Node;
}

EFI_STATUS
SetEnvironmentFromStrings (
  IN CONST CHAR16  **Environment
  )
{
  LIST_LINK  List;

  if (Environment == NULL) {
    return EFI_INVALID_PARAMETER;
  }

  //
  // Every entry is checked before the store changes: an environment that
  // the caller got wrong must not leave the shell with half of it.
  //
  for (UINTN Index = 0; Environment[Index] != NULL; Index++) {
    CONST CHAR16  *Equals = StrStr (Environment[Index], u"=");

    if ((Equals == NULL) || (Equals == Environment[Index])) {
      return EFI_INVALID_PARAMETER;
    }
  }

  ListInit (&List);
  for (UINTN Index = 0; Environment[Index] != NULL; Index++) {
    SHELL_VAR_NODE  *Node = NodeFromEnvironmentEntry (Environment[Index], StrStr (Environment[Index], u"="));

    if (Node == NULL) {
      FreeShellVarList (&List);
      return EFI_OUT_OF_RESOURCES;
    }

    ListPushBack (&List, &Node->Link);
  }

  return ReplaceShellVarsFromList (&List);
}
