/** @file
  OpenRoot and OpenRootByHandle: the root directory of a volume, entered in
  the open-file list under the volume's mapping name so that paths of the
  files opened below it can be told.
**/

#include <Library/BaseLib.h>
#include <Library/DevicePathLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/ShellCommandLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/SimpleFileSystem.h>

#include "MappingsInternal.h"
#include "ShellMappings.h"

namespace {

/// Enters Root in the open-file list under the first mapping name of
/// DevicePath.  A path that several mappings share names them all, joined
/// by ';', and a path must name one volume.
VOID
RememberRoot (
  IN SHELL_FILE_HANDLE         Root,
  IN EFI_DEVICE_PATH_PROTOCOL  *DevicePath
  )
{
  CONST CHAR16  *Names;
  CHAR16        *FirstName;
  UINTN         Length;

  Names = GetMapFromDevicePath (&DevicePath);
  if (Names == NULL) {
    return;
  }

  for (Length = 0; Names[Length] != u'\0' && Names[Length] != u';'; Length++) {
  }

  FirstName = (CHAR16 *)PoolAllocZeroed ((Length + 1) * sizeof (CHAR16));
  if (FirstName == NULL) {
    return;
  }

  StrnCpyS (FirstName, Length + 1, Names, Length);
  OpenFileListAdd (Root, FirstName);
  PoolFree (FirstName);
}

} // namespace

EFI_STATUS
EFIAPI
OpenRootByHandle (
  IN  EFI_HANDLE         DeviceHandle,
  OUT SHELL_FILE_HANDLE  *FileHandle
  )
{
  EFI_SIMPLE_FILE_SYSTEM_PROTOCOL  *FileSystem;
  EFI_DEVICE_PATH_PROTOCOL         *DevicePath;
  EFI_FILE_PROTOCOL                *Root;
  EFI_STATUS                       Status;

  if (FileHandle == NULL) {
    return EFI_INVALID_PARAMETER;
  }

  Status = gBS->OpenProtocol (
                  DeviceHandle,
                  &gEfiSimpleFileSystemProtocolGuid,
                  (VOID **)&FileSystem,
                  gImageHandle,
                  NULL,
                  EFI_OPEN_PROTOCOL_GET_PROTOCOL
                  );
  if (EFI_ERROR (Status)) {
    return EFI_NOT_FOUND;
  }

  Status = gBS->OpenProtocol (
                  DeviceHandle,
                  &gEfiDevicePathProtocolGuid,
                  (VOID **)&DevicePath,
                  gImageHandle,
                  NULL,
                  EFI_OPEN_PROTOCOL_GET_PROTOCOL
                  );
  if (EFI_ERROR (Status)) {
    return EFI_NOT_FOUND;
  }

  Status = FileSystem->OpenVolume (FileSystem, &Root);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  RememberRoot (Root, DevicePath);
  *FileHandle = Root;
  return EFI_SUCCESS;
}

EFI_STATUS
EFIAPI
OpenRoot (
  IN  EFI_DEVICE_PATH_PROTOCOL  *DevicePath,
  OUT SHELL_FILE_HANDLE         *FileHandle
  )
{
  EFI_HANDLE  Handle;

  if (FileHandle == NULL) {
    return EFI_INVALID_PARAMETER;
  }

  Handle = HandleOnDevicePath (&gEfiSimpleFileSystemProtocolGuid, DevicePath, NULL);
  if (Handle == NULL) {
    return EFI_NOT_FOUND;
  }

  return OpenRootByHandle (Handle, FileHandle);
}
