/** @file
  The full paths of the files the shell protocol opened, the end-of-file
  test of the script reader, and the buffers freed after each command line.
**/

#include <Library/BaseLib.h>
#include <Library/DebugLib.h>
#include <Library/ShellLib.h>

#include "UefiShellCommandLibInternal.h"

namespace {

// Remembers the full path of each open file in a list keyed by its handle, so that a path can be
// looked up until the entry is removed. The entries own their path copies but not the handles:
// removing one does not close the file. Also here are an end-of-file test made through the shell
// protocol and a routine that empties a list of buffers waiting to be freed.
typedef struct {
  SHELL_FILE_HANDLE    Handle;
  CHAR16               *Path;
} SHELL_OPEN_FILE_ENTRY;

typedef struct {
  LIST_LINK                Link;
  SHELL_OPEN_FILE_ENTRY    Entry;
} SHELL_OPEN_FILE_NODE;

} // namespace

LIST_LINK  mOpenFileList = { &mOpenFileList, &mOpenFileList };

namespace {

SHELL_OPEN_FILE_NODE *
FindOpenFile (
  IN SHELL_FILE_HANDLE  Handle
  )
{
  LIST_LINK             *Link;
  SHELL_OPEN_FILE_NODE  *Node;

  for (Link = GetFirstNode (&mOpenFileList); !ListIsHead (&mOpenFileList, Link);
       Link = ListNext (&mOpenFileList, Link))
  {
    Node = BASE_CR (Link, SHELL_OPEN_FILE_NODE, Link);
    if (Node->Entry.Handle == Handle) {
      return Node;
    }
  }

  return NULL;
}

} // namespace

// Returns Handle on success and null when memory is short; in that case nothing is listed and the
// handle is left open for the caller.
SHELL_FILE_HANDLE
OpenFileListAdd (
  IN SHELL_FILE_HANDLE  Handle,
  IN CONST CHAR16       *Path
  )
{
  SHELL_OPEN_FILE_NODE  *Node;

  Node = (SHELL_OPEN_FILE_NODE *)PoolAllocZeroed (sizeof (*Node));
  if (Node == NULL) {
    return NULL;
  }

  Node->Entry.Handle = Handle;
  Node->Entry.Path   = (CHAR16 *)PoolAllocCopy (StrSize (Path), Path);
  if (Node->Entry.Path == NULL) {
    PoolFree (Node);
    return NULL;
  }

  // Newest first: if a handle is listed twice, lookup and removal both take the latest entry.
  ListPushFront (&mOpenFileList, &Node->Link);
  return Handle;
}

// The returned text belongs to the entry and is valid only until OpenFileListRemove frees it.
CONST CHAR16 *
OpenFileListPath (
  IN SHELL_FILE_HANDLE  Handle
  )
{
  SHELL_OPEN_FILE_NODE  *Node;

  Node = FindOpenFile (Handle);
  return (Node == NULL) ? NULL : Node->Entry.Path;
}

BOOLEAN
OpenFileListRemove (
  IN SHELL_FILE_HANDLE  Handle
  )
{
  SHELL_OPEN_FILE_NODE  *Node;

  Node = FindOpenFile (Handle);
  if (Node == NULL) {
    return FALSE;
  }

  ListUnlink (&Node->Link);
  PoolFree (Node->Entry.Path);
  PoolFree (Node);
  return TRUE;
}

BOOLEAN
FileAtEnd (
  IN SHELL_FILE_HANDLE  Handle
  )
{
  EFI_FILE_INFO  *Info;
  UINT64         Position;
  BOOLEAN        AtEnd;

  ASSERT (Handle != NULL);
  if ((Handle == NULL) || (gEfiShellProtocol == NULL)) {
    return FALSE;
  }

  Position = 0;
  gEfiShellProtocol->GetFilePosition (Handle, &Position);
  Info = gEfiShellProtocol->GetFileInfo (Handle);
  // Puts the position back to the value read above, so that the test does not disturb the caller's
  // reading.
  gEfiShellProtocol->SetFilePosition (Handle, Position);
  if (Info == NULL) {
    return FALSE;
  }

  AtEnd = (BOOLEAN)(Position == Info->FileSize);
  PoolFree (Info);
  return AtEnd;
}

VOID
FreeTrackedBuffers (
  IN OUT LIST_LINK  *List
  )
{
  LIST_LINK                *Link;
  SHELL_PENDING_FREE_NODE  *Node;

  while (!IsListEmpty (List)) {
    Link = GetFirstNode (List);
    // Unlinked before it is freed, since the list must not point into freed memory; the emptied
    // head can be used again.
    ListUnlink (Link);
    Node = BASE_CR (Link, SHELL_PENDING_FREE_NODE, Link);
    FreeIfSet (Node->Buffer);
    PoolFree (Node);
  }
}
