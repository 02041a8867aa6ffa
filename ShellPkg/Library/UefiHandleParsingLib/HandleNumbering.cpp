/** @file
  The shell's handle numbers.

  A handle gets a number the first time the shell meets it and keeps it
  for the rest of the shell's life; numbers are never given twice, so the
  number of a handle that has gone stays unused.
**/

#include <Library/BaseLib.h>
#include <Library/DebugLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiBootServicesTableLib.h>

#include "HandleParsingInternal.h"

namespace HandleParsing {
namespace {

typedef struct {
  LIST_LINK     Link;
  EFI_HANDLE    Handle;
  UINTN         Number;
} HANDLE_NUMBER_ENTRY;

//
// The entries in ascending Number.  mNextHandleNumber is 0 until the list
// is built, and the head is set up when it is built.
//
LIST_LINK  mHandleNumberList  = { NULL, NULL };
UINTN      mNextHandleNumber  = 0;

HANDLE_NUMBER_ENTRY *
EntryOf (
  IN LIST_LINK  *Link
  )
{
  return reinterpret_cast<HANDLE_NUMBER_ENTRY *>(Link);
}

/// TRUE when the handle database knows Handle now.
BOOLEAN
IsValidHandle (
  IN EFI_HANDLE  Handle
  )
{
  EFI_GUID  **Protocols = NULL;
  UINTN     Count       = 0;

  EFI_STATUS  Status = gBS->ProtocolsPerHandle (Handle, &Protocols, &Count);
  if (EFI_ERROR (Status)) {
    return FALSE;
  }

  if (Protocols != NULL) {
    gBS->FreePool (Protocols);
  }

  return TRUE;
}

/// Appends Handle under the next number; the number is used up even when
/// the entry cannot be allocated.
UINTN
AppendHandle (
  IN EFI_HANDLE  Handle
  )
{
  UINTN                Number = mNextHandleNumber++;
  HANDLE_NUMBER_ENTRY  *Entry = static_cast<HANDLE_NUMBER_ENTRY *>(PoolAllocZeroed (sizeof (HANDLE_NUMBER_ENTRY)));

  if (Entry == NULL) {
    return 0;
  }

  Entry->Handle = Handle;
  Entry->Number = Number;
  ListPushBack (&mHandleNumberList, &Entry->Link);
  return Number;
}

VOID
BuildListOnFirstUse (
  VOID
  )
{
  if (mNextHandleNumber == 0) {
    HandleListInit ();
  }
}

} // namespace

VOID
HandleNumbersReset (
  VOID
  )
{
  if (mNextHandleNumber != 0) {
    while (!IsListEmpty (&mHandleNumberList)) {
      LIST_LINK  *Link = GetFirstNode (&mHandleNumberList);
      ListUnlink (Link);
      PoolFree (EntryOf (Link));
    }
  }

  mNextHandleNumber = 0;
}

} // namespace HandleParsing

using namespace HandleParsing;

VOID
HandleListInit (
  VOID
  )
{
  EFI_HANDLE  *Handles    = NULL;
  UINTN       HandleCount = 0;

  if (mNextHandleNumber != 0) {
    return;
  }

  ListInit (&mHandleNumberList);
  mNextHandleNumber = 1;

  EFI_STATUS  Status = gBS->LocateHandleBuffer (AllHandles, NULL, NULL, &HandleCount, &Handles);
  ASSERT_EFI_ERROR (Status);
  if (EFI_ERROR (Status)) {
    return;
  }

  for (UINTN Index = 0; Index < HandleCount; Index++) {
    AppendHandle (Handles[Index]);
  }

  gBS->FreePool (Handles);
}

UINTN
HandleToIndex (
  IN CONST EFI_HANDLE  TheHandle
  )
{
  if (TheHandle == NULL) {
    return 0;
  }

  BuildListOnFirstUse ();

  for (LIST_LINK *Link = GetFirstNode (&mHandleNumberList);
       !ListIsHead (&mHandleNumberList, Link);
       Link = ListNext (&mHandleNumberList, Link))
  {
    HANDLE_NUMBER_ENTRY  *Entry = EntryOf (Link);
    if (Entry->Handle != TheHandle) {
      continue;
    }

    if (!IsValidHandle (TheHandle)) {
      ListUnlink (Link);
      PoolFree (Entry);
      return 0;
    }

    return Entry->Number;
  }

  if (!IsValidHandle (TheHandle)) {
    return 0;
  }

  return AppendHandle (TheHandle);
}

EFI_HANDLE
IndexToHandle (
  IN CONST UINTN  TheIndex
  )
{
  BuildListOnFirstUse ();

  if ((TheIndex == 0) || (TheIndex >= mNextHandleNumber)) {
    return NULL;
  }

  for (LIST_LINK *Link = GetFirstNode (&mHandleNumberList);
       !ListIsHead (&mHandleNumberList, Link);
       Link = ListNext (&mHandleNumberList, Link))
  {
    HANDLE_NUMBER_ENTRY  *Entry = EntryOf (Link);
    if (Entry->Number != TheIndex) {
      continue;
    }

    if ((Entry->Handle != NULL) && !IsValidHandle (Entry->Handle)) {
      Entry->Handle = NULL;
    }

    return Entry->Handle;
  }

  return NULL;
}
