/** @file
  The shell-wide history of entered lines: recording, recall with Up and
  Down, and the numbered listing of F7.
**/

#include <Library/BaseLib.h>
#include <Library/DebugLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/ShellPrintLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiLib.h>

#include "LineEditorInternal.h"
#include "Shell.h"
#include "ShellCoreStrings.h"

namespace {

/// Characters that the listing puts before each entry ("%2d. ") and the
/// line end behind it, for counting the rows an entry takes.
constexpr UINTN  kListingDecoration = 5;

VOID
FreeHistoryNode (
  IN SHELL_HISTORY_NODE  *Node
  )
{
  PoolFree (Node->Buffer);
  PoolFree (Node);
}

UINTN
HistoryCount (
  VOID
  )
{
  LIST_LINK  *List;
  LIST_LINK  *Link;
  UINTN      Count;

  List  = &ShellInfoObject.HistoryList;
  Count = 0;
  for (Link = GetFirstNode (List); !ListIsHead (List, Link); Link = ListNext (List, Link)) {
    Count++;
  }

  return Count;
}

} // namespace

VOID
LineHistoryAppend (
  IN CONST CHAR16  *Line
  )
{
  SHELL_HISTORY_NODE  *Node;
  LIST_LINK           *Oldest;

  if ((Line == NULL) || (*Line == u'\0')) {
    return;
  }

  Node = (SHELL_HISTORY_NODE *)PoolAllocZeroed (sizeof (*Node));
  if (Node == NULL) {
    return;
  }

  Node->Buffer = (CHAR16 *)PoolAllocCopy (StrSize (Line), Line);
  if (Node->Buffer == NULL) {
    PoolFree (Node);
    return;
  }

  while (HistoryCount () >= SHELL_HISTORY_MAX_ENTRIES) {
    Oldest = GetFirstNode (&ShellInfoObject.HistoryList);
    ListUnlink (Oldest);
    FreeHistoryNode (BASE_CR (Oldest, SHELL_HISTORY_NODE, Link));
  }

  ListPushBack (&ShellInfoObject.HistoryList, &Node->Link);
}

VOID
LineHistoryFree (
  VOID
  )
{
  LIST_LINK  *Link;

  while (!IsListEmpty (&ShellInfoObject.HistoryList)) {
    Link = GetFirstNode (&ShellInfoObject.HistoryList);
    ListUnlink (Link);
    FreeHistoryNode (BASE_CR (Link, SHELL_HISTORY_NODE, Link));
  }
}

VOID
LineEditorRecallHistory (
  IN OUT LINE_EDITOR  *Editor,
  IN     BOOLEAN      Older
  )
{
  LIST_LINK  *List;
  LIST_LINK  *Next;

  List = &ShellInfoObject.HistoryList;
  if (IsListEmpty (List)) {
    return;
  }

  //
  // With nothing recalled yet, Up starts at the newest entry and Down at
  // the oldest; at either end the recalled entry stays.
  //
  if (Older) {
    Next = ListPrevious (List, Editor->HistoryPos);
  } else {
    Next = ListNext (List, Editor->HistoryPos);
  }

  if (ListIsHead (List, Next)) {
    return;
  }

  Editor->HistoryPos = Next;
  LineEditorReplaceFrom (Editor, 0, BASE_CR (Next, SHELL_HISTORY_NODE, Link)->Buffer, FALSE);
}

VOID
LineEditorListHistory (
  IN OUT LINE_EDITOR  *Editor
  )
{
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *ConOut;
  LIST_LINK                        *List;
  LIST_LINK                        *Link;
  SHELL_HISTORY_NODE               *Node;
  CHAR16                           *Text;
  UINTN                            Number;
  UINTN                            EntryRows;
  UINTN                            RowsShown;

  ConOut = gST->ConOut;
  ConOut->OutputString (ConOut, u"\r\n");

  List      = &ShellInfoObject.HistoryList;
  Number    = 0;
  RowsShown = 0;
  for (Link = GetFirstNode (List); !ListIsHead (List, Link); Link = ListNext (List, Link)) {
    Node      = BASE_CR (Link, SHELL_HISTORY_NODE, Link);
    EntryRows = (StrLen (Node->Buffer) + kListingDecoration) / Editor->ScreenColumns + 1;
    if (RowsShown + EntryRows >= Editor->ScreenRows) {
      //
      // A prompt that cannot be answered (a break, or an input at its end)
      // ends the listing.
      //
      if (EFI_ERROR (PromptForAnswerHii (ShellPromptEnterToContinue, STR_SHELL_ENTER_TO_CONTINUE, ShellInfoObject.HiiHandle, NULL))) {
        break;
      }

      RowsShown = 0;
    }

    RowsShown += EntryRows;

    //
    // The entry is written as it was typed; a '%' in it is no colour code.
    //
    Text = AppendFormatted (NULL, u"%2d. %s\n", (INT32)++Number, Node->Buffer);
    if (Text != NULL) {
      ConOut->OutputString (ConOut, Text);
      PoolFree (Text);
    }
  }

  Editor->Line[0]    = u'\0';
  Editor->LineLength = 0;
  Editor->Finished   = TRUE;
}
