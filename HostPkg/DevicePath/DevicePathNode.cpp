/** @file
  Measuring device paths within a bound.
**/

#include "DevicePathNode.h"

namespace Kov::Host::DevicePathInternal {

// Walks raw path bytes node by node to find the entire-path end node within a bound, and supplies
// the byte-level helpers that build nodes. Extent is written only on success, so callers must test
// the result before using it.
bool
MeasureDevicePath (
  const void   *Path,
  size_t       MaxSize,
  PATH_EXTENT  *Extent
  )
{
  if (Path == nullptr) {
    return false;
  }

  const UINT8  *Bytes  = static_cast<const UINT8 *>(Path);
  size_t       Offset  = 0;
  while (Offset + sizeof (EFI_DEVICE_PATH_PROTOCOL) <= MaxSize) {
    const UINT8  *Node   = Bytes + Offset;
    size_t       Length  = NodeLength (Node);
    // A length of 0 would leave Offset where it is and loop forever; the subtraction cannot wrap,
    // as the loop condition keeps Offset below MaxSize.
    if ((Length < sizeof (EFI_DEVICE_PATH_PROTOCOL)) || (Length > MaxSize - Offset)) {
      return false;
    }

    if (IsEndEntireNode (Node)) {
      // A 12-byte node followed by a 4-byte end node gives DataSize 12 and TotalSize 16.
      Extent->DataSize  = Offset;
      Extent->TotalSize = Offset + Length;
      return true;
    }

    Offset += Length;
  }

  return false;
}

void
AppendEndNode (
  std::vector<UINT8>  &Path,
  UINT8               SubType
  )
{
  Path.insert (Path.end (), { END_DEVICE_PATH_TYPE, SubType, (UINT8)END_DEVICE_PATH_LENGTH, 0 });
}

void
StoreValue (
  std::vector<UINT8>  &Node,
  size_t              Offset,
  size_t              Size,
  UINT64              Value
  )
{
  // Storing 0x1234 in 2 bytes writes 0x34, then 0x12.
  for (size_t Index = 0; Index < Size; Index++) {
    Node[Offset + Index] = (UINT8)(Value >> (8 * Index));
  }
}

} // namespace Kov::Host::DevicePathInternal

namespace Kov::Host {

size_t
DevicePathSize (
  const void  *Path,
  size_t      MaxSize
  )
{
  DevicePathInternal::PATH_EXTENT  Extent;

  return DevicePathInternal::MeasureDevicePath (Path, MaxSize, &Extent) ? Extent.TotalSize : 0;
}

} // namespace Kov::Host
