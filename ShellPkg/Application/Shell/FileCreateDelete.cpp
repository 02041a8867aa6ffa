/** @file
  Creating and deleting files by shell name.
**/

#include <Library/BaseLib.h>
#include <Library/ShellCommandLib.h>

#include "ShellFileOperations.h"

EFI_STATUS
EFIAPI
CreateFile (
  IN  CONST CHAR16       *FileName,
  IN  UINT64             FileAttribs,
  OUT SHELL_FILE_HANDLE  *FileHandle
  )
{
  if ((FileName == NULL) || (FileHandle == NULL)) {
    return EFI_INVALID_PARAMETER;
  }

  *FileHandle = NULL;
  if (IsVariableFileName (FileName)) {
    return OpenVariableFile (FileName + 2, TRUE, FileHandle);
  }

  return OpenFileByShellPath (FileName, FileHandle, SHELL_OPEN_MODE_CREATE_READ_WRITE, FileAttribs);
}

EFI_STATUS
EFIAPI
DeleteFileByName (
  IN CONST CHAR16  *FileName
  )
{
  SHELL_FILE_HANDLE  FileHandle;
  EFI_STATUS         Status;

  if (FileName == NULL) {
    return EFI_INVALID_PARAMETER;
  }

  //
  // A file is opened without the create bit: deleting a name that does not
  // exist must not make it first, and reports EFI_NOT_FOUND.  A variable
  // file is opened as for writing, which refuses non-volatile variables.
  //
  FileHandle = NULL;
  if (IsVariableFileName (FileName)) {
    Status = OpenVariableFile (FileName + 2, TRUE, &FileHandle);
  } else {
    Status = OpenFileByShellPath (FileName, &FileHandle, EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE, 0);
  }

  if (EFI_ERROR (Status)) {
    return Status;
  }

  return DeleteShellFile (FileHandle);
}

EFI_STATUS
EFIAPI
DeleteShellFile (
  IN SHELL_FILE_HANDLE  FileHandle
  )
{
  if (FileHandle == NULL) {
    return EFI_INVALID_PARAMETER;
  }

  OpenFileListRemove (FileHandle);
  return DeleteFile (FileHandle);
}
