/** @file
  Running a script: its lines are read into a record on the script stack
  (SHELL_SCRIPT_RECORD of Library/ShellCommandLib.h) and run one by one.

  Flow-control commands steer a run through CurrentScript (): they may set
  CurrentLine to any line of Lines (the runner then continues there without
  stepping), read LineNumber and Text, keep state in a line's State (freed
  with the line), read and clear SteppedOnto (set by the runner each time it
  steps forward onto a line, never cleared by it) and edit LoopVariables.
**/

#ifndef SCRIPT_RUNNER_H_
#define SCRIPT_RUNNER_H_

#include <Uefi.h>
#include <Library/ShellCommandLib.h>
#include <Protocol/ShellParameters.h>

/// Size in bytes of each of the runner's two line buffers: a line of up to
/// 7999 characters and its terminator.
#define SCRIPT_LINE_BUFFER_SIZE  16000

/// Runs the script file ScriptPath, started by CmdLine (its first word the
/// script's name), with ParamProtocol the shell's own parameters instance.
/// EFI_INVALID_PARAMETER when ScriptPath is no plain file; the status of
/// splitting CmdLine or opening the file; EFI_OUT_OF_RESOURCES.  Otherwise
/// success, whatever the commands returned; a line that does not fit the
/// line buffers ends the script like a failing line, with the message of
/// its line number.
EFI_STATUS
ScriptExecuteFromHandle (
  IN CONST CHAR16                   *ScriptPath,
  IN CONST CHAR16                   *CmdLine,
  IN EFI_SHELL_PARAMETERS_PROTOCOL  *ParamProtocol
  );

/// Reads every line of Handle to its end into Lines (SHELL_SCRIPT_LINE,
/// numbered from 1, empty lines and lines starting with '#' counted but
/// not stored).
EFI_STATUS
ScriptReadLines (
  IN     SHELL_FILE_HANDLE  Handle,
  IN OUT LIST_LINK          *Lines
  );

/// Turns a stored line into the text that runs, in Buffer (BufferSize
/// bytes, at least the size of Text): cuts the comment, removes the caret
/// of "^:", replaces %0 .. %9 by Script's arguments and the ones it lacks
/// by an empty quoted argument, and skips leading blanks (*Start points to
/// the first other character in Buffer).  Scratch is a second buffer of
/// BufferSize bytes.  EFI_BUFFER_TOO_SMALL when the result does not fit.
EFI_STATUS
ScriptPrepareLine (
  IN  CONST CHAR16               *Text,
  IN  CONST SHELL_SCRIPT_RECORD  *Script,
  OUT CHAR16                     *Buffer,
  OUT CHAR16                     *Scratch,
  IN  UINTN                      BufferSize,
  OUT CHAR16                     **Start
  );

#endif // SCRIPT_RUNNER_H_
