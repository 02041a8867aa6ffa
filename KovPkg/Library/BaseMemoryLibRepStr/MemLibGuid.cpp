/** @file
  GUID comparison and copy.  A GUID may lie at any byte address, so both
  are done as two unaligned 64-bit halves.
**/

#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>

BOOLEAN
CompareGuid (
  IN CONST GUID  *Guid1,
  IN CONST GUID  *Guid2
  )
{
  CONST UINT8  *Left  = reinterpret_cast<CONST UINT8 *>(Guid1);
  CONST UINT8  *Right = reinterpret_cast<CONST UINT8 *>(Guid2);

  return (BOOLEAN)((LoadU64 (Left) == LoadU64 (Right)) &&
                   (LoadU64 (Left + sizeof (UINT64)) == LoadU64 (Right + sizeof (UINT64))));
}

GUID *
GuidAssign (
  OUT GUID        *DestinationGuid,
  IN  CONST GUID  *SourceGuid
  )
{
  UINT8        *Destination = reinterpret_cast<UINT8 *>(DestinationGuid);
  CONST UINT8  *Source      = reinterpret_cast<CONST UINT8 *>(SourceGuid);

  StoreU64 (Destination, LoadU64 (Source));
  StoreU64 (Destination + sizeof (UINT64), LoadU64 (Source + sizeof (UINT64)));
  return DestinationGuid;
}
