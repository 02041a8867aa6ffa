/** @file
  SetMap: adding, replacing and deleting one mapping.
**/

#include <Library/BaseLib.h>
#include <Protocol/BlockIo.h>
#include <Protocol/SimpleFileSystem.h>

#include "MappingsInternal.h"
#include "ShellMappings.h"

EFI_STATUS
EFIAPI
SetMap (
  IN CONST EFI_DEVICE_PATH_PROTOCOL  *DevicePath OPTIONAL,
  IN CONST CHAR16                    *Mapping
  )
{
  UINTN           Length;
  SHELL_MAP_NODE  *Existing;
  BOOLEAN         WasCurrent;
  EFI_STATUS      Status;

  if (Mapping == NULL) {
    return EFI_INVALID_PARAMETER;
  }

  Length = StrLen (Mapping);
  if ((Length == 0) || (Mapping[Length - 1] != u':')) {
    return EFI_INVALID_PARAMETER;
  }

  Existing = FindMapByName (Mapping);
  if (DevicePath == NULL) {
    if (Existing == NULL) {
      return EFI_NOT_FOUND;
    }

    MapListRemove (Existing);
    return EFI_SUCCESS;
  }

  if ((HandleOnDevicePath (&gEfiSimpleFileSystemProtocolGuid, DevicePath, NULL) == NULL) &&
      (HandleOnDevicePath (&gEfiBlockIoProtocolGuid, DevicePath, NULL) == NULL))
  {
    return EFI_INVALID_PARAMETER;
  }

  //
  // A replaced mapping that was the current one hands that role to its
  // successor, so that the current map never names a freed node.
  //
  WasCurrent = FALSE;
  if (Existing != NULL) {
    WasCurrent = (BOOLEAN)(GetCurrentMap () == Existing);
    MapListRemove (Existing);
  }

  Status = MapListAdd (Mapping, DevicePath, 0, FALSE);
  if (!EFI_ERROR (Status) && WasCurrent) {
    SetCurrentMap (FindMapByName (Mapping));
  }

  return Status;
}
