/** @file
  Opening a file through its device path: the volume's root first, then
  one media file-path node after the other, and shell paths opened that way.
**/

#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/DevicePathLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/ShellCommandLib.h>
#include <Library/UefiBootServicesTableLib.h>

#include "ShellFileOperations.h"
#include "ShellMappings.h"

namespace {

/// The node's file name as a new, aligned and terminated string: a node
/// may lie at any byte address, and its name need not end in a NUL.
CHAR16 *
FileNodeName (
  IN CONST EFI_DEVICE_PATH_PROTOCOL  *Node
  )
{
  UINTN   NameBytes;
  CHAR16  *Name;

  NameBytes = DpNodeLength (Node) - SIZE_OF_FILEPATH_DEVICE_PATH;
  Name      = (CHAR16 *)PoolAllocZeroed ((NameBytes & ~(UINTN)1) + sizeof (CHAR16));
  if (Name != NULL) {
    CopyBytes (Name, (CONST UINT8 *)Node + SIZE_OF_FILEPATH_DEVICE_PATH, NameBytes & ~(UINTN)1);
  }

  return Name;
}

/// Opens the node's name relative to Current.  A directory on the way
/// that is missing is made when OpenMode creates.
EFI_STATUS
OpenFileNode (
  IN  SHELL_FILE_HANDLE               Current,
  IN  CONST EFI_DEVICE_PATH_PROTOCOL  *Node,
  IN  BOOLEAN                         Last,
  IN  UINT64                          OpenMode,
  IN  UINT64                          Attributes,
  OUT SHELL_FILE_HANDLE               *Next
  )
{
  CHAR16      *Name;
  EFI_STATUS  Status;

  if ((DevicePathType (Node) != MEDIA_DEVICE_PATH) || (DevicePathSubType (Node) != MEDIA_FILEPATH_DP)) {
    return EFI_UNSUPPORTED;
  }

  Name = FileNodeName (Node);
  if (Name == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }

  if (Last) {
    Status = Current->Open (Current, Next, Name, OpenMode, Attributes);
  } else {
    Status = Current->Open (Current, Next, Name, OpenMode & ~EFI_FILE_MODE_CREATE, 0);
    if (EFI_ERROR (Status) && ((OpenMode & EFI_FILE_MODE_CREATE) != 0)) {
      Status = Current->Open (Current, Next, Name, OpenMode, EFI_FILE_DIRECTORY);
    }
  }

  PoolFree (Name);
  return Status;
}

} // namespace

EFI_STATUS
OpenFileByDevicePath (
  IN  CONST EFI_DEVICE_PATH_PROTOCOL  *DevicePath,
  OUT SHELL_FILE_HANDLE               *FileHandle,
  IN  UINT64                          OpenMode,
  IN  UINT64                          Attributes
  )
{
  EFI_STATUS                Status;
  SHELL_FILE_HANDLE         Root;
  SHELL_FILE_HANDLE         Current;
  SHELL_FILE_HANDLE         Next;
  EFI_DEVICE_PATH_PROTOCOL  *Node;
  EFI_HANDLE                FileSystem;
  CONST CHAR16              *KnownPath;
  CHAR16                    *RootPath;

  if ((DevicePath == NULL) || (FileHandle == NULL)) {
    return EFI_INVALID_PARAMETER;
  }

  *FileHandle = NULL;
  Status      = OpenRoot (const_cast<EFI_DEVICE_PATH_PROTOCOL *>(DevicePath), &Root);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  //
  // Closing the root forgets its path in the open-file list, so the path
  // the opened file inherits is copied first.
  //
  RootPath  = NULL;
  KnownPath = OpenFileListPath (Root);
  if (KnownPath != NULL) {
    RootPath = (CHAR16 *)PoolAllocCopy (StrSize (KnownPath), KnownPath);
    if (RootPath == NULL) {
      CloseFile (Root);
      return EFI_OUT_OF_RESOURCES;
    }
  }

  //
  // Only the local pointer moves; the caller's nodes are never written.
  //
  Current = Root;
  Node    = const_cast<EFI_DEVICE_PATH_PROTOCOL *>(DevicePath);
  Status  = gBS->LocateDevicePath (&gEfiSimpleFileSystemProtocolGuid, &Node, &FileSystem);
  while (!EFI_ERROR (Status) && !DpNodeIsEndType (Node)) {
    Status = OpenFileNode (Current, Node, DpNodeIsEndType (DpNodeNext (Node)), OpenMode, Attributes, &Next);
    CloseFile (Current);
    Current = EFI_ERROR (Status) ? NULL : Next;
    Node    = DpNodeNext (Node);
  }

  //
  // A path that ends at the volume leaves the root open; it is already in
  // the open-file list.
  //
  if (!EFI_ERROR (Status) && (Current != Root) && (RootPath != NULL) &&
      (OpenFileListAdd (Current, RootPath) == NULL))
  {
    Status = EFI_OUT_OF_RESOURCES;
  }

  if (EFI_ERROR (Status)) {
    if (Current != NULL) {
      CloseFile (Current);
    }
  } else {
    *FileHandle = Current;
  }

  if (RootPath != NULL) {
    PoolFree (RootPath);
  }

  return Status;
}

EFI_STATUS
OpenFileByShellPath (
  IN  CONST CHAR16       *FileName,
  OUT SHELL_FILE_HANDLE  *FileHandle,
  IN  UINT64             OpenMode,
  IN  UINT64             Attributes
  )
{
  EFI_DEVICE_PATH_PROTOCOL  *DevicePath;
  EFI_STATUS                Status;

  DevicePath = GetDevicePathFromFilePath (FileName);
  if (DevicePath == NULL) {
    return EFI_NOT_FOUND;
  }

  Status = OpenFileByDevicePath (DevicePath, FileHandle, OpenMode, Attributes);
  PoolFree (DevicePath);
  return Status;
}
