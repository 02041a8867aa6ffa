/** @file
  The shell protocol instance: every member in its slot of the version 2.2
  table.  ExecutionBreak stays null until start-up creates the event.
**/

#include "ShellProtocolMembers.h"

#include "ShellFileOperations.h"
#include "ShellMappings.h"

#include <Library/FileHandleLib.h>

EFI_SHELL_PROTOCOL  gShellProtocolInstance = {
  Execute,
  GetEnv,
  SetEnv,
  GetAlias,
  SetAlias,
  GetHelpText,
  GetDevicePathFromMap,
  GetMapFromDevicePath,
  GetDevicePathFromFilePath,
  GetFilePathFromDevicePath,
  SetMap,
  GetCurDir,
  SetCurDir,
  OpenFileList,
  FreeFileList,
  RemoveDupInFileList,
  BatchIsActive,
  IsRootShell,
  EnablePageBreak,
  DisablePageBreak,
  GetPageBreak,
  GetDeviceName,
  GetFileInfo,
  SetFileInfo,
  OpenFileByName,
  CloseFile,
  CreateFile,
  ReadFile,
  WriteFile,
  DeleteShellFile,
  DeleteFileByName,
  GetFilePosition,
  SetFilePosition,
  FlushFile,
  FindFiles,
  FindFilesInDir,
  GetFileSize,
  OpenRoot,
  OpenRootByHandle,
  NULL,
  EFI_SHELL_MAJOR_VERSION,
  EFI_SHELL_MINOR_VERSION,
  ShellRegisterGuidName,
  GetGuidName,
  GetGuidFromName,
  GetEnvEx
};
