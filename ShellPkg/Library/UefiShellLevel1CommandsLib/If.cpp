/** @file
  The "if" command: evaluates the expressions of its line, joined by "and"
  and "or" and ended by "then", and leaves the block when the condition is
  false.  Evaluation stops as soon as the outcome is settled.
**/

#include "UefiShellLevel1CommandsLib.h"

namespace {

enum IF_END_TAG : UINT8 {
  EndTagNone,
  EndTagOr,
  EndTagAnd,
  EndTagThen
};

struct IF_END_WORD {
  CONST CHAR16    *Word;
  IF_END_TAG      Tag;
};

constexpr IF_END_WORD  kEndWords[] = {
  { u"or",   EndTagOr   },
  { u"and",  EndTagAnd  },
  { u"then", EndTagThen },
};

IF_END_TAG
EndTagOf (
  IN CONST CHAR16  *Word
  )
{
  for (CONST IF_END_WORD &EndWord : kEndWords) {
    if (CommandLibNameCompare (Word, EndWord.Word) == 0) {
      return EndWord.Tag;
    }
  }

  return EndTagNone;
}

/// The switches "/i" and "/s" may stand in the first three words.
IF_COMPARE_MODE
ReadSwitches (
  IN  CONST CHAR16  *CONST *Argv,
  IN  UINTN         Argc,
  OUT UINTN         *Start
  )
{
  IF_COMPARE_MODE  Mode = { FALSE, FALSE };
  UINTN            Index;

  *Start = 1;
  for (Index = 1; (Index <= 3) && (Index < Argc); Index++) {
    if (CommandLibNameCompare (Argv[Index], u"/i") == 0) {
      Mode.CaseInsensitive = TRUE;
      (*Start)++;
    } else if (CommandLibNameCompare (Argv[Index], u"/s") == 0) {
      Mode.StringsOnly = TRUE;
      (*Start)++;
    }
  }

  return Mode;
}

/// Leaves the block when Result is FALSE; Word names the place of a
/// failure in its message.
SHELL_STATUS
EnterOrSkipBlock (
  IN BOOLEAN       Result,
  IN CONST CHAR16  *Word
  )
{
  if (EFI_ERROR (IfSkipToElseOrEndif (Result))) {
    LEVEL1_PRINT (STR_LEVEL1_SYNTAX_AFTER_WORD, u"if", Word);
    return SHELL_INVALID_PARAMETER;
  }

  return SHELL_SUCCESS;
}

} // namespace

SHELL_STATUS
EFIAPI
RunCommandIf (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
  CONST CHAR16     *CONST *Argv;
  UINTN            Argc;
  UINTN            Index;
  UINTN            End;
  IF_COMPARE_MODE  Mode;
  IF_END_TAG       OperatorToUse;
  IF_END_TAG       Tag;
  BOOLEAN          Result;
  BOOLEAN          Value;
  SHELL_STATUS     Status;

  CommandHandlerSetUp ();
  Argv = gEfiShellParametersProtocol->Argv;
  Argc = gEfiShellParametersProtocol->Argc;

  if (!gEfiShellProtocol->BatchIsActive ()) {
    LEVEL1_PRINT (STR_LEVEL1_NOT_IN_SCRIPT, u"if");
    return SHELL_UNSUPPORTED;
  }

  if (Argc <= 2) {
    LEVEL1_PRINT (STR_LEVEL1_TOO_FEW, u"if");
    return SHELL_INVALID_PARAMETER;
  }

  if (!MoveScriptToTag (ListNext, u"endif", u"if", NULL, CurrentScript (), FALSE, TRUE, FALSE)) {
    LEVEL1_PRINT (STR_LEVEL1_NO_MATCHING, u"EndIf", u"If", (UINT32)CurrentLineNumber (CurrentScript ()));
    return SHELL_DEVICE_ERROR;
  }

  Mode          = ReadSwitches (Argv, Argc, &Index);
  Result        = FALSE;
  OperatorToUse = EndTagNone;
  while (Index < Argc) {
    if (EndTagOf (Argv[Index]) == EndTagThen) {
      if (Index + 1 != Argc) {
        LEVEL1_PRINT (STR_LEVEL1_THEN_FOLLOWED, u"if");
        return SHELL_INVALID_PARAMETER;
      }

      return EnterOrSkipBlock (Result, Argv[Index]);
    }

    for (End = Index; (End < Argc) && (EndTagOf (Argv[End]) == EndTagNone); End++) {
    }

    if (End == Argc) {
      break;
    }

    Tag    = EndTagOf (Argv[End]);
    Status = IfEvaluateExpression (Argv, Index, End - 1, Mode, &Value);
    if (Status != SHELL_SUCCESS) {
      return Status;
    }

    if (OperatorToUse == EndTagAnd) {
      Result = (BOOLEAN)(Result && Value);
    } else if (OperatorToUse == EndTagOr) {
      Result = (BOOLEAN)(Result || Value);
    } else {
      Result = Value;
    }

    // The rest of the line cannot change a true "or" or a false "and".
    if (((Tag == EndTagOr) && Result) || ((Tag == EndTagAnd) && !Result)) {
      return EnterOrSkipBlock (Result, Argv[Index]);
    }

    OperatorToUse = Tag;
    Index         = (Tag == EndTagThen) ? End : End + 1;
  }

  // A line without "then" (also one ending in "and" or "or") has no block
  // to enter.
  LEVEL1_PRINT (STR_LEVEL1_NO_MATCHING, u"Then", u"If", (UINT32)CurrentLineNumber (CurrentScript ()));
  return SHELL_INVALID_PARAMETER;
}
