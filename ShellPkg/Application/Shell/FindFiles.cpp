/** @file
  Expanding a map-qualified wildcard pattern into a file list, one path
  component at a time.
**/

#include <Library/BaseLib.h>
#include <Library/DebugLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/ShellCommandLib.h>

#include "ShellFileOperations.h"
#include "ShellMappings.h"

namespace {

// Keeps the descent from entering the directory itself or its parent, which would search the same
// tree again or leave it.
BOOLEAN
IsDotEntry (
  IN CONST CHAR16  *FileName
  )
{
  return (BOOLEAN)((WideStrCompare (FileName, u".") == 0) || (WideStrCompare (FileName, u"..") == 0));
}

// An entry without information counts as no directory, so the search does not descend into it.
BOOLEAN
IsDirectoryEntry (
  IN CONST EFI_SHELL_FILE_INFO  *Entry
  )
{
  return (BOOLEAN)((Entry->Info != NULL) && ((Entry->Info->Attribute & EFI_FILE_DIRECTORY) != 0));
}

/// Puts MapName in front of Entry's full name when it carries none.
EFI_STATUS
QualifyFullName (
  IN OUT EFI_SHELL_FILE_INFO  *Entry,
  IN     CONST CHAR16         *MapName
  )
{
  CHAR16  *FullName;
  UINTN   Size;

  // A colon anywhere means the map name is already there. FindFilesInDir adds one only when the
  // open-file list knows the directory's handle; otherwise the name starts at the volume's root,
  // as "\dir\a.txt".
  for (CONST CHAR16 *Walker = Entry->FullName; *Walker != u'\0'; Walker++) {
    if (*Walker == u':') {
      return EFI_SUCCESS;
    }
  }

  FullName = const_cast<CHAR16 *>(Entry->FullName);
  // The buffer's size in bytes, terminator included, is what the growing call starts from; it may
  // move the string, so the pointer is stored back below.
  Size     = StrSize (FullName);
  if (GrowAndPrependString (&FullName, &Size, MapName) == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }

  Entry->FullName = FullName;
  return EFI_SUCCESS;
}

/// The match itself: a copy of ParentNode without its handle, or, at the
/// volume's root, a node for the root named "\".
EFI_STATUS
AppendArrivedMatch (
  IN     SHELL_FILE_HANDLE          Handle,
  IN OUT EFI_SHELL_FILE_INFO        **FileList,
  IN     CONST EFI_SHELL_FILE_INFO  *ParentNode OPTIONAL,
  IN     CONST CHAR16               *MapName
  )
{
  EFI_SHELL_FILE_INFO  *Node;
  EFI_FILE_INFO        *Info;

  if (ParentNode != NULL) {
    // TRUE leaves the handle with the parent node, since SearchBelowEntry still has to close it
    // there.
    Node = CopyShellFileInfoNode (const_cast<EFI_SHELL_FILE_INFO *>(ParentNode), TRUE);
  } else {
    Info = GetFileInfo (Handle);
    // MapName ends in its colon, so "FS0:" and "\" give the full name "FS0:\". Info may be NULL
    // here; the node is then made without it.
    Node = ShellFileInfoNodeCreate (MapName, NULL, u"\\", Info);
    if (Info != NULL) {
      PoolFree (Info);
    }
  }

  if (Node == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }

  //
  // The handle stays with the search that opened it.
  //
  Node->Handle = NULL;
  // The handle has to be cleared before this point, because releasing the node on failure would
  // close a handle the search still uses.
  if (EFI_ERROR (FileListAppendNode (FileList, Node))) {
    ReleaseFileInfoNode (Node);
    return EFI_OUT_OF_RESOURCES;
  }

  return EFI_SUCCESS;
}

/// Searches below one matching directory entry with the rest of the
/// pattern.  Nothing found there is no failure of the whole search.
EFI_STATUS
SearchBelowEntry (
  IN     CONST CHAR16                    *Rest,
  IN     EFI_UNICODE_COLLATION_PROTOCOL  *Collation,
  IN OUT EFI_SHELL_FILE_INFO             *Entry,
  IN OUT EFI_SHELL_FILE_INFO             **FileList,
  IN     CONST CHAR16                    *MapName
  )
{
  EFI_STATUS  Status;

  // Needs the full name that QualifyFullName has completed. A failed open leaves Entry->Handle
  // NULL.
  Status        = OpenFileByName (Entry->FullName, &Entry->Handle, EFI_FILE_MODE_READ);
  Entry->Status = Status;
  if (EFI_ERROR (Status)) {
    return Status;
  }

  Status = ShellSearchHandle (Rest, Collation, Entry->Handle, FileList, Entry, MapName);
  CloseFile (Entry->Handle);
  // The entry is released later with its directory list; a stale handle would then be closed a
  // second time.
  Entry->Handle = NULL;
  return (Status == EFI_NOT_FOUND) ? EFI_SUCCESS : Status;
}

} // namespace

// Matches the first component of Pattern against the directory behind Handle and calls itself
// through SearchBelowEntry for the remainder. For "\sub*\x.txt" the component is "sub*" and Rest
// is "\x.txt", searched in each matching directory. Matches gather in the one *FileList shared by
// all levels. The caller keeps Handle and closes it.
EFI_STATUS
ShellSearchHandle (
  IN     CONST CHAR16                    *Pattern,
  IN     EFI_UNICODE_COLLATION_PROTOCOL  *Collation,
  IN     SHELL_FILE_HANDLE               Handle,
  IN OUT EFI_SHELL_FILE_INFO             **FileList,
  IN     CONST EFI_SHELL_FILE_INFO       *ParentNode OPTIONAL,
  IN     CONST CHAR16                    *MapName
  )
{
  EFI_STATUS           Status;
  CONST CHAR16         *Rest;
  CHAR16               *Component;
  UINTN                Length;
  EFI_SHELL_FILE_INFO  *DirList;
  EFI_SHELL_FILE_INFO  *Entry;
  EFI_SHELL_FILE_INFO  *Copy;
  LIST_LINK            *Link;

  if ((Pattern == NULL) || (Collation == NULL) || (FileList == NULL)) {
    return EFI_INVALID_PARAMETER;
  }

  // Rest is handed down with its leading separator, which is dropped here.
  if (*Pattern == u'\\') {
    Pattern++;
  }

  for (Rest = Pattern; (*Rest != u'\0') && (*Rest != u'\\'); Rest++) {
  }

  Length = (UINTN)(Rest - Pattern);
  // No pattern is left, so the directory itself is the match. "FS0:\dir\" gets here one level down
  // with the node of dir as ParentNode, "FS0:\" at once with none.
  if ((Length == 0) && (*Rest == u'\0')) {
    Status = AppendArrivedMatch (Handle, FileList, ParentNode, MapName);
  } else {
    Component = (CHAR16 *)PoolAllocZeroed ((Length + 1) * sizeof (CHAR16));
    if (Component == NULL) {
      return EFI_OUT_OF_RESOURCES;
    }

    StrnCpyS (Component, Length + 1, Pattern, Length);
    Status = FindFilesInDir (Handle, &DirList);
    for (Link = EFI_ERROR (Status) ? NULL : GetFirstNode (&DirList->Link);
         (Link != NULL) && !ListIsHead (&DirList->Link, Link) && !EFI_ERROR (Status);
         Link = ListNext (&DirList->Link, Link))
    {
      Entry = BASE_CR (Link, EFI_SHELL_FILE_INFO, Link);
      if (!Collation->MetaiMatch (Collation, Entry->FileName, Component)) {
        continue;
      }

      // Done before the copy and before the descent, since both use the full name.
      Status = QualifyFullName (Entry, MapName);
      if (EFI_ERROR (Status)) {
        break;
      }

      if (*Rest == u'\0') {
        // FALSE would move a handle along, but entries from FindFilesInDir have none, so results
        // arrive unopened and OpenFileList opens them later.
        Copy = CopyShellFileInfoNode (Entry, FALSE);
        if ((Copy == NULL) || EFI_ERROR (FileListAppendNode (FileList, Copy))) {
          if (Copy != NULL) {
            ReleaseFileInfoNode (Copy);
          }

          Status = EFI_OUT_OF_RESOURCES;
        }
      } else if (!IsDotEntry (Entry->FileName) && IsDirectoryEntry (Entry)) {
        //
        // Only directories have something below them; a file that matches
        // a component with more pattern behind it is no match.
        //
        Status = SearchBelowEntry (Rest, Collation, Entry, FileList, MapName);
      }
    }

    if (DirList != NULL) {
      FreeFileList (&DirList);
    }

    PoolFree (Component);
  }

  // The test looks at the whole list, so a match from a sibling directory, or an entry the caller
  // brought along, also counts as found.
  if (!EFI_ERROR (Status) && ((*FileList == NULL) || IsListEmpty (&(*FileList)->Link))) {
    Status = EFI_NOT_FOUND;
  }

  return Status;
}

// Splits the pattern into map name and path, opens the volume's root and searches from there. A
// pattern without a colon is refused. Matches are added to an existing *FileList, or to a new list
// when it is NULL.
EFI_STATUS
EFIAPI
FindFiles (
  IN  CONST CHAR16         *FilePattern,
  OUT EFI_SHELL_FILE_INFO  **FileList
  )
{
  EFI_STATUS                Status;
  CHAR16                    *Pattern;
  CHAR16                    *MapName;
  CONST CHAR16              *AfterMap;
  EFI_DEVICE_PATH_PROTOCOL  *DevicePath;
  SHELL_FILE_HANDLE         Root;
  BOOLEAN                   NewList;

  if ((FilePattern == NULL) || (FileList == NULL)) {
    return EFI_INVALID_PARAMETER;
  }

  for (AfterMap = FilePattern; (*AfterMap != u'\0') && (*AfterMap != u':'); AfterMap++) {
  }

  if (*AfterMap == u'\0') {
    return EFI_INVALID_PARAMETER;
  }

  // Normalising changes the string, and the caller's pattern is const, so a copy is worked on.
  Pattern = (CHAR16 *)PoolAllocCopy (StrSize (FilePattern), FilePattern);
  if (Pattern == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }

  PathNormalize (Pattern);
  // This scan has no test for the end of the string: it relies on the colon found above surviving
  // the normalising.
  for (AfterMap = Pattern; *AfterMap != u':'; AfterMap++) {
  }

  AfterMap++;
  // AfterMap now stands behind the colon: for "FS0:\a*" the difference is 4, and 5 characters hold
  // "FS0:" with its terminator.
  MapName = (CHAR16 *)PoolAllocZeroed ((UINTN)(AfterMap - Pattern + 1) * sizeof (CHAR16));
  if (MapName == NULL) {
    PoolFree (Pattern);
    return EFI_OUT_OF_RESOURCES;
  }

  StrnCpyS (MapName, (UINTN)(AfterMap - Pattern + 1), Pattern, (UINTN)(AfterMap - Pattern));
  // Taken before the search, which may create the list; afterwards the two cases could not be told
  // apart.
  NewList    = (BOOLEAN)(*FileList == NULL);
  DevicePath = GetDevicePathFromFilePath (Pattern);
  if (DevicePath == NULL) {
    Status = EFI_INVALID_PARAMETER;
  } else {
    Status = OpenRoot (DevicePath, &Root);
    PoolFree (DevicePath);
    if (!EFI_ERROR (Status)) {
      Status = ShellSearchHandle (AfterMap, CommandLibCollation (), Root, FileList, NULL, MapName);
      CloseFile (Root);
    }
  }

  //
  // A list this call began is not left half-built.
  //
  if (EFI_ERROR (Status) && NewList && (*FileList != NULL)) {
    // A list the caller passed in is kept on failure, with whatever was appended before the error.
    FreeFileList (FileList);
  }

  // AfterMap points into Pattern and the search reads MapName, so both are freed only after it.
  PoolFree (MapName);
  PoolFree (Pattern);
  return Status;
}
