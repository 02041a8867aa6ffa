/** @file
  Listing one directory into a file list, each entry with its full shell
  path.
**/

#include <Library/BaseLib.h>
#include <Library/DebugLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/ShellCommandLib.h>

#include "ShellFileOperations.h"

namespace {

/// TRUE for the information of a volume's root, whose name is empty (or a
/// lone separator): the walk upwards ends there even on a file system
/// whose root answers "..".
BOOLEAN
IsRootInfo (
  IN CONST EFI_FILE_INFO  *Info
  )
{
  return (BOOLEAN)((Info->FileName[0] == u'\0') || (WideStrCompare (Info->FileName, u"\\") == 0));
}

/// Puts Name and a separator in front of *Path.
EFI_STATUS
PrependElement (
  IN OUT CHAR16        **Path,
  IN OUT UINTN         *PathSize,
  IN     CONST CHAR16  *Name
  )
{
  if (GrowAndPrependString (Path, PathSize, u"\\") == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }

  if (GrowAndPrependString (Path, PathSize, Name) == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }

  return EFI_SUCCESS;
}

/// The path of the directory of Handle below its volume's root, beginning
/// and ending with '\' ("\" for the root): the names met while walking up
/// through "..".
EFI_STATUS
DirectoryPathOfHandle (
  IN  SHELL_FILE_HANDLE  Handle,
  OUT CHAR16             **Path
  )
{
  EFI_STATUS         Status;
  SHELL_FILE_HANDLE  Walker;
  SHELL_FILE_HANDLE  Parent;
  EFI_FILE_INFO      *Info;
  UINTN              PathSize;
  UINTN              Length;

  *Path    = NULL;
  PathSize = 0;
  Walker   = NULL;
  Status   = Handle->Open (Handle, &Walker, u".", EFI_FILE_MODE_READ, 0);
  if (Status == EFI_NOT_FOUND) {
    Walker = NULL;
    Status = EFI_SUCCESS;
  }

  while (!EFI_ERROR (Status) && (Walker != NULL)) {
    Parent = NULL;
    Info   = GetFileInfo (Walker);
    if ((Info != NULL) && !IsRootInfo (Info) &&
        !EFI_ERROR (Walker->Open (Walker, &Parent, u"..", EFI_FILE_MODE_READ, 0)))
    {
      Status = PrependElement (Path, &PathSize, Info->FileName);
    }

    if (Info != NULL) {
      PoolFree (Info);
    }

    Walker->Close (Walker);
    Walker = Parent;
  }

  if (Walker != NULL) {
    Walker->Close (Walker);
  }

  if (!EFI_ERROR (Status) && (GrowAndPrependString (Path, &PathSize, u"\\") == NULL)) {
    Status = EFI_OUT_OF_RESOURCES;
  }

  if (EFI_ERROR (Status)) {
    if (*Path != NULL) {
      PoolFree (*Path);
      *Path = NULL;
    }

    return Status;
  }

  //
  // A file handle lists nothing, but its own path carries no separator
  // behind its name.
  //
  Length = StrLen (*Path);
  if ((Length > 1) && ((*Path)[Length - 1] == u'\\') && EFI_ERROR (FileIsDirectoryCheck (Handle))) {
    (*Path)[Length - 1] = u'\0';
  }

  return EFI_SUCCESS;
}

/// Path with the map name of Handle's known path (up to its first '\') in
/// front of it, when the open-file list knows the handle.
EFI_STATUS
PrependMapName (
  IN     SHELL_FILE_HANDLE  Handle,
  IN OUT CHAR16             **Path
  )
{
  CONST CHAR16  *KnownPath;
  CHAR16        *MapName;
  UINTN         MapLength;
  UINTN         PathSize;
  CHAR16        *Result;

  KnownPath = OpenFileListPath (Handle);
  if (KnownPath == NULL) {
    return EFI_SUCCESS;
  }

  for (MapLength = 0; (KnownPath[MapLength] != u'\0') && (KnownPath[MapLength] != u'\\'); MapLength++) {
  }

  MapName = (CHAR16 *)PoolAllocZeroed ((MapLength + 1) * sizeof (CHAR16));
  if (MapName == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }

  StrnCpyS (MapName, MapLength + 1, KnownPath, MapLength);
  PathSize = StrSize (*Path);
  Result   = GrowAndPrependString (Path, &PathSize, MapName);
  PoolFree (MapName);
  return (Result == NULL) ? EFI_OUT_OF_RESOURCES : EFI_SUCCESS;
}

} // namespace

EFI_STATUS
EFIAPI
FindFilesInDir (
  IN  SHELL_FILE_HANDLE    FileDirHandle,
  OUT EFI_SHELL_FILE_INFO  **FileList
  )
{
  EFI_STATUS           Status;
  CHAR16               *Path;
  EFI_FILE_INFO        *Entry;
  BOOLEAN              NoFile;
  EFI_SHELL_FILE_INFO  *List;
  EFI_SHELL_FILE_INFO  *Node;

  if ((FileDirHandle == NULL) || (FileList == NULL)) {
    return EFI_INVALID_PARAMETER;
  }

  *FileList = NULL;
  Status    = DirectoryPathOfHandle (FileDirHandle, &Path);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  Status = PrependMapName (FileDirHandle, &Path);
  if (EFI_ERROR (Status)) {
    PoolFree (Path);
    return Status;
  }

  List   = NULL;
  NoFile = FALSE;
  Entry  = NULL;
  for (Status = DirHandleReadFirstEntry (FileDirHandle, &Entry);
       !EFI_ERROR (Status) && !NoFile;
       Status = DirReadNextEntry (FileDirHandle, Entry, &NoFile))
  {
    Node = ShellFileInfoNodeCreate (Path, NULL, Entry->FileName, Entry);
    if ((Node == NULL) || EFI_ERROR (FileListAppendNode (&List, Node))) {
      if (Node != NULL) {
        ReleaseFileInfoNode (Node);
      }

      Status = EFI_OUT_OF_RESOURCES;
      break;
    }
  }

  //
  // The walk frees its buffer at the end of the directory, and a failed
  // first read leaves none; after any other failure it is still ours.
  //
  if (EFI_ERROR (Status) && (Entry != NULL)) {
    PoolFree (Entry);
  }

  PoolFree (Path);
  if (EFI_ERROR (Status)) {
    if (List != NULL) {
      FreeFileList (&List);
    }

    return Status;
  }

  *FileList = List;
  return EFI_SUCCESS;
}
