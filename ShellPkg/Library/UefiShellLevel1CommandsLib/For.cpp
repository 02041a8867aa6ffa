/** @file
  The "for" command: starts or continues a loop over the lines up to its
  "endfor".  The loop's state hangs in the for line itself, so that
  "endfor" only has to jump back to it; each visit sets the loop variable
  to the next element (in form) or value (run form), or ends the loop by
  moving past the endfor.
**/

#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/PrintLib.h>

#include "UefiShellLevel1CommandsLib.h"

namespace {

/// The words of a for line: "for", the variable, "in" or "run", the set.
constexpr UINTN  kForVariableWord = 1;
constexpr UINTN  kForFormWord     = 2;
constexpr UINTN  kForFirstSetWord = 3;

/// Room for the decimal text of any INTN.
constexpr UINTN  kForValueTextLength = 24;

BOOLEAN
HasWildcard (
  IN CONST CHAR16  *Word
  )
{
  for ( ; *Word != u'\0'; Word++) {
    if ((*Word == u'*') || (*Word == u'?') || (*Word == u'[') || (*Word == u']')) {
      return TRUE;
    }
  }

  return FALSE;
}

/// Appends one element, in double quotes, after a blank.
BOOLEAN
AppendQuotedElement (
  IN OUT CHAR16        **Set,
  IN OUT UINTN         *SetSize,
  IN     CONST CHAR16  *Element
  )
{
  return (BOOLEAN)((GrowAppend (Set, SetSize, u" \"", 0) != NULL) &&
                   (GrowAppend (Set, SetSize, Element, 0) != NULL) &&
                   (GrowAppend (Set, SetSize, u"\"", 0) != NULL));
}

/// Appends what Word stands for: the full names of the files a pattern
/// matches (the pattern itself when nothing matches), a quoted word as it
/// stands, any other word quoted.
BOOLEAN
AppendSetWord (
  IN OUT CHAR16        **Set,
  IN OUT UINTN         *SetSize,
  IN     CONST CHAR16  *Word
  )
{
  EFI_SHELL_FILE_INFO  *Files;
  LIST_LINK            *Link;
  UINTN                Length;
  BOOLEAN              Appended;

  if (HasWildcard (Word)) {
    Files = NULL;
    if (!EFI_ERROR (LibOpenFileList (Word, EFI_FILE_MODE_READ, &Files)) && (Files != NULL) &&
        !IsListEmpty (&Files->Link))
    {
      Appended = TRUE;
      for (Link = GetFirstNode (&Files->Link); Appended && !ListIsHead (&Files->Link, Link);
           Link = ListNext (&Files->Link, Link))
      {
        Appended = AppendQuotedElement (Set, SetSize, BASE_CR (Link, EFI_SHELL_FILE_INFO, Link)->FullName);
      }

      LibFreeFileList (&Files);
      return Appended;
    }

    if (Files != NULL) {
      LibFreeFileList (&Files);
    }

    return AppendQuotedElement (Set, SetSize, Word);
  }

  // A lone '"' is no quoted word: it would leave the set unbalanced.
  Length = StrLen (Word);
  if ((Length >= 2) && (Word[0] == u'"') && (Word[Length - 1] == u'"')) {
    return (BOOLEAN)((GrowAppend (Set, SetSize, u" ", 0) != NULL) && (GrowAppend (Set, SetSize, Word, 0) != NULL));
  }

  return AppendQuotedElement (Set, SetSize, Word);
}

/// A zeroed record with room for Set (null in the run form) and Name after
/// it, both copied in; null when the pool has no room.
FOR_LOOP_INFO *
AllocateLoopInfo (
  IN CONST CHAR16  *Set OPTIONAL,
  IN CONST CHAR16  *Name
  )
{
  FOR_LOOP_INFO  *Info;
  UINTN          SetSize;
  UINT8          *Texts;

  SetSize = (Set != NULL) ? (StrSize (Set) & ~(UINTN)1) : 0;
  Info    = static_cast<FOR_LOOP_INFO *>(PoolAllocZeroed (sizeof (FOR_LOOP_INFO) + SetSize + StrSize (Name)));
  if (Info == NULL) {
    return NULL;
  }

  Info->Signature = FOR_LOOP_INFO_SIGNATURE;
  Texts           = reinterpret_cast<UINT8 *>(Info + 1);
  if (Set != NULL) {
    CopyBytes (Texts, Set, SetSize);
    Info->SetCursor = reinterpret_cast<CHAR16 *>(Texts);
  }

  Info->LoopVariableName = reinterpret_cast<CHAR16 *>(Texts + SetSize);
  CopyBytes (Info->LoopVariableName, Name, StrSize (Name));
  return Info;
}

/// The set text of an in loop.
CHAR16 *
LoopSetText (
  IN FOR_LOOP_INFO  *Info
  )
{
  return reinterpret_cast<CHAR16 *>(Info + 1);
}

/// Builds the record of an in loop from the words after "in".
SHELL_STATUS
StartInLoop (
  IN  CONST CHAR16  *CONST *Argv,
  IN  UINTN         Argc,
  IN  LIST_LINK     *Variables,
  OUT FOR_LOOP_INFO **Info
  )
{
  CHAR16  *Set;
  UINTN   SetSize;
  UINTN   Index;

  Set     = NULL;
  SetSize = 0;
  for (Index = kForFirstSetWord; Index < Argc; Index++) {
    if (!AppendSetWord (&Set, &SetSize, Argv[Index])) {
      if (Set != NULL) {
        PoolFree (Set);
      }

      return SHELL_OUT_OF_RESOURCES;
    }
  }

  *Info = AllocateLoopInfo (Set, Argv[kForVariableWord]);
  PoolFree (Set);
  if (*Info == NULL) {
    return SHELL_OUT_OF_RESOURCES;
  }

  (*Info)->RemoveVariableAtEnd = (BOOLEAN)!LoopVariableExists (Argv[kForVariableWord], Variables);
  return SHELL_SUCCESS;
}

/// Builds the record of a run loop from the range after "run".  A
/// malformed range still leaves its record (*Info), with what was parsed.
SHELL_STATUS
StartRunLoop (
  IN  CONST CHAR16  *CONST *Argv,
  IN  UINTN         Argc,
  IN  LIST_LINK     *Variables,
  IN  UINTN         LineNumber,
  OUT FOR_LOOP_INFO **Info
  )
{
  CHAR16        *Range;
  UINTN         RangeSize;
  UINTN         Index;
  SHELL_STATUS  Status;

  *Info = NULL;
  for (Index = kForFirstSetWord; Index + 1 < Argc; Index++) {
    if (StrStr (Argv[Index], u")") != NULL) {
      return SHELL_INVALID_PARAMETER;
    }
  }

  Range     = NULL;
  RangeSize = 0;
  for (Index = kForFirstSetWord; Index < Argc; Index++) {
    if (((Index > kForFirstSetWord) && (GrowAppend (&Range, &RangeSize, u" ", 0) == NULL)) ||
        (GrowAppend (&Range, &RangeSize, Argv[Index], 0) == NULL))
    {
      if (Range != NULL) {
        PoolFree (Range);
      }

      return SHELL_OUT_OF_RESOURCES;
    }
  }

  *Info = AllocateLoopInfo (NULL, Argv[kForVariableWord]);
  if (*Info == NULL) {
    PoolFree (Range);
    return SHELL_OUT_OF_RESOURCES;
  }

  Status = SHELL_SUCCESS;
  if (!ForParseRunRange (Range, *Info)) {
    LEVEL1_PRINT (STR_LEVEL1_ARGUMENT_INCORRECT, Range, (UINT32)LineNumber);
    Status = SHELL_INVALID_PARAMETER;
  }

  (*Info)->RemoveVariableAtEnd = (BOOLEAN)!LoopVariableExists (Argv[kForVariableWord], Variables);
  PoolFree (Range);
  return Status;
}

/// Starts a loop on the current line: checks its endfor and its variable
/// and builds its record, which is attached to the line.
SHELL_STATUS
StartLoop (
  IN  SHELL_SCRIPT_RECORD  *Script,
  IN  CONST CHAR16         *CONST *Argv,
  IN  UINTN                Argc,
  OUT FOR_LOOP_INFO        **Info
  )
{
  CONST CHAR16  *Variable;
  CONST CHAR16  *Form;
  UINTN         LineNumber;
  SHELL_STATUS  Status;

  *Info      = NULL;
  LineNumber = CurrentLineNumber (Script);
  if (!MoveScriptToTag (ListNext, u"endfor", u"for", NULL, Script, FALSE, TRUE, FALSE)) {
    LEVEL1_PRINT (STR_LEVEL1_NO_MATCHING, u"EndFor", u"For", (UINT32)LineNumber);
    return SHELL_DEVICE_ERROR;
  }

  Variable = Argv[kForVariableWord];
  if ((StrLen (Variable) != 2) || (Variable[0] != u'%') ||
      !(((Variable[1] >= u'A') && (Variable[1] <= u'Z')) || ((Variable[1] >= u'a') && (Variable[1] <= u'z'))))
  {
    LEVEL1_PRINT (STR_LEVEL1_INDEXVAR_INCORRECT, Variable);
    return SHELL_INVALID_PARAMETER;
  }

  Form = Argv[kForFormWord];
  if (CommandLibNameCompare (Form, u"in") == 0) {
    Status = StartInLoop (Argv, Argc, &Script->LoopVariables, Info);
  } else if (CommandLibNameCompare (Form, u"run") == 0) {
    Status = StartRunLoop (Argv, Argc, &Script->LoopVariables, LineNumber, Info);
  } else {
    LEVEL1_PRINT (STR_LEVEL1_ARGUMENT_INCORRECT, Form, (UINT32)LineNumber);
    return SHELL_INVALID_PARAMETER;
  }

  if (*Info != NULL) {
    Script->CurrentLine->State = *Info;
  }

  return Status;
}

/// Ends the loop of the current line: detaches and frees its record and
/// continues after its endfor.
SHELL_STATUS
EndLoop (
  IN SHELL_SCRIPT_RECORD  *Script,
  IN FOR_LOOP_INFO        *Info
  )
{
  UINTN         LineNumber;
  SHELL_STATUS  Status;

  LineNumber                 = CurrentLineNumber (Script);
  Script->CurrentLine->State = NULL;
  Status                     = SHELL_SUCCESS;
  if (!MoveScriptToTag (ListNext, u"endfor", u"for", NULL, Script, TRUE, FALSE, FALSE)) {
    LEVEL1_PRINT (STR_LEVEL1_NO_MATCHING, u"EndFor", u"For", (UINT32)LineNumber);
    Status = SHELL_DEVICE_ERROR;
  }

  if (Info->RemoveVariableAtEnd) {
    RemoveLoopVariable (Info->LoopVariableName, &Script->LoopVariables);
  }

  PoolFree (Info);
  return Status;
}

/// Sets the variable of a run loop to its next value; *Done once the value
/// has passed the end (the variable keeps that value too).
EFI_STATUS
NextRunValue (
  IN  SHELL_SCRIPT_RECORD  *Script,
  IN  FOR_LOOP_INFO        *Info,
  IN  BOOLEAN              FirstIteration,
  OUT BOOLEAN              *Done
  )
{
  CHAR16      Text[kForValueTextLength];
  EFI_STATUS  Status;

  if (!FirstIteration) {
    Info->RunValue += Info->Step;
  }

  FormatSignedDecimalWide (Text, sizeof (Text), Info->RunValue);
  Status = SetLoopVariable (Info->LoopVariableName, Text, &Script->LoopVariables);
  *Done  = (BOOLEAN)(((Info->Step > 0) && (Info->RunValue > Info->RunEnd)) ||
                     ((Info->Step < 0) && (Info->RunValue < Info->RunEnd)));
  return Status;
}

/// Sets the variable of an in loop to the next element of its set; *Done,
/// with the variable untouched, when the set is used up.
EFI_STATUS
NextSetElement (
  IN  SHELL_SCRIPT_RECORD  *Script,
  IN  FOR_LOOP_INFO        *Info,
  OUT BOOLEAN              *Done
  )
{
  CHAR16      *Element;
  CHAR16      *End;
  UINTN       Length;
  EFI_STATUS  Status;

  *Done = (BOOLEAN)((Info->SetCursor == NULL) || (*Info->SetCursor == u'\0'));
  if (*Done) {
    return EFI_SUCCESS;
  }

  if (*Info->SetCursor == u' ') {
    Info->SetCursor++;
  }

  if (*Info->SetCursor == u'"') {
    Info->SetCursor++;
  }

  Element = static_cast<CHAR16 *>(PoolAllocCopy (StrSize (Info->SetCursor), Info->SetCursor));
  if (Element == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }

  End = StrStr (Element, u"\" \"");
  if (End != NULL) {
    *End = u'\0';
  }

  for (Length = StrLen (Element); (Length > 0) && (Element[Length - 1] == u'"'); Length--) {
    Element[Length - 1] = u'\0';
  }

  Status           = SetLoopVariable (Info->LoopVariableName, Element, &Script->LoopVariables);
  Info->SetCursor += Length;
  if (*Info->SetCursor == u'"') {
    Info->SetCursor++;
  }

  PoolFree (Element);
  return Status;
}

} // namespace

SHELL_STATUS
EFIAPI
RunCommandFor (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
  SHELL_SCRIPT_RECORD  *Script;
  SHELL_SCRIPT_LINE    *Line;
  FOR_LOOP_INFO        *Info;
  BOOLEAN              FirstIteration;
  BOOLEAN              Done;
  EFI_STATUS           Status;
  SHELL_STATUS         ShellStatus;

  CommandHandlerSetUp ();
  Script = CurrentScript ();
  if (!gEfiShellProtocol->BatchIsActive () || (CurrentLineNumber (Script) == 0)) {
    LEVEL1_PRINT (STR_LEVEL1_NOT_IN_SCRIPT, u"for");
    return SHELL_UNSUPPORTED;
  }

  if (gEfiShellParametersProtocol->Argc < 4) {
    LEVEL1_PRINT (STR_LEVEL1_TOO_FEW, u"for");
    return SHELL_INVALID_PARAMETER;
  }

  Line           = Script->CurrentLine;
  Info           = static_cast<FOR_LOOP_INFO *>(Line->State);
  FirstIteration = FALSE;
  if (Info == NULL) {
    ShellStatus = StartLoop (Script, gEfiShellParametersProtocol->Argv, gEfiShellParametersProtocol->Argc, &Info);
    if (ShellStatus != SHELL_SUCCESS) {
      return ShellStatus;
    }

    FirstIteration = TRUE;
  }

  ASSERT (Info->Signature == FOR_LOOP_INFO_SIGNATURE);
  if (Line->SteppedOnto) {
    // Only an in loop has a set (its cursor is never null); a run loop
    // carries on from its last value.
    if (Info->SetCursor != NULL) {
      Info->SetCursor = LoopSetText (Info);
    }

    Line->SteppedOnto = FALSE;
    FirstIteration    = TRUE;
  }

  if (Info->Step != 0) {
    Status = NextRunValue (Script, Info, FirstIteration, &Done);
  } else {
    Status = NextSetElement (Script, Info, &Done);
  }

  if (EFI_ERROR (Status)) {
    return SHELL_OUT_OF_RESOURCES;
  }

  return Done ? EndLoop (Script, Info) : SHELL_SUCCESS;
}
