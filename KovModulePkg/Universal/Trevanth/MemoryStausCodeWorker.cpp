/** @file
  The callback that writes reported codes into the log.
**/

#include "Trevanth.h"

#include <Library/DebugLib.h>
#include <Library/HobLib.h>

STATUS_CODE_LOG_HOB *
StatusCodeLogFind (
  VOID
  )
{
  EFI_PEI_HOB_POINTERS  Hob;

  //
  // Found anew on every call, because the HOB list moves to permanent
  // memory.  A HOB of this name too short for the records is not the log:
  // writing records into it would run past its end.
  //
  Hob.Raw = (UINT8 *)HobListStart ();
  while ((Hob.Raw = (UINT8 *)FindNextNamedHob (&gMemoryStatusCodeRecordGuid, Hob.Raw)) != NULL) {
    if (Hob.Header->HobLength >= sizeof (STATUS_CODE_LOG_HOB)) {
      return (STATUS_CODE_LOG_HOB *)Hob.Raw;
    }

    Hob.Raw += Hob.Header->HobLength;
  }

  return NULL;
}

EFI_STATUS
EFIAPI
MemoryStatusCodeReportWorker (
  IN CONST EFI_PEI_SERVICES      **PeiServices,
  IN EFI_STATUS_CODE_TYPE        CodeType,
  IN EFI_STATUS_CODE_VALUE       Value,
  IN UINT32                      Instance,
  IN CONST EFI_GUID              *CallerId,
  IN CONST EFI_STATUS_CODE_DATA  *Data
  )
{
  EFI_PEI_HOB_POINTERS    Hob;
  STATUS_CODE_LOG_HOB     *Log;
  STATUS_CODE_LOG_HEADER  *Header;
  UINT32                  Capacity;
  UINT32                  Index;

  Hob.Raw = (UINT8 *)StatusCodeLogFind ();
  ASSERT (Hob.Raw != NULL);
  if (Hob.Raw == NULL) {
    return EFI_SUCCESS;
  }

  //
  // The header lives in memory any module can write: neither the capacity
  // nor the index it holds may move a record outside the record space.
  //
  Log      = (STATUS_CODE_LOG_HOB *)Hob.Raw;
  Header   = &Log->PacketHeader;
  Capacity = MIN (Header->RecordCapacity, (UINT32)STATUS_CODE_LOG_CAPACITY);
  Index    = (Header->NextRecord < Capacity) ? Header->NextRecord : 0;

  Log->Records[Index].CodeType = CodeType;
  Log->Records[Index].Value    = Value;
  Log->Records[Index].Instance = Instance;

  Index++;
  if (Index >= Capacity) {
    Index = 0;
    //
    // A reader takes WrapCount 0 for a log that never wrapped, so the count
    // stops at its top instead of coming round to 0.
    //
    if (Header->WrapCount < MAX_UINT16) {
      Header->WrapCount++;
    }
  }

  Header->NextRecord = (UINT16)Index;
  return EFI_SUCCESS;
}
