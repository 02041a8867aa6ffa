/** @file
  A small device-path node walker: the database compares paths byte for
  byte and only needs to know where they end.
**/

#include "HandleDatabaseInternal.h"

#include <cstring>

namespace Kov::Host {

namespace {

struct NodeHeader {
  UINT8     Type;
  UINT8     SubType;
  size_t    Length;
};

NodeHeader
ReadNode (
  const UINT8  *Node
  )
{
  EFI_DEVICE_PATH_PROTOCOL  Header;

  std::memcpy (&Header, Node, sizeof (Header));
  return { Header.Type, Header.SubType, static_cast<size_t> (Header.Length[0] | (Header.Length[1] << 8)) };
}

//
// Walks from Path to the first end node that Stop accepts; returns the
// offset of that node, or none when the path is null or malformed.
//
template <typename STOP>
std::optional<size_t>
OffsetOfEnd (
  const VOID  *Path,
  size_t      MaxSize,
  STOP        Stop
  )
{
  const UINT8  *Bytes  = static_cast<const UINT8 *> (Path);
  size_t       Offset  = 0;

  if (Bytes == nullptr) {
    return std::nullopt;
  }

  while (MaxSize - Offset >= sizeof (EFI_DEVICE_PATH_PROTOCOL)) {
    NodeHeader  Node = ReadNode (Bytes + Offset);

    if ((Node.Length < sizeof (EFI_DEVICE_PATH_PROTOCOL)) || (Node.Length > MaxSize - Offset)) {
      return std::nullopt;
    }

    if ((Node.Type == END_DEVICE_PATH_TYPE) && Stop (Node.SubType)) {
      return Offset;
    }

    Offset += Node.Length;
  }

  return std::nullopt;
}

} // namespace

size_t
HandlePathSize (
  const VOID  *Path,
  size_t      MaxSize
  )
{
  std::optional<size_t>  End = OffsetOfEnd (Path, MaxSize, [] (UINT8 SubType) {
                                 return SubType == END_ENTIRE_DEVICE_PATH_SUBTYPE;
                               });

  return End.has_value () ? *End + END_DEVICE_PATH_LENGTH : 0;
}

std::optional<size_t>
HandlePathFirstInstanceSize (
  const VOID  *Path,
  size_t      MaxSize
  )
{
  //
  // Any end subtype closes an instance; the path must still end properly
  // within MaxSize, or a later comparison could run past it.
  //
  if (HandlePathSize (Path, MaxSize) == 0) {
    return std::nullopt;
  }

  return OffsetOfEnd (Path, MaxSize, [] (UINT8) {
           return true;
         });
}

bool
HandlePathIsEnd (
  const VOID  *Node
  )
{
  NodeHeader  Header = ReadNode (static_cast<const UINT8 *> (Node));

  return (Header.Type == END_DEVICE_PATH_TYPE) && (Header.SubType == END_ENTIRE_DEVICE_PATH_SUBTYPE);
}

} // namespace Kov::Host
