/** @file
  The line searches of the flow-control commands: finding the line that
  closes a block or carries a label, and leaving a false "if" block.

  A line is recognised by its first word, so "endif" and "  EndIf  rest"
  are the same tag; nesting is counted with the words that open and close
  a level.
**/

#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/MemoryAllocationLib.h>

#include "UefiShellLevel1CommandsLib.h"

namespace {

/// TRUE when the Length characters at Text equal Keyword under the
/// collation's case-insensitive comparison.  EFI_OUT_OF_RESOURCES when
/// the copy of those characters cannot be made.
EFI_STATUS
PrefixEqualsKeyword (
  IN  CONST CHAR16  *Text,
  IN  UINTN         Length,
  IN  CONST CHAR16  *Keyword,
  OUT BOOLEAN       *Equal
  )
{
  CHAR16  *Copy;

  *Equal = FALSE;
  Copy   = static_cast<CHAR16 *>(PoolAlloc ((Length + 1) * sizeof (CHAR16)));
  if (Copy == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }

  CopyBytes (Copy, Text, Length * sizeof (CHAR16));
  Copy[Length] = u'\0';
  *Equal       = (BOOLEAN)(CommandLibNameCompare (Copy, Keyword) == 0);
  PoolFree (Copy);
  return EFI_SUCCESS;
}

} // namespace

UINTN
CurrentLineNumber (
  IN CONST SHELL_SCRIPT_RECORD  *Script OPTIONAL
  )
{
  if ((Script == NULL) || (Script->CurrentLine == NULL) || (&Script->CurrentLine->Link == &Script->Lines)) {
    return 0;
  }

  return Script->CurrentLine->LineNumber;
}

BOOLEAN
LineFirstWordIs (
  IN CONST SHELL_SCRIPT_LINE  *Line,
  IN CONST CHAR16             *Keyword
  )
{
  CONST CHAR16  *Word;
  UINTN         Length;
  BOOLEAN       Equal;

  Word = Line->Text;
  while ((*Word == u' ') || (*Word == u'\t')) {
    Word++;
  }

  for (Length = 0; (Word[Length] != u'\0') && (Word[Length] != u' '); Length++) {
  }

  // A word of another length can never be the keyword; most lines are
  // told apart here without a copy.
  if (Length != StrLen (Keyword)) {
    return FALSE;
  }

  return (BOOLEAN)(!EFI_ERROR (PrefixEqualsKeyword (Word, Length, Keyword, &Equal)) && Equal);
}

EFI_STATUS
MatchLeadingKeyword (
  IN OUT CONST CHAR16  **Cursor,
  IN     CONST CHAR16  *Keyword,
  OUT    BOOLEAN       *Matched
  )
{
  EFI_STATUS  Status;
  UINTN       Length;

  *Matched = FALSE;
  Length   = StrLen (Keyword);
  if (StrnLenS (*Cursor, Length + 1) < Length) {
    return EFI_SUCCESS;
  }

  Status = PrefixEqualsKeyword (*Cursor, Length, Keyword, Matched);
  if (EFI_ERROR (Status) || !*Matched) {
    return Status;
  }

  *Cursor += Length;
  while (**Cursor == u' ') {
    (*Cursor)++;
  }

  return EFI_SUCCESS;
}

BOOLEAN
TestLineForTag (
  IN     SCRIPT_LINE_STEP     Step,
  IN     CONST CHAR16         *DecrementerTag,
  IN     CONST CHAR16         *IncrementerTag,
  IN     CONST CHAR16         *Label OPTIONAL,
  IN     SHELL_SCRIPT_RECORD  *Script,
  IN     BOOLEAN              MovePast,
  IN     BOOLEAN              FindOnly,
  IN     SHELL_SCRIPT_LINE    *Line,
  IN OUT UINTN                *Counter
  )
{
  BOOLEAN  Found;

  if (LineFirstWordIs (Line, IncrementerTag)) {
    (*Counter)++;
  } else if (LineFirstWordIs (Line, DecrementerTag) && (*Counter > 0)) {
    (*Counter)--;
  }

  if (Label != NULL) {
    Found = (BOOLEAN)((*Counter == 0) && LineFirstWordIs (Line, Label));
  } else {
    Found = (BOOLEAN)(*Counter == 0);
  }

  if (Found && !FindOnly) {
    Script->CurrentLine = MovePast ? ScriptLineOf (Step (&Script->Lines, &Line->Link)) : Line;
  }

  return Found;
}

BOOLEAN
MoveScriptToTag (
  IN SCRIPT_LINE_STEP     Step,
  IN CONST CHAR16         *DecrementerTag,
  IN CONST CHAR16         *IncrementerTag,
  IN CONST CHAR16         *Label OPTIONAL,
  IN SHELL_SCRIPT_RECORD  *Script,
  IN BOOLEAN              MovePast,
  IN BOOLEAN              FindOnly,
  IN BOOLEAN              WrapAround
  )
{
  LIST_LINK  *Current;
  LIST_LINK  *Link;
  UINTN      Counter;
  BOOLEAN    Found;

  if ((Script == NULL) || (Script->CurrentLine == NULL)) {
    return FALSE;
  }

  // The search starts in the block of the current line: without a label it
  // looks for the line that closes that block.
  Counter = (Label == NULL) ? 1 : 0;
  Found   = FALSE;
  Current = &Script->CurrentLine->Link;
  if (Current == &Script->Lines) {
    return FALSE;
  }

  for (Link = Step (&Script->Lines, Current); !Found && !ListIsHead (&Script->Lines, Link);
       Link = Step (&Script->Lines, Link))
  {
    Found = TestLineForTag (Step, DecrementerTag, IncrementerTag, Label, Script, MovePast, FindOnly,
                            ScriptLineOf (Link), &Counter);
  }

  if (!Found && WrapAround) {
    for (Link = GetFirstNode (&Script->Lines); !Found && (Link != Current); Link = Step (&Script->Lines, Link)) {
      Found = TestLineForTag (Step, DecrementerTag, IncrementerTag, Label, Script, MovePast, FindOnly,
                              ScriptLineOf (Link), &Counter);
    }
  }

  return Found;
}

EFI_STATUS
IfSkipToElseOrEndif (
  IN BOOLEAN  Result
  )
{
  SHELL_SCRIPT_RECORD  *Script;
  LIST_LINK            *Link;
  UINTN                Depth;

  if (Result) {
    return EFI_SUCCESS;
  }

  Script = CurrentScript ();
  if ((Script == NULL) || (Script->CurrentLine == NULL) || (&Script->CurrentLine->Link == &Script->Lines)) {
    return EFI_NOT_FOUND;
  }

  Depth = 1;
  for (Link = ListNext (&Script->Lines, &Script->CurrentLine->Link); !ListIsHead (&Script->Lines, Link);
       Link = ListNext (&Script->Lines, Link))
  {
    SHELL_SCRIPT_LINE  *Line = ScriptLineOf (Link);

    if (LineFirstWordIs (Line, u"if")) {
      Depth++;
    } else if ((Depth == 1) && LineFirstWordIs (Line, u"else")) {
      Script->CurrentLine = ScriptLineOf (ListNext (&Script->Lines, Link));
      return EFI_SUCCESS;
    } else if (LineFirstWordIs (Line, u"endif")) {
      Depth--;
      if (Depth == 0) {
        Script->CurrentLine = ScriptLineOf (ListNext (&Script->Lines, Link));
        return EFI_SUCCESS;
      }
    }
  }

  return EFI_NOT_FOUND;
}
