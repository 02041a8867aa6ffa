/** @file
  The status-code PPI: every report goes to every registered callback.
**/

#include "Ashkettle.h"

EFI_STATUS
EFIAPI
RouterReportStatusCode (
  IN CONST EFI_PEI_SERVICES      **PeiServices,
  IN EFI_STATUS_CODE_TYPE        Type,
  IN EFI_STATUS_CODE_VALUE       Value,
  IN UINT32                      Instance,
  IN CONST EFI_GUID              *CallerId OPTIONAL,
  IN CONST EFI_STATUS_CODE_DATA  *Data OPTIONAL
  )
{
  STATUS_CODE_HANDLER_TABLE_HOB  *Table;

  //
  // The count and the next table are read anew at every step: a callback
  // may register another one, which is then called later in this same
  // report.  Nothing here is kept between calls, so a callback that
  // reports a code of its own simply re-enters the router.
  //
  for (Table = NextHandlerTable (NULL); Table != NULL; Table = NextHandlerTable (Table)) {
    for (UINTN Slot = 0; Slot < HandlerTableUsedSlots (Table); Slot++) {
      EFI_PEI_RSC_HANDLER_CALLBACK  Callback = Table->Handlers[Slot];

      if (Callback != NULL) {
        Callback (PeiServices, Type, Value, Instance, CallerId, Data);
      }
    }
  }

  return EFI_SUCCESS;
}
