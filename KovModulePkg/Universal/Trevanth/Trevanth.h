/** @file
  The memory status-code handler, Trevanth: a fixed-size log in a GUID HOB
  and a callback, registered with the status-code router, that appends
  every reported code to it and wraps around when it is full.
**/

#ifndef KOV_TREVANTH_H_
#define KOV_TREVANTH_H_

#include <PiPei.h>

#include <Guid/MemoryStatusCodeRecord.h>

/// Creates the log and registers the callback; always EFI_SUCCESS (its
/// failures are assertions).
EFI_STATUS
TrevanthEntry (
  IN EFI_PEI_FILE_HANDLE     FileHandle,
  IN CONST EFI_PEI_SERVICES  **PeiServices
  );

/// The log this boot writes to: the first HOB of its name large enough to
/// be one, or null.
STATUS_CODE_LOG_HOB *
StatusCodeLogFind (
  VOID
  );

/// The registered callback: records code type, value and instance;
/// caller ID and data are not kept.  Always EFI_SUCCESS.
EFI_STATUS
EFIAPI
MemoryStatusCodeReportWorker (
  IN CONST EFI_PEI_SERVICES      **PeiServices,
  IN EFI_STATUS_CODE_TYPE        CodeType,
  IN EFI_STATUS_CODE_VALUE       Value,
  IN UINT32                      Instance,
  IN CONST EFI_GUID              *CallerId,
  IN CONST EFI_STATUS_CODE_DATA  *Data
  );

#endif // KOV_TREVANTH_H_
