/** @file
  Opening and closing files by shell name: the standard streams (">i",
  ">o", ">e"), the NUL file, shell variables (">v" followed by the name)
  and every other name through its device path.
**/

#include <Library/BaseLib.h>
#include <Library/DebugLib.h>
#include <Library/ShellCommandLib.h>

#include "Shell.h"
#include "ShellFileOperations.h"
#include "ShellStreams.h"
#include "ShellVariables.h"

namespace {

/// The names of the standard streams, each with the open mode it refuses.
/// A null Stream stands for the running command's own standard input.
struct SHELL_STREAM_NAME {
  CONST CHAR16         *Name;
  UINT64               RefusedMode;
  EFI_FILE_PROTOCOL    *Stream;
};

constexpr SHELL_STREAM_NAME  mStreamNames[] = {
  { u">i", EFI_FILE_MODE_WRITE, NULL             },
  { u">o", EFI_FILE_MODE_READ,  &ShellStdOutFile },
  { u">e", EFI_FILE_MODE_READ,  &ShellStdErrFile },
};

/// The names that stand for the NUL file, in capitals.
constexpr CONST CHAR16  *mNulFileNames[] = { u"NUL", u"NULL" };

/// TRUE when Name equals Capitals with its letters in either case.
BOOLEAN
NameEqualsCapitals (
  IN CONST CHAR16  *Name,
  IN CONST CHAR16  *Capitals
  )
{
  for ( ; *Capitals != u'\0'; Name++, Capitals++) {
    if (WideCharUpper (*Name) != *Capitals) {
      return FALSE;
    }
  }

  return (BOOLEAN)(*Name == u'\0');
}

BOOLEAN
IsNulFileName (
  IN CONST CHAR16  *Name
  )
{
  for (CONST CHAR16 *Candidate : mNulFileNames) {
    if (NameEqualsCapitals (Name, Candidate)) {
      return TRUE;
    }
  }

  return FALSE;
}

/// The stream a standard-stream name stands for, or NULL for any other
/// name.
CONST SHELL_STREAM_NAME *
FindStreamName (
  IN CONST CHAR16  *FileName
  )
{
  for (CONST SHELL_STREAM_NAME &Entry : mStreamNames) {
    if (WideStrCompare (FileName, Entry.Name) == 0) {
      return &Entry;
    }
  }

  return NULL;
}

/// Opens a standard stream in OpenMode.
EFI_STATUS
OpenStream (
  IN  CONST SHELL_STREAM_NAME  *Entry,
  IN  UINT64                   OpenMode,
  OUT SHELL_FILE_HANDLE        *FileHandle
  )
{
  if ((OpenMode & Entry->RefusedMode) != 0) {
    return EFI_INVALID_PARAMETER;
  }

  if (Entry->Stream != NULL) {
    *FileHandle = Entry->Stream;
    return EFI_SUCCESS;
  }

  if (ShellInfoObject.NewShellParametersProtocol == NULL) {
    return EFI_NOT_FOUND;
  }

  *FileHandle = ShellInfoObject.NewShellParametersProtocol->StdIn;
  return EFI_SUCCESS;
}

} // namespace

BOOLEAN
IsVariableFileName (
  IN CONST CHAR16  *FileName
  )
{
  return (BOOLEAN)((FileName[0] == u'>') && (FileName[1] == u'v'));
}

EFI_STATUS
OpenVariableFile (
  IN  CONST CHAR16       *VariableName,
  IN  BOOLEAN            ForWrite,
  OUT SHELL_FILE_HANDLE  *FileHandle
  )
{
  EFI_STATUS      Status;
  BOOLEAN         Volatile;
  SHELL_VAR_FILE  *VarFile;

  Status = IsShellVarVolatile (VariableName, &Volatile);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  //
  // Writes append with the variable's own attributes; a non-volatile
  // variable is not changed through a redirection.
  //
  if (ForWrite && !Volatile) {
    return EFI_INVALID_PARAMETER;
  }

  VarFile = CreateVarStream (VariableName);
  if (VarFile == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }

  *FileHandle = &VarFile->File;
  return EFI_SUCCESS;
}

EFI_STATUS
EFIAPI
OpenFileByName (
  IN  CONST CHAR16       *FileName,
  OUT SHELL_FILE_HANDLE  *FileHandle,
  IN  UINT64             OpenMode
  )
{
  CONST SHELL_STREAM_NAME  *Stream;

  if ((FileName == NULL) || (FileHandle == NULL)) {
    return EFI_INVALID_PARAMETER;
  }

  //
  // No special name matches another one, so the order of the tests does
  // not matter; whatever is no special name is a path on a volume.
  //
  *FileHandle = NULL;
  Stream      = FindStreamName (FileName);
  if (Stream != NULL) {
    return OpenStream (Stream, OpenMode, FileHandle);
  }

  if (IsNulFileName (FileName)) {
    *FileHandle = &ShellNulFile;
    return EFI_SUCCESS;
  }

  if (IsVariableFileName (FileName)) {
    return OpenVariableFile (FileName + 2, (BOOLEAN)((OpenMode & EFI_FILE_MODE_WRITE) != 0), FileHandle);
  }

  return OpenFileByShellPath (FileName, FileHandle, OpenMode, 0);
}

EFI_STATUS
EFIAPI
CloseFile (
  IN SHELL_FILE_HANDLE  FileHandle
  )
{
  if (FileHandle == NULL) {
    return EFI_INVALID_PARAMETER;
  }

  OpenFileListRemove (FileHandle);
  return FileHandle->Close (FileHandle);
}
