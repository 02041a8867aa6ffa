/** @file
  Reading and measuring raw device-path bytes.

  Nodes lie at any byte address, so every field is read byte by byte; a
  node is only ever read within its own length.
**/

#ifndef KOV_HOST_DEVICE_PATH_NODE_H_
#define KOV_HOST_DEVICE_PATH_NODE_H_

#include <HostDevicePath.h>

namespace Kov::Host::DevicePathInternal {

inline UINT16
NodeLength (
  const UINT8  *Node
  )
{
  return (UINT16)(Node[2] | (Node[3] << 8));
}

inline bool
IsEndEntireNode (
  const UINT8  *Node
  )
{
  return (Node[0] == END_DEVICE_PATH_TYPE) && (Node[1] == END_ENTIRE_DEVICE_PATH_SUBTYPE);
}

inline bool
IsEndInstanceNode (
  const UINT8  *Node
  )
{
  return (Node[0] == END_DEVICE_PATH_TYPE) && (Node[1] == END_INSTANCE_DEVICE_PATH_SUBTYPE);
}

/// One node: its bytes and its length, which bounds every read.
struct NODE_VIEW {
  const UINT8    *Bytes;
  UINT16         Length;

  bool
  Holds (
    size_t  Offset,
    size_t  Size
    ) const
  {
    return Offset + Size <= Length;
  }

  /// The little-endian unsigned value of Size (1 to 8) bytes at Offset;
  /// the caller has checked Holds (Offset, Size).
  UINT64
  Read (
    size_t  Offset,
    size_t  Size
    ) const
  {
    UINT64  Value = 0;
    for (size_t Index = Size; Index > 0; Index--) {
      Value = (Value << 8) | Bytes[Offset + Index - 1];
    }

    return Value;
  }
};

/// Where a valid path's end node lies (DataSize: the bytes before it) and
/// how long the path is with it (TotalSize).
struct PATH_EXTENT {
  size_t    DataSize;
  size_t    TotalSize;
};

/// FALSE when Path is null or malformed within MaxSize bytes.
bool
MeasureDevicePath (
  const void   *Path,
  size_t       MaxSize,
  PATH_EXTENT  *Extent
  );

/// Appends a 4-byte end node of the given subtype.
void
AppendEndNode (
  std::vector<UINT8>  &Path,
  UINT8               SubType
  );

/// Little-endian store of Size bytes of Value at Offset.
void
StoreValue (
  std::vector<UINT8>  &Node,
  size_t              Offset,
  size_t              Size,
  UINT64              Value
  );

} // namespace Kov::Host::DevicePathInternal

#endif // KOV_HOST_DEVICE_PATH_NODE_H_
