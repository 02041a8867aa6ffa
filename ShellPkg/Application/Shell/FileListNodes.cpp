/** @file
  The nodes of EFI_SHELL_FILE_INFO lists: made from a directory entry,
  copied, released, and appended to a list whose head may not exist yet.
**/

#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/MemoryAllocationLib.h>

#include "ShellFileOperations.h"

namespace {

/// Frees Node and whatever it holds, but never its handle.
VOID
FreeNodeStorage (
  IN EFI_SHELL_FILE_INFO  *Node
  )
{
  // Nodes start zeroed, so a field not yet filled when creation or copying fails is NULL and is
  // skipped here.
  if (Node->Info != NULL) {
    PoolFree (Node->Info);
  }

  if (Node->FileName != NULL) {
    PoolFree (const_cast<CHAR16 *>(Node->FileName));
  }

  if (Node->FullName != NULL) {
    PoolFree (const_cast<CHAR16 *>(Node->FullName));
  }

  PoolFree (Node);
}

} // namespace

// Builds a node that owns copies of Info and both names, so the caller may reuse its buffers at
// once. Handle is stored as given, and closing it becomes the node's duty only on success; after a
// NULL return it is still the caller's.
EFI_SHELL_FILE_INFO *
ShellFileInfoNodeCreate (
  IN CONST CHAR16         *BasePath OPTIONAL,
  IN SHELL_FILE_HANDLE    Handle,
  IN CONST CHAR16         *FileName,
  IN CONST EFI_FILE_INFO  *Info OPTIONAL
  )
{
  EFI_SHELL_FILE_INFO  *Node;
  CHAR16               *FullName;
  UINTN                BaseLength;
  UINTN                FullLength;

  ASSERT (FileName != NULL);
  Node = (EFI_SHELL_FILE_INFO *)PoolAllocZeroed (sizeof (*Node));
  if (Node == NULL) {
    return NULL;
  }

  if (Info != NULL) {
    // Info->Size counts the whole record including the name behind the fixed fields; sizeof would
    // cut the name off.
    Node->Info = (EFI_FILE_INFO *)PoolAllocCopy ((UINTN)Info->Size, Info);
    if (Node->Info == NULL) {
      goto Failed;
    }
  }

  Node->FileName = (CONST CHAR16 *)PoolAllocCopy (StrSize (FileName), FileName);
  if (Node->FileName == NULL) {
    goto Failed;
  }

  BaseLength = (BasePath == NULL) ? 0 : StrLen (BasePath);
  // Counted in characters with the terminator: "FS0:\" and "a.txt" give 5 + 5 + 1 = 11, hence 22
  // bytes. BasePath must bring its own trailing separator, as none is added.
  FullLength = BaseLength + StrLen (FileName) + 1;
  FullName   = (CHAR16 *)PoolAllocZeroed (FullLength * sizeof (CHAR16));
  if (FullName == NULL) {
    goto Failed;
  }

  if (BasePath != NULL) {
    StrCpyS (FullName, FullLength, BasePath);
  }

  StrCatS (FullName, FullLength, FileName);
  Node->FullName = PathNormalize (FullName);
  Node->Handle   = Handle;
  return Node;

Failed:
  FreeNodeStorage (Node);
  return NULL;
}

// Makes an unlinked deep copy. With Save TRUE both nodes hold the same handle and just one may
// close it; with FALSE the handle moves to the copy.
EFI_SHELL_FILE_INFO *
CopyShellFileInfoNode (
  IN EFI_SHELL_FILE_INFO  *Node,
  IN BOOLEAN              Save
  )
{
  EFI_SHELL_FILE_INFO  *Copy;

  ASSERT (Node != NULL);
  Copy = (EFI_SHELL_FILE_INFO *)PoolAllocZeroed (sizeof (*Copy));
  if (Copy == NULL) {
    return NULL;
  }

  if (Node->FullName != NULL) {
    Copy->FullName = (CONST CHAR16 *)PoolAllocCopy (StrSize (Node->FullName), Node->FullName);
    if (Copy->FullName == NULL) {
      goto Failed;
    }
  }

  if (Node->FileName != NULL) {
    Copy->FileName = (CONST CHAR16 *)PoolAllocCopy (StrSize (Node->FileName), Node->FileName);
    if (Copy->FileName == NULL) {
      goto Failed;
    }
  }

  if (Node->Info != NULL) {
    Copy->Info = (EFI_FILE_INFO *)PoolAllocCopy ((UINTN)Node->Info->Size, Node->Info);
    if (Copy->Info == NULL) {
      goto Failed;
    }
  }

  Copy->Status = Node->Status;
  Copy->Handle = Node->Handle;
  // Nothing can fail from here on, so a failed copy leaves the source with its handle.
  if (!Save) {
    Node->Handle = NULL;
  }

  return Copy;

Failed:
  FreeNodeStorage (Copy);
  return NULL;
}

// Closes the handle before freeing the storage. It does not unlink, so a node that is in a list
// must be taken out first.
VOID
ReleaseFileInfoNode (
  IN EFI_SHELL_FILE_INFO  *Node
  )
{
  ASSERT (Node != NULL);
  if (Node->Handle != NULL) {
    CloseFile (Node->Handle);
  }

  FreeNodeStorage (Node);
}

// Appends at the tail, making the head on first use. On failure Node is neither linked nor freed
// and stays with the caller.
EFI_STATUS
FileListAppendNode (
  IN OUT EFI_SHELL_FILE_INFO  **FileList,
  IN     EFI_SHELL_FILE_INFO  *Node
  )
{
  ASSERT ((FileList != NULL) && (Node != NULL));
  if (*FileList == NULL) {
    *FileList = (EFI_SHELL_FILE_INFO *)PoolAllocZeroed (sizeof (**FileList));
    if (*FileList == NULL) {
      return EFI_OUT_OF_RESOURCES;
    }

    ListInit (&(*FileList)->Link);
  }

  ListPushBack (&(*FileList)->Link, &Node->Link);
  return EFI_SUCCESS;
}
