/** @file
  Text routines of command-line execution: trimming, escaped searches and
  the test for a pipe outside quotes.
**/

#include "CommandLineExecution.h"

#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>

VOID
TrimBlanks (
  IN OUT CHAR16  **String
  )
{
  CHAR16  *Text;
  UINTN   Start;
  UINTN   Length;

  ASSERT (String != NULL);
  ASSERT (*String != NULL);
  Text = *String;
  for (Start = 0; Text[Start] == u' '; Start++) {
  }

  Length = StrLen (Text + Start);
  if (Start != 0) {
    CopyBytes (Text, Text + Start, (Length + 1) * sizeof (CHAR16));
  }

  while ((Length > 0) && (Text[Length - 1] == u' ')) {
    Text[--Length] = u'\0';
  }
}

CHAR16 *
FindUnescapedText (
  IN CONST CHAR16  *Source,
  IN CONST CHAR16  *Find
  )
{
  CONST CHAR16  *Walker;
  CHAR16        *Found;

  for (Walker = Source; *Walker != u'\0'; Walker = Found + 1) {
    Found = StrStr (Walker, Find);
    if (Found == NULL) {
      return NULL;
    }

    if ((Found == Source) || (Found[-1] != u'^')) {
      return Found;
    }
  }

  return NULL;
}

CHAR16 *
FindFirstOfChars (
  IN CONST CHAR16  *String,
  IN CONST CHAR16  *CharacterList,
  IN CHAR16        EscapeCharacter
  )
{
  CONST CHAR16  *Walker;
  CONST CHAR16  *Candidate;

  for (Walker = String; *Walker != u'\0'; Walker++) {
    if (*Walker == EscapeCharacter) {
      if (Walker[1] == u'\0') {
        break;
      }

      Walker++;
      continue;
    }

    for (Candidate = CharacterList; *Candidate != u'\0'; Candidate++) {
      if (*Walker == *Candidate) {
        return const_cast<CHAR16 *>(Walker);
      }
    }
  }

  while (*Walker != u'\0') {
    Walker++;
  }

  return const_cast<CHAR16 *>(Walker);
}

namespace {

/// The next '|' at or after Start that no '^' escapes, or null.
CHAR16 *
NextUnescapedPipe (
  IN CONST CHAR16  *Start
  )
{
  CHAR16  *Pipe;

  Pipe = FindFirstOfChars (Start, u"|", u'^');
  return (*Pipe == u'\0') ? NULL : Pipe;
}

} // namespace

BOOLEAN
LineHasUnquotedPipe (
  IN CONST CHAR16  *CmdLine
  )
{
  CHAR16  *Quote;
  CHAR16  *Close;
  CHAR16  *Pipe;

  Quote = FindUnescapedText (CmdLine, u"\"");
  Pipe  = NextUnescapedPipe (CmdLine);
  while ((Pipe != NULL) && (Quote != NULL) && (Quote < Pipe)) {
    Close = FindUnescapedText (Quote + 1, u"\"");
    if (Close == NULL) {
      break;
    }

    //
    // A '|' inside the section is quoted; so is every further '|' before
    // the closing quote, which is why the search resumes behind it.
    //
    if (Close > Pipe) {
      Pipe = NextUnescapedPipe (Close + 1);
    }

    Quote = FindUnescapedText (Close + 1, u"\"");
  }

  return (BOOLEAN)(Pipe != NULL);
}
