/** @file
  The handler's entry: the log HOB and the registration with the router.
**/

#include "Trevanth.h"

#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/HobLib.h>
#include <Library/PeiServicesLib.h>
#include <Ppi/ReportStatusCodeHandler.h>

EFI_STATUS
TrevanthEntry (
  IN EFI_PEI_FILE_HANDLE     FileHandle,
  IN CONST EFI_PEI_SERVICES  **PeiServices
  )
{
  EFI_PEI_RSC_HANDLER_PPI  *RscHandlerPpi;
  STATUS_CODE_LOG_HOB      *Hob;
  STATUS_CODE_LOG_HEADER   *PacketHeader;
  EFI_STATUS               Status;

  Status = CallLocatePpi (&gEfiPeiRscHandlerPpiGuid, 0, NULL, (VOID **)&RscHandlerPpi);
  ASSERT_EFI_ERROR (Status);
  if (EFI_ERROR (Status)) {
    return EFI_SUCCESS;
  }

  //
  // The record space is left as it is: only the NextRecord records before
  // the first wrap are ever read.
  //
  Hob          = (STATUS_CODE_LOG_HOB *)HobCreate (EFI_HOB_TYPE_GUID_EXTENSION, sizeof (STATUS_CODE_LOG_HOB));
  PacketHeader = (Hob == NULL) ? NULL : &Hob->PacketHeader;
  ASSERT (PacketHeader != NULL);
  if (PacketHeader == NULL) {
    return EFI_SUCCESS;
  }

  CopyBytes (&Hob->Header.Name, &gMemoryStatusCodeRecordGuid, sizeof (EFI_GUID));
  PacketHeader->WrapCount      = 0;
  PacketHeader->NextRecord     = 0;
  PacketHeader->RecordCapacity = STATUS_CODE_LOG_CAPACITY;

  Status = RscHandlerPpi->Register (MemoryStatusCodeReportWorker);
  ASSERT_EFI_ERROR (Status);
  return EFI_SUCCESS;
}
