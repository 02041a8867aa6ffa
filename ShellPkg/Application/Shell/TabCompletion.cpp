/** @file
  File-name completion with Tab: the word before the cursor becomes a
  pattern, and each Tab puts the next matching name into the line.
**/

#include <Library/BaseLib.h>
#include <Library/DebugLib.h>
#include <Library/MemoryAllocationLib.h>

#include "LineEditorInternal.h"
#include "ShellFileOperations.h"
#include "ShellMappings.h"

namespace {

/// Where the word to complete starts (after the last blank outside
/// quotes) and where a completed name goes (after that blank or after the
/// last ':' or '\', whichever comes last).
VOID
FindCompletionPoint (
  IN  CONST CHAR16  *Line,
  OUT UINTN         *WordStart,
  OUT UINTN         *InsertAt
  )
{
  BOOLEAN  InQuotes;

  InQuotes   = FALSE;
  *WordStart = 0;
  *InsertAt  = 0;
  for (UINTN Index = 0; Line[Index] != u'\0'; Index++) {
    if (Line[Index] == u'"') {
      InQuotes = (BOOLEAN)!InQuotes;
    } else if ((Line[Index] == u' ') && !InQuotes) {
      *WordStart = Index + 1;
      *InsertAt  = Index + 1;
    } else if ((Line[Index] == u':') || (Line[Index] == u'\\')) {
      *InsertAt = Index + 1;
    }
  }
}

BOOLEAN
HasCharacter (
  IN CONST CHAR16  *Text,
  IN CHAR16        Character
  )
{
  for ( ; *Text != u'\0'; Text++) {
    if (*Text == Character) {
      return TRUE;
    }
  }

  return FALSE;
}

/// Appends at most Count characters of Text (all of it for MAX_UINTN) to
/// Pattern, which holds Capacity characters with its terminator.
VOID
AppendBounded (
  IN OUT CHAR16        *Pattern,
  IN     UINTN         Capacity,
  IN     CONST CHAR16  *Text,
  IN     UINTN         Count
  )
{
  UINTN  Length;

  Length = StrLen (Pattern);
  for ( ; (*Text != u'\0') && (Count > 0) && (Length + 1 < Capacity); Text++, Count--) {
    Pattern[Length++] = *Text;
  }

  Pattern[Length] = u'\0';
}

/// The search pattern for Word: the current directory in front of a word
/// without a map name (only its map name for a word from the root), and
/// "*" behind.  A new string of at most Capacity characters, or null.
CHAR16 *
CompletionPattern (
  IN CONST CHAR16  *Word,
  IN UINTN         Capacity
  )
{
  CHAR16        *Pattern;
  CONST CHAR16  *CurDir;
  UINTN         MapLength;

  Pattern = (CHAR16 *)PoolAllocZeroed (Capacity * sizeof (CHAR16));
  if (Pattern == NULL) {
    return NULL;
  }

  CurDir = HasCharacter (Word, u':') ? NULL : GetCurDir (NULL);
  if (CurDir != NULL) {
    if (Word[0] == u'\\') {
      for (MapLength = 0; (CurDir[MapLength] != u'\0') && (CurDir[MapLength] != u':'); MapLength++) {
      }

      AppendBounded (Pattern, Capacity, CurDir, MapLength + 1);
    } else {
      AppendBounded (Pattern, Capacity, CurDir, MAX_UINTN);
      AppendBounded (Pattern, Capacity, u"\\", MAX_UINTN);
    }
  }

  AppendBounded (Pattern, Capacity, Word, MAX_UINTN);
  AppendBounded (Pattern, Capacity, u"*", MAX_UINTN);
  return Pattern;
}

/// TRUE when the line, after its leading blanks, begins with "cd" in
/// either case: only directories complete there.
BOOLEAN
LineWantsDirectories (
  IN CONST CHAR16  *Line
  )
{
  while (*Line == u' ') {
    Line++;
  }

  return (BOOLEAN)((WideCharUpper (Line[0]) == u'C') && (WideCharUpper (Line[1]) == u'D'));
}

/// Drops the entries that are no candidates: "." and "..", and files when
/// only directories are wanted.
VOID
FilterCandidates (
  IN EFI_SHELL_FILE_INFO  *List,
  IN BOOLEAN              DirectoriesOnly
  )
{
  LIST_LINK            *Link;
  LIST_LINK            *Next;
  EFI_SHELL_FILE_INFO  *Entry;
  BOOLEAN              IsDirectory;

  for (Link = GetFirstNode (&List->Link); !ListIsHead (&List->Link, Link); Link = Next) {
    Next        = ListNext (&List->Link, Link);
    Entry       = BASE_CR (Link, EFI_SHELL_FILE_INFO, Link);
    IsDirectory = (BOOLEAN)((Entry->Info != NULL) && ((Entry->Info->Attribute & EFI_FILE_DIRECTORY) != 0));
    if ((WideStrCompare (Entry->FileName, u".") == 0) || (WideStrCompare (Entry->FileName, u"..") == 0) ||
        (DirectoriesOnly && !IsDirectory))
    {
      ListUnlink (Link);
      ReleaseFileInfoNode (Entry);
    }
  }
}

/// Finds the candidates for the line as it stands.  FALSE, with nothing
/// kept, when there are none.
BOOLEAN
CollectCandidates (
  IN OUT LINE_EDITOR  *Editor
  )
{
  UINTN                WordStart;
  CHAR16               *Pattern;
  EFI_SHELL_FILE_INFO  *List;
  EFI_STATUS           Status;

  FindCompletionPoint (Editor->Line, &WordStart, &Editor->TabInsertAt);
  Pattern = CompletionPattern (Editor->Line + WordStart, Editor->Capacity);
  if (Pattern == NULL) {
    return FALSE;
  }

  List   = NULL;
  Status = FindFiles (Pattern, &List);
  PoolFree (Pattern);
  if (EFI_ERROR (Status) || (List == NULL)) {
    return FALSE;
  }

  FilterCandidates (List, LineWantsDirectories (Editor->Line));
  if (IsListEmpty (&List->Link)) {
    FreeFileList (&List);
    return FALSE;
  }

  Editor->TabCompleteList = List;
  Editor->TabCandidate    = &List->Link;
  return TRUE;
}

} // namespace

VOID
LineEditorTabComplete (
  IN OUT LINE_EDITOR  *Editor
  )
{
  LIST_LINK     *List;
  CONST CHAR16  *Name;

  if (!Editor->TabCycling && !CollectCandidates (Editor)) {
    return;
  }

  List                 = &Editor->TabCompleteList->Link;
  Editor->TabCandidate = ListNext (List, Editor->TabCandidate);
  if (ListIsHead (List, Editor->TabCandidate)) {
    Editor->TabCandidate = GetFirstNode (List);
  }

  Editor->TabCycling = TRUE;
  Name               = BASE_CR (Editor->TabCandidate, EFI_SHELL_FILE_INFO, Link)->FileName;
  LineEditorReplaceFrom (Editor, Editor->TabInsertAt, Name, HasCharacter (Name, u' '));
}

VOID
LineEditorEndTabCycle (
  IN OUT LINE_EDITOR  *Editor
  )
{
  if (Editor->TabCompleteList != NULL) {
    FreeFileList (&Editor->TabCompleteList);
  }

  Editor->TabCandidate = NULL;
  Editor->TabCycling   = FALSE;
}
