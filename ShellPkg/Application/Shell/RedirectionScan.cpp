/** @file
  Reading the redirection tokens of a command line and their targets.  The
  scan looks at the text alone: quoted sections are blanked in a working
  copy so that a token inside quotes is no token, and the targets are read
  from the original text so that a quoted target keeps its blanks.
**/

#include "CommandLineExecution.h"

#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/ShellCommandLib.h>

namespace {

enum REDIRECT_STREAM : UINT8 {
  RedirectIn,
  RedirectOut,
  RedirectErr
};

struct REDIRECT_TOKEN {
  CONST CHAR16       *Text;
  REDIRECT_STREAM    Stream;
  BOOLEAN            Variable;
  BOOLEAN            Append;
  BOOLEAN            Unicode;
  BOOLEAN            OutVarAlternative;  ///< searched only while no earlier alternative was found
};

//
// Searched in this order.  The three appending or plain standard-output
// variable tokens are alternatives of one another: the first one found
// wins and the later ones are not searched.
//
constexpr REDIRECT_TOKEN  kRedirectTokens[] = {
  { u" 2>>v ", RedirectErr, TRUE,  TRUE,  TRUE,  FALSE },
  { u" 1>>v ", RedirectOut, TRUE,  TRUE,  TRUE,  TRUE  },
  { u" >>v ",  RedirectOut, TRUE,  TRUE,  TRUE,  TRUE  },
  { u" >v ",   RedirectOut, TRUE,  FALSE, TRUE,  TRUE  },
  { u" 1>>a ", RedirectOut, FALSE, TRUE,  FALSE, FALSE },
  { u" 1>> ",  RedirectOut, FALSE, TRUE,  TRUE,  FALSE },
  { u" >> ",   RedirectOut, FALSE, TRUE,  TRUE,  FALSE },
  { u" >>a ",  RedirectOut, FALSE, TRUE,  FALSE, FALSE },
  { u" 1>a ",  RedirectOut, FALSE, FALSE, FALSE, FALSE },
  { u" >a ",   RedirectOut, FALSE, FALSE, FALSE, FALSE },
  { u" 2>> ",  RedirectErr, FALSE, TRUE,  TRUE,  FALSE },
  { u" 2>v ",  RedirectErr, TRUE,  FALSE, TRUE,  FALSE },
  { u" 1>v ",  RedirectOut, TRUE,  FALSE, TRUE,  FALSE },
  { u" 2>a ",  RedirectErr, FALSE, FALSE, FALSE, FALSE },
  { u" 2> ",   RedirectErr, FALSE, FALSE, TRUE,  FALSE },
  { u" 1> ",   RedirectOut, FALSE, FALSE, TRUE,  FALSE },
  { u" > ",    RedirectOut, FALSE, FALSE, TRUE,  FALSE },
  { u" < ",    RedirectIn,  FALSE, FALSE, TRUE,  FALSE },
  { u" <a ",   RedirectIn,  FALSE, FALSE, FALSE, FALSE },
  { u" <v ",   RedirectIn,  TRUE,  FALSE, TRUE,  FALSE },
};

static_assert (ARRAY_SIZE (kRedirectTokens) == 20, "every redirection token is searched");

constexpr UINTN  kNoTarget = MAX_UINTN;

/// Where the target text of each stream and kind starts in the line.
struct TARGET_OFFSETS {
  UINTN    File[3];
  UINTN    Variable[3];
};

SHELL_REDIRECT_TARGET *
TargetOf (
  IN SHELL_REDIRECTION  *Redirection,
  IN REDIRECT_STREAM    Stream
  )
{
  switch (Stream) {
    case RedirectIn:
      return &Redirection->In;
    case RedirectOut:
      return &Redirection->Out;
    default:
      return &Redirection->Err;
  }
}

/// Blanks every character between double quotes; the quotes stay, and a
/// quote escaped by '^' neither opens nor closes a section.
VOID
BlankQuotedSections (
  IN OUT CHAR16  *Text
  )
{
  BOOLEAN  InQuotes;

  InQuotes = FALSE;
  for ( ; *Text != u'\0'; Text++) {
    if ((Text[0] == u'^') && (Text[1] == u'"')) {
      Text++;
      continue;
    }

    if (*Text == u'"') {
      InQuotes = (BOOLEAN) !InQuotes;
    } else if (InQuotes) {
      *Text = u' ';
    }
  }
}

/// A pool copy of the target name that starts at Start: a variable name
/// may be enclosed in '%'; a name in double quotes runs to the closing
/// quote, any other to the next blank.  Null for an empty name (or when
/// the pool has no room; the caller reports both as a bad target).
CHAR16 *
ReadTargetName (
  IN CONST CHAR16  *Start,
  IN BOOLEAN       Variable
  )
{
  CONST CHAR16  *Limit;
  CONST CHAR16  *End;
  CHAR16        *Name;
  UINTN         Length;

  while (*Start == u' ') {
    Start++;
  }

  for (Limit = Start; *Limit != u'\0'; Limit++) {
  }

  if (Variable && (*Start == u'%')) {
    Start++;
    for (Limit = Start; (*Limit != u'\0') && (*Limit != u'%'); Limit++) {
    }

    while ((Start < Limit) && (*Start == u' ')) {
      Start++;
    }
  }

  if ((Start < Limit) && (*Start == u'"')) {
    Start++;
    for (End = Start; (End < Limit) && (*End != u'"'); End++) {
    }
  } else {
    for (End = Start; (End < Limit) && (*End != u' '); End++) {
    }
  }

  Length = (UINTN)(End - Start);
  if (Length == 0) {
    return NULL;
  }

  Name = static_cast<CHAR16 *>(PoolAllocZeroed ((Length + 1) * sizeof (CHAR16)));
  if (Name != NULL) {
    CopyBytes (Name, Start, Length * sizeof (CHAR16));
  }

  return Name;
}

/// Finds every token in the working copy and records where its target
/// starts.  EFI_NOT_FOUND for a token given twice, EFI_INVALID_PARAMETER
/// for a second target of the same kind on one stream.
EFI_STATUS
FindTokens (
  IN OUT CHAR16             *Work,
  OUT    TARGET_OFFSETS     *Offsets,
  IN OUT SHELL_REDIRECTION  *Redirection
  )
{
  UINTN                  Index;
  UINTN                  TokenLength;
  UINTN                  TargetOffset;
  UINTN                  *Slot;
  CHAR16                 *Found;
  BOOLEAN                OutVarFound;
  CONST REDIRECT_TOKEN   *Token;
  SHELL_REDIRECT_TARGET  *Target;

  OutVarFound = FALSE;
  for (Index = 0; Index < ARRAY_SIZE (kRedirectTokens); Index++) {
    Token = &kRedirectTokens[Index];
    if (Token->OutVarAlternative && OutVarFound) {
      continue;
    }

    Found = StrStr (Work, Token->Text);
    if (Found == NULL) {
      continue;
    }

    TokenLength = StrLen (Token->Text);
    FillWords16 (Found, TokenLength * sizeof (CHAR16), u' ');
    TargetOffset = (UINTN)(Found - Work) + TokenLength;
    if ((UINTN)(Found - Work) < Redirection->CutOffset) {
      Redirection->CutOffset = (UINTN)(Found - Work);
    }

    if (StrStr (Work + TargetOffset, Token->Text) != NULL) {
      return EFI_NOT_FOUND;
    }

    Slot = Token->Variable ? &Offsets->Variable[Token->Stream] : &Offsets->File[Token->Stream];
    if (*Slot != kNoTarget) {
      return EFI_INVALID_PARAMETER;
    }

    *Slot       = TargetOffset;
    OutVarFound = (BOOLEAN)(OutVarFound || Token->OutVarAlternative);
    Target      = TargetOf (Redirection, Token->Stream);
    Target->Append  = Token->Append;
    Target->Unicode = Token->Unicode;
  }

  return EFI_SUCCESS;
}

/// TRUE when both names are given and equal without regard to case.
BOOLEAN
SameName (
  IN CONST CHAR16  *First OPTIONAL,
  IN CONST CHAR16  *Second OPTIONAL
  )
{
  return (BOOLEAN)((First != NULL) && (Second != NULL) && (CommandLibNameCompare (First, Second) == 0));
}

BOOLEAN
IsRedirected (
  IN CONST SHELL_REDIRECT_TARGET  *Target
  )
{
  return (BOOLEAN)((Target->FileName != NULL) || (Target->VarName != NULL));
}

/// The checks that need nothing but the names: no target serves two
/// streams, no stream has two targets, and "connect -r" keeps its output.
EFI_STATUS
CheckTargetNames (
  IN CONST CHAR16             *CmdLine,
  IN CONST SHELL_REDIRECTION  *Redirection
  )
{
  CONST SHELL_REDIRECT_TARGET  *In;
  CONST SHELL_REDIRECT_TARGET  *Out;
  CONST SHELL_REDIRECT_TARGET  *Err;

  In  = &Redirection->In;
  Out = &Redirection->Out;
  Err = &Redirection->Err;
  if (SameName (Err->FileName, Out->FileName) || SameName (Err->FileName, In->FileName) ||
      SameName (Out->FileName, In->FileName) || SameName (Err->VarName, In->VarName) ||
      SameName (Out->VarName, In->VarName) || SameName (Err->VarName, Out->VarName))
  {
    return EFI_INVALID_PARAMETER;
  }

  if (((In->FileName != NULL) && (In->VarName != NULL)) ||
      ((Out->FileName != NULL) && (Out->VarName != NULL)) ||
      ((Err->FileName != NULL) && (Err->VarName != NULL)))
  {
    return EFI_INVALID_PARAMETER;
  }

  //
  // Reconnecting every driver replaces the consoles that a redirection
  // writes through.
  //
  if ((StrStr (CmdLine, u"connect -r") != NULL) && (IsRedirected (Out) || IsRedirected (Err))) {
    return EFI_INVALID_PARAMETER;
  }

  return EFI_SUCCESS;
}

} // namespace

EFI_STATUS
RedirectionScan (
  IN  CONST CHAR16       *CmdLine,
  OUT SHELL_REDIRECTION  *Redirection
  )
{
  EFI_STATUS             Status;
  CHAR16                 *Work;
  TARGET_OFFSETS         Offsets;
  UINTN                  Stream;
  SHELL_REDIRECT_TARGET  *Target;

  ZeroBytes (Redirection, sizeof (*Redirection));
  Redirection->In.Unicode  = TRUE;
  Redirection->Out.Unicode = TRUE;
  Redirection->Err.Unicode = TRUE;
  Redirection->CutOffset   = StrLen (CmdLine);
  for (Stream = 0; Stream < 3; Stream++) {
    Offsets.File[Stream]     = kNoTarget;
    Offsets.Variable[Stream] = kNoTarget;
  }

  Work = static_cast<CHAR16 *>(PoolAllocCopy (StrSize (CmdLine), CmdLine));
  if (Work == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }

  BlankQuotedSections (Work);
  Status = FindTokens (Work, &Offsets, Redirection);
  PoolFree (Work);
  for (Stream = 0; !EFI_ERROR (Status) && (Stream < 3); Stream++) {
    Target = TargetOf (Redirection, (REDIRECT_STREAM)Stream);
    if (Offsets.File[Stream] != kNoTarget) {
      Target->FileName = ReadTargetName (CmdLine + Offsets.File[Stream], FALSE);
      if (Target->FileName == NULL) {
        Status = EFI_INVALID_PARAMETER;
      }
    }

    if (!EFI_ERROR (Status) && (Offsets.Variable[Stream] != kNoTarget)) {
      Target->VarName = ReadTargetName (CmdLine + Offsets.Variable[Stream], TRUE);
      if (Target->VarName == NULL) {
        Status = EFI_INVALID_PARAMETER;
      }
    }
  }

  if (!EFI_ERROR (Status)) {
    Status = CheckTargetNames (CmdLine, Redirection);
  }

  return Status;
}

VOID
RedirectionFree (
  IN OUT SHELL_REDIRECTION  *Redirection
  )
{
  SHELL_REDIRECT_TARGET  *Targets[] = { &Redirection->In, &Redirection->Out, &Redirection->Err };
  UINTN                  Index;

  for (Index = 0; Index < ARRAY_SIZE (Targets); Index++) {
    if (Targets[Index]->FileName != NULL) {
      PoolFree (Targets[Index]->FileName);
      Targets[Index]->FileName = NULL;
    }

    if (Targets[Index]->VarName != NULL) {
      PoolFree (Targets[Index]->VarName);
      Targets[Index]->VarName = NULL;
    }
  }
}
