/** @file
  Device-path helpers.

  The node accessors work on the raw bytes of a node, which may lie at any
  byte address.  Measuring, copying and joining paths are delegated to the
  firmware's device-path utilities protocol, which DevicePathLibInit
  locates when the image starts; text conversion uses the device-path to
  text protocol, located on first use.  Every path or string returned here
  is new pool memory that the caller frees with PoolFree.
**/

#ifndef KOV_DEVICE_PATH_LIB_H_
#define KOV_DEVICE_PATH_LIB_H_

#include <Uefi.h>

#include <Protocol/DevicePath.h>

/// Locates the device-path utilities protocol (its absence is an
/// assertion) and forgets any cached text protocol.  Called once from the
/// image's entry point, after the boot-services table library.
EFI_STATUS
DevicePathLibInit (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  );

//
// Node accessors.  A null node is an assertion in each.
//

UINT8
DevicePathType (
  IN CONST VOID  *Node
  );

UINT8
DevicePathSubType (
  IN CONST VOID  *Node
  );

/// The node's length (header included), read without alignment.
UINTN
DpNodeLength (
  IN CONST VOID  *Node
  );

/// The node that follows Node: Node plus its length.
EFI_DEVICE_PATH_PROTOCOL *
DpNodeNext (
  IN CONST VOID  *Node
  );

/// TRUE for any end node: the end of the whole path or of one instance.
BOOLEAN
DpNodeIsEndType (
  IN CONST VOID  *Node
  );

/// TRUE only for the end-of-entire-path node.
BOOLEAN
IsDevicePathEnd (
  IN CONST VOID  *Node
  );

/// Writes the 4-byte end-of-entire-path node at Node.
VOID
DpNodeMakeEnd (
  OUT VOID  *Node
  );

//
// Whole paths, through the device-path utilities protocol.
//

/// Size in bytes, the end node included.
UINTN
DpSize (
  IN CONST EFI_DEVICE_PATH_PROTOCOL  *DevicePath
  );

EFI_DEVICE_PATH_PROTOCOL *
DpDuplicate (
  IN CONST EFI_DEVICE_PATH_PROTOCOL  *DevicePath
  );

/// A new path with First's nodes, then Second's, under one end node; either
/// may be null.  Null when memory is short.
EFI_DEVICE_PATH_PROTOCOL *
DpAppend (
  IN CONST EFI_DEVICE_PATH_PROTOCOL  *First OPTIONAL,
  IN CONST EFI_DEVICE_PATH_PROTOCOL  *Second OPTIONAL
  );

/// The device path installed on Handle, null when it has none.  The path
/// belongs to the handle; do not free it.
EFI_DEVICE_PATH_PROTOCOL *
DpOfHandle (
  IN EFI_HANDLE  Handle
  );

/// Device's path (nothing when Device is null) followed by a media
/// file-path node for FileName.  Null when memory is short, when FileName
/// is null, or when the name is too long for a node (a node's length is
/// 16 bits, so at most 32,764 characters fit).
EFI_DEVICE_PATH_PROTOCOL *
DpAppendFileName (
  IN EFI_HANDLE    Device OPTIONAL,
  IN CONST CHAR16  *FileName
  );

/// The first interface of the protocol, or null when there is none.
VOID *
LocateProtocolOrNull (
  IN CONST EFI_GUID  *Guid
  );

/// The path's text through the device-path to text protocol, or null when
/// that protocol is not there (it is looked for again on the next call) or
/// the conversion fails.
CHAR16 *
DpToText (
  IN CONST EFI_DEVICE_PATH_PROTOCOL  *DevicePath,
  IN BOOLEAN                         DisplayOnly,
  IN BOOLEAN                         AllowShortcuts
  );

#endif // KOV_DEVICE_PATH_LIB_H_
