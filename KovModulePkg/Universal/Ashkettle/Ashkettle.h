/** @file
  The status-code router, Ashkettle: it installs the status-code PPI, to
  which the foundation forwards every report, and the handler registration
  PPI, and hands every report to every registered callback.  The callbacks
  live in GUID HOBs of 64 slots each, so the router keeps no data of its
  own and its tables follow the HOB list into permanent memory.
**/

#ifndef KOV_ASHKETTLE_H_
#define KOV_ASHKETTLE_H_

#include <PiPei.h>

#include <Guid/StatusCodeHandlerTable.h>
#include <Ppi/ReportStatusCodeHandler.h>

/// The module's work: the first table and both PPIs; always EFI_SUCCESS
/// (its failures are assertions).
EFI_STATUS
AshkettleEntry (
  IN EFI_PEI_FILE_HANDLE     FileHandle,
  IN CONST EFI_PEI_SERVICES  **PeiServices
  );

/// A new, empty handler table at the end of the HOB list; failure is an
/// assertion.
STATUS_CODE_HANDLER_TABLE_HOB *
HandlerTableCreate (
  VOID
  );

/// The handler table after Table in HOB-list order, the first one when
/// Table is null, or null when there is none.
STATUS_CODE_HANDLER_TABLE_HOB *
NextHandlerTable (
  IN CONST STATUS_CODE_HANDLER_TABLE_HOB  *Table OPTIONAL
  );

/// How many of Table's slots are in use, cleared ones included.
UINTN
HandlerTableUsedSlots (
  IN CONST STATUS_CODE_HANDLER_TABLE_HOB  *Table
  );

EFI_STATUS
EFIAPI
RscHandlerRegister (
  IN EFI_PEI_RSC_HANDLER_CALLBACK  Callback
  );

EFI_STATUS
EFIAPI
RscHandlerUnregister (
  IN EFI_PEI_RSC_HANDLER_CALLBACK  Callback
  );

/// Calls every registered callback with the report's arguments unchanged;
/// always EFI_SUCCESS.
EFI_STATUS
EFIAPI
RouterReportStatusCode (
  IN CONST EFI_PEI_SERVICES      **PeiServices,
  IN EFI_STATUS_CODE_TYPE        Type,
  IN EFI_STATUS_CODE_VALUE       Value,
  IN UINT32                      Instance,
  IN CONST EFI_GUID              *CallerId OPTIONAL,
  IN CONST EFI_STATUS_CODE_DATA  *Data OPTIONAL
  );

#endif // KOV_ASHKETTLE_H_
