/** @file
  The router's entry and its handler tables in the HOB list.
**/

#include "Ashkettle.h"

#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/HobLib.h>
#include <Library/PeiServicesLib.h>
#include <Ppi/FoundationPpis.h>

namespace {

CONST EFI_PEI_RSC_HANDLER_PPI  mRscHandlerPpi = {
  RscHandlerRegister,
  RscHandlerUnregister
};

CONST EFI_PEI_PROGRESS_CODE_PPI  mStatusCodePpi = {
  RouterReportStatusCode
};

CONST EFI_PEI_PPI_DESCRIPTOR  mRscHandlerPpiDescriptor = {
  EFI_PEI_PPI_DESCRIPTOR_PPI | EFI_PEI_PPI_DESCRIPTOR_TERMINATE_LIST,
  const_cast<EFI_GUID *>(&gEfiPeiRscHandlerPpiGuid),
  const_cast<EFI_PEI_RSC_HANDLER_PPI *>(&mRscHandlerPpi)
};

CONST EFI_PEI_PPI_DESCRIPTOR  mStatusCodePpiDescriptor = {
  EFI_PEI_PPI_DESCRIPTOR_PPI | EFI_PEI_PPI_DESCRIPTOR_TERMINATE_LIST,
  const_cast<EFI_GUID *>(&gEfiPeiStatusCodePpiGuid),
  const_cast<EFI_PEI_PROGRESS_CODE_PPI *>(&mStatusCodePpi)
};

} // namespace

STATUS_CODE_HANDLER_TABLE_HOB *
HandlerTableCreate (
  VOID
  )
{
  auto   *Hob             = (STATUS_CODE_HANDLER_TABLE_HOB *)HobCreate (EFI_HOB_TYPE_GUID_EXTENSION,
                                                                        sizeof (STATUS_CODE_HANDLER_TABLE_HOB));
  UINTN  *NumberOfEntries = (Hob == NULL) ? NULL : &Hob->NumberOfEntries;

  ASSERT (NumberOfEntries != NULL);
  if (NumberOfEntries == NULL) {
    return NULL;
  }

  CopyBytes (&Hob->Header.Name, &gStatusCodeHandlerTableHobGuid, sizeof (EFI_GUID));
  *NumberOfEntries = 0;
  return Hob;
}

STATUS_CODE_HANDLER_TABLE_HOB *
NextHandlerTable (
  IN CONST STATUS_CODE_HANDLER_TABLE_HOB  *Table OPTIONAL
  )
{
  EFI_PEI_HOB_POINTERS  Hob;

  Hob.Raw = (Table == NULL) ? (UINT8 *)HobListStart () : (UINT8 *)Table + Table->Header.Header.HobLength;
  while ((Hob.Raw = (UINT8 *)FindNextNamedHob (&gStatusCodeHandlerTableHobGuid, Hob.Raw)) != NULL) {
    //
    // A HOB of this name too short for the slots is not a table: reading
    // or storing its slots would run past its end.
    //
    if (Hob.Header->HobLength >= sizeof (STATUS_CODE_HANDLER_TABLE_HOB)) {
      return (STATUS_CODE_HANDLER_TABLE_HOB *)Hob.Raw;
    }

    Hob.Raw += Hob.Header->HobLength;
  }

  return NULL;
}

UINTN
HandlerTableUsedSlots (
  IN CONST STATUS_CODE_HANDLER_TABLE_HOB  *Table
  )
{
  //
  // The count lives in memory any module can write; the walk never goes
  // past the slots the table has.
  //
  return MIN (Table->NumberOfEntries, (UINTN)STATUS_CODE_HANDLER_TABLE_SLOTS);
}

EFI_STATUS
AshkettleEntry (
  IN EFI_PEI_FILE_HANDLE     FileHandle,
  IN CONST EFI_PEI_SERVICES  **PeiServices
  )
{
  EFI_PEI_PPI_DESCRIPTOR  *OtherDescriptor;
  VOID                    *OtherPpi;
  EFI_STATUS              Status;

  HandlerTableCreate ();

  Status = CallInstallPpi (&mRscHandlerPpiDescriptor);
  ASSERT_EFI_ERROR (Status);

  //
  // The foundation forwards reports to the first status-code PPI only; one
  // that another module installed earlier is replaced, so that every report
  // reaches the registered handlers.
  //
  Status = CallLocatePpi (&gEfiPeiStatusCodePpiGuid, 0, &OtherDescriptor, &OtherPpi);
  if (!EFI_ERROR (Status)) {
    Status = CallReInstallPpi (OtherDescriptor, &mStatusCodePpiDescriptor);
  } else {
    Status = CallInstallPpi (&mStatusCodePpiDescriptor);
  }

  ASSERT_EFI_ERROR (Status);
  return EFI_SUCCESS;
}
