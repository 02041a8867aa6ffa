/** @file
  A foundation with its memory services, the real PPI database and a
  ReportStatusCode service that forwards to the first status-code PPI, as
  the foundation's does: enough to run the router and the handlers that
  register with it.
**/

#ifndef KOV_STATUS_CODE_FIXTURE_H_
#define KOV_STATUS_CODE_FIXTURE_H_

#include "../../../Core/Pei/Memory/Test/PeiMemoryFixture.h"

#include <Guid/StatusCodeHandlerTable.h>
#include <Ppi/FoundationPpis.h>
#include <Ppi/ReportStatusCodeHandler.h>

#include <vector>

namespace Kov::Test {

class StatusCodeFixture : public PeiMemoryFixture {
protected:
  void
  SetUp (
    ) override
  {
    PeiMemoryFixture::SetUp ();
    UsePpiDatabase ();
    Private.ServicesTable.ReportStatusCode = ForwardStatusCode;
  }

  static EFI_STATUS EFIAPI
  ForwardStatusCode (
    CONST EFI_PEI_SERVICES **PeiServices, EFI_STATUS_CODE_TYPE Type, EFI_STATUS_CODE_VALUE Value, UINT32 Instance,
    CONST EFI_GUID *CallerId, CONST EFI_STATUS_CODE_DATA *Data
    )
  {
    EFI_PEI_PROGRESS_CODE_PPI  *StatusCode;

    if (EFI_ERROR ((*PeiServices)->LocatePpi (PeiServices, &gEfiPeiStatusCodePpiGuid, 0, NULL, (VOID **)&StatusCode))) {
      return EFI_NOT_AVAILABLE_YET;
    }

    return StatusCode->ReportStatusCode (PeiServices, Type, Value, Instance, CallerId, Data);
  }

  /// A report through the services table, as a module makes it.
  EFI_STATUS
  Report (
    EFI_STATUS_CODE_VALUE       Value,
    EFI_STATUS_CODE_TYPE        Type     = EFI_PROGRESS_CODE,
    UINT32                      Instance = 0,
    CONST EFI_GUID              *CallerId = nullptr,
    CONST EFI_STATUS_CODE_DATA  *Data     = nullptr
    )
  {
    return (*Services ())->ReportStatusCode (Services (), Type, Value, Instance, CallerId, Data);
  }

  /// Instance Instance of the PPI named Guid, or null.
  template <typename PPI>
  PPI *
  Located (
    const EFI_GUID  &Guid,
    UINTN           Instance = 0
    )
  {
    VOID  *Ppi = nullptr;

    return PeiLocatePpi (Services (), &Guid, Instance, nullptr, &Ppi) == EFI_SUCCESS ? (PPI *)Ppi : nullptr;
  }

  /// The router's handler tables in HOB-list order.
  std::vector<STATUS_CODE_HANDLER_TABLE_HOB *>
  HandlerTables (
    )
  {
    std::vector<STATUS_CODE_HANDLER_TABLE_HOB *>  Tables;
    EFI_PEI_HOB_POINTERS                          Hob;

    Hob.Raw = (UINT8 *)Phit ();
    while ((Hob.Raw = (UINT8 *)FindNextNamedHob (&gStatusCodeHandlerTableHobGuid, Hob.Raw)) != nullptr) {
      Tables.push_back ((STATUS_CODE_HANDLER_TABLE_HOB *)Hob.Raw);
      Hob.Raw += Hob.Header->HobLength;
    }

    return Tables;
  }
};

} // namespace Kov::Test

#endif // KOV_STATUS_CODE_FIXTURE_H_
