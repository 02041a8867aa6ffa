/** @file
  Lists of the handles that carry a protocol.
**/

#include <Library/DebugLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiBootServicesTableLib.h>

#include "HandleParsingInternal.h"

namespace {

/// The size in bytes of the handles LocateHandle finds, or 0.
UINTN
LocatedSize (
  IN EFI_LOCATE_SEARCH_TYPE  SearchType,
  IN CONST EFI_GUID          *ProtocolGuid OPTIONAL
  )
{
  UINTN  Size = 0;

  if (gBS->LocateHandle (SearchType, ProtocolGuid, NULL, &Size, NULL) != EFI_BUFFER_TOO_SMALL) {
    return 0;
  }

  return Size;
}

/// Removes every later copy of a handle from the null-terminated List, so
/// that each handle stays once, at its first place.
VOID
RemoveLaterCopies (
  IN OUT EFI_HANDLE  *List
  )
{
  for (UINTN First = 0; List[First] != NULL; First++) {
    UINTN  Later = First + 1;
    while (List[Later] != NULL) {
      if (List[Later] != List[First]) {
        Later++;
        continue;
      }

      for (UINTN Move = Later; List[Move] != NULL; Move++) {
        List[Move] = List[Move + 1];
      }
    }
  }
}

} // namespace

EFI_HANDLE *
HandlesWithProtocol (
  IN CONST EFI_GUID  *ProtocolGuid OPTIONAL
  )
{
  EFI_LOCATE_SEARCH_TYPE  SearchType = (ProtocolGuid == NULL) ? AllHandles : ByProtocol;
  UINTN                   Size       = LocatedSize (SearchType, ProtocolGuid);

  if (Size == 0) {
    return NULL;
  }

  EFI_HANDLE  *HandleList = static_cast<EFI_HANDLE *>(PoolAllocZeroed (Size + sizeof (EFI_HANDLE)));
  if (HandleList == NULL) {
    return NULL;
  }

  if (EFI_ERROR (gBS->LocateHandle (SearchType, ProtocolGuid, NULL, &Size, HandleList))) {
    PoolFree (HandleList);
    return NULL;
  }

  HandleList[Size / sizeof (EFI_HANDLE)] = NULL;
  return HandleList;
}

EFI_HANDLE *
HandlesWithAnyProtocol (
  IN CONST EFI_GUID  **ProtocolGuids
  )
{
  if (ProtocolGuids == NULL) {
    return NULL;
  }

  UINTN  TotalSize = sizeof (EFI_HANDLE);
  for (UINTN Index = 0; ProtocolGuids[Index] != NULL; Index++) {
    TotalSize += LocatedSize (ByProtocol, ProtocolGuids[Index]);
  }

  if (TotalSize == sizeof (EFI_HANDLE)) {
    return NULL;
  }

  EFI_HANDLE  *HandleList = static_cast<EFI_HANDLE *>(PoolAllocZeroed (TotalSize));
  if (HandleList == NULL) {
    return NULL;
  }

  //
  // Each call gets only the room left before the terminator, so handles
  // that appeared since the sizes were taken cannot overrun the buffer.
  //
  UINTN  Filled = 0;
  for (UINTN Index = 0; ProtocolGuids[Index] != NULL; Index++) {
    UINTN  Size = TotalSize - sizeof (EFI_HANDLE) - Filled;
    if (!EFI_ERROR (gBS->LocateHandle (ByProtocol, ProtocolGuids[Index], NULL, &Size,
                      reinterpret_cast<EFI_HANDLE *>(reinterpret_cast<UINT8 *>(HandleList) + Filled))))
    {
      Filled += Size;
    }
  }

  ASSERT (HandleList[(TotalSize/sizeof(EFI_HANDLE))-1] == NULL);
  if (HandleList[0] == NULL) {
    PoolFree (HandleList);
    return NULL;
  }

  RemoveLaterCopies (HandleList);
  return HandleList;
}
