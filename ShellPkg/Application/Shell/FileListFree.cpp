/** @file
  Freeing file lists and dropping the entries that name the same file
  twice.
**/

#include <Library/BaseLib.h>
#include <Library/DebugLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/ShellCommandLib.h>
#include <Library/SortLib.h>

#include "ShellFileOperations.h"

namespace {

/// Releases every later entry whose full name equals an earlier one's
/// without regard to case: the way that needs no memory.
VOID
RemoveDuplicatesInPlace (
  IN EFI_SHELL_FILE_INFO  *Head
  )
{
  // Next, rather than Inner, carries the scan forward, because Inner may be freed on the way. The
  // outer entry is never removed, so its link stays valid for the whole pass.
  LIST_LINK            *List;
  LIST_LINK            *Outer;
  LIST_LINK            *Inner;
  LIST_LINK            *Next;
  EFI_SHELL_FILE_INFO  *First;
  EFI_SHELL_FILE_INFO  *Later;

  List = &Head->Link;
  for (Outer = GetFirstNode (List); !ListIsHead (List, Outer); Outer = ListNext (List, Outer)) {
    First = BASE_CR (Outer, EFI_SHELL_FILE_INFO, Link);
    // Starting behind Outer keeps the first of several equal names and the order of the rest: a,
    // B, A becomes a, B.
    for (Inner = ListNext (List, Outer); !ListIsHead (List, Inner); Inner = Next) {
      Next  = ListNext (List, Inner);
      Later = BASE_CR (Inner, EFI_SHELL_FILE_INFO, Link);
      if (CollationCompare (&First->FullName, &Later->FullName) == 0) {
        ListUnlink (Inner);
        ReleaseFileInfoNode (Later);
      }
    }
  }
}

} // namespace

// Empties the list from the front, then frees the head. Releasing a node also closes its handle if
// it has one. The caller's pointer becomes NULL, so a second call on it returns
// EFI_INVALID_PARAMETER.
EFI_STATUS
EFIAPI
FreeFileList (
  IN EFI_SHELL_FILE_INFO  **FileList
  )
{
  LIST_LINK  *Link;

  if ((FileList == NULL) || (*FileList == NULL)) {
    return EFI_INVALID_PARAMETER;
  }

  while (!IsListEmpty (&(*FileList)->Link)) {
    Link = GetFirstNode (&(*FileList)->Link);
    ListUnlink (Link);
    ReleaseFileInfoNode (BASE_CR (Link, EFI_SHELL_FILE_INFO, Link));
  }

  // The head is only an anchor without names, information or handle, so no node release is needed.
  PoolFree (*FileList);
  *FileList = NULL;
  return EFI_SUCCESS;
}

EFI_STATUS
EFIAPI
RemoveDupInFileList (
  IN EFI_SHELL_FILE_INFO  **FileList
  )
{
  EFI_SHELL_FILE_INFO  *Duplicates;

  if ((FileList == NULL) || (*FileList == NULL)) {
    return EFI_INVALID_PARAMETER;
  }

  // A failed sort is not reported: the slower pairwise scan does the job instead.
  if (EFI_ERROR (SortFileListUnique (FileList, &Duplicates, 1))) {
    RemoveDuplicatesInPlace (*FileList);
    return EFI_SUCCESS;
  }

  if (Duplicates != NULL) {
    FreeFileList (&Duplicates);
  }

  return EFI_SUCCESS;
}
