/** @file
  What the files of the script command set share: the string ids of its
  package, its handlers, and the line searches that move a running script's
  current line.
**/

#ifndef UEFI_SHELL_LEVEL1_COMMANDS_LIB_H_
#define UEFI_SHELL_LEVEL1_COMMANDS_LIB_H_

#include <Uefi.h>
#include <Uefi/HiiPackage.h>

#include <Library/BaseLib.h>
#include <Library/DebugLib.h>
#include <Library/ShellCommandLib.h>
#include <Library/ShellLib.h>
#include <Library/ShellPrintLib.h>

/// String ids of the set's package.  The manual pages carry the ids that
/// the command registry gives them.
enum : EFI_STRING_ID {
  STR_LEVEL1_LANGUAGE = 1,
  STR_LEVEL1_UNKNOWN_FLAG,
  STR_LEVEL1_TOO_MANY,
  STR_LEVEL1_TOO_FEW,
  STR_LEVEL1_INVALID_ARGUMENT,
  STR_LEVEL1_NOT_IN_SCRIPT,
  STR_LEVEL1_NO_MATCHING,
  STR_LEVEL1_THEN_FOLLOWED,
  STR_LEVEL1_SYNTAX_AFTER_WORD,
  STR_LEVEL1_SYNTAX_ANALYZING,
  STR_LEVEL1_SYNTAX_AFTER,
  STR_LEVEL1_NO_OPERATOR,
  STR_LEVEL1_STALL_FAILED,
  STR_LEVEL1_INDEXVAR_INCORRECT,
  STR_LEVEL1_ARGUMENT_INCORRECT,

  STR_HELP_EXIT   = 0x10,
  STR_HELP_FOR    = 0x11,
  STR_HELP_ENDFOR = 0x12,
  STR_HELP_GOTO  = 0x13,
  STR_HELP_ENDIF = 0x14,
  STR_HELP_IF    = 0x15,
  STR_HELP_SHIFT = 0x16,
  STR_HELP_ELSE  = 0x17,
  STR_HELP_STALL = 0x18
};

/// The set's string package blob, for HiiRegisterPackages.
extern const UINT8 *const  gShellLevel1StringsBlob;

/// The registered package, null while the set is not registered.
extern EFI_HII_HANDLE  gShellLevel1HiiHandle;

/// Prints string Id of the set's package at the cursor.
#define LEVEL1_PRINT(Id, ...) \
  PrintHiiAt (SHELL_PRINT_AT_CURSOR, SHELL_PRINT_AT_CURSOR, NULL, (Id), gShellLevel1HiiHandle, ##__VA_ARGS__)

/// The option table of the commands that take no option.
inline constexpr SHELL_OPTION_SPEC  kLevel1NoOptions[] = {
  { NULL, OptionKindEnd }
};

/// Parses the running command's arguments against Table; an unknown flag
/// is reported with the set's message and CommandName.
inline SHELL_STATUS
Level1ParseArguments (
  IN  CONST SHELL_OPTION_SPEC  *Table,
  IN  CONST CHAR16             *CommandName,
  OUT LIST_LINK                **List
  )
{
  return CommandParseArguments (Table, FALSE, CommandName, gShellLevel1HiiHandle, STR_LEVEL1_UNKNOWN_FLAG, List);
}

/// The manual name of every command of the set.
CONST CHAR16 *
EFIAPI
Level1ManualName (
  VOID
  );

//
// Handlers.
//
SHELL_STATUS
EFIAPI
RunCommandGoto (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  );

SHELL_STATUS
EFIAPI
RunCommandIf (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  );

SHELL_STATUS
EFIAPI
RunCommandElse (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  );

SHELL_STATUS
EFIAPI
RunCommandEndif (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  );

SHELL_STATUS
EFIAPI
RunCommandShift (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  );

SHELL_STATUS
EFIAPI
RunCommandExit (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  );

SHELL_STATUS
EFIAPI
RunCommandStall (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  );

SHELL_STATUS
EFIAPI
RunCommandFor (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  );

SHELL_STATUS
EFIAPI
RunCommandEndfor (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  );

/// Converts a command's numeric argument: decimal, or hexadecimal after
/// "0x".  FALSE for any other text (a sign included) and for a number
/// above 64 bits.
BOOLEAN
ArgumentToNumber (
  IN  CONST CHAR16  *Text,
  OUT UINT64        *Value
  );

//
// Moving through a script's lines.
//

/// One step through a list: ListNext or ListPrevious.
typedef
LIST_LINK *
(*SCRIPT_LINE_STEP)(
  IN CONST LIST_LINK  *List,
  IN CONST LIST_LINK  *Node
  );

/// The line record of a link of Script's Lines; for the list head this is
/// the value of CurrentLine that ends the run.
inline SHELL_SCRIPT_LINE *
ScriptLineOf (
  IN LIST_LINK  *Link
  )
{
  return BASE_CR (Link, SHELL_SCRIPT_LINE, Link);
}

/// The line number of Script's current line, 0 when there is none.
UINTN
CurrentLineNumber (
  IN CONST SHELL_SCRIPT_RECORD  *Script OPTIONAL
  );

/// Searches Script from the line after (Step) its current line for a line
/// whose first word closes the nesting: each IncrementerTag line opens one
/// level and each DecrementerTag line closes one; without a Label the line
/// that closes the level the search started in is found, with a Label the
/// line headed by Label at the starting level.  With WrapAround the search
/// goes on from the first line up to the current one.  Unless FindOnly,
/// the found line (or, with MovePast, the one after it) becomes current.
/// Tags compare case-insensitively.  FALSE when nothing was found or
/// Script is null.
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
  );

/// The test of MoveScriptToTag for one Line, with the nesting count of the
/// search in *Counter.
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
  );

/// TRUE when the first word of Line (after blanks and tabs, up to a blank)
/// is Keyword, case-insensitively.
BOOLEAN
LineFirstWordIs (
  IN CONST SHELL_SCRIPT_LINE  *Line,
  IN CONST CHAR16             *Keyword
  );

/// When the condition is FALSE, makes the line after the matching "else"
/// or "endif" of the current "if" current.  EFI_NOT_FOUND when there is no
/// script or no such line.
EFI_STATUS
IfSkipToElseOrEndif (
  IN BOOLEAN  Result
  );

/// Sets *Matched when the text at *Cursor begins with Keyword
/// (case-insensitively), and then moves *Cursor past it and the blanks
/// after it.  EFI_OUT_OF_RESOURCES when the comparison copy cannot be
/// made (*Matched is then FALSE).
EFI_STATUS
MatchLeadingKeyword (
  IN OUT CONST CHAR16  **Cursor,
  IN     CONST CHAR16  *Keyword,
  OUT    BOOLEAN       *Matched
  );

//
// The expressions of "if".
//

/// How "if" compares its operands.
typedef struct {
  BOOLEAN    CaseInsensitive;   ///< "/i": the collation's comparison first
  BOOLEAN    StringsOnly;       ///< "/s": numbers compare as text
} IF_COMPARE_MODE;

/// Evaluates the expression Words[Start..End] of an "if" line into
/// *Result, printing the set's message for a malformed one
/// (SHELL_INVALID_PARAMETER).
SHELL_STATUS
IfEvaluateExpression (
  IN  CONST CHAR16     *CONST *Words,
  IN  UINTN            Start,
  IN  UINTN            End,
  IN  IF_COMPARE_MODE  Mode,
  OUT BOOLEAN          *Result
  );

//
// The loops of "for".
//

#define FOR_LOOP_INFO_SIGNATURE  SIGNATURE_32 ('S', 'F', 'I', 's')

/// The state of one loop, hung in the State of its "for" line.  One pool
/// block: the texts (the set, then the variable name) follow the record.
/// A run loop given a step of 0 looks like an in loop without a set, and
/// so ends at once.
typedef struct {
  UINT32    Signature;
  INTN      RunValue;               ///< run form: the current value
  INTN      RunEnd;                 ///< run form: the last value
  INTN      Step;                   ///< run form: the increment; 0 marks the in form
  CHAR16    *LoopVariableName;      ///< "%x", inside the block
  CHAR16    *SetCursor;             ///< in form: the next element; null in the run form
  BOOLEAN   RemoveVariableAtEnd;    ///< the loop created its variable
} FOR_LOOP_INFO;

/// TRUE when List holds the loop variable Name (case-sensitively).
BOOLEAN
LoopVariableExists (
  IN CONST CHAR16     *Name,
  IN CONST LIST_LINK  *List
  );

/// Gives the loop variable Name a copy of Value, appending it to List when
/// it is new.  EFI_OUT_OF_RESOURCES when a copy cannot be made.
EFI_STATUS
SetLoopVariable (
  IN     CONST CHAR16  *Name,
  IN     CONST CHAR16  *Value,
  IN OUT LIST_LINK     *List
  );

/// Unlinks and frees the loop variable Name; FALSE when there is none.
BOOLEAN
RemoveLoopVariable (
  IN     CONST CHAR16  *Name,
  IN OUT LIST_LINK     *List
  );

/// TRUE when Text starts with a bound of a run range: after an optional
/// '-', a word of one to six characters (up to a blank) that begins with
/// a decimal digit.
BOOLEAN
IsForLoopNumber (
  IN CONST CHAR16  *Text
  );

/// The number at Text (up to a blank; "0x" makes it hexadecimal), all
/// ones when it does not convert.
UINTN
ForLoopNumberValue (
  IN CONST CHAR16  *Text
  );

/// Parses the range of a run loop, "(start end [step])", into Info's
/// RunValue, RunEnd and Step (keeping what was parsed before a fault).
/// Text is cut at its ')'.  FALSE when the range is malformed.
BOOLEAN
ForParseRunRange (
  IN OUT CHAR16         *Text,
  IN OUT FOR_LOOP_INFO  *Info
  );

#endif // UEFI_SHELL_LEVEL1_COMMANDS_LIB_H_
