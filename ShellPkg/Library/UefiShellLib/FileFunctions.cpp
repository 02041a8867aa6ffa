/** @file
  File routines that go through the shell protocol while it is bound and
  through the plain file-handle routines otherwise.
**/

#include "ShellLibInternal.h"

// Thin wrappers that send each file operation through the LibFileFunctions table, so callers stay
// the same whichever routines the table holds. Status codes and the info buffer pass through
// unchanged. The caller owns what LibFileGetInfo returns and frees it with PoolFree.
EFI_FILE_INFO *
LibFileGetInfo (
  IN SHELL_FILE_HANDLE  Handle
  )
{
  return LibFileFunctions.GetFileInfo (Handle);
}

EFI_STATUS
LibFileRead (
  IN     SHELL_FILE_HANDLE  Handle,
  IN OUT UINTN              *Size,
  OUT    VOID               *Buffer
  )
{
  return LibFileFunctions.ReadFile (Handle, Size, Buffer);
}

EFI_STATUS
LibFileWrite (
  IN     SHELL_FILE_HANDLE  Handle,
  IN OUT UINTN              *Size,
  IN     VOID               *Buffer
  )
{
  return LibFileFunctions.WriteFile (Handle, Size, Buffer);
}

// Takes the handle by address but only reads it: *Handle keeps its old value after the close, so
// the caller must not use it again.
EFI_STATUS
LibFileClose (
  IN SHELL_FILE_HANDLE  *Handle
  )
{
  if (Handle == NULL) {
    return EFI_INVALID_PARAMETER;
  }

  return LibFileFunctions.CloseFile (*Handle);
}

EFI_STATUS
LibFileDelete (
  IN SHELL_FILE_HANDLE  *Handle
  )
{
  if (Handle == NULL) {
    return EFI_INVALID_PARAMETER;
  }

  return LibFileFunctions.DeleteFile (*Handle);
}

EFI_STATUS
LibFileGetSize (
  IN  SHELL_FILE_HANDLE  Handle,
  OUT UINT64             *Size
  )
{
  return LibFileFunctions.GetFileSize (Handle, Size);
}

EFI_STATUS
LibFileGetPosition (
  IN  SHELL_FILE_HANDLE  Handle,
  OUT UINT64             *Position
  )
{
  return LibFileFunctions.GetFilePosition (Handle, Position);
}

EFI_STATUS
LibFileSetPosition (
  IN SHELL_FILE_HANDLE  Handle,
  IN UINT64             Position
  )
{
  return LibFileFunctions.SetFilePosition (Handle, Position);
}

EFI_STATUS
ShellFileSeekStart (
  IN SHELL_FILE_HANDLE  Handle
  )
{
  return LibFileFunctions.SetFilePosition (Handle, 0);
}
