/** @file
  Expansion of a command line before it runs: the alias of the first word,
  shell variables written as %name%, the loop variables of the running
  script, removal of references to variables that do not exist, the "^%"
  escape, and the "-?" help request.
**/

#include "CommandLineExecution.h"

#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/ShellCommandLib.h>
#include <Library/ShellLib.h>

#include "ArgumentSplitting.h"
#include "Shell.h"

namespace {

/// The line being expanded and the scratch buffer a replacement is built
/// in; both are Size bytes.
struct EXPANSION {
  CHAR16    *Line;
  CHAR16    *Scratch;
  UINTN     Size;
};

/// Number of occurrences of Find in Text that no '^' precedes.
UINTN
CountUnescaped (
  IN CONST CHAR16  *Text,
  IN CONST CHAR16  *Find
  )
{
  UINTN         Count;
  CONST CHAR16  *Found;

  Count = 0;
  for (Found = FindUnescapedText (Text, Find); Found != NULL; Found = FindUnescapedText (Found + 1, Find)) {
    //
    // FindUnescapedText counts a match at the start of its text as
    // unescaped; the restart one character on must not.
    //
    if ((Found == Text) || (Found[-1] != u'^')) {
      Count++;
    }
  }

  return Count;
}

/// Replaces every unescaped Find in the line by Replace.  A result that
/// outgrows the buffers (values may bring references of their own) makes
/// them grow, so nothing of the line is lost.
EFI_STATUS
ReplaceInLine (
  IN OUT EXPANSION     *Expansion,
  IN     CONST CHAR16  *Find,
  IN     CONST CHAR16  *Replace
  )
{
  EFI_STATUS  Status;
  UINTN       NewSize;
  CHAR16      *Grown;

  if ((*Find == u'\0') || (Expansion->Line[0] == u'\0')) {
    return EFI_SUCCESS;
  }

  for ( ; ; ) {
    Status = TextSearchReplaceCopy (Expansion->Line, Expansion->Scratch, Expansion->Size, Find, Replace, TRUE);
    if (Status != EFI_BUFFER_TOO_SMALL) {
      break;
    }

    NewSize = Expansion->Size * 2;
    Grown   = static_cast<CHAR16 *>(PoolRealloc (Expansion->Size, NewSize, Expansion->Line));
    if (Grown == NULL) {
      return EFI_OUT_OF_RESOURCES;
    }

    Expansion->Line = Grown;
    Grown           = static_cast<CHAR16 *>(PoolRealloc (Expansion->Size, NewSize, Expansion->Scratch));
    if (Grown == NULL) {
      return EFI_OUT_OF_RESOURCES;
    }

    Expansion->Scratch = Grown;
    Expansion->Size    = NewSize;
  }

  if (!EFI_ERROR (Status)) {
    StrCpyS (Expansion->Line, Expansion->Size / sizeof (CHAR16), Expansion->Scratch);
  }

  return Status;
}

/// Replaces *CmdLine by a new string in which the first word's alias
/// stands for the word; a word that is a command, or no alias, leaves the
/// line as it is.
EFI_STATUS
ExpandAlias (
  IN OUT CHAR16  **CmdLine
  )
{
  CHAR16        *Word;
  CHAR16        *Blank;
  CONST CHAR16  *Value;
  CHAR16        *NewLine;
  UINTN         Size;

  Word = static_cast<CHAR16 *>(PoolAllocCopy (StrSize (*CmdLine), *CmdLine));
  if (Word == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }

  Blank = StrStr (Word, u" ");
  if (Blank != NULL) {
    *Blank = u'\0';
  }

  Value = NULL;
  if ((Word[0] != u'\0') && !IsKnownCommand (Word)) {
    Value = ShellInfoObject.NewEfiShellProtocol->GetAlias (Word, NULL);
  }

  if (Value == NULL) {
    PoolFree (Word);
    return EFI_SUCCESS;
  }

  Blank   = StrStr (*CmdLine, u" ");
  Size    = StrSize (Value) + ((Blank == NULL) ? 0 : StrLen (Blank) * sizeof (CHAR16));
  NewLine = static_cast<CHAR16 *>(PoolAllocZeroed (Size));
  PoolFree (Word);
  if (NewLine == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }

  StrCpyS (NewLine, Size / sizeof (CHAR16), Value);
  if (Blank != NULL) {
    StrCatS (NewLine, Size / sizeof (CHAR16), Blank);
  }

  PoolFree (*CmdLine);
  *CmdLine = NewLine;
  return EFI_SUCCESS;
}

/// The longest name of the list (a sequence of NUL-terminated names ended
/// by an empty one).
UINTN
LongestNameLength (
  IN CONST CHAR16  *Names OPTIONAL
  )
{
  UINTN  Longest;
  UINTN  Length;

  Longest = 0;
  for ( ; (Names != NULL) && (*Names != u'\0'); Names += Length + 1) {
    Length  = StrLen (Names);
    Longest = MAX (Longest, Length);
  }

  return Longest;
}

/// Writes "%Name%" into Pattern, which holds the longest name plus the two
/// '%' and the terminator.
VOID
MakeVariablePattern (
  OUT CHAR16        *Pattern,
  IN  UINTN         PatternChars,
  IN  CONST CHAR16  *Name
  )
{
  StrCpyS (Pattern, PatternChars, u"%");
  StrCatS (Pattern, PatternChars, Name);
  StrCatS (Pattern, PatternChars, u"%");
}

/// The size the expanded line needs when every reference is replaced once.
UINTN
ExpandedSize (
  IN  CONST CHAR16               *Line,
  IN  CONST CHAR16               *Names OPTIONAL,
  IN  CONST SHELL_SCRIPT_RECORD  *Script OPTIONAL,
  IN  CHAR16                     *Pattern,
  IN  UINTN                      PatternChars
  )
{
  UINTN                     Size;
  CONST CHAR16              *Name;
  CONST CHAR16              *Value;
  LIST_LINK                 *Node;
  CONST SHELL_ALIAS_RECORD  *Loop;

  Size = StrSize (Line);
  if (Script != NULL) {
    for (Node = GetFirstNode (&Script->LoopVariables); !ListIsHead (&Script->LoopVariables, Node);
         Node = ListNext (&Script->LoopVariables, Node))
    {
      Loop = BASE_CR (Node, SHELL_ALIAS_RECORD, Link);
      if ((Loop->Alias != NULL) && (Loop->CommandString != NULL) && (Loop->Alias[0] != u'\0')) {
        Size += CountUnescaped (Line, Loop->Alias) * StrSize (Loop->CommandString);
      }
    }
  }

  for (Name = Names; (Name != NULL) && (*Name != u'\0'); Name += StrLen (Name) + 1) {
    Value = ShellInfoObject.NewEfiShellProtocol->GetEnv (Name);
    if (Value != NULL) {
      MakeVariablePattern (Pattern, PatternChars, Name);
      Size += CountUnescaped (Line, Pattern) * StrSize (Value);
    }
  }

  return Size;
}

/// The length of "for <variable>" at the start of Line (the first word
/// "for" in any case, then its second word), or 0 for any other line.
static UINTN
ForVariableEnd (
  IN CONST CHAR16  *Line
  )
{
  UINTN  End;

  if ((StrnLenS (Line, 4) < 4) || (Line[3] != u' ') ||
      ((Line[0] | 0x20) != u'f') || ((Line[1] | 0x20) != u'o') || ((Line[2] | 0x20) != u'r'))
  {
    return 0;
  }

  for (End = 3; Line[End] == u' '; End++) {
  }

  while ((Line[End] != u'\0') && (Line[End] != u' ')) {
    End++;
  }

  return End;
}

/// Puts the first Length characters of Text in front of the line, growing
/// the buffers when they are too small.
static EFI_STATUS
PrependToLine (
  IN OUT EXPANSION     *Expansion,
  IN     CONST CHAR16  *Text,
  IN     UINTN         Length
  )
{
  UINTN   Needed = (Length * sizeof (CHAR16)) + StrSize (Expansion->Line);
  CHAR16  *Grown;

  if (Needed > Expansion->Size) {
    Grown = static_cast<CHAR16 *>(PoolRealloc (Expansion->Size, Needed, Expansion->Line));
    if (Grown == NULL) {
      return EFI_OUT_OF_RESOURCES;
    }

    Expansion->Line = Grown;
    Grown           = static_cast<CHAR16 *>(PoolRealloc (Expansion->Size, Needed, Expansion->Scratch));
    if (Grown == NULL) {
      return EFI_OUT_OF_RESOURCES;
    }

    Expansion->Scratch = Grown;
    Expansion->Size    = Needed;
  }

  CopyBytes (Expansion->Line + Length, Expansion->Line, StrSize (Expansion->Line));
  CopyBytes (Expansion->Line, Text, Length * sizeof (CHAR16));
  return EFI_SUCCESS;
}

/// Replaces the shell variables, in the order the shell lists them, and
/// then the running script's loop variables.
EFI_STATUS
ReplaceVariables (
  IN OUT EXPANSION                  *Expansion,
  IN     CONST CHAR16               *Names OPTIONAL,
  IN     CONST SHELL_SCRIPT_RECORD  *Script OPTIONAL,
  IN     CHAR16                     *Pattern,
  IN     UINTN                      PatternChars
  )
{
  EFI_STATUS                Status;
  CONST CHAR16              *Name;
  CONST CHAR16              *Value;
  LIST_LINK                 *Node;
  CONST SHELL_ALIAS_RECORD  *Loop;

  Status = EFI_SUCCESS;
  for (Name = Names; !EFI_ERROR (Status) && (Name != NULL) && (*Name != u'\0'); Name += StrLen (Name) + 1) {
    Value = ShellInfoObject.NewEfiShellProtocol->GetEnv (Name);
    if (Value != NULL) {
      MakeVariablePattern (Pattern, PatternChars, Name);
      Status = ReplaceInLine (Expansion, Pattern, Value);
    }
  }

  TrimBlanks (&Expansion->Line);
  if (EFI_ERROR (Status) || (Script == NULL)) {
    return Status;
  }

  //
  // A "for" line names its own variable in its second word, which a loop
  // of the same variable around it must not replace: nested loops of one
  // letter are allowed, and the inner one would see the outer value as
  // its variable's name.  The words are set aside while the rest of the
  // line is replaced, and put back in front of it.
  //
  UINTN   Kept     = ForVariableEnd (Expansion->Line);
  CHAR16  *KeptText = NULL;

  if (Kept != 0) {
    KeptText = static_cast<CHAR16 *>(PoolAllocCopy (Kept * sizeof (CHAR16), Expansion->Line));
    if (KeptText == NULL) {
      return EFI_OUT_OF_RESOURCES;
    }

    CopyBytes (Expansion->Line, Expansion->Line + Kept, StrSize (Expansion->Line + Kept));
  }

  for (Node = GetFirstNode (&Script->LoopVariables);
       !EFI_ERROR (Status) && !ListIsHead (&Script->LoopVariables, Node);
       Node = ListNext (&Script->LoopVariables, Node))
  {
    Loop = BASE_CR (Node, SHELL_ALIAS_RECORD, Link);
    if ((Loop->Alias != NULL) && (Loop->CommandString != NULL)) {
      Status = ReplaceInLine (Expansion, Loop->Alias, Loop->CommandString);
    }
  }

  if (KeptText != NULL) {
    if (!EFI_ERROR (Status)) {
      Status = PrependToLine (Expansion, KeptText, Kept);
    }

    PoolFree (KeptText);
  }

  TrimBlanks (&Expansion->Line);
  return Status;
}

BOOLEAN
IsNameCharacter (
  IN CHAR16  Char
  )
{
  return (BOOLEAN)(((Char >= u'a') && (Char <= u'z')) || ((Char >= u'A') && (Char <= u'Z')) ||
                   ((Char >= u'0') && (Char <= u'9')) || (Char == u'_'));
}

/// TRUE when the Length characters at Text form a variable name: letters,
/// digits and '_', not starting with a digit.
BOOLEAN
IsVariableName (
  IN CONST CHAR16  *Text,
  IN UINTN         Length
  )
{
  UINTN  Index;

  if ((Length == 0) || ((Text[0] >= u'0') && (Text[0] <= u'9'))) {
    return FALSE;
  }

  for (Index = 0; Index < Length; Index++) {
    if (!IsNameCharacter (Text[Index])) {
      return FALSE;
    }
  }

  return TRUE;
}

/// Removes every %name% that is still in the line: those names are no
/// variables.  A '%' pair that a quote separates is no reference.
VOID
RemoveUnknownReferences (
  IN OUT CHAR16  *Line
  )
{
  CHAR16  *Walker;
  CHAR16  *Quote;
  CHAR16  *QuoteClose;
  CHAR16  *Open;
  CHAR16  *Close;

  for (Walker = Line; *Walker != u'\0'; ) {
    Quote = FindUnescapedText (Walker, u"\"");
    Open  = FindUnescapedText (Walker, u"%");
    if (Open == NULL) {
      break;
    }

    Close = FindUnescapedText (Open + 1, u"%");
    if (Close == NULL) {
      break;
    }

    if ((Quote != NULL) && (Quote < Open)) {
      QuoteClose = FindUnescapedText (Quote + 1, u"\"");
      if (QuoteClose == NULL) {
        break;
      }

      Walker = (Open > QuoteClose) ? QuoteClose + 1 : Open;
      continue;
    }

    if ((Quote != NULL) && (Quote < Close)) {
      Walker = Quote;
      continue;
    }

    if (!IsVariableName (Open + 1, (UINTN)(Close - Open - 1))) {
      Walker = Close + 1;
      continue;
    }

    CopyBytes (Open, Close + 1, StrSize (Close + 1));
    Walker = Open;
  }
}

/// Turns every "^%" into "%", except where the caret is escaped itself.
VOID
UnescapePercent (
  IN OUT CHAR16  *Line
  )
{
  CHAR16  *Read;
  CHAR16  *Write;
  CHAR16  Previous;

  Previous = u'\0';
  for (Read = Line, Write = Line; *Read != u'\0'; Read++) {
    if ((Read[0] == u'^') && (Read[1] == u'%') && (Previous != u'^')) {
      Previous = *Read;
      continue;
    }

    Previous = *Read;
    *Write++ = *Read;
  }

  *Write = u'\0';
}

/// TRUE when a parameter after the first word starts with "-?".
EFI_STATUS
AsksForHelp (
  IN  CONST CHAR16  *Line,
  OUT BOOLEAN       *Help
  )
{
  CHAR16  *Copy;
  CHAR16  *Walker;
  CHAR16  *Parameter;
  UINTN   Size;
  UINTN   Index;

  *Help = FALSE;
  if (StrStr (Line, u"?") == NULL) {
    return EFI_SUCCESS;
  }

  Size      = StrSize (Line);
  Copy      = static_cast<CHAR16 *>(PoolAllocCopy (Size, Line));
  Parameter = static_cast<CHAR16 *>(PoolAllocZeroed (Size));
  if ((Copy == NULL) || (Parameter == NULL)) {
    if (Copy != NULL) {
      PoolFree (Copy);
    }

    if (Parameter != NULL) {
      PoolFree (Parameter);
    }

    return EFI_OUT_OF_RESOURCES;
  }

  Walker = Copy;
  for (Index = 0; (Walker != NULL) && (*Walker != u'\0') && !*Help; Index++) {
    if (EFI_ERROR (SplitNextArgument (&Walker, &Parameter, Size, TRUE))) {
      break;
    }

    *Help = (BOOLEAN)((Index > 0) && (Parameter[0] == u'-') && (Parameter[1] == u'?'));
  }

  PoolFree (Parameter);
  PoolFree (Copy);
  return EFI_SUCCESS;
}

/// Puts "help " in front of the line.
EFI_STATUS
PrependHelp (
  IN OUT EXPANSION  *Expansion
  )
{
  constexpr CONST CHAR16  kHelp[] = u"help ";
  UINTN                   Size;
  CHAR16                  *NewLine;

  Size    = sizeof (kHelp) + StrSize (Expansion->Line);
  NewLine = static_cast<CHAR16 *>(PoolAllocZeroed (Size));
  if (NewLine == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }

  StrCpyS (NewLine, Size / sizeof (CHAR16), kHelp);
  StrCatS (NewLine, Size / sizeof (CHAR16), Expansion->Line);
  PoolFree (Expansion->Line);
  Expansion->Line = NewLine;
  Expansion->Size = Size;
  return EFI_SUCCESS;
}

} // namespace

EFI_STATUS
ExpandCommandLine (
  IN OUT CHAR16  **CmdLine
  )
{
  EFI_STATUS                 Status;
  CONST CHAR16               *Names;
  CONST SHELL_SCRIPT_RECORD  *Script;
  CHAR16                     *Pattern;
  UINTN                      PatternChars;
  EXPANSION                  Expansion;
  BOOLEAN                    Help;

  TrimBlanks (CmdLine);
  Status = ExpandAlias (CmdLine);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  TrimBlanks (CmdLine);
  Names  = ShellInfoObject.NewEfiShellProtocol->GetEnv (NULL);
  Script = CurrentScript ();

  //
  // The pattern holds "%name%" for the longest name, and its terminator.
  //
  PatternChars = LongestNameLength (Names) + 3;
  Pattern      = static_cast<CHAR16 *>(PoolAllocZeroed (PatternChars * sizeof (CHAR16)));
  if (Pattern == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }

  Expansion.Size    = ExpandedSize (*CmdLine, Names, Script, Pattern, PatternChars);
  Expansion.Line    = static_cast<CHAR16 *>(PoolAllocZeroed (Expansion.Size));
  Expansion.Scratch = static_cast<CHAR16 *>(PoolAllocZeroed (Expansion.Size));
  if ((Expansion.Line == NULL) || (Expansion.Scratch == NULL)) {
    Status = EFI_OUT_OF_RESOURCES;
    goto Done;
  }

  StrCpyS (Expansion.Line, Expansion.Size / sizeof (CHAR16), *CmdLine);
  Status = ReplaceVariables (&Expansion, Names, Script, Pattern, PatternChars);
  if (EFI_ERROR (Status)) {
    goto Done;
  }

  RemoveUnknownReferences (Expansion.Line);
  TrimBlanks (&Expansion.Line);
  UnescapePercent (Expansion.Line);
  TrimBlanks (&Expansion.Line);
  Status = AsksForHelp (Expansion.Line, &Help);
  if (!EFI_ERROR (Status) && Help) {
    Status = PrependHelp (&Expansion);
  }

Done:
  PoolFree (Pattern);
  if (Expansion.Scratch != NULL) {
    PoolFree (Expansion.Scratch);
  }

  if (EFI_ERROR (Status)) {
    if (Expansion.Line != NULL) {
      PoolFree (Expansion.Line);
    }

    return Status;
  }

  PoolFree (*CmdLine);
  *CmdLine = Expansion.Line;
  return EFI_SUCCESS;
}
