/** @file
  The device mappings: default names for file systems and block devices,
  consistent names, the current map, and the "path" entries of each file
  system.
**/

#include <Library/BaseLib.h>
#include <Library/DebugLib.h>
#include <Library/DevicePathLib.h>
#include <Library/PrintLib.h>
#include <Library/ShellLib.h>
#include <Library/SortLib.h>
#include <Library/UefiLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/BlockIo.h>
#include <Protocol/SimpleFileSystem.h>

#include "UefiShellCommandLibInternal.h"

// Keeps the device mappings in one linked list whose nodes own copies of their name and device
// path. BuildInitialMappings empties the list, restarts the name counters, and refills it from the
// handles found, first file systems and then block devices. A file system gets a default name,
// which also extends the "path" variable, and where possible a consistent name for the same device
// path. The current map is a borrowed pointer into this list, so code that frees nodes must clear
// it.
LIST_LINK  mMapList = { &mMapList, &mMapList };

static SHELL_MAP_NODE  *mCurrentMap          = NULL;
// The number the next default name takes; BuildInitialMappings sets both counters back to 0, so a
// rebuild starts again at "FS0:" and "BLK0:".
static UINTN           mFileSystemNameNumber = 0;
static UINTN           mBlockDeviceNameNumber = 0;

namespace {

constexpr UINTN  kDefaultMapNameSize = 100;

// CR checks the node's signature in debug builds, so MapListAdd must set Signature before the node
// is linked.
SHELL_MAP_NODE *
MapOfLink (
  IN CONST LIST_LINK  *Link
  )
{
  return CR (Link, SHELL_MAP_NODE, Link, SHELL_MAP_NODE_SIGNATURE);
}

/// Appends Name's tool, boot and root folders to the "path" variable.
VOID
AddMapToPath (
  IN CONST CHAR16  *Name
  )
{
  CONST CHAR16  *OldPath;
  CHAR16        *NewPath;
  EFI_STATUS    Status;

  ASSERT (gEfiShellProtocol != NULL);
  if (gEfiShellProtocol == NULL) {
    return;
  }

  OldPath = gEfiShellProtocol->GetEnv (u"path");
  // Name brings its own colon. With no old path, "FS0:" gives
  // "FS0:\efi\tools\;FS0:\efi\boot\;FS0:\"; otherwise the old path and a semicolon come first, so
  // folders of earlier maps are searched first.
  NewPath = AppendFormatted (
              NULL,
              u"%s%s%s\\efi\\tools\\;%s\\efi\\boot\\;%s\\",
              (OldPath == NULL) ? u"" : OldPath,
              (OldPath == NULL) ? u"" : u";",
              Name,
              Name,
              Name
              );
  ASSERT (NewPath != NULL);
  if (NewPath == NULL) {
    return;
  }

  Status = gEfiShellProtocol->SetEnv (u"path", NewPath, TRUE);
  ASSERT_EFI_ERROR (Status);
  PoolFree (NewPath);
}

/// The device paths of every handle that carries Guid, sorted by their
/// texts.  Null with *Count 0 when there are none or memory is short
/// (*OutOfMemory set then).
EFI_DEVICE_PATH_PROTOCOL **
SortedPathsOf (
  IN  CONST EFI_GUID  *Guid,
  OUT UINTN           *Count,
  OUT BOOLEAN         *OutOfMemory
  )
{
  EFI_STATUS                Status;
  EFI_HANDLE                *Handles;
  UINTN                     HandleCount;
  UINTN                     Index;
  EFI_DEVICE_PATH_PROTOCOL  **Paths;

  *Count      = 0;
  Handles     = NULL;
  HandleCount = 0;
  Status      = gBS->LocateHandleBuffer (ByProtocol, Guid, NULL, &HandleCount, &Handles);
  if (EFI_ERROR (Status) || (HandleCount == 0)) {
    return NULL;
  }

  // The caller frees this array but not the device paths in it, which still belong to their
  // handles.
  Paths = (EFI_DEVICE_PATH_PROTOCOL **)PoolAllocZeroed (HandleCount * sizeof (*Paths));
  if (Paths == NULL) {
    *OutOfMemory = TRUE;
    gBS->FreePool (Handles);
    return NULL;
  }

  for (Index = 0; Index < HandleCount; Index++) {
    // A handle without a device path leaves a null entry that is still counted, so users of the
    // array must test each entry.
    Paths[Index] = DpOfHandle (Handles[Index]);
  }

  gBS->FreePool (Handles);
  // Default names are numbered in array order; sorting makes the numbers follow the device paths
  // rather than the order in which the handles were returned.
  SortLibQuickSort ((VOID **)Paths, HandleCount);
  *Count = HandleCount;
  return Paths;
}

/// Adds the next default name for Path.
VOID
AddDefaultMapping (
  IN CONST EFI_DEVICE_PATH_PROTOCOL  *Path,
  IN BOOLEAN                         BlockDevice
  )
{
  CHAR16      *Name;
  EFI_STATUS  Status;

  //
  // A handle without a device path cannot be reached through a map; it
  // gets no name rather than a mapping that would fail to copy its path.
  //
  if (Path == NULL) {
    return;
  }

  Name = NextDefaultMapName (BlockDevice);
  ASSERT (Name != NULL);
  if (Name == NULL) {
    return;
  }

  // Only file systems extend "path". MapListAdd copies the name, so this one is freed below.
  Status = MapListAdd (Name, Path, 0, (BOOLEAN) !BlockDevice);
  ASSERT_EFI_ERROR (Status);
  PoolFree (Name);
}

/// Makes the map named by "cwd" (up to its first ':') the current one.
EFI_STATUS
RestoreCurrentMap (
  VOID
  )
{
  CONST CHAR16  *Cwd;
  CHAR16        *MapName;
  CHAR16        *Colon;

  mCurrentMap = NULL;
  Cwd         = (gEfiShellProtocol == NULL) ? NULL : gEfiShellProtocol->GetEnv (u"cwd");
  if (Cwd == NULL) {
    return EFI_UNSUPPORTED;
  }

  MapName = (CHAR16 *)PoolAllocCopy (StrSize (Cwd), Cwd);
  if (MapName == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }

  for (Colon = MapName; *Colon != u'\0' && *Colon != u':'; Colon++) {
  }

  if (*Colon == u'\0') {
    PoolFree (MapName);
    return EFI_UNSUPPORTED;
  }

  // Map names include the colon, so it is kept and the rest cut off: "FS1:\efi" becomes "FS1:".
  // Index 1 is at worst the old terminator, still inside the copy.
  Colon[1]    = u'\0';
  // When no map has this name any more, the current map stays null and the function still returns
  // success.
  mCurrentMap = FindMapByName (MapName);
  PoolFree (MapName);
  return EFI_SUCCESS;
}

} // namespace

// The caller frees the returned name. Each successful call uses up a number, even if the name is
// never added to the list.
CHAR16 *
NextDefaultMapName (
  IN BOOLEAN  BlockDevice
  )
{
  CHAR16  *Name;

  Name = (CHAR16 *)PoolAllocZeroed (kDefaultMapNameSize);
  if (Name == NULL) {
    return NULL;
  }

  if (BlockDevice) {
    WideFormatToBuffer (Name, kDefaultMapNameSize, u"BLK%d:", (UINT32)mBlockDeviceNameNumber++);
  } else {
    WideFormatToBuffer (Name, kDefaultMapNameSize, u"FS%d:", (UINT32)mFileSystemNameNumber++);
  }

  return Name;
}

EFI_STATUS
MapListAdd (
  IN CONST CHAR16                    *Name,
  IN CONST EFI_DEVICE_PATH_PROTOCOL  *DevicePath,
  IN UINT64                          Flags,
  IN BOOLEAN                         AddToPath
  )
{
  SHELL_MAP_NODE  *Node;

  (VOID)Flags;
  Node = (SHELL_MAP_NODE *)PoolAllocZeroed (sizeof (*Node));
  if (Node == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }

  Node->Signature  = SHELL_MAP_NODE_SIGNATURE;
  Node->MapFlags   = 0;
  Node->Name       = (CHAR16 *)PoolAllocCopy (StrSize (Name), Name);
  Node->TargetPath = DpDuplicate (DevicePath);
  // FreeMapNode accepts a half-filled node, so whichever copy succeeded is released along with the
  // node, which is not linked yet.
  if ((Node->Name == NULL) || (Node->TargetPath == NULL)) {
    FreeMapNode (Node);
    return EFI_OUT_OF_RESOURCES;
  }

  ListPushBack (&mMapList, &Node->Link);
  if (AddToPath) {
    AddMapToPath (Name);
  }

  return EFI_SUCCESS;
}

// Returns the first match in the order of adding, or null; the node stays owned by the list.
SHELL_MAP_NODE *
FindMapByName (
  IN CONST CHAR16  *Name
  )
{
  LIST_LINK       *Link;
  SHELL_MAP_NODE  *Node;

  for (Link = GetFirstNode (&mMapList); !ListIsHead (&mMapList, Link); Link = ListNext (&mMapList, Link)) {
    Node = MapOfLink (Link);
    if (CommandLibNameCompare (Node->Name, Name) == 0) {
      return Node;
    }
  }

  return NULL;
}

LIST_LINK *
MapListHead (
  VOID
  )
{
  return &mMapList;
}

SHELL_MAP_NODE *
GetCurrentMap (
  VOID
  )
{
  return mCurrentMap;
}

VOID
SetCurrentMap (
  IN SHELL_MAP_NODE  *Map OPTIONAL
  )
{
  mCurrentMap = Map;
}

// Frees the node and what it owns but does not unlink it or touch the current map; callers must do
// both first for a listed node.
VOID
FreeMapNode (
  IN SHELL_MAP_NODE  *Node
  )
{
  ASSERT (Node != NULL);
  if (Node == NULL) {
    return;
  }

  FreeIfSet (Node->TargetPath);
  FreeIfSet (Node->Name);
  FreeIfSet (Node->CurrentDirectory);
  PoolFree (Node);
}

VOID
FreeMapList (
  VOID
  )
{
  LIST_LINK  *Link;

  while (!IsListEmpty (&mMapList)) {
    Link = GetFirstNode (&mMapList);
    ListUnlink (Link);
    FreeMapNode (MapOfLink (Link));
  }

  mCurrentMap = NULL;
}

EFI_STATUS
BuildInitialMappings (
  VOID
  )
{
  EFI_DEVICE_PATH_PROTOCOL  **FileSystems;
  EFI_DEVICE_PATH_PROTOCOL  **BlockDevices;
  EFI_DEVICE_PATH_PROTOCOL  **Table;
  UINTN                     FileSystemCount;
  UINTN                     BlockDeviceCount;
  UINTN                     Index;
  CHAR16                    *ConsistentName;
  BOOLEAN                   HadCurrentMap;
  BOOLEAN                   OutOfMemory;
  EFI_STATUS                Status;
  EFI_STATUS                TableStatus;

  mFileSystemNameNumber  = 0;
  mBlockDeviceNameNumber = 0;
  if (gEfiShellProtocol != NULL) {
    // Cleared because each file system added below appends its folders again; without this,
    // entries would pile up with every rebuild.
    gEfiShellProtocol->SetEnv (u"path", u"", TRUE);
  }

  //
  // The current map is a node of the list about to be freed: remember only
  // whether there was one, and find it again by name afterwards.
  //
  HadCurrentMap = (BOOLEAN)(mCurrentMap != NULL);
  FreeMapList ();

  OutOfMemory = FALSE;
  FileSystems = SortedPathsOf (&gEfiSimpleFileSystemProtocolGuid, &FileSystemCount, &OutOfMemory);
  if (FileSystems != NULL) {
    Table       = NULL;
    TableStatus = BuildHardwarePathTable (&Table);
    for (Index = 0; Index < FileSystemCount; Index++) {
      AddDefaultMapping (FileSystems[Index], FALSE);
      // Without the hardware path table the default names are still added; only the consistent
      // names are left out.
      if (EFI_ERROR (TableStatus) || (FileSystems[Index] == NULL)) {
        continue;
      }

      ConsistentName = MakeConsistentName (FileSystems[Index], Table);
      if (ConsistentName != NULL) {
        Status = MapListAdd (ConsistentName, FileSystems[Index], 0, FALSE);
        ASSERT_EFI_ERROR (Status);
        PoolFree (ConsistentName);
      }
    }

    if (Table != NULL) {
      FreeHardwarePathTable (Table);
    }

    PoolFree (FileSystems);
  }

  if (HadCurrentMap) {
    // Runs before the block devices are added, so "cwd" is matched against file system names only.
    Status = RestoreCurrentMap ();
    if (EFI_ERROR (Status)) {
      return Status;
    }
  }

  BlockDevices = SortedPathsOf (&gEfiBlockIoProtocolGuid, &BlockDeviceCount, &OutOfMemory);
  // When SortedPathsOf returns null the count is 0, so the loop does not touch the null array.
  for (Index = 0; Index < BlockDeviceCount; Index++) {
    AddDefaultMapping (BlockDevices[Index], TRUE);
  }

  FreeIfSet (BlockDevices);
  // Reported only at the end, so that a shortage in one lookup does not stop the other kind of
  // device from being mapped.
  if (OutOfMemory) {
    return EFI_OUT_OF_RESOURCES;
  }

  return ((FileSystemCount == 0) && (BlockDeviceCount == 0)) ? EFI_NOT_FOUND : EFI_SUCCESS;
}

VOID
MapListRemove (
  IN SHELL_MAP_NODE  *Map
  )
{
  ASSERT (Map != NULL);
  if (Map == NULL) {
    return;
  }

  // Must come before the node is freed, or GetCurrentMap would return a dangling pointer.
  if (mCurrentMap == Map) {
    mCurrentMap = NULL;
  }

  ListUnlink (&Map->Link);
  FreeMapNode (Map);
}
