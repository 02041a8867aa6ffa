/** @file
  The registered commands, the built-in aliases and the profile list.
**/

#include <Library/BaseLib.h>
#include <Library/DebugLib.h>
#include <Library/UefiBootServicesTableLib.h>

#include "UefiShellCommandLibInternal.h"

// Keeps the commands and the built-in aliases in two sorted linked lists, and the profile names in
// one string separated by semicolons. AddCommandEntry refuses a name that is already known, copies
// it, notes its profile and links the record in order; the lookups then walk the lists from the
// front. Sorting and searching share CommandLibNameCompare, so both depend on the collation chosen
// at that time. Each head starts out pointing at itself, which is an empty list, so no set-up call
// is needed before the first registration.
LIST_LINK  mCommandRegistry = { &mCommandRegistry, &mCommandRegistry };
LIST_LINK  mBuiltInAliases  = { &mBuiltInAliases, &mBuiltInAliases };

// Null until the first profile is added; from then on the text starts and ends with ';'. The size
// is in bytes, terminator included, and is zero exactly while the pointer is null.
static CHAR16  *mProfileList    = NULL;
static UINTN   mProfileListSize = 0;

namespace {

SHELL_COMMAND_RECORD *
CommandOfLink (
  IN CONST LIST_LINK  *Link
  )
{
  return CR (Link, SHELL_COMMAND_RECORD, Link, SHELL_COMMAND_RECORD_SIGNATURE);
}

/// Links Entry into the sorted List before the first node whose key does
/// not compare below Entry's (a new name goes in front of an equal one).
template <typename KEY_OF>
VOID
InsertSorted (
  IN OUT LIST_LINK  *List,
  IN OUT LIST_LINK  *Entry,
  IN     KEY_OF     KeyOf
  )
{
  LIST_LINK  *Node;

  for (Node = GetFirstNode (List); !ListIsHead (List, Node); Node = ListNext (List, Node)) {
    // Adding "cp" to "cd", "ls" stops at "ls". When no node stops the walk, Node ends as the list
    // head, and pushing to its back appends Entry at the tail.
    if (CommandLibNameCompare (KeyOf (Entry), KeyOf (Node)) <= 0) {
      break;
    }
  }

  // Pushing to the back of the list headed by Node puts Entry before Node.
  ListPushBack (Node, Entry);
}

/// Appends ProfileName and ';' to the profile list unless it is there.
EFI_STATUS
AddProfile (
  IN CONST CHAR16  *ProfileName
  )
{
  CHAR16  *Grown;
  UINTN   Needed;

  ASSERT (mProfileList != NULL || mProfileListSize == 0);
  if ((ProfileName == NULL) || (ProfileName[0] == u'\0')) {
    return EFI_SUCCESS;
  }

  if ((mProfileList != NULL) && (StrStr (mProfileList, ProfileName) != NULL)) {
    return EFI_SUCCESS;
  }

  // ";" to start with, then the name and ";".
  Needed = ((mProfileList == NULL) ? sizeof (CHAR16) * 2 : mProfileListSize) +
           (StrLen (ProfileName) + 1) * sizeof (CHAR16);
  // For a first profile "Debug1" this is 4 + 7 * 2 = 18 bytes, exactly ";Debug1;" and its
  // terminator.
  Grown = (CHAR16 *)PoolRealloc (mProfileListSize, Needed, mProfileList);
  // The list pointer and its size are still unchanged here, so a failure does not alter the
  // recorded profiles.
  if (Grown == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }

  if (mProfileList == NULL) {
    StrCpyS (Grown, Needed / sizeof (CHAR16), u";");
  }

  StrCatS (Grown, Needed / sizeof (CHAR16), ProfileName);
  StrCatS (Grown, Needed / sizeof (CHAR16), u";");
  mProfileList     = Grown;
  mProfileListSize = Needed;
  return EFI_SUCCESS;
}

} // namespace

// Registers one command under a private copy of its name; the handler, callback and string package
// are stored as given. A failure return leaves the registry unchanged.
EFI_STATUS
AddCommandEntry (
  IN CONST CHAR16            *CommandString,
  IN SHELL_RUN_COMMAND       Handler,
  IN SHELL_GET_MAN_FILENAME  ManualNameCallback,
  IN UINT32                  SupportLevel,
  IN CONST CHAR16            *ProfileName,
  IN BOOLEAN                 AffectsLastError,
  IN EFI_HII_HANDLE          StringPackage,
  IN EFI_STRING_ID           HelpStringId
  )
{
  SHELL_COMMAND_RECORD  *Record;

  (VOID)SupportLevel;
  // This also asks the dynamic commands, so a name that a protocol already provides cannot be
  // registered a second time.
  if (IsKnownCommand (CommandString)) {
    return EFI_ALREADY_STARTED;
  }

  Record = (SHELL_COMMAND_RECORD *)PoolAllocZeroed (sizeof (*Record));
  if (Record == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }

  Record->CommandString = (CHAR16 *)PoolAllocCopy (StrSize (CommandString), CommandString);
  if (Record->CommandString == NULL) {
    PoolFree (Record);
    return EFI_OUT_OF_RESOURCES;
  }

  // The signature and the name must be in place before InsertSorted runs, since its key function
  // checks the one and reads the other.
  Record->Signature          = SHELL_COMMAND_RECORD_SIGNATURE;
  Record->ManualNameCallback = ManualNameCallback;
  Record->Handler            = Handler;
  Record->AffectsLastError   = AffectsLastError;
  Record->StringPackage      = StringPackage;
  Record->HelpStringId       = HelpStringId;

  //
  // A profile that cannot be recorded does not undo the command: the
  // command works all the same, only "profiles" lacks the name.
  //
  AddProfile (ProfileName);

  InsertSorted (&mCommandRegistry, &Record->Link, [] (CONST LIST_LINK *Link) -> CONST CHAR16 * {
    return CommandOfLink (Link)->CommandString;
  });
  return EFI_SUCCESS;
}

// Unlike commands, aliases are not checked for duplicates; an equal alias is linked in front of
// the older one. The list is sorted by alias, not by command.
EFI_STATUS
AddAliasEntry (
  IN CONST CHAR16  *CommandString,
  IN CONST CHAR16  *Alias
  )
{
  SHELL_ALIAS_RECORD  *Record;

  Record = (SHELL_ALIAS_RECORD *)PoolAllocZeroed (sizeof (*Record));
  if (Record == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }

  Record->CommandString = (CHAR16 *)PoolAllocCopy (StrSize (CommandString), CommandString);
  Record->Alias         = (CHAR16 *)PoolAllocCopy (StrSize (Alias), Alias);
  // Both copies are attempted before this test, so either one may exist and need freeing.
  if ((Record->CommandString == NULL) || (Record->Alias == NULL)) {
    FreeIfSet (Record->CommandString);
    FreeIfSet (Record->Alias);
    PoolFree (Record);
    return EFI_OUT_OF_RESOURCES;
  }

  InsertSorted (&mBuiltInAliases, &Record->Link, [] (CONST LIST_LINK *Link) -> CONST CHAR16 * {
    return BASE_CR (Link, SHELL_ALIAS_RECORD, Link)->Alias;
  });
  return EFI_SUCCESS;
}

// Returns the registry's own record, which the caller must not free and which is valid until
// FreeCommandLibState runs. The walk does not rely on the sort order to stop early.
SHELL_COMMAND_RECORD *
FindCommandRecord (
  IN CONST CHAR16  *Name
  )
{
  LIST_LINK             *Node;
  SHELL_COMMAND_RECORD  *Record;

  for (Node = GetFirstNode (&mCommandRegistry); !ListIsHead (&mCommandRegistry, Node);
       Node = ListNext (&mCommandRegistry, Node))
  {
    Record = CommandOfLink (Node);
    ASSERT (Record->CommandString != NULL);
    if ((Record->CommandString != NULL) && (CommandLibNameCompare (Name, Record->CommandString) == 0)) {
      return Record;
    }
  }

  return NULL;
}

// The registry is searched first, so the firmware is asked for dynamic commands only when the name
// is not found there.
BOOLEAN
IsKnownCommand (
  IN CONST CHAR16  *Name
  )
{
  ASSERT (Name != NULL);
  if (Name == NULL) {
    return FALSE;
  }

  return (BOOLEAN)((FindCommandRecord (Name) != NULL) || (LookupDynamicCommand (Name) != NULL));
}

// Searches the firmware's handles afresh on each call, so commands whose protocols come or go
// later are noticed. The result belongs to the driver that installed it.
EFI_SHELL_DYNAMIC_COMMAND_PROTOCOL *
LookupDynamicCommand (
  IN CONST CHAR16  *Name
  )
{
  EFI_STATUS                          Status;
  EFI_HANDLE                          *Handles;
  UINTN                               HandleCount;
  UINTN                               Index;
  VOID                                *Interface;
  EFI_SHELL_DYNAMIC_COMMAND_PROTOCOL  *Found;

  Handles     = NULL;
  HandleCount = 0;
  Status      = gBS->LocateHandleBuffer (
                       ByProtocol,
                       &gEfiShellDynamicCommandProtocolGuid,
                       NULL,
                       &HandleCount,
                       &Handles
                       );
  if (EFI_ERROR (Status)) {
    return NULL;
  }

  Found = NULL;
  for (Index = 0; Index < HandleCount && Found == NULL; Index++) {
    Interface = NULL;
    Status    = gBS->HandleProtocol (Handles[Index], &gEfiShellDynamicCommandProtocolGuid, &Interface);
    if (EFI_ERROR (Status) || (Interface == NULL)) {
      continue;
    }

    if ((((EFI_SHELL_DYNAMIC_COMMAND_PROTOCOL *)Interface)->CommandName != NULL) &&
        (CommandLibNameCompare (Name, ((EFI_SHELL_DYNAMIC_COMMAND_PROTOCOL *)Interface)->CommandName) == 0))
    {
      Found = (EFI_SHELL_DYNAMIC_COMMAND_PROTOCOL *)Interface;
    }
  }

  // Only the handle array is released; Found points to the interface, not into this buffer.
  gBS->FreePool (Handles);
  return Found;
}

// Matches either side of a record: with "dir" as an alias of "ls", both names give TRUE.
BOOLEAN
IsBuiltInAlias (
  IN CONST CHAR16  *Name
  )
{
  LIST_LINK           *Node;
  SHELL_ALIAS_RECORD  *Record;

  ASSERT (Name != NULL);
  if (Name == NULL) {
    return FALSE;
  }

  for (Node = GetFirstNode (&mBuiltInAliases); !ListIsHead (&mBuiltInAliases, Node);
       Node = ListNext (&mBuiltInAliases, Node))
  {
    Record = BASE_CR (Node, SHELL_ALIAS_RECORD, Link);
    ASSERT (Record->CommandString != NULL);
    ASSERT (Record->Alias != NULL);
    if ((Record->CommandString == NULL) || (Record->Alias == NULL)) {
      continue;
    }

    if ((CommandLibNameCompare (Name, Record->CommandString) == 0) ||
        (CommandLibNameCompare (Name, Record->Alias) == 0))
    {
      return TRUE;
    }
  }

  return FALSE;
}

CONST LIST_LINK *
CommandRegistryList (
  VOID
  )
{
  return &mCommandRegistry;
}

CONST LIST_LINK *
BuiltInAliasList (
  VOID
  )
{
  return &mBuiltInAliases;
}

// Null while no profile is recorded. The text may move when a later registration adds a profile,
// so callers should not hold on to the pointer.
CONST CHAR16 *
GetProfileList (
  VOID
  )
{
  return mProfileList;
}

VOID
FreeProfileList (
  VOID
  )
{
  FreeIfSet (mProfileList);
  // Pointer and size are reset together, as AddProfile asserts that a null list has size zero.
  mProfileList     = NULL;
  mProfileListSize = 0;
}
