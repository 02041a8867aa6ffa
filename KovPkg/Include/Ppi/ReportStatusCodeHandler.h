/** @file
  The status-code handler registration PPI: modules that want to see every
  status code reported in the early phase register a callback with the
  status-code router through it.
**/

#ifndef KOV_PPI_REPORT_STATUS_CODE_HANDLER_H_
#define KOV_PPI_REPORT_STATUS_CODE_HANDLER_H_

#include <PiPei.h>

inline constexpr EFI_GUID  gEfiPeiRscHandlerPpiGuid = {
  0x0065D394, 0x9951, 0x4144, { 0x82, 0xA3, 0x0A, 0xFC, 0x85, 0x79, 0xC2, 0x51 }
};

/// Receives every report with the reporter's arguments unchanged; the
/// router ignores the status it returns.
typedef
EFI_STATUS
(EFIAPI *EFI_PEI_RSC_HANDLER_CALLBACK)(
  IN CONST EFI_PEI_SERVICES      **PeiServices,
  IN EFI_STATUS_CODE_TYPE        Type,
  IN EFI_STATUS_CODE_VALUE       Value,
  IN UINT32                      Instance,
  IN CONST EFI_GUID              *CallerId,
  IN CONST EFI_STATUS_CODE_DATA  *Data
  );

/// EFI_INVALID_PARAMETER for null, EFI_ALREADY_STARTED when the callback is
/// registered already.
typedef
EFI_STATUS
(EFIAPI *EFI_PEI_RSC_HANDLER_REGISTER)(
  IN EFI_PEI_RSC_HANDLER_CALLBACK  Callback
  );

/// EFI_INVALID_PARAMETER for null, EFI_NOT_FOUND when it is not registered.
typedef
EFI_STATUS
(EFIAPI *EFI_PEI_RSC_HANDLER_UNREGISTER)(
  IN EFI_PEI_RSC_HANDLER_CALLBACK  Callback
  );

typedef struct {
  EFI_PEI_RSC_HANDLER_REGISTER      Register;
  EFI_PEI_RSC_HANDLER_UNREGISTER    Unregister;
} EFI_PEI_RSC_HANDLER_PPI;

static_assert (sizeof (EFI_PEI_RSC_HANDLER_PPI) == 2 * sizeof (VOID *), "EFI_PEI_RSC_HANDLER_PPI layout");

#endif // KOV_PPI_REPORT_STATUS_CODE_HANDLER_H_
