/** @file
  State and helpers shared by the shell library's sources.
**/

#ifndef SHELL_LIB_INTERNAL_H_
#define SHELL_LIB_INTERNAL_H_

#include <Library/ShellLib.h>

/// The file routines the library forwards to: the shell protocol's members
/// while it is bound, else the plain file-handle routines.
typedef struct {
  EFI_SHELL_GET_FILE_INFO        GetFileInfo;
  EFI_SHELL_SET_FILE_INFO        SetFileInfo;
  EFI_SHELL_READ_FILE            ReadFile;
  EFI_SHELL_WRITE_FILE           WriteFile;
  EFI_SHELL_CLOSE_FILE           CloseFile;
  EFI_SHELL_DELETE_FILE          DeleteFile;
  EFI_SHELL_GET_FILE_POSITION    GetFilePosition;
  EFI_SHELL_SET_FILE_POSITION    SetFilePosition;
  EFI_SHELL_FLUSH_FILE           FlushFile;
  EFI_SHELL_GET_FILE_SIZE        GetFileSize;
} SHELL_LIB_FILE_FUNCTIONS;

extern SHELL_LIB_FILE_FUNCTIONS  LibFileFunctions;

//
// The older shell's interfaces, used only when no shell protocol is bound.
//
extern EFI_SHELL_ENVIRONMENT2  *mEfiShellEnvironment2;
extern EFI_HANDLE              mEfiShellEnvironment2Handle;
extern EFI_SHELL_INTERFACE     *mEfiShellInterface;

/// TRUE when the two strings are equal under the collation's
/// case-insensitive compare.
BOOLEAN
ShellLibNoCaseEqual (
  IN CONST CHAR16  *First,
  IN CONST CHAR16  *Second
  );

/// TRUE when the first characters of Text, as many as Prefix has, equal
/// Prefix under the collation's case-insensitive compare.
BOOLEAN
ShellLibNoCasePrefix (
  IN CONST CHAR16  *Text,
  IN CONST CHAR16  *Prefix
  );

#endif // SHELL_LIB_INTERNAL_H_
