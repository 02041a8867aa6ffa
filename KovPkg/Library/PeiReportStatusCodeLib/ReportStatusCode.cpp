/** @file
  Status-code reporting through the foundation's ReportStatusCode service,
  which hands the codes to the status-code router once it runs.
**/

#include <Library/BaseMemoryLib.h>
#include <Library/PeiServicesTablePointerLib.h>
#include <Library/ReportStatusCodeLib.h>

namespace {

// The data header followed by the handle.
struct STATUS_CODE_HANDLE_DATA {
  EFI_STATUS_CODE_DATA    Header;
  VOID                    *Handle;
};

} // namespace

// ReportStatusCodeFiltered asks this before it passes on an error code; FALSE would turn such
// reports into EFI_UNSUPPORTED.
BOOLEAN
ErrorCodeReportOn (
  VOID
  )
{
  return TRUE;
}

// The same switch for debug codes. Progress codes have none and are always passed on.
BOOLEAN
DebugCodeReportOn (
  VOID
  )
{
  return TRUE;
}

// Filters by the kind of code, then passes the report to the service. CallerId and Data go through
// untouched.
EFI_STATUS
ReportStatusCodeFiltered (
  IN EFI_STATUS_CODE_TYPE        Type,
  IN EFI_STATUS_CODE_VALUE       Value,
  IN CONST EFI_GUID              *CallerId,
  IN CONST EFI_STATUS_CODE_DATA  *Data OPTIONAL
  )
{
  CONST EFI_PEI_SERVICES  **PeiServices;
  EFI_STATUS              Status;

  // Only the kind is masked out for the choice; the service below receives Type whole, with its
  // severity bits.
  switch (Type & EFI_STATUS_CODE_TYPE_MASK) {
    case EFI_PROGRESS_CODE:
      break;
    case EFI_ERROR_CODE:
      if (!ErrorCodeReportOn ()) {
        return EFI_UNSUPPORTED;
      }

      break;
    case EFI_DEBUG_CODE:
      if (!DebugCodeReportOn ()) {
        return EFI_UNSUPPORTED;
      }

      break;
    default:
      // An unknown kind is refused before the services table is even fetched.
      return EFI_UNSUPPORTED;
  }

  PeiServices = FetchPeiServicesPointer ();
  Status      = (*PeiServices)->ReportStatusCode (PeiServices, Type, Value, 0, CallerId, Data);

  //
  // Codes reported before the router runs are simply not recorded.
  //
  return (Status == EFI_NOT_AVAILABLE_YET) ? EFI_SUCCESS : Status;
}

EFI_STATUS
ReportCoreStatusCode (
  IN EFI_STATUS_CODE_TYPE   Type,
  IN EFI_STATUS_CODE_VALUE  Value
  )
{
  return ReportStatusCodeFiltered (Type, Value, &gEfiCallerIdGuid, NULL);
}

// Reports a progress code whose extra data is the handle's value itself, not the object it refers
// to.
EFI_STATUS
ReportStatusCodeWithHandle (
  IN EFI_STATUS_CODE_VALUE  Value,
  IN VOID                   *Handle
  )
{
  // The record is on the stack, so it is valid only until the service returns.
  STATUS_CODE_HANDLE_DATA  Data;

  Data.Header.HeaderSize = sizeof (EFI_STATUS_CODE_DATA);
  Data.Header.Size       = sizeof (Handle);
  CopyBytes (&Data.Header.Type, &gEfiStatusCodeSpecificDataGuid, sizeof (EFI_GUID));
  Data.Handle = Handle;
  return ReportStatusCodeFiltered (EFI_PROGRESS_CODE, Value, &gEfiCallerIdGuid, &Data.Header);
}
