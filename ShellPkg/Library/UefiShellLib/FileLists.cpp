/** @file
  File lists by wildcard, through the shell protocol or the older shell
  environment.
**/

#include "ShellLibInternal.h"

#include <Library/BaseLib.h>
#include <Library/DebugLib.h>
#include <Library/MemoryAllocationLib.h>

namespace {

// Builds lists of files that match a pattern and frees them again. LibOpenFileList strips the
// quotes from the pattern, then lets the shell protocol fill the list or, without that protocol,
// converts the older environment's records into nodes of the same type. Both ways accept a list
// the caller already has and create a head when *ListHead is null. LibFreeFileList chooses its
// method by the same test of the protocol pointer, so a list must be freed under the environment
// that opened it.
VOID
FreeInfoNode (
  IN EFI_SHELL_FILE_INFO  *Node
  )
{
  // The null tests let CopyOldRecord hand over a node whose copies were only partly made; its
  // zeroed allocation leaves the unset fields null.
  if (Node->Handle != NULL) {
    LibFileClose (&Node->Handle);
  }

  if (Node->FullName != NULL) {
    PoolFree (const_cast<CHAR16 *>(Node->FullName));
  }

  if (Node->FileName != NULL) {
    PoolFree (const_cast<CHAR16 *>(Node->FileName));
  }

  if (Node->Info != NULL) {
    PoolFree (Node->Info);
  }

  PoolFree (Node);
}

/// Frees a list the library built itself (from the older environment's
/// records), nodes and head.
VOID
FreeOwnList (
  IN EFI_SHELL_FILE_INFO  *Head
  )
{
  LIST_LINK  *Link;

  while (!IsListEmpty (&Head->Link)) {
    Link = GetFirstNode (&Head->Link);
    // The link lies inside the node, so it must leave the list before the node's memory is freed.
    ListUnlink (Link);
    FreeInfoNode (BASE_CR (Link, EFI_SHELL_FILE_INFO, Link));
  }

  PoolFree (Head);
}

/// A copy of the older environment's record, taking over its open handle.
EFI_SHELL_FILE_INFO *
CopyOldRecord (
  IN OUT SHELL_FILE_ARG  *OldInfo
  )
{
  EFI_SHELL_FILE_INFO  *Node;

  ASSERT (OldInfo->Info != NULL);
  ASSERT (OldInfo->FullName != NULL);
  ASSERT (OldInfo->FileName != NULL);
  if ((OldInfo->Info == NULL) || (OldInfo->FullName == NULL) || (OldInfo->FileName == NULL)) {
    return NULL;
  }

  Node = static_cast<EFI_SHELL_FILE_INFO *>(PoolAllocZeroed (sizeof (EFI_SHELL_FILE_INFO)));
  if (Node == NULL) {
    return NULL;
  }

  Node->Status   = OldInfo->Status;
  Node->FullName = static_cast<CHAR16 *>(PoolAllocCopy (StrSize (OldInfo->FullName), OldInfo->FullName));
  Node->FileName = static_cast<CHAR16 *>(PoolAllocCopy (StrSize (OldInfo->FileName), OldInfo->FileName));
  // Info->Size counts the whole record with the file name that trails the fixed fields; sizeof
  // would cut that name off.
  Node->Info     = static_cast<EFI_FILE_INFO *>(PoolAllocCopy ((UINTN)OldInfo->Info->Size, OldInfo->Info));
  if ((Node->FullName == NULL) || (Node->FileName == NULL) || (Node->Info == NULL)) {
    FreeInfoNode (Node);
    return NULL;
  }

  // The handle moves last. If a copy above fails, it still belongs to the old record and
  // FreeInfoNode does not close it; once moved, clearing the old field leaves the new node as its
  // only owner.
  Node->Handle    = OldInfo->Handle;
  OldInfo->Handle = NULL;
  return Node;
}

EFI_STATUS
OpenListThroughOldEnvironment (
  IN     CONST CHAR16         *Pattern,
  IN OUT EFI_SHELL_FILE_INFO  **ListHead
  )
{
  LIST_LINK            OldList;
  LIST_LINK            *Link;
  SHELL_FILE_ARG       *OldInfo;
  EFI_SHELL_FILE_INFO  *Node;
  EFI_SHELL_FILE_INFO  *Head;
  BOOLEAN              Created;
  EFI_STATUS           Status;

  ListInit (&OldList);
  Status = mEfiShellEnvironment2->FileMetaArg (Pattern, &OldList);
  if (EFI_ERROR (Status)) {
    // A failed expansion may still have put records in OldList, so the list is released on this
    // path too.
    mEfiShellEnvironment2->FreeFileList (&OldList);
    return Status;
  }

  Head    = *ListHead;
  Created = FALSE;
  if (Head == NULL) {
    Head = static_cast<EFI_SHELL_FILE_INFO *>(PoolAllocZeroed (sizeof (EFI_SHELL_FILE_INFO)));
    if (Head == NULL) {
      mEfiShellEnvironment2->FreeFileList (&OldList);
      return EFI_OUT_OF_RESOURCES;
    }

    ListInit (&Head->Link);
    Created = TRUE;
  }

  ASSERT (ListHead != NULL);
  for (Link = GetFirstNode (&OldList); !ListIsHead (&OldList, Link); Link = ListNext (&OldList, Link)) {
    OldInfo = CR (Link, SHELL_FILE_ARG, Link, SHELL_FILE_ARG_SIGNATURE);
    if (OldInfo->Status != EFI_SUCCESS) {
      continue;
    }

    Node = CopyOldRecord (OldInfo);
    if (Node == NULL) {
      Status = EFI_OUT_OF_RESOURCES;
      break;
    }

    ListPushBack (&Head->Link, &Node->Link);
  }

  mEfiShellEnvironment2->FreeFileList (&OldList);
  // A head made here is freed together with its nodes. A head from the caller is kept, along with
  // any nodes added before an allocation failed.
  if (EFI_ERROR (Status) || IsListEmpty (&Head->Link)) {
    if (Created) {
      FreeOwnList (Head);
    }

    return EFI_ERROR (Status) ? Status : EFI_NOT_FOUND;
  }

  *ListHead = Head;
  return EFI_SUCCESS;
}

} // namespace

EFI_STATUS
LibOpenFileList (
  IN     CONST CHAR16         *Arg,
  IN     UINT64               OpenMode,
  IN OUT EFI_SHELL_FILE_INFO  **ListHead
  )
{
  CHAR16      *Clean;
  EFI_STATUS  Status;
  EFI_STATUS  DupStatus;

  ASSERT (Arg != NULL);
  if ((Arg == NULL) || (ListHead == NULL)) {
    return EFI_INVALID_PARAMETER;
  }

  Status = CopyWithoutQuotes (&Clean, Arg);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  if (gEfiShellProtocol != NULL) {
    if (*ListHead == NULL) {
      *ListHead = static_cast<EFI_SHELL_FILE_INFO *>(PoolAllocZeroed (sizeof (EFI_SHELL_FILE_INFO)));
      if (*ListHead == NULL) {
        PoolFree (Clean);
        return EFI_OUT_OF_RESOURCES;
      }

      ListInit (&(*ListHead)->Link);
    }

    Status = gEfiShellProtocol->OpenFileList (Clean, OpenMode, ListHead);
    if (*ListHead != NULL) {
      // Duplicates are removed even after a failed open, but the open's own error then takes
      // precedence over DupStatus.
      DupStatus = gEfiShellProtocol->RemoveDupInFileList (ListHead);
      if (!EFI_ERROR (Status)) {
        Status = DupStatus;
      }
    }

    // An empty list is not handed back: the head is freed, the caller's pointer cleared, and
    // EFI_NOT_FOUND replaces whatever status the open gave.
    if ((*ListHead != NULL) && IsListEmpty (&(*ListHead)->Link)) {
      gEfiShellProtocol->FreeFileList (ListHead);
      *ListHead = NULL;
      Status    = EFI_NOT_FOUND;
    }
  } else if (mEfiShellEnvironment2 != NULL) {
    Status = OpenListThroughOldEnvironment (Clean, ListHead);
  } else {
    Status = EFI_UNSUPPORTED;
  }

  PoolFree (Clean);
  return Status;
}

EFI_STATUS
LibFreeFileList (
  IN OUT EFI_SHELL_FILE_INFO  **ListHead
  )
{
  if ((ListHead == NULL) || (*ListHead == NULL)) {
    return EFI_INVALID_PARAMETER;
  }

  if (gEfiShellProtocol != NULL) {
    return gEfiShellProtocol->FreeFileList (ListHead);
  }

  if (mEfiShellEnvironment2 != NULL) {
    FreeOwnList (*ListHead);
    *ListHead = NULL;
    return EFI_SUCCESS;
  }

  return EFI_UNSUPPORTED;
}
