/** @file
  Redirecting the standard streams of one command line: after the scan of
  the tokens, the targets are checked against the files and variables that
  exist, opened, and put in place of the shell parameters' streams and of
  the system table's consoles, so that both the shell library's printing and
  whatever prints through the system table reach the target.
**/

#include "CommandLineExecution.h"

#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/ShellCommandLib.h>
#include <Library/ShellLib.h>
#include <Library/ShellPrintLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>

#include "ArgumentSplitting.h"
#include "FileConsoles.h"
#include "Shell.h"
#include "ShellCoreStrings.h"
#include "ShellStreams.h"
#include "ShellVariables.h"

BOOLEAN  StdInIsAscii = FALSE;

namespace {

constexpr UINT64  kOpenForWriting = EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE | EFI_FILE_MODE_CREATE;

EFI_SHELL_PROTOCOL *
ShellProtocol (
  VOID
  )
{
  return ShellInfoObject.NewEfiShellProtocol;
}

/// The size of the existing file Name, or 0 when it cannot be opened.
UINT64
ExistingFileSize (
  IN CONST CHAR16  *Name
  )
{
  SHELL_FILE_HANDLE  Handle;
  UINT64             Size;

  Size = 0;
  if (!EFI_ERROR (ShellProtocol ()->OpenFileByName (Name, &Handle, EFI_FILE_MODE_READ))) {
    if (EFI_ERROR (ShellProtocol ()->GetFileSize (Handle, &Size))) {
      Size = 0;
    }

    ShellProtocol ()->CloseFile (Handle);
  }

  return Size;
}

/// An append must not mix encodings in one file: UCS-2 text goes only
/// behind the mark, ASCII text only into a file without it.  An empty
/// file takes either (a UCS-2 append writes the mark first).
EFI_STATUS
CheckAppendEncoding (
  IN CONST SHELL_REDIRECT_TARGET  *Target
  )
{
  BOOLEAN  HasMark;

  if ((Target->FileName == NULL) || !Target->Append || EFI_ERROR (NameMatchesFile (Target->FileName))) {
    return EFI_SUCCESS;
  }

  if (ExistingFileSize (Target->FileName) == 0) {
    return EFI_SUCCESS;
  }

  HasMark = (BOOLEAN) !EFI_ERROR (FileStartsWithUcs2Mark (Target->FileName));
  return (HasMark == Target->Unicode) ? EFI_SUCCESS : EFI_INVALID_PARAMETER;
}

/// A variable that receives output must be volatile: redirection never
/// writes the non-volatile store.
EFI_STATUS
CheckVolatileTarget (
  IN CONST CHAR16  *VarName OPTIONAL
  )
{
  EFI_STATUS  Status;
  BOOLEAN     Volatile;

  if (VarName == NULL) {
    return EFI_SUCCESS;
  }

  Status = IsShellVarVolatile (VarName, &Volatile);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  return Volatile ? EFI_SUCCESS : EFI_INVALID_PARAMETER;
}

/// The checks against the world: a running pipe keeps the streams it
/// supplies, output variables are volatile and appends keep the encoding
/// of their file.
EFI_STATUS
CheckTargets (
  IN CONST SHELL_REDIRECTION  *Redirection,
  IN CONST SPLIT_LIST         *Pipe OPTIONAL
  )
{
  EFI_STATUS  Status;

  if ((Pipe != NULL) && (Pipe->SplitInput != NULL) &&
      ((Redirection->In.FileName != NULL) || (Redirection->In.VarName != NULL)))
  {
    return EFI_INVALID_PARAMETER;
  }

  if ((Pipe != NULL) && (Pipe->SplitStdOut != NULL) &&
      ((Redirection->Out.FileName != NULL) || (Redirection->Out.VarName != NULL)))
  {
    return EFI_INVALID_PARAMETER;
  }

  Status = CheckVolatileTarget (Redirection->Out.VarName);
  if (!EFI_ERROR (Status)) {
    Status = CheckVolatileTarget (Redirection->Err.VarName);
  }

  if (!EFI_ERROR (Status)) {
    Status = CheckAppendEncoding (&Redirection->Out);
  }

  if (!EFI_ERROR (Status)) {
    Status = CheckAppendEncoding (&Redirection->Err);
  }

  return Status;
}

/// Wraps Handle for ASCII text when the target asks for it.  The handle is
/// closed when no wrapper can be made.
EFI_STATUS
WrapForEncoding (
  IN     BOOLEAN            Unicode,
  IN OUT SHELL_FILE_HANDLE  *Handle
  )
{
  SHELL_WRAPPED_FILE  *Wrapper;
  CONST CHAR16        *Path;

  if (Unicode) {
    return EFI_SUCCESS;
  }

  Wrapper = FileWrapperCreateFromTemplate (*Handle);
  if (Wrapper == NULL) {
    ShellProtocol ()->CloseFile (*Handle);
    *Handle = NULL;
    return EFI_OUT_OF_RESOURCES;
  }

  //
  // The shell closes a handle by forgetting its path and calling its Close;
  // the wrapper closes the real file directly, so the wrapper takes over
  // the real file's place in the list of open files.
  //
  Path = OpenFileListPath (*Handle);
  if (Path != NULL) {
    OpenFileListAdd (&Wrapper->File, Path);
    OpenFileListRemove (*Handle);
  }

  *Handle = &Wrapper->File;
  return EFI_SUCCESS;
}

/// Opens an output or error file: a fresh file unless appending, the UCS-2
/// mark at the start of UCS-2 text, the position at the end of the text
/// already there.  The NUL file gets no mark.
EFI_STATUS
OpenOutputFile (
  IN  CONST SHELL_REDIRECT_TARGET  *Target,
  OUT SHELL_FILE_HANDLE            *Handle
  )
{
  EFI_STATUS                      Status;
  UINT64                          Size;
  BOOLEAN                         IsNul;
  EFI_UNICODE_COLLATION_PROTOCOL  *Collation;

  *Handle = NULL;
  if (!Target->Append) {
    ShellProtocol ()->DeleteFileByName (Target->FileName);
  }

  Status = ShellProtocol ()->OpenFileByName (Target->FileName, Handle, kOpenForWriting);
  if (EFI_ERROR (Status)) {
    *Handle = NULL;
    return Status;
  }

  if (*Handle == NULL) {
    return EFI_INVALID_PARAMETER;
  }

  Collation = CommandLibCollation ();
  IsNul     = (BOOLEAN)((Collation != NULL) &&
                        Collation->MetaiMatch (Collation, const_cast<CHAR16 *>(Target->FileName), const_cast<CHAR16 *>(u"NUL")));
  if (!IsNul) {
    if (!Target->Append) {
      Status = Target->Unicode ? RedirectBomWrite (*Handle) : EFI_SUCCESS;
    } else {
      Status = ShellProtocol ()->GetFileSize (*Handle, &Size);
      if (!EFI_ERROR (Status)) {
        if ((Size != 0) || !Target->Unicode) {
          Status = ShellProtocol ()->SetFilePosition (*Handle, Size);
        } else {
          Status = RedirectBomWrite (*Handle);
        }
      }
    }
  }

  if (EFI_ERROR (Status)) {
    ShellProtocol ()->CloseFile (*Handle);
    *Handle = NULL;
    return Status;
  }

  return WrapForEncoding (Target->Unicode, Handle);
}

/// A variable stream that output is written into; a plain (not appending)
/// redirection starts with the variable gone, in the store and the cache.
EFI_STATUS
OpenOutputVariable (
  IN  CONST SHELL_REDIRECT_TARGET  *Target,
  OUT SHELL_FILE_HANDLE            *Handle
  )
{
  SHELL_VAR_FILE  *Stream;

  if (!Target->Append) {
    gRT->SetVariable (Target->VarName, &SHELL_ENV_VENDOR_GUID, EFI_VARIABLE_BOOTSERVICE_ACCESS, 0, NULL);
    UncacheShellVar (Target->VarName);
  }

  Stream  = CreateVarStream (Target->VarName);
  *Handle = (Stream == NULL) ? NULL : &Stream->File;
  return (Stream == NULL) ? EFI_OUT_OF_RESOURCES : EFI_SUCCESS;
}

/// A variable stream that input is read from; the variable must have a
/// value.
EFI_STATUS
OpenInputVariable (
  IN  CONST SHELL_REDIRECT_TARGET  *Target,
  OUT SHELL_FILE_HANDLE            *Handle
  )
{
  EFI_STATUS      Status;
  SHELL_VAR_FILE  *Stream;
  UINTN           Size;
  UINT16          Probe;

  Stream = CreateVarStream (Target->VarName);
  if (Stream == NULL) {
    *Handle = NULL;
    return EFI_OUT_OF_RESOURCES;
  }

  *Handle = &Stream->File;
  Status  = WrapForEncoding (Target->Unicode, Handle);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  Size = 0;
  if (ShellProtocol ()->ReadFile (*Handle, &Size, &Probe) != EFI_BUFFER_TOO_SMALL) {
    ShellProtocol ()->CloseFile (*Handle);
    *Handle = NULL;
    return EFI_INVALID_PARAMETER;
  }

  return EFI_SUCCESS;
}

/// Replaces the system table's console output (or error console) by a text
/// output over Handle.
VOID
RedirectConsoleOut (
  IN     SHELL_FILE_HANDLE                Handle,
  IN OUT EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  **Console,
  IN OUT EFI_HANDLE                       *ConsoleHandle
  )
{
  SHELL_FILE_CONSOLE_OUT  *FileConsole;
  EFI_HANDLE              NewHandle;

  NewHandle   = NULL;
  FileConsole = CreateFileConOut (Handle, *Console, &NewHandle);
  *Console    = (FileConsole == NULL) ? NULL : &FileConsole->Protocol;
  if (FileConsole != NULL) {
    *ConsoleHandle = NewHandle;
  }
}

/// Replaces the system table's console input by a text input over Handle.
VOID
RedirectConsoleIn (
  IN SHELL_FILE_HANDLE  Handle
  )
{
  SHELL_FILE_CONSOLE_IN  *FileConsole;
  EFI_HANDLE             NewHandle;

  NewHandle   = NULL;
  FileConsole = CreateFileConIn (Handle, &NewHandle);
  gST->ConIn  = (FileConsole == NULL) ? NULL : &FileConsole->Protocol;
  if (FileConsole != NULL) {
    gST->ConsoleInHandle = NewHandle;
  }
}

/// Opens an input file, read-only.
EFI_STATUS
OpenInputFile (
  IN  CONST SHELL_REDIRECT_TARGET  *Target,
  OUT SHELL_FILE_HANDLE            *Handle
  )
{
  EFI_STATUS  Status;

  Status = ShellProtocol ()->OpenFileByName (Target->FileName, Handle, EFI_FILE_MODE_READ);
  if (EFI_ERROR (Status)) {
    *Handle = NULL;
    return Status;
  }

  return WrapForEncoding (Target->Unicode, Handle);
}

typedef
EFI_STATUS
(*OPEN_TARGET)(
  IN  CONST SHELL_REDIRECT_TARGET  *Target,
  OUT SHELL_FILE_HANDLE            *Handle
  );

/// One target to open, the stream it replaces and, for output, the console
/// of the system table that writes to it too (null for input, which
/// replaces the console input).
struct TARGET_OPENING {
  CONST CHAR16                     *Name;
  OPEN_TARGET                      Open;
  CONST SHELL_REDIRECT_TARGET      *Target;
  SHELL_FILE_HANDLE                *Stream;
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  **Console;
  EFI_HANDLE                       *ConsoleHandle;
};

/// Opens every target and puts each in place as soon as it is open, so
/// that the restore closes whatever was opened before a failure.
EFI_STATUS
OpenTargets (
  IN CONST SHELL_REDIRECTION        *Redirection,
  IN EFI_SHELL_PARAMETERS_PROTOCOL  *Parameters
  )
{
  EFI_STATUS         Status;
  SHELL_FILE_HANDLE  Handle;
  UINTN              Index;

  CONST TARGET_OPENING  Openings[] = {
    { Redirection->Err.FileName, OpenOutputFile,     &Redirection->Err, &Parameters->StdErr, &gST->StdErr, &gST->StandardErrorHandle },
    { Redirection->Out.FileName, OpenOutputFile,     &Redirection->Out, &Parameters->StdOut, &gST->ConOut, &gST->ConsoleOutHandle    },
    { Redirection->Out.VarName,  OpenOutputVariable, &Redirection->Out, &Parameters->StdOut, &gST->ConOut, &gST->ConsoleOutHandle    },
    { Redirection->Err.VarName,  OpenOutputVariable, &Redirection->Err, &Parameters->StdErr, &gST->StdErr, &gST->StandardErrorHandle },
    { Redirection->In.VarName,   OpenInputVariable,  &Redirection->In,  &Parameters->StdIn,  NULL,         NULL                      },
    { Redirection->In.FileName,  OpenInputFile,      &Redirection->In,  &Parameters->StdIn,  NULL,         NULL                      },
  };

  for (Index = 0; Index < ARRAY_SIZE (Openings); Index++) {
    if (Openings[Index].Name == NULL) {
      continue;
    }

    Status = Openings[Index].Open (Openings[Index].Target, &Handle);
    if (EFI_ERROR (Status)) {
      return Status;
    }

    *Openings[Index].Stream = Handle;
    if (Openings[Index].Console != NULL) {
      RedirectConsoleOut (Handle, Openings[Index].Console, Openings[Index].ConsoleHandle);
    } else {
      RedirectConsoleIn (Handle);
    }
  }

  return EFI_SUCCESS;
}

} // namespace

EFI_STATUS
RedirectionApply (
  IN OUT CHAR16               *CmdLine,
  OUT    SHELL_SAVED_STREAMS  *Saved
  )
{
  EFI_STATUS                     Status;
  EFI_SHELL_PARAMETERS_PROTOCOL  *Parameters;
  SPLIT_LIST                     *Pipe;
  SHELL_REDIRECTION              Redirection;
  BOOLEAN                        Redundant;

  Parameters                 = ShellInfoObject.NewShellParametersProtocol;
  Saved->StdIn               = Parameters->StdIn;
  Saved->StdOut              = Parameters->StdOut;
  Saved->StdErr              = Parameters->StdErr;
  Saved->ConIn               = gST->ConIn;
  Saved->ConsoleInHandle     = gST->ConsoleInHandle;
  Saved->ConOut              = gST->ConOut;
  Saved->ConsoleOutHandle    = gST->ConsoleOutHandle;
  Saved->StdErrConsole       = gST->StdErr;
  Saved->StandardErrorHandle = gST->StandardErrorHandle;

  StdInIsAscii = FALSE;
  Pipe         = RunningPipe ();
  if ((Pipe != NULL) && (Pipe->SplitInput != NULL)) {
    Parameters->StdIn = Pipe->SplitInput;
  }

  if ((Pipe != NULL) && (Pipe->SplitStdOut != NULL)) {
    Parameters->StdOut = Pipe->SplitStdOut;
  }

  //
  // Only a token given twice is redundant; a target that cannot be found
  // or opened is a failed redirection, whatever its status.
  //
  Status    = RedirectionScan (CmdLine, &Redirection);
  Redundant = (BOOLEAN)(Status == EFI_NOT_FOUND);
  if (!EFI_ERROR (Status)) {
    CmdLine[Redirection.CutOffset] = u'\0';
    Status                         = CheckTargets (&Redirection, Pipe);
  }

  if (!EFI_ERROR (Status)) {
    StdInIsAscii = (BOOLEAN)((Redirection.In.FileName != NULL) && !Redirection.In.Unicode);
    Status       = OpenTargets (&Redirection, Parameters);
  }

  RefreshSystemTableCrc (gST);
  if (!EFI_ERROR (Status) && ((gST->ConIn == NULL) || (gST->ConOut == NULL) || (gST->StdErr == NULL))) {
    Status = EFI_OUT_OF_RESOURCES;
  }

  if (EFI_ERROR (Status)) {
    //
    // Some targets may be open already: they are closed first, so that the
    // message reaches the console and not a half-made target.
    //
    RedirectionRestore (Saved);
    PrintHiiAt (
      SHELL_PRINT_AT_CURSOR,
      SHELL_PRINT_AT_CURSOR,
      NULL,
      Redundant ? STR_SHELL_REDUNDANT_REDIRECTION : STR_SHELL_REDIRECT_FAILED,
      ShellInfoObject.HiiHandle
      );
  }

  RedirectionFree (&Redirection);
  return Status;
}
