/** @file
  Consistent mapping names: the table of hardware paths of the storage
  devices, and the name of one device built from its hardware number and
  the serialised addressing of its path.
**/

#include <Library/BaseLib.h>
#include <Library/DebugLib.h>
#include <Library/DevicePathLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/ShellCommandLib.h>
#include <Library/SortLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/BlockIo.h>
#include <Protocol/DevicePathUtilities.h>
#include <Protocol/SimpleFileSystem.h>

#include "ConsistMappingInternal.h"
#include "UefiShellCommandLibInternal.h"

namespace {

struct MEDIA_NAME {
  UINT32          MediaType;
  CONST CHAR16    *Name;
};

constexpr MEDIA_NAME  kMediaNames[] = {
  { MediaTypeUnknown,  u"F"  },
  { MediaTypeFloppy,   u"FP" },
  { MediaTypeHardDisk, u"HD" },
  { MediaTypeCdRom,    u"CD" },
  { MediaTypeMax,      NULL  }
};

/// The product numbers of EISA ids whose ACPI nodes describe legacy
/// devices (keyboard, serial, parallel and floppy controllers) rather than
/// the path to a storage device.
constexpr UINT16  kLegacyAcpiProducts[] = { 0x0301, 0x0401, 0x0501, 0x0604 };

CONST CHAR16 *
MediaName (
  IN UINT32  MediaType
  )
{
  UINTN  Index;

  for (Index = 0; kMediaNames[Index].MediaType != MediaTypeMax; Index++) {
    if (kMediaNames[Index].MediaType == MediaType) {
      return kMediaNames[Index].Name;
    }
  }

  return kMediaNames[0].Name;
}

BOOLEAN
IsHardwareNode (
  IN CONST EFI_DEVICE_PATH_PROTOCOL  *Node
  )
{
  UINT16  Product;
  UINTN   Index;

  if (DevicePathType (Node) == HARDWARE_DEVICE_PATH) {
    return TRUE;
  }

  if (DevicePathType (Node) != ACPI_DEVICE_PATH) {
    return FALSE;
  }

  if (DpNodeLength (Node) < 8) {
    return TRUE;
  }

  Product = LoadU16 ((CONST UINT8 *)Node + 6);
  for (Index = 0; Index < ARRAY_SIZE (kLegacyAcpiProducts); Index++) {
    if (Product == kLegacyAcpiProducts[Index]) {
      return FALSE;
    }
  }

  return TRUE;
}

/// Path with Node appended, the old path freed; null (and Path freed) when
/// memory is short.
EFI_DEVICE_PATH_PROTOCOL *
AppendNodeFreeing (
  IN EFI_DEVICE_PATH_UTILITIES_PROTOCOL  *Utilities,
  IN EFI_DEVICE_PATH_PROTOCOL            *Path,
  IN CONST EFI_DEVICE_PATH_PROTOCOL      *Node
  )
{
  EFI_DEVICE_PATH_PROTOCOL  *Longer;

  Longer = Utilities->AppendDeviceNode (Path, Node);
  PoolFree (Path);
  return Longer;
}

/// TRUE while Node is a node to look at: not the end of the path, and at
/// least a header long (a shorter node would never move the walk on).
BOOLEAN
IsWalkableNode (
  IN CONST EFI_DEVICE_PATH_PROTOCOL  *Node
  )
{
  return (BOOLEAN)(!IsDevicePathEnd (Node) && (DpNodeLength (Node) >= END_DEVICE_PATH_LENGTH));
}

/// Position of the first entry of Table that equals Path, or -1.
INTN
FindInTable (
  IN EFI_DEVICE_PATH_PROTOCOL  **Table,
  IN EFI_DEVICE_PATH_PROTOCOL  *Path
  )
{
  UINTN  Index;

  for (Index = 0; Table[Index] != NULL; Index++) {
    if (CompareDevicePathsByText (&Table[Index], &Path) == 0) {
      return (INTN)Index;
    }
  }

  return -1;
}

BOOLEAN
HandleIsStorage (
  IN EFI_HANDLE  Handle
  )
{
  VOID  *Interface;

  if (!EFI_ERROR (gBS->HandleProtocol (Handle, &gEfiBlockIoProtocolGuid, &Interface))) {
    return TRUE;
  }

  return (BOOLEAN) !EFI_ERROR (gBS->HandleProtocol (Handle, &gEfiSimpleFileSystemProtocolGuid, &Interface));
}

} // namespace

EFI_DEVICE_PATH_PROTOCOL *
GetHardwarePath (
  IN CONST EFI_DEVICE_PATH_PROTOCOL  *DevicePath
  )
{
  EFI_DEVICE_PATH_UTILITIES_PROTOCOL  *Utilities;
  EFI_DEVICE_PATH_PROTOCOL            *Path;
  EFI_DEVICE_PATH_PROTOCOL            EndInstance;
  CONST EFI_DEVICE_PATH_PROTOCOL      *Node;
  UINTN                               Skipped;
  UINTN                               Index;

  Utilities = (EFI_DEVICE_PATH_UTILITIES_PROTOCOL *)LocateProtocolOrNull (&gEfiDevicePathUtilitiesProtocolGuid);
  if (Utilities == NULL) {
    return NULL;
  }

  Path = (EFI_DEVICE_PATH_PROTOCOL *)PoolAlloc (END_DEVICE_PATH_LENGTH);
  if (Path == NULL) {
    return NULL;
  }

  DpNodeMakeEnd (Path);

  EndInstance.Type      = END_DEVICE_PATH_TYPE;
  EndInstance.SubType   = END_INSTANCE_DEVICE_PATH_SUBTYPE;
  EndInstance.Length[0] = (UINT8)END_DEVICE_PATH_LENGTH;
  EndInstance.Length[1] = 0;

  //
  // Each kept node is preceded by as many end-of-instance nodes as nodes
  // have been skipped so far, so that two devices only share a hardware
  // path when the skipped parts of their paths have the same shape.
  //
  Skipped = 0;
  for (Node = DevicePath; IsWalkableNode (Node); Node = DpNodeNext (Node)) {
    if (!IsHardwareNode (Node)) {
      Skipped++;
      continue;
    }

    for (Index = 0; Index < Skipped && Path != NULL; Index++) {
      Path = AppendNodeFreeing (Utilities, Path, &EndInstance);
    }

    if (Path != NULL) {
      Path = AppendNodeFreeing (Utilities, Path, Node);
    }

    if (Path == NULL) {
      return NULL;
    }
  }

  return Path;
}

EFI_STATUS
BuildHardwarePathTable (
  OUT EFI_DEVICE_PATH_PROTOCOL  ***Table
  )
{
  EFI_STATUS                Status;
  EFI_HANDLE                *Handles;
  UINTN                     HandleCount;
  UINTN                     Index;
  UINTN                     Filled;
  EFI_DEVICE_PATH_PROTOCOL  **Paths;
  EFI_DEVICE_PATH_PROTOCOL  *DevicePath;
  EFI_DEVICE_PATH_PROTOCOL  *HardwarePath;

  *Table      = NULL;
  Handles     = NULL;
  HandleCount = 0;
  Status      = gBS->LocateHandleBuffer (ByProtocol, &gEfiDevicePathProtocolGuid, NULL, &HandleCount, &Handles);
  ASSERT_EFI_ERROR (Status);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  Paths = (EFI_DEVICE_PATH_PROTOCOL **)PoolAllocZeroed ((HandleCount + 1) * sizeof (*Paths));
  if (Paths == NULL) {
    gBS->FreePool (Handles);
    return EFI_OUT_OF_RESOURCES;
  }

  Filled = 0;
  for (Index = 0; Index < HandleCount; Index++) {
    DevicePath = DpOfHandle (Handles[Index]);
    if (DevicePath == NULL) {
      continue;
    }

    HardwarePath = GetHardwarePath (DevicePath);
    if (HardwarePath == NULL) {
      continue;
    }

    if (!HandleIsStorage (Handles[Index]) || (FindInTable (Paths, HardwarePath) >= 0)) {
      PoolFree (HardwarePath);
      continue;
    }

    Paths[Filled++] = HardwarePath;
  }

  SortLibQuickSort ((VOID **)Paths, Filled);
  gBS->FreePool (Handles);
  *Table = Paths;
  return EFI_SUCCESS;
}

VOID
FreeHardwarePathTable (
  IN EFI_DEVICE_PATH_PROTOCOL  **Table
  )
{
  UINTN  Index;

  ASSERT (Table != NULL);
  if (Table == NULL) {
    return;
  }

  for (Index = 0; Table[Index] != NULL; Index++) {
    PoolFree (Table[Index]);
  }

  PoolFree (Table);
}

CHAR16 *
MakeConsistentName (
  IN CONST EFI_DEVICE_PATH_PROTOCOL  *DevicePath,
  IN EFI_DEVICE_PATH_PROTOCOL        **Table
  )
{
  EFI_DEVICE_PATH_PROTOCOL        *HardwarePath;
  CONST EFI_DEVICE_PATH_PROTOCOL  *Node;
  CONST CONSIST_NODE_ROW          *Row;
  CONSIST_MAPPING_ITEM            MappingItem;
  CONSIST_TEXT                    Name;
  INTN                            Position;
  EFI_STATUS                      Status;

  HardwarePath = GetHardwarePath (DevicePath);
  if (HardwarePath == NULL) {
    return NULL;
  }

  Position = FindInTable (Table, HardwarePath);
  PoolFree (HardwarePath);
  if (Position < 0) {
    return NULL;
  }

  MappingItem = { (UINT64)Position, MediaTypeUnknown, { NULL, 0 }, FALSE };
  Status      = EFI_SUCCESS;
  for (Node = DevicePath; IsWalkableNode (Node) && !EFI_ERROR (Status); Node = DpNodeNext (Node)) {
    for (Row = ConsistNodeTable; Row->Serialiser != NULL; Row++) {
      if ((Row->Type == DevicePathType (Node)) && (Row->SubType == DevicePathSubType (Node))) {
        Status = Row->Serialiser (Node, &MappingItem, DevicePath);
        break;
      }
    }
  }

  Name = { NULL, 0 };
  if (!EFI_ERROR (Status)) {
    Status = AppendPrintedText (
               &Name,
               u"%s%d%s:",
               MediaName (MappingItem.MediaType),
               (UINT32)MappingItem.HardwareIndex,
               (MappingItem.SerialText.Text == NULL) ? u"" : MappingItem.SerialText.Text
               );
  }

  FreeIfSet (MappingItem.SerialText.Text);
  if (EFI_ERROR (Status)) {
    FreeIfSet (Name.Text);
    return NULL;
  }

  return Name.Text;
}
