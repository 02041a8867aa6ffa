/** @file
  Running one command line: comment cut, alias and variable expansion, the
  help request, pipes, classification of the first word, redirection of the
  standard streams, dispatch to a registered or dynamic command, a script or
  an application, "lasterror", and the restore of the streams afterwards.
**/

#ifndef COMMAND_LINE_EXECUTION_H_
#define COMMAND_LINE_EXECUTION_H_

#include <Uefi.h>
#include <ShellBase.h>
#include <Library/FileHandleLib.h>
#include <Protocol/SimpleTextIn.h>
#include <Protocol/SimpleTextOut.h>

///
/// What the first word of a line names, when it is not a registered or
/// dynamic command.
///
typedef enum : UINT32 {
  CommandTypeInternal    = 0,
  CommandTypeScript      = 1,
  CommandTypeApplication = 2,
  CommandTypeMapChange   = 3,
  CommandTypeUnknown     = 4
} SHELL_COMMAND_TYPE;

///
/// One running pipe, kept in ShellInfoObject.SplitList, newest first.
///
typedef struct {
  LIST_LINK            Link;
  SHELL_FILE_HANDLE    SplitStdOut;  ///< memory stream the left command writes, or null
  SHELL_FILE_HANDLE    SplitInput;   ///< stream the current command of the pipe reads, or null
} SPLIT_LIST;

///
/// Tells the text input over a file that the redirected input file holds
/// one byte per character.  Cleared at the start of every redirection scan.
///
extern BOOLEAN  StdInIsAscii;

/// Runs one command line.  CmdLine is not modified.  CommandStatus, when
/// given, receives the command's status as a status value (registered and
/// dynamic commands), the started image's exit status (applications), the
/// script's ScriptCommandStatus (scripts), EFI_NOT_FOUND for a word that
/// names nothing, or the error that kept the command from running.
EFI_STATUS
ExecuteCommandLine (
  IN CONST CHAR16  *CmdLine,
  OUT UINT64       *CommandStatus OPTIONAL
  );

/// Replaces *CmdLine by a new pool string with aliases, shell variables and
/// loop variables expanded, unknown %name% references removed, "^%" turned
/// into "%" and a "-?" request turned into "help ...".  The old string is
/// freed.
EFI_STATUS
ExpandCommandLine (
  IN OUT CHAR16  **CmdLine
  );

/// TRUE when the line holds a '|' that is neither escaped by '^' nor inside
/// a quoted section.
BOOLEAN
LineHasUnquotedPipe (
  IN CONST CHAR16  *CmdLine
  );

/// Runs the two halves of a pipe; the left half writes a memory stream that
/// the right half reads.  EFI_INVALID_PARAMETER for a line without a '|'
/// outside quotes, for an empty half, and for a non-null StdOut (a pipe
/// inside the left half of another one has nowhere to write).
EFI_STATUS
RunPipeline (
  IN SHELL_FILE_HANDLE  StdIn,
  IN SHELL_FILE_HANDLE  StdOut,
  IN CONST CHAR16       *CmdLine
  );

/// The innermost running pipe (the head of ShellInfoObject.SplitList), or
/// null when no pipe runs.
SPLIT_LIST *
RunningPipe (
  VOID
  );

/// Runs a line that holds a pipe: checks the command word of every segment
/// (message 8 and EFI_NOT_FOUND for one that names nothing), then runs the
/// pipeline, printing message 13 when it fails.
EFI_STATUS
ExecutePipePath (
  IN CONST CHAR16  *CmdLine
  );

/// The first occurrence of Find in Source that is not directly preceded by
/// '^' (an occurrence at the very start counts), or null.
CHAR16 *
FindUnescapedText (
  IN CONST CHAR16  *Source,
  IN CONST CHAR16  *Find
  );

/// The first character of String that is in CharacterList, skipping the
/// character after each EscapeCharacter; the terminating NUL when none.
CHAR16 *
FindFirstOfChars (
  IN CONST CHAR16  *String,
  IN CONST CHAR16  *CharacterList,
  IN CHAR16        EscapeCharacter
  );

/// The class of a word that is not a registered or dynamic command.
SHELL_COMMAND_TYPE
ClassifyCommandWord (
  IN CONST CHAR16  *Word
  );

/// The first word of Line (quotes stripped) as a new pool string, and in
/// *Type its class: CommandTypeInternal for a registered or dynamic
/// command, else that of ClassifyCommandWord; CommandTypeUnknown (with an
/// empty word) for a line that does not split.  Null when the pool has no
/// room.
CHAR16 *
CommandWordOf (
  IN  CONST CHAR16        *Line,
  OUT SHELL_COMMAND_TYPE  *Type
  );

/// TRUE for the script-only commands "for", "endfor", "if", "else",
/// "endif" and "goto" (case-insensitive).
BOOLEAN
IsFlowControlCommand (
  IN CONST CHAR16  *Name
  );

/// Runs the redirection-free Line whose first word Word is of class Type
/// (internal, script or application) and reports its status into
/// CommandStatus and "lasterror".
EFI_STATUS
DispatchCommandLine (
  IN  SHELL_COMMAND_TYPE  Type,
  IN  CONST CHAR16        *Word,
  IN  CONST CHAR16        *Line,
  OUT UINT64              *CommandStatus OPTIONAL
  );

/// Stores Value in *CommandStatus when the caller asked for it.
VOID
SetCommandStatus (
  OUT UINT64  *CommandStatus OPTIONAL,
  IN  UINT64  Value
  );

/// Message 8 with Word and "lasterror" 14 (SHELL_NOT_FOUND); CommandStatus,
/// when given, receives EFI_NOT_FOUND.
VOID
ReportUnknownCommand (
  IN  CONST CHAR16  *Word,
  OUT UINT64        *CommandStatus OPTIONAL
  );

/// Removes leading and trailing blanks of *String in place.
VOID
TrimBlanks (
  IN OUT CHAR16  **String
  );

/// Sets "debuglasterror" and "lasterror" to Status as "0x%Lx".
VOID
ShellRecordLastError (
  IN SHELL_STATUS  Status
  );

/// A command's status as a status value: 0 stays 0, any other value gets
/// the top bit of the native word.
EFI_STATUS
ShellStatusToStatus (
  IN SHELL_STATUS  Status
  );

//
// Redirection.  The scan reads the tokens and their targets from the text
// alone, so it can be tried without touching files or variables; the setup
// then checks the targets against the world and opens them.
//

/// Where one standard stream goes.
typedef struct {
  CHAR16     *FileName;  ///< pool copy, null when not redirected to a file
  CHAR16     *VarName;   ///< pool copy, null when not redirected to a variable
  BOOLEAN    Append;     ///< output and error only
  BOOLEAN    Unicode;    ///< FALSE for the ASCII tokens
} SHELL_REDIRECT_TARGET;

typedef struct {
  SHELL_REDIRECT_TARGET    In;
  SHELL_REDIRECT_TARGET    Out;
  SHELL_REDIRECT_TARGET    Err;
  UINTN                    CutOffset;  ///< earliest token position; the line's length when none
} SHELL_REDIRECTION;

/// Finds the redirection tokens of CmdLine and their targets and applies
/// the checks that need nothing but the text.  EFI_NOT_FOUND for a token
/// given twice, EFI_INVALID_PARAMETER for a target given twice or in
/// conflict with another.  The record is filled as far as the scan got;
/// free it with RedirectionFree in every case.
EFI_STATUS
RedirectionScan (
  IN  CONST CHAR16       *CmdLine,
  OUT SHELL_REDIRECTION  *Redirection
  );

/// Frees the names of a scanned record.
VOID
RedirectionFree (
  IN OUT SHELL_REDIRECTION  *Redirection
  );

/// The streams of the shell parameters and the system table's consoles as
/// they were before a line was redirected.
typedef struct {
  SHELL_FILE_HANDLE                  StdIn;
  SHELL_FILE_HANDLE                  StdOut;
  SHELL_FILE_HANDLE                  StdErr;
  EFI_SIMPLE_TEXT_INPUT_PROTOCOL     *ConIn;
  EFI_HANDLE                         ConsoleInHandle;
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL    *ConOut;
  EFI_HANDLE                         ConsoleOutHandle;
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL    *StdErrConsole;
  EFI_HANDLE                         StandardErrorHandle;
} SHELL_SAVED_STREAMS;

/// Saves the streams into Saved, applies a running pipe's streams, scans
/// the redirections of CmdLine, cuts CmdLine before the first token and
/// points the streams and consoles at the targets.  On failure the streams
/// are restored at once and message 15 or 14 is printed.  Saved is to be
/// restored in every case (a second restore does nothing).
EFI_STATUS
RedirectionApply (
  IN OUT CHAR16               *CmdLine,
  OUT    SHELL_SAVED_STREAMS  *Saved
  );

/// Closes what RedirectionApply opened and puts the saved streams and
/// consoles back.
VOID
RedirectionRestore (
  IN CONST SHELL_SAVED_STREAMS  *Saved
  );

#endif // COMMAND_LINE_EXECUTION_H_
