/** @file
  Wrappers over the services table.  Each fetches the services pointer on
  every call, so they keep working after the foundation moves the table.
**/

#include <Library/PeiServicesLib.h>

#include <Library/PeiServicesTablePointerLib.h>

// Gives modules plain function calls for the foundation's services. Each wrapper follows the
// fetched pointer to the table and calls one member, handing it the same services pointer as first
// argument. Arguments and status pass through unchanged, with no checks or assertions, so a
// failure is the caller's to handle. The services pointer must have been stored before the first
// call.
EFI_STATUS
CallInstallPpi (
  IN CONST EFI_PEI_PPI_DESCRIPTOR  *PpiList
  )
{
  CONST EFI_PEI_SERVICES  **PeiServices = FetchPeiServicesPointer ();

  return (*PeiServices)->InstallPpi (PeiServices, PpiList);
}

EFI_STATUS
CallReInstallPpi (
  IN CONST EFI_PEI_PPI_DESCRIPTOR  *OldPpi,
  IN CONST EFI_PEI_PPI_DESCRIPTOR  *NewPpi
  )
{
  CONST EFI_PEI_SERVICES  **PeiServices = FetchPeiServicesPointer ();

  return (*PeiServices)->ReInstallPpi (PeiServices, OldPpi, NewPpi);
}

// Instance counts from 0 among the PPIs installed under the same GUID. A caller that needs only
// the interface may pass null for PpiDescriptor.
EFI_STATUS
CallLocatePpi (
  IN CONST EFI_GUID              *Guid,
  IN UINTN                       Instance,
  IN OUT EFI_PEI_PPI_DESCRIPTOR  **PpiDescriptor OPTIONAL,
  IN OUT VOID                    **Ppi
  )
{
  CONST EFI_PEI_SERVICES  **PeiServices = FetchPeiServicesPointer ();

  return (*PeiServices)->LocatePpi (PeiServices, Guid, Instance, PpiDescriptor, Ppi);
}

// The foundation refers to the list again when a matching PPI appears, so it must outlive this
// call.
EFI_STATUS
CallNotifyPpi (
  IN CONST EFI_PEI_NOTIFY_DESCRIPTOR  *NotifyList
  )
{
  CONST EFI_PEI_SERVICES  **PeiServices = FetchPeiServicesPointer ();

  return (*PeiServices)->NotifyPpi (PeiServices, NotifyList);
}

// Memory receives a 64-bit physical address even on a 32-bit processor.
EFI_STATUS
CallAllocatePages (
  IN EFI_MEMORY_TYPE        MemoryType,
  IN UINTN                  Pages,
  OUT EFI_PHYSICAL_ADDRESS  *Memory
  )
{
  CONST EFI_PEI_SERVICES  **PeiServices = FetchPeiServicesPointer ();

  return (*PeiServices)->AllocatePages (PeiServices, MemoryType, Pages, Memory);
}

EFI_STATUS
CallFindSectionData3 (
  IN EFI_SECTION_TYPE     SectionType,
  IN UINTN                SectionInstance,
  IN EFI_PEI_FILE_HANDLE  FileHandle,
  OUT VOID                **SectionData,
  OUT UINT32              *AuthenticationStatus
  )
{
  CONST EFI_PEI_SERVICES  **PeiServices = FetchPeiServicesPointer ();

  return (*PeiServices)->FindSectionData3 (PeiServices, SectionType, SectionInstance, FileHandle, SectionData,
                                           AuthenticationStatus);
}
