/** @file
  The expressions of "if": a boolean function (isint, exist, exists,
  available, profile) or a comparison of two operands, either of which may
  be an error value built by efierror, pierror or oemerror; "not" before
  either negates it.

  Operands that both read as numbers compare as 64-bit numbers, signed or
  unsigned by the operator; anything else compares as text.
**/

#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/PrintLib.h>

#include "UefiShellLevel1CommandsLib.h"

namespace {

enum IF_RELATION : UINT8 {
  RelationGreater,
  RelationLess,
  RelationEqual,
  RelationNotEqual,
  RelationGreaterOrEqual,
  RelationLessOrEqual
};

struct IF_OPERATOR {
  CONST CHAR16    *Word;
  IF_RELATION     Relation;
  BOOLEAN         Unsigned;
};

/// Tried in this order; the first the operator word begins with wins, so
/// "gt" must stay ahead of nothing it is a prefix of.
constexpr IF_OPERATOR  kOperators[] = {
  { u"gt",  RelationGreater,        FALSE },
  { u"lt",  RelationLess,           FALSE },
  { u"eq",  RelationEqual,          FALSE },
  { u"ne",  RelationNotEqual,       FALSE },
  { u"ge",  RelationGreaterOrEqual, FALSE },
  { u"le",  RelationLessOrEqual,    FALSE },
  { u"==",  RelationEqual,          FALSE },
  { u"ugt", RelationGreater,        TRUE  },
  { u"ult", RelationLess,           TRUE  },
  { u"uge", RelationGreaterOrEqual, TRUE  },
  { u"ule", RelationLessOrEqual,    TRUE  },
};

struct IF_ERROR_FUNCTION {
  CONST CHAR16    *Name;
  UINT64          TopNibble;
};

constexpr IF_ERROR_FUNCTION  kErrorFunctions[] = {
  { u"efierror", 0x8000000000000000ULL },
  { u"pierror",  0xA000000000000000ULL },
  { u"oemerror", 0xC000000000000000ULL },
};

/// A boolean function on its argument, which is never empty.
typedef BOOLEAN (*IF_BOOLEAN_FUNCTION)(CONST CHAR16 *Argument);

struct IF_FUNCTION {
  CONST CHAR16           *Name;
  CONST CHAR16           *ShownName;   ///< as the syntax message names it
  IF_BOOLEAN_FUNCTION    Test;
  BOOLEAN                TakesNextWord;   ///< "exist x" as well as "exist(x)"
};

/// An operand as a number: an optional '-' before what ArgumentToNumber
/// takes, the value then negated.
BOOLEAN
OperandToNumber (
  IN  CONST CHAR16  *Text,
  OUT UINT64        *Value
  )
{
  BOOLEAN  Negative;

  Negative = (BOOLEAN)(Text[0] == u'-');
  if (!ArgumentToNumber (Negative ? Text + 1 : Text, Value)) {
    return FALSE;
  }

  if (Negative) {
    *Value = 0 - *Value;
  }

  return TRUE;
}

BOOLEAN
IsIntArgument (
  IN CONST CHAR16  *Argument
  )
{
  UINT64  Value;

  return OperandToNumber (Argument, &Value);
}

BOOLEAN
FileExists (
  IN CONST CHAR16  *Argument
  )
{
  return (BOOLEAN)!EFI_ERROR (NameMatchesFile (Argument));
}

/// A plain file by that name, or one found in the current directory or
/// along "path".
BOOLEAN
FileAvailable (
  IN CONST CHAR16  *Argument
  )
{
  CHAR16   *Found;
  BOOLEAN  Available;

  if (!EFI_ERROR (NameIsPlainFile (Argument))) {
    return TRUE;
  }

  Found = LibFindInPath (Argument);
  if (Found == NULL) {
    return FALSE;
  }

  Available = (BOOLEAN)!EFI_ERROR (NameIsPlainFile (Found));
  PoolFree (Found);
  return Available;
}

/// The profile is one of the ';'-separated entries of "profiles".  Every
/// occurrence is looked at, since an earlier one may be part of a longer
/// name (";Debug1;" holds "Debug"); "profiles" is missing while no command
/// set has a profile.
BOOLEAN
ProfileListed (
  IN CONST CHAR16  *Argument
  )
{
  CONST CHAR16  *Profiles;
  CONST CHAR16  *Found;
  UINTN         Length;

  Profiles = LibGetVariable (u"profiles");
  Length   = StrLen (Argument);
  if (Profiles == NULL) {
    return FALSE;
  }

  for (Found = StrStr (Profiles, Argument); Found != NULL; Found = StrStr (Found + 1, Argument)) {
    if ((Found != Profiles) && (Found[-1] == u';') && (Found[Length] == u';')) {
      return TRUE;
    }
  }

  return FALSE;
}

/// "exists" ahead of "exist", which is its prefix.
constexpr IF_FUNCTION  kFunctions[] = {
  { u"isint",     u"isint",     IsIntArgument, FALSE },
  { u"exists",    u"exist(s)",  FileExists,    TRUE  },
  { u"exist",     u"exist(s)",  FileExists,    TRUE  },
  { u"available", u"available", FileAvailable, FALSE },
  { u"profile",   u"profile",   ProfileListed, FALSE },
};

BOOLEAN
RelationHolds (
  IN IF_RELATION  Relation,
  IN INTN         Order
  )
{
  switch (Relation) {
    case RelationGreater:
      return (BOOLEAN)(Order > 0);
    case RelationLess:
      return (BOOLEAN)(Order < 0);
    case RelationEqual:
      return (BOOLEAN)(Order == 0);
    case RelationNotEqual:
      return (BOOLEAN)(Order != 0);
    case RelationGreaterOrEqual:
      return (BOOLEAN)(Order >= 0);
    case RelationLessOrEqual:
      return (BOOLEAN)(Order <= 0);
  }

  return FALSE;
}

template <typename NUMBER>
INTN
OrderOf (
  IN NUMBER  First,
  IN NUMBER  Second
  )
{
  return (First > Second) ? 1 : ((First < Second) ? -1 : 0);
}

/// An operand after the error functions: the word itself, or the text of
/// the error value that a function builds.
struct IF_OPERAND {
  CONST CHAR16    *Text;
  CHAR16          Value[sizeof ("0x") + 16];
};

/// Resolves an error function in Word into Operand.  A malformed one prints
/// the syntax message with the function's name.
SHELL_STATUS
ResolveOperand (
  IN  CONST CHAR16  *Word,
  OUT IF_OPERAND    *Operand
  )
{
  CONST CHAR16  *Cursor;
  CONST CHAR16  *Close;
  CHAR16        *Inside;
  BOOLEAN       Matched;
  BOOLEAN       IsNumber;
  UINT64        Number;

  Operand->Text = Word;
  for (CONST IF_ERROR_FUNCTION &Function : kErrorFunctions) {
    Cursor = Word;
    if (EFI_ERROR (MatchLeadingKeyword (&Cursor, Function.Name, &Matched)) || !Matched) {
      continue;
    }

    IsNumber = FALSE;
    Close    = (*Cursor == u'(') ? StrStr (Cursor, u")") : NULL;
    if (Close != NULL) {
      Inside = static_cast<CHAR16 *>(PoolAllocZeroed ((Close - Cursor) * sizeof (CHAR16)));
      if (Inside != NULL) {
        CopyBytes (Inside, Cursor + 1, (Close - Cursor - 1) * sizeof (CHAR16));
        IsNumber = OperandToNumber (Inside, &Number);
        PoolFree (Inside);
      }
    }

    if (!IsNumber) {
      LEVEL1_PRINT (STR_LEVEL1_SYNTAX_ANALYZING, Function.Name);
      return SHELL_INVALID_PARAMETER;
    }

    WideFormatToBuffer (Operand->Value, sizeof (Operand->Value), u"0x%Lx", Number | Function.TopNibble);
    Operand->Text = Operand->Value;
    return SHELL_SUCCESS;
  }

  return SHELL_SUCCESS;
}

/// Item1 Operator Item2 at Words[Index..Index + 2].
SHELL_STATUS
EvaluateComparison (
  IN  CONST CHAR16     *CONST *Words,
  IN  UINTN            Index,
  IN  UINTN            End,
  IN  IF_COMPARE_MODE  Mode,
  OUT BOOLEAN          *Result
  )
{
  CONST IF_OPERATOR  *Operator;
  IF_OPERAND         First;
  IF_OPERAND         Second;
  UINT64             FirstNumber;
  UINT64             SecondNumber;
  SHELL_STATUS       Status;
  CONST CHAR16       *Cursor;
  BOOLEAN            Matched;
  INTN               Order;

  if (End - Index < 2) {
    LEVEL1_PRINT (STR_LEVEL1_SYNTAX_ANALYZING, Words[Index]);
    return SHELL_INVALID_PARAMETER;
  }

  Status = ResolveOperand (Words[Index], &First);
  if (Status != SHELL_SUCCESS) {
    return Status;
  }

  if (End - Index > 2) {
    LEVEL1_PRINT (STR_LEVEL1_SYNTAX_AFTER, Words[Index + 3]);
    return SHELL_INVALID_PARAMETER;
  }

  Operator = NULL;
  for (CONST IF_OPERATOR &Candidate : kOperators) {
    Cursor = Words[Index + 1];
    if (!EFI_ERROR (MatchLeadingKeyword (&Cursor, Candidate.Word, &Matched)) && Matched) {
      Operator = &Candidate;
      break;
    }
  }

  if (Operator == NULL) {
    LEVEL1_PRINT (STR_LEVEL1_NO_OPERATOR, Words[Index + 1]);
    return SHELL_INVALID_PARAMETER;
  }

  Status = ResolveOperand (Words[Index + 2], &Second);
  if (Status != SHELL_SUCCESS) {
    return Status;
  }

  if (!Mode.StringsOnly && OperandToNumber (First.Text, &FirstNumber) && OperandToNumber (Second.Text, &SecondNumber)) {
    Order = Operator->Unsigned ? OrderOf (FirstNumber, SecondNumber)
                               : OrderOf (static_cast<INT64>(FirstNumber), static_cast<INT64>(SecondNumber));
    *Result = RelationHolds (Operator->Relation, Order);
    return SHELL_SUCCESS;
  }

  // Without a case-insensitive verdict the exact comparison decides, so
  // that with "/i" "a ne A" still holds.
  *Result = FALSE;
  if (Mode.CaseInsensitive) {
    *Result = RelationHolds (Operator->Relation, CommandLibNameCompare (First.Text, Second.Text));
  }

  if (!*Result) {
    *Result = RelationHolds (Operator->Relation, WideStrCompare (First.Text, Second.Text));
  }

  return SHELL_SUCCESS;
}

/// Runs the boolean function Function, whose name ended at Cursor in
/// Words[Index].
SHELL_STATUS
EvaluateFunction (
  IN  CONST IF_FUNCTION  &Function,
  IN  CONST CHAR16       *Cursor,
  IN  CONST CHAR16       *CONST *Words,
  IN  UINTN              Index,
  IN  UINTN              End,
  OUT BOOLEAN            *Result
  )
{
  UINTN   Length;
  CHAR16  *Argument;

  if (Function.TakesNextWord && (*Cursor == u'\0') && (End == Index + 1)) {
    *Result = (BOOLEAN)((Words[Index + 1][0] != u'\0') && Function.Test (Words[Index + 1]));
    return SHELL_SUCCESS;
  }

  Length = StrLen (Cursor);
  if ((*Cursor != u'(') || (Length < 2) || (Cursor[Length - 1] != u')')) {
    LEVEL1_PRINT (STR_LEVEL1_SYNTAX_ANALYZING, Function.ShownName);
    return SHELL_INVALID_PARAMETER;
  }

  for (Cursor++, Length -= 2; *Cursor == u' '; Cursor++, Length--) {
  }

  Argument = static_cast<CHAR16 *>(PoolAllocZeroed ((Length + 1) * sizeof (CHAR16)));
  if (Argument == NULL) {
    return SHELL_OUT_OF_RESOURCES;
  }

  CopyBytes (Argument, Cursor, Length * sizeof (CHAR16));
  *Result = (BOOLEAN)((Length != 0) && Function.Test (Argument));
  PoolFree (Argument);
  return SHELL_SUCCESS;
}

} // namespace

SHELL_STATUS
IfEvaluateExpression (
  IN  CONST CHAR16     *CONST *Words,
  IN  UINTN            Start,
  IN  UINTN            End,
  IN  IF_COMPARE_MODE  Mode,
  OUT BOOLEAN          *Result
  )
{
  CONST CHAR16  *Cursor;
  BOOLEAN       Negate;
  BOOLEAN       Matched;
  UINTN         Index;
  SHELL_STATUS  Status;

  // Words[End + 1] is the word that ended the expression, so an empty
  // expression (or a lone "not") names that word in its message.
  Index  = Start;
  Negate = FALSE;
  Cursor = Words[Index];
  if ((Index <= End) && !EFI_ERROR (MatchLeadingKeyword (&Cursor, u"not", &Matched)) && Matched) {
    Negate = TRUE;
    Index++;
  }

  if (Index > End) {
    LEVEL1_PRINT (STR_LEVEL1_SYNTAX_ANALYZING, Words[Index]);
    return SHELL_INVALID_PARAMETER;
  }

  Status = SHELL_NOT_FOUND;
  for (CONST IF_FUNCTION &Function : kFunctions) {
    Cursor = Words[Index];
    if (!EFI_ERROR (MatchLeadingKeyword (&Cursor, Function.Name, &Matched)) && Matched) {
      Status = EvaluateFunction (Function, Cursor, Words, Index, End, Result);
      break;
    }
  }

  if (Status == SHELL_NOT_FOUND) {
    Status = EvaluateComparison (Words, Index, End, Mode, Result);
  }

  if ((Status == SHELL_SUCCESS) && Negate) {
    *Result = (BOOLEAN)!*Result;
  }

  return Status;
}
