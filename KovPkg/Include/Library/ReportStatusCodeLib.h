/** @file
  Status-code reporting for early-phase modules, through the foundation's
  ReportStatusCode service.  Each module reports with its own file name as
  caller ID: the module defines gEfiCallerIdGuid.
**/

#ifndef KOV_REPORT_STATUS_CODE_LIB_H_
#define KOV_REPORT_STATUS_CODE_LIB_H_

#include <PiPei.h>

/// The type of the data ReportStatusCodeWithHandle attaches.
inline constexpr EFI_GUID  gEfiStatusCodeSpecificDataGuid = {
  0x335984BD, 0xE805, 0x409A, { 0xB8, 0xF8, 0xD2, 0x7E, 0xCE, 0x5F, 0xF7, 0xA6 }
};

/// The reporting module's file name; every module defines it.
extern CONST EFI_GUID  gEfiCallerIdGuid;

BOOLEAN
ErrorCodeReportOn (
  VOID
  );

BOOLEAN
DebugCodeReportOn (
  VOID
  );

/// Reports a code of an enabled class (progress always; error and debug
/// when their switches are on) with instance 0; no router yet is success.
EFI_STATUS
ReportStatusCodeFiltered (
  IN EFI_STATUS_CODE_TYPE        Type,
  IN EFI_STATUS_CODE_VALUE       Value,
  IN CONST EFI_GUID              *CallerId,
  IN CONST EFI_STATUS_CODE_DATA  *Data OPTIONAL
  );

/// Reports a code without data as the module.
EFI_STATUS
ReportCoreStatusCode (
  IN EFI_STATUS_CODE_TYPE   Type,
  IN EFI_STATUS_CODE_VALUE  Value
  );

/// Reports a progress code as the module, with a handle as its data.
EFI_STATUS
ReportStatusCodeWithHandle (
  IN EFI_STATUS_CODE_VALUE  Value,
  IN VOID                   *Handle
  );

#endif // KOV_REPORT_STATUS_CODE_LIB_H_
