/** @file
  Measuring, copying, joining and splitting device paths.

  Every result is built on the host and copied into pool memory once, so a
  failed allocation leaves nothing behind.  A path that does not end
  within the bound, or holds a node shorter than its header, is malformed:
  its size is 0 and every routine that reads it returns null.
**/

#include "DevicePathMembers.h"
#include "DevicePathNode.h"
#include "DevicePathPool.h"

namespace Kov::Host::DevicePathInternal {
namespace {

const UINT8 *
BytesOf (
  const EFI_DEVICE_PATH_PROTOCOL  *Path
  )
{
  return reinterpret_cast<const UINT8 *>(Path);
}

/// Appends the nodes of a valid path without its end node.
void
AppendPathData (
  std::vector<UINT8>              &Result,
  const EFI_DEVICE_PATH_PROTOCOL  *Path,
  const PATH_EXTENT               &Extent
  )
{
  Result.insert (Result.end (), BytesOf (Path), BytesOf (Path) + Extent.DataSize);
}

EFI_DEVICE_PATH_PROTOCOL *
EndOnlyPath ()
{
  std::vector<UINT8>  Result;

  AppendEndNode (Result, END_ENTIRE_DEVICE_PATH_SUBTYPE);
  return PoolPath (Result);
}

} // namespace

UINTN EFIAPI
UtilGetDevicePathSize (
  IN CONST EFI_DEVICE_PATH_PROTOCOL  *DevicePath
  ) noexcept
{
  return DevicePathSize (DevicePath);
}

EFI_DEVICE_PATH_PROTOCOL *EFIAPI
UtilDuplicateDevicePath (
  IN CONST EFI_DEVICE_PATH_PROTOCOL  *DevicePath
  ) noexcept
{
  size_t  Size = DevicePathSize (DevicePath);

  if (Size == 0) {
    return nullptr;
  }

  return static_cast<EFI_DEVICE_PATH_PROTOCOL *>(PoolCopy (DevicePath, Size));
}

EFI_DEVICE_PATH_PROTOCOL *EFIAPI
UtilAppendDevicePath (
  IN CONST EFI_DEVICE_PATH_PROTOCOL  *Src1,
  IN CONST EFI_DEVICE_PATH_PROTOCOL  *Src2
  ) noexcept
{
  if ((Src1 == nullptr) && (Src2 == nullptr)) {
    return EndOnlyPath ();
  }

  if (Src1 == nullptr) {
    return UtilDuplicateDevicePath (Src2);
  }

  if (Src2 == nullptr) {
    return UtilDuplicateDevicePath (Src1);
  }

  PATH_EXTENT  First;
  PATH_EXTENT  Second;
  if (!MeasureDevicePath (Src1, kMaxDevicePathSize, &First) ||
      !MeasureDevicePath (Src2, kMaxDevicePathSize, &Second))
  {
    return nullptr;
  }

  std::vector<UINT8>  Result;
  AppendPathData (Result, Src1, First);
  AppendPathData (Result, Src2, Second);
  AppendEndNode (Result, END_ENTIRE_DEVICE_PATH_SUBTYPE);
  return PoolPath (Result);
}

EFI_DEVICE_PATH_PROTOCOL *EFIAPI
UtilAppendDeviceNode (
  IN CONST EFI_DEVICE_PATH_PROTOCOL  *DevicePath,
  IN CONST EFI_DEVICE_PATH_PROTOCOL  *DeviceNode
  ) noexcept
{
  if (DeviceNode == nullptr) {
    return (DevicePath == nullptr) ? EndOnlyPath () : UtilDuplicateDevicePath (DevicePath);
  }

  size_t  NodeSize = NodeLength (BytesOf (DeviceNode));
  if (NodeSize < sizeof (EFI_DEVICE_PATH_PROTOCOL)) {
    return nullptr;
  }

  //
  // A null path is the empty path.
  //
  PATH_EXTENT  Extent = { 0, 0 };
  if ((DevicePath != nullptr) && !MeasureDevicePath (DevicePath, kMaxDevicePathSize, &Extent)) {
    return nullptr;
  }

  std::vector<UINT8>  Result;
  if (DevicePath != nullptr) {
    AppendPathData (Result, DevicePath, Extent);
  }

  //
  // An end-of-entire-path node adds nothing; copied as a node it would cut
  // the path there and leave a second end node behind it.
  //
  if (!IsEndEntireNode (BytesOf (DeviceNode))) {
    Result.insert (Result.end (), BytesOf (DeviceNode), BytesOf (DeviceNode) + NodeSize);
  }

  AppendEndNode (Result, END_ENTIRE_DEVICE_PATH_SUBTYPE);
  if (Result.size () > kMaxDevicePathSize) {
    return nullptr;
  }

  return PoolPath (Result);
}

EFI_DEVICE_PATH_PROTOCOL *EFIAPI
UtilAppendDevicePathInstance (
  IN CONST EFI_DEVICE_PATH_PROTOCOL  *DevicePath,
  IN CONST EFI_DEVICE_PATH_PROTOCOL  *DevicePathInstance
  ) noexcept
{
  if (DevicePathInstance == nullptr) {
    return nullptr;
  }

  if (DevicePath == nullptr) {
    return UtilDuplicateDevicePath (DevicePathInstance);
  }

  PATH_EXTENT  Path;
  PATH_EXTENT  Instance;
  if (!MeasureDevicePath (DevicePath, kMaxDevicePathSize, &Path) ||
      !MeasureDevicePath (DevicePathInstance, kMaxDevicePathSize, &Instance))
  {
    return nullptr;
  }

  std::vector<UINT8>  Result;
  AppendPathData (Result, DevicePath, Path);
  AppendEndNode (Result, END_INSTANCE_DEVICE_PATH_SUBTYPE);
  AppendPathData (Result, DevicePathInstance, Instance);
  AppendEndNode (Result, END_ENTIRE_DEVICE_PATH_SUBTYPE);
  if (Result.size () > kMaxDevicePathSize) {
    return nullptr;
  }

  return PoolPath (Result);
}

EFI_DEVICE_PATH_PROTOCOL *EFIAPI
UtilGetNextDevicePathInstance (
  IN OUT EFI_DEVICE_PATH_PROTOCOL  **DevicePathInstance,
  OUT    UINTN                     *DevicePathInstanceSize OPTIONAL
  ) noexcept
{
  if (DevicePathInstanceSize != nullptr) {
    *DevicePathInstanceSize = 0;
  }

  if ((DevicePathInstance == nullptr) || (*DevicePathInstance == nullptr)) {
    return nullptr;
  }

  //
  // A malformed path ends the caller's walk: the cursor becomes null, so a
  // loop that runs until it is null stops here.
  //
  EFI_DEVICE_PATH_PROTOCOL  *Path = *DevicePathInstance;
  PATH_EXTENT               Extent;
  if (!MeasureDevicePath (Path, kMaxDevicePathSize, &Extent)) {
    *DevicePathInstance = nullptr;
    return nullptr;
  }

  const UINT8  *Bytes  = BytesOf (Path);
  size_t       Offset  = 0;
  while (Bytes[Offset] != END_DEVICE_PATH_TYPE ||
         (Bytes[Offset + 1] != END_INSTANCE_DEVICE_PATH_SUBTYPE &&
          Bytes[Offset + 1] != END_ENTIRE_DEVICE_PATH_SUBTYPE))
  {
    Offset += NodeLength (Bytes + Offset);
  }

  if (IsEndInstanceNode (Bytes + Offset)) {
    *DevicePathInstance = reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(
                            const_cast<UINT8 *>(Bytes + Offset + NodeLength (Bytes + Offset)));
  } else {
    *DevicePathInstance = nullptr;
  }

  std::vector<UINT8>  Result (Bytes, Bytes + Offset);
  AppendEndNode (Result, END_ENTIRE_DEVICE_PATH_SUBTYPE);
  EFI_DEVICE_PATH_PROTOCOL  *Copy = PoolPath (Result);
  if ((Copy != nullptr) && (DevicePathInstanceSize != nullptr)) {
    *DevicePathInstanceSize = Result.size ();
  }

  return Copy;
}

BOOLEAN EFIAPI
UtilIsDevicePathMultiInstance (
  IN CONST EFI_DEVICE_PATH_PROTOCOL  *DevicePath
  ) noexcept
{
  PATH_EXTENT  Extent;

  if (!MeasureDevicePath (DevicePath, kMaxDevicePathSize, &Extent)) {
    return FALSE;
  }

  const UINT8  *Bytes = BytesOf (DevicePath);
  for (size_t Offset = 0; Offset < Extent.DataSize; Offset += NodeLength (Bytes + Offset)) {
    if (IsEndInstanceNode (Bytes + Offset)) {
      return TRUE;
    }
  }

  return FALSE;
}

EFI_DEVICE_PATH_PROTOCOL *EFIAPI
UtilCreateDeviceNode (
  IN UINT8   NodeType,
  IN UINT8   NodeSubType,
  IN UINT16  NodeLength
  ) noexcept
{
  if (NodeLength < sizeof (EFI_DEVICE_PATH_PROTOCOL)) {
    return nullptr;
  }

  //
  // The zeroed node is followed by an end node, so that a caller that
  // hands the node on as a path before filling it in does not run past it.
  //
  std::vector<UINT8>  Node (NodeLength, 0);
  Node[0] = NodeType;
  Node[1] = NodeSubType;
  StoreValue (Node, 2, 2, NodeLength);
  AppendEndNode (Node, END_ENTIRE_DEVICE_PATH_SUBTYPE);
  return PoolPath (Node);
}

} // namespace Kov::Host::DevicePathInternal
