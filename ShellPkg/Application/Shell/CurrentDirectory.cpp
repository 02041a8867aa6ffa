/** @file
  GetCurDir and SetCurDir: each mapping's current directory, the current
  mapping, and the read-only shell variable "cwd" that shows both.

  A mapping's CurrentDirectory is the directory below the volume's root
  with a leading '\' and no trailing one; the root is NULL.
**/

#include <Library/BaseLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiLib.h>

#include "ShellMappings.h"
#include "ShellProtocolMembers.h"

#include <Library/ShellCommandLib.h>

namespace {

/// Directory as a CurrentDirectory value: a new string with exactly one
/// leading '\' and no trailing one, or null for the root.  *OutOfMemory is
/// set when the string cannot be made.
CHAR16 *
DirectoryBelowRoot (
  IN  CONST CHAR16  *Directory,
  OUT BOOLEAN       *OutOfMemory
  )
{
  CHAR16  *Result;
  UINTN   Length;

  *OutOfMemory = FALSE;
  Result       = AppendFormatted (NULL, (Directory[0] == u'\\') ? u"%s" : u"\\%s", Directory);
  if (Result == NULL) {
    *OutOfMemory = TRUE;
    return NULL;
  }

  Length = StrLen (Result);
  if (Result[Length - 1] == u'\\') {
    Result[Length - 1] = u'\0';
  }

  if (Result[0] == u'\0') {
    PoolFree (Result);
    return NULL;
  }

  return Result;
}

/// Gives Map the directory NewDirectory (taken over unless it is Map's own;
/// null for the root) and, when Map is the current mapping, updates "cwd".
EFI_STATUS
CommitDirectory (
  IN SHELL_MAP_NODE  *Map,
  IN CHAR16          *NewDirectory OPTIONAL
  )
{
  CHAR16      *Cwd;
  EFI_STATUS  Status;

  if (Map->CurrentDirectory != NewDirectory) {
    if (Map->CurrentDirectory != NULL) {
      PoolFree (Map->CurrentDirectory);
    }

    Map->CurrentDirectory = NewDirectory;
  }

  if (Map != GetCurrentMap ()) {
    return EFI_SUCCESS;
  }

  Cwd = AppendFormatted (NULL, u"%s%s", Map->Name, (NewDirectory == NULL) ? u"" : NewDirectory);
  if (Cwd == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }

  //
  // "cwd" is read-only for everyone else; the shell writes it past that
  // check.
  //
  Status = SetShellVariable (u"cwd", Cwd, TRUE);
  PoolFree (Cwd);
  return Status;
}

/// SetCurDir without a file system: Dir names the mapping to switch to
/// ("FS1:"), a directory on it ("FS1:\x"), or a directory of the current
/// mapping ("\x").
EFI_STATUS
ChangeCurrentMapping (
  IN CHAR16  *Dir
  )
{
  CHAR16          *Colon;
  SHELL_MAP_NODE  *Map;
  CHAR16          *NewDirectory;
  CONST CHAR16    *Rest;
  CHAR16          Saved;
  BOOLEAN         OutOfMemory;

  for (Colon = Dir; *Colon != u'\0' && *Colon != u':'; Colon++) {
  }

  if (*Colon == u':') {
    Saved    = Colon[1];
    Colon[1] = u'\0';
    Map      = FindMapByName (Dir);
    Colon[1] = Saved;
    Rest     = Colon + 1;
  } else {
    Map  = GetCurrentMap ();
    Rest = Dir;
  }

  if (Map == NULL) {
    return EFI_NOT_FOUND;
  }

  //
  // A map name alone switches mappings and keeps that mapping's directory.
  //
  if ((*Rest == u'\0') && (Rest != Dir)) {
    SetCurrentMap (Map);
    return CommitDirectory (Map, Map->CurrentDirectory);
  }

  NewDirectory = DirectoryBelowRoot (Rest, &OutOfMemory);
  if (OutOfMemory) {
    return EFI_OUT_OF_RESOURCES;
  }

  SetCurrentMap (Map);
  return CommitDirectory (Map, NewDirectory);
}

} // namespace

CONST CHAR16 *
EFIAPI
GetCurDir (
  IN CONST CHAR16  *FileSystemMapping OPTIONAL
  )
{
  SHELL_MAP_NODE  *Map;

  if (IsListEmpty (MapListHead ())) {
    return NULL;
  }

  if (FileSystemMapping == NULL) {
    return GetEnv (u"cwd");
  }

  Map = FindMapByName (FileSystemMapping);
  if (Map == NULL) {
    return NULL;
  }

  return (CONST CHAR16 *)TrackBufferToFree (
                           AppendFormatted (NULL, u"%s%s", Map->Name, (Map->CurrentDirectory == NULL) ? u"" : Map->CurrentDirectory)
                           );
}

EFI_STATUS
EFIAPI
SetCurDir (
  IN CONST CHAR16  *FileSystem OPTIONAL,
  IN CONST CHAR16  *Dir
  )
{
  CHAR16          *WorkDir;
  SHELL_MAP_NODE  *Map;
  CHAR16          *NewDirectory;
  BOOLEAN         OutOfMemory;
  EFI_STATUS      Status;

  if (Dir == NULL) {
    return EFI_INVALID_PARAMETER;
  }

  if (IsListEmpty (MapListHead ())) {
    return EFI_NOT_FOUND;
  }

  WorkDir = (CHAR16 *)PoolAllocCopy (StrSize (Dir), Dir);
  if (WorkDir == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }

  PathNormalize (WorkDir);
  if (FileSystem == NULL) {
    Status = ChangeCurrentMapping (WorkDir);
  } else {
    Map = FindMapByName (FileSystem);
    if ((Map == NULL) || (StrStr (WorkDir, u":") != NULL)) {
      Status = EFI_INVALID_PARAMETER;
    } else {
      NewDirectory = DirectoryBelowRoot (WorkDir, &OutOfMemory);
      Status       = OutOfMemory ? EFI_OUT_OF_RESOURCES : CommitDirectory (Map, NewDirectory);
    }
  }

  PoolFree (WorkDir);
  return Status;
}
