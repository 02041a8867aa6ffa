/** @file
  Mapping names to device paths and back, and the helpers the mapping
  members share.
**/

#include <Library/BaseLib.h>
#include <Library/DebugLib.h>
#include <Library/DevicePathLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/SortLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiLib.h>

#include "MappingsInternal.h"
#include "ShellMappings.h"
#include "ShellProtocolMembers.h"

SHELL_MAP_NODE *
MapNodeOfLink (
  IN CONST LIST_LINK  *Link
  )
{
  return CR (Link, SHELL_MAP_NODE, Link, SHELL_MAP_NODE_SIGNATURE);
}

EFI_HANDLE
HandleOnDevicePath (
  IN  CONST EFI_GUID                  *Protocol,
  IN  CONST EFI_DEVICE_PATH_PROTOCOL  *DevicePath,
  OUT CONST EFI_DEVICE_PATH_PROTOCOL  **RemainingPath OPTIONAL
  )
{
  EFI_DEVICE_PATH_PROTOCOL  *Walker;
  EFI_HANDLE                Handle;
  EFI_STATUS                Status;

  if (DevicePath == NULL) {
    return NULL;
  }

  //
  // LocateDevicePath moves the pointer it is given; it works on a copy of
  // the caller's pointer and only ever reads the nodes.
  //
  Walker = (EFI_DEVICE_PATH_PROTOCOL *)DevicePath;
  Handle = NULL;
  Status = gBS->LocateDevicePath (Protocol, &Walker, &Handle);
  if (EFI_ERROR (Status)) {
    return NULL;
  }

  if (RemainingPath != NULL) {
    *RemainingPath = Walker;
  }

  return Handle;
}

CONST EFI_DEVICE_PATH_PROTOCOL *
EFIAPI
GetDevicePathFromMap (
  IN CONST CHAR16  *Mapping
  )
{
  CHAR16          *Name;
  UINTN           Length;
  SHELL_MAP_NODE  *Node;

  if (Mapping == NULL) {
    return NULL;
  }

  Length = StrLen (Mapping);
  Name   = AppendFormatted (NULL, ((Length > 0) && (Mapping[Length - 1] == u':')) ? u"%s" : u"%s:", Mapping);
  if (Name == NULL) {
    return NULL;
  }

  Node = FindMapByName (Name);
  PoolFree (Name);
  return (Node == NULL) ? NULL : Node->TargetPath;
}

CONST CHAR16 *
EFIAPI
GetMapFromDevicePath (
  IN OUT EFI_DEVICE_PATH_PROTOCOL  **DevicePath
  )
{
  LIST_LINK                 *Head;
  LIST_LINK                 *Link;
  SHELL_MAP_NODE            *Node;
  CHAR16                    *Names;
  UINTN                     NamesSize;
  EFI_DEVICE_PATH_PROTOCOL  *Walker;

  if ((DevicePath == NULL) || (*DevicePath == NULL)) {
    return NULL;
  }

  Names     = NULL;
  NamesSize = 0;
  Head      = MapListHead ();
  for (Link = GetFirstNode (Head); !ListIsHead (Head, Link); Link = ListNext (Head, Link)) {
    Node = MapNodeOfLink (Link);
    if (CompareDevicePathsByText (&Node->TargetPath, DevicePath) != 0) {
      continue;
    }

    if (((Names != NULL) && (GrowAppend (&Names, &NamesSize, u";", 0) == NULL)) ||
        (GrowAppend (&Names, &NamesSize, Node->Name, 0) == NULL))
    {
      if (Names != NULL) {
        PoolFree (Names);
      }

      return NULL;
    }
  }

  if (Names == NULL) {
    return NULL;
  }

  //
  // The caller's pointer moves past the part the names stand for; its nodes
  // stay as they are, since the path may be someone else's (the shell's own
  // device path, a handle's protocol).
  //
  for (Walker = *DevicePath; !DpNodeIsEndType (Walker); Walker = DpNodeNext (Walker)) {
  }

  *DevicePath = Walker;
  return (CONST CHAR16 *)TrackBufferToFree (Names);
}
