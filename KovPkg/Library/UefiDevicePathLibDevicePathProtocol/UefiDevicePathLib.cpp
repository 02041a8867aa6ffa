/** @file
  Device-path helpers over the firmware's device-path utilities and
  device-path to text protocols.
**/

#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/DevicePathLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiBootServicesTableLib.h>

#include <Protocol/DevicePathToText.h>
#include <Protocol/DevicePathUtilities.h>

//
// The utilities protocol is located once at image start.  The text
// protocol is located on first use and kept, because the image may start
// before the driver that provides it.
//
namespace {

EFI_DEVICE_PATH_UTILITIES_PROTOCOL  *mDevicePathLibDevicePathUtilities = NULL;
EFI_DEVICE_PATH_TO_TEXT_PROTOCOL    *mDevicePathLibDevicePathToText    = NULL;

//
// A node's length is 16 bits and counts its 4-byte header.  A file-path
// node holds the name with its terminator, so the longest name that fits
// has this many characters.
//
constexpr UINTN  kMaxNodeLength     = 0xFFFF;
constexpr UINTN  kMaxFileNameLength = (kMaxNodeLength - SIZE_OF_FILEPATH_DEVICE_PATH) / sizeof (CHAR16) - 1;
constexpr UINT8  kEndNode[]         = {
  END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, END_DEVICE_PATH_LENGTH, 0
};

static_assert (kMaxFileNameLength == 32764, "longest file name of a file-path node");

static_assert (sizeof (kEndNode) == END_DEVICE_PATH_LENGTH, "end node");

//
// Stores a node's length.  Callers check the length against the 16-bit
// field before they build the node; the assertion guards that invariant.
//
VOID
DpNodeSetLength (
  IN OUT VOID  *Node,
  IN     UINTN  Length
  )
{
  ASSERT ((Length >= sizeof (EFI_DEVICE_PATH_PROTOCOL)) && (Length < 0x00010000));
  StoreU16 (static_cast<EFI_DEVICE_PATH_PROTOCOL *>(Node)->Length, static_cast<UINT16>(Length));
}

} // namespace

EFI_STATUS
DevicePathLibInit (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
  EFI_STATUS  Status;

  mDevicePathLibDevicePathToText = NULL;
  Status                         = gBS->LocateProtocol (
                                          &gEfiDevicePathUtilitiesProtocolGuid,
                                          NULL,
                                          reinterpret_cast<VOID **>(&mDevicePathLibDevicePathUtilities)
                                          );
  ASSERT_EFI_ERROR (Status);
  return Status;
}

UINT8
DevicePathType (
  IN CONST VOID  *Node
  )
{
  ASSERT (Node != NULL);
  return static_cast<CONST EFI_DEVICE_PATH_PROTOCOL *>(Node)->Type;
}

UINT8
DevicePathSubType (
  IN CONST VOID  *Node
  )
{
  ASSERT (Node != NULL);
  return static_cast<CONST EFI_DEVICE_PATH_PROTOCOL *>(Node)->SubType;
}

UINTN
DpNodeLength (
  IN CONST VOID  *Node
  )
{
  ASSERT (Node != NULL);
  return LoadU16 (static_cast<CONST EFI_DEVICE_PATH_PROTOCOL *>(Node)->Length);
}

EFI_DEVICE_PATH_PROTOCOL *
DpNodeNext (
  IN CONST VOID  *Node
  )
{
  UINT8  *Bytes;

  ASSERT (Node != NULL);
  Bytes = const_cast<UINT8 *>(static_cast<CONST UINT8 *>(Node));
  return reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(Bytes + DpNodeLength (Node));
}

BOOLEAN
DpNodeIsEndType (
  IN CONST VOID  *Node
  )
{
  ASSERT (Node != NULL);
  return (BOOLEAN)(DevicePathType (Node) == END_DEVICE_PATH_TYPE);
}

BOOLEAN
IsDevicePathEnd (
  IN CONST VOID  *Node
  )
{
  ASSERT (Node != NULL);
  return (BOOLEAN)(DpNodeIsEndType (Node) && (DevicePathSubType (Node) == END_ENTIRE_DEVICE_PATH_SUBTYPE));
}

VOID
DpNodeMakeEnd (
  OUT VOID  *Node
  )
{
  ASSERT (Node != NULL);
  CopyBytes (Node, kEndNode, sizeof (kEndNode));
}

UINTN
DpSize (
  IN CONST EFI_DEVICE_PATH_PROTOCOL  *DevicePath
  )
{
  return mDevicePathLibDevicePathUtilities->GetDevicePathSize (DevicePath);
}

EFI_DEVICE_PATH_PROTOCOL *
DpDuplicate (
  IN CONST EFI_DEVICE_PATH_PROTOCOL  *DevicePath
  )
{
  return mDevicePathLibDevicePathUtilities->DuplicateDevicePath (DevicePath);
}

EFI_DEVICE_PATH_PROTOCOL *
DpAppend (
  IN CONST EFI_DEVICE_PATH_PROTOCOL  *First OPTIONAL,
  IN CONST EFI_DEVICE_PATH_PROTOCOL  *Second OPTIONAL
  )
{
  return mDevicePathLibDevicePathUtilities->AppendDevicePath (First, Second);
}

EFI_DEVICE_PATH_PROTOCOL *
DpOfHandle (
  IN EFI_HANDLE  Handle
  )
{
  EFI_STATUS  Status;
  VOID        *DevicePath;

  Status = gBS->HandleProtocol (Handle, &gEfiDevicePathProtocolGuid, &DevicePath);
  if (EFI_ERROR (Status)) {
    return NULL;
  }

  return static_cast<EFI_DEVICE_PATH_PROTOCOL *>(DevicePath);
}

EFI_DEVICE_PATH_PROTOCOL *
DpAppendFileName (
  IN EFI_HANDLE    Device OPTIONAL,
  IN CONST CHAR16  *FileName
  )
{
  UINTN                     NameLength;
  UINTN                     NameSize;
  FILEPATH_DEVICE_PATH      *FileNode;
  EFI_DEVICE_PATH_PROTOCOL  *DevicePath;

  //
  // The name may come from a command line: one too long for the node's
  // 16-bit length gives no path rather than a truncated one.  The length
  // scan stops just past the limit.
  //
  if (FileName == NULL) {
    return NULL;
  }

  NameLength = StrnLenS (FileName, kMaxFileNameLength + 1);
  if (NameLength > kMaxFileNameLength) {
    return NULL;
  }

  NameSize = (NameLength + 1) * sizeof (CHAR16);
  FileNode = static_cast<FILEPATH_DEVICE_PATH *>(
               PoolAllocZeroed (SIZE_OF_FILEPATH_DEVICE_PATH + NameSize + END_DEVICE_PATH_LENGTH)
               );
  if (FileNode == NULL) {
    return NULL;
  }

  FileNode->Header.Type    = MEDIA_DEVICE_PATH;
  FileNode->Header.SubType = MEDIA_FILEPATH_DP;
  CopyBytes (FileNode->PathName, FileName, NameSize);
  DpNodeSetLength (FileNode, NameSize + SIZE_OF_FILEPATH_DEVICE_PATH);
  DpNodeMakeEnd (DpNodeNext (FileNode));

  DevicePath = NULL;
  if (Device != NULL) {
    DevicePath = DpOfHandle (Device);
  }

  DevicePath = DpAppend (DevicePath, &FileNode->Header);
  PoolFree (FileNode);
  return DevicePath;
}

VOID *
LocateProtocolOrNull (
  IN CONST EFI_GUID  *Guid
  )
{
  EFI_STATUS  Status;
  VOID        *Interface;

  Interface = NULL;
  Status    = gBS->LocateProtocol (Guid, NULL, &Interface);
  if (EFI_ERROR (Status)) {
    return NULL;
  }

  return Interface;
}

CHAR16 *
DpToText (
  IN CONST EFI_DEVICE_PATH_PROTOCOL  *DevicePath,
  IN BOOLEAN                         DisplayOnly,
  IN BOOLEAN                         AllowShortcuts
  )
{
  if (mDevicePathLibDevicePathToText == NULL) {
    mDevicePathLibDevicePathToText =
      static_cast<EFI_DEVICE_PATH_TO_TEXT_PROTOCOL *>(LocateProtocolOrNull (&gEfiDevicePathToTextProtocolGuid));
    if (mDevicePathLibDevicePathToText == NULL) {
      return NULL;
    }
  }

  return mDevicePathLibDevicePathToText->ConvertDevicePathToText (DevicePath, DisplayOnly, AllowShortcuts);
}
