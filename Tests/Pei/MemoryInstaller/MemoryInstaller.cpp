/** @file
  A test module that gives the early phase its permanent memory: a fixed
  16 MiB at 16 MiB, which every QEMU machine the tests boot has.  It
  describes the range in a resource HOB, as a platform module would, and
  installs it, after which the foundation leaves temporary RAM.

  Before that it takes a page of temporary RAM and keeps there the notify
  descriptor (and its GUID) by which it waits for the memory-discovered
  PPI: the foundation must move the page to permanent memory and convert
  the descriptor's pointers, or the notification reports its page damaged
  or never comes.
**/

#include <PiPei.h>

#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Ppi/FoundationPpis.h>

namespace {

constexpr EFI_PHYSICAL_ADDRESS  kMemoryBase   = 0x01000000;
constexpr UINT64                kMemoryLength = 0x01000000;

constexpr EFI_RESOURCE_ATTRIBUTE_TYPE  kMemoryAttributes =
  EFI_RESOURCE_ATTRIBUTE_PRESENT | EFI_RESOURCE_ATTRIBUTE_INITIALIZED | EFI_RESOURCE_ATTRIBUTE_TESTED |
  EFI_RESOURCE_ATTRIBUTE_UNCACHEABLE | EFI_RESOURCE_ATTRIBUTE_WRITE_COMBINEABLE |
  EFI_RESOURCE_ATTRIBUTE_WRITE_THROUGH_CACHEABLE | EFI_RESOURCE_ATTRIBUTE_WRITE_BACK_CACHEABLE;

constexpr UINT32  kPageSignature = SIGNATURE_32 ('M', 'I', 'p', 'g');

struct MEMORY_INSTALLER_PAGE {
  EFI_PEI_NOTIFY_DESCRIPTOR    Notify;
  EFI_GUID                     Guid;
  UINT32                       Signature;
};

EFI_STATUS
EFIAPI
MemoryDiscovered (
  IN EFI_PEI_SERVICES           **PeiServices,
  IN EFI_PEI_NOTIFY_DESCRIPTOR  *NotifyDescriptor,
  IN VOID                       *Ppi
  )
{
  auto        *Page  = reinterpret_cast<MEMORY_INSTALLER_PAGE *>(NotifyDescriptor);
  const CHAR8 *State = "intact";

  (VOID)PeiServices;
  (VOID)Ppi;
  if (reinterpret_cast<UINTN>(Page) < kMemoryBase) {
    State = "NOT MOVED";
  } else if ((Page->Signature != kPageSignature) || (Page->Notify.Guid != &Page->Guid) ||
             !CompareGuid (&Page->Guid, &gEfiPeiMemoryDiscoveredPpiGuid))
  {
    State = "DAMAGED";
  }

  DEBUG ((DEBUG_INFO, "MemoryInstaller: memory discovered; its page from before memory at 0x%p, %a\n", Page, State));
  return EFI_SUCCESS;
}

// The page and the notification that waits in it.
EFI_STATUS
WaitInPrememoryPage (
  IN CONST EFI_PEI_SERVICES  **PeiServices
  )
{
  MEMORY_INSTALLER_PAGE  *Page;
  EFI_PHYSICAL_ADDRESS   Address;
  EFI_STATUS             Status;

  Status = (*PeiServices)->AllocatePages (PeiServices, EfiBootServicesData, 1, &Address);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  Page                  = reinterpret_cast<MEMORY_INSTALLER_PAGE *>(static_cast<UINTN>(Address));
  Page->Guid            = gEfiPeiMemoryDiscoveredPpiGuid;
  Page->Signature       = kPageSignature;
  Page->Notify.Flags    = EFI_PEI_PPI_DESCRIPTOR_NOTIFY_CALLBACK | EFI_PEI_PPI_DESCRIPTOR_TERMINATE_LIST;
  Page->Notify.Guid     = &Page->Guid;
  Page->Notify.Notify   = MemoryDiscovered;
  DEBUG ((DEBUG_INFO, "MemoryInstaller: waiting for memory in the page at 0x%p\n", Page));
  return (*PeiServices)->NotifyPpi (PeiServices, &Page->Notify);
}

} // namespace

extern "C"
EFI_STATUS
EFIAPI
_ModuleEntryPoint (
  IN EFI_PEI_FILE_HANDLE     FileHandle,
  IN CONST EFI_PEI_SERVICES  **PeiServices
  )
{
  EFI_HOB_RESOURCE_DESCRIPTOR  *Resource;
  EFI_STATUS                   Status;

  (VOID)FileHandle;
  Status = WaitInPrememoryPage (PeiServices);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  Status = (*PeiServices)->CreateHob (PeiServices, EFI_HOB_TYPE_RESOURCE_DESCRIPTOR, sizeof (*Resource), (VOID **)&Resource);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  Resource->Owner             = EFI_GUID {};
  Resource->ResourceType      = EFI_RESOURCE_SYSTEM_MEMORY;
  Resource->ResourceAttribute = kMemoryAttributes;
  Resource->PhysicalStart     = kMemoryBase;
  Resource->ResourceLength    = kMemoryLength;

  DEBUG ((DEBUG_INFO, "MemoryInstaller: permanent memory 0x%lx, 0x%lx bytes\n", kMemoryBase, kMemoryLength));
  return (*PeiServices)->InstallPeiMemory (PeiServices, kMemoryBase, kMemoryLength);
}
