/** @file
  What the mapping members share: walking the mapping list and finding the
  handle that a device path leads to.
**/

#ifndef SHELL_MAPPINGS_INTERNAL_H_
#define SHELL_MAPPINGS_INTERNAL_H_

#include <Uefi.h>

#include <Library/ShellCommandLib.h>
#include <Protocol/DevicePath.h>

/// The mapping node of a link of the mapping list.
SHELL_MAP_NODE *
MapNodeOfLink (
  IN CONST LIST_LINK  *Link
  );

/// The handle carrying Protocol that DevicePath leads to (the firmware's
/// LocateDevicePath), or null.  With RemainingPath, receives the part of
/// the path behind that handle's own path.  The caller's path pointer is
/// never moved and its nodes are never written.
EFI_HANDLE
HandleOnDevicePath (
  IN  CONST EFI_GUID                  *Protocol,
  IN  CONST EFI_DEVICE_PATH_PROTOCOL  *DevicePath,
  OUT CONST EFI_DEVICE_PATH_PROTOCOL  **RemainingPath OPTIONAL
  );

#endif // SHELL_MAPPINGS_INTERNAL_H_
