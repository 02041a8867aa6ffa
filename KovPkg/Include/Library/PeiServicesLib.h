/** @file
  Thin wrappers over the early phase's services: each fetches the services
  pointer anew (so a module keeps working after the foundation moves it) and
  returns the service's status unchanged.
**/

#ifndef KOV_PEI_SERVICES_LIB_H_
#define KOV_PEI_SERVICES_LIB_H_

#include <PiPei.h>

EFI_STATUS
CallInstallPpi (
  IN CONST EFI_PEI_PPI_DESCRIPTOR  *PpiList
  );

EFI_STATUS
CallReInstallPpi (
  IN CONST EFI_PEI_PPI_DESCRIPTOR  *OldPpi,
  IN CONST EFI_PEI_PPI_DESCRIPTOR  *NewPpi
  );

EFI_STATUS
CallLocatePpi (
  IN CONST EFI_GUID              *Guid,
  IN UINTN                       Instance,
  IN OUT EFI_PEI_PPI_DESCRIPTOR  **PpiDescriptor OPTIONAL,
  IN OUT VOID                    **Ppi
  );

EFI_STATUS
CallNotifyPpi (
  IN CONST EFI_PEI_NOTIFY_DESCRIPTOR  *NotifyList
  );

EFI_STATUS
CallAllocatePages (
  IN EFI_MEMORY_TYPE        MemoryType,
  IN UINTN                  Pages,
  OUT EFI_PHYSICAL_ADDRESS  *Memory
  );

EFI_STATUS
CallFindSectionData3 (
  IN EFI_SECTION_TYPE     SectionType,
  IN UINTN                SectionInstance,
  IN EFI_PEI_FILE_HANDLE  FileHandle,
  OUT VOID                **SectionData,
  OUT UINT32              *AuthenticationStatus
  );

/// Announces a firmware volume by installing a fresh FV info PPI (Plain) or
/// FV info2 PPI carrying AuthenticationStatus; failures are assertions.
VOID
PublishFvInfo (
  IN BOOLEAN         Plain,
  IN CONST EFI_GUID  *FvFormat,
  IN CONST VOID      *FvInfo,
  IN UINT32          FvInfoSize,
  IN CONST EFI_GUID  *ParentFvName OPTIONAL,
  IN CONST EFI_GUID  *ParentFileName OPTIONAL,
  IN UINT32          AuthenticationStatus
  );

#endif // KOV_PEI_SERVICES_LIB_H_
