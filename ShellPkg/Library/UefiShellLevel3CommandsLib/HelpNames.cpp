/** @file
  The sorted list of command names that "help" walks: NUL-terminated names
  one after the other in collation order, an empty name at the end.
**/

#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/MemoryAllocationLib.h>

#include "UefiShellLevel3CommandsLib.h"

EFI_STATUS
InsertSortedName (
  IN OUT UINTN         *BufferSize,
  IN     CONST CHAR16  *Name OPTIONAL,
  IN OUT CHAR16        **Buffer
  )
{
  CHAR16  *Grown;
  CHAR16  *Place;
  UINTN   NameSize;
  UINTN   Used;
  UINTN   Offset;

  if ((Name == NULL) || (*Name == u'\0')) {
    return EFI_SUCCESS;
  }

  // A new list starts as the end mark alone.
  Used     = (*Buffer == NULL) ? sizeof (CHAR16) : *BufferSize;
  NameSize = StrSize (Name);
  Grown    = static_cast<CHAR16 *>(PoolRealloc ((*Buffer == NULL) ? 0 : *BufferSize, Used + NameSize, *Buffer));
  if (Grown == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }

  // Equal names go after the ones already there.
  for (Place = Grown; (*Place != u'\0') && (CommandLibNameCompare (Place, Name) <= 0); Place += StrLen (Place) + 1) {
  }

  Offset = (UINTN)(Place - Grown) * sizeof (CHAR16);
  CopyBytes (reinterpret_cast<UINT8 *>(Grown) + Offset + NameSize, Place, Used - Offset);
  CopyBytes (Place, Name, NameSize);
  *Buffer     = Grown;
  *BufferSize = Used + NameSize;
  return EFI_SUCCESS;
}
