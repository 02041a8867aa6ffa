/** @file
  Walking and growing the HOB list through the services table.
**/

#include <Library/HobLib.h>

#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/PeiServicesTablePointerLib.h>

// Searches the HOB list and adds entries to it, reaching both the list and the creation service
// through the services table. NextHobOfType is the core: it steps from header to header by
// HobLength, and the other searches build on it. It may return the very HOB it was started on, so
// a caller that wants the following one must first step over the current one. New entries come
// from HobCreate, and the builders then fill in the fields behind the header.
VOID *
HobListStart (
  VOID
  )
{
  CONST EFI_PEI_SERVICES  **PeiServices = FetchPeiServicesPointer ();
  VOID                    *HobList      = NULL;
  EFI_STATUS              Status;

  Status = (*PeiServices)->GetHobList (PeiServices, &HobList);
  ASSERT_EFI_ERROR (Status);
  ASSERT (HobList != NULL);
  return HobList;
}

VOID *
NextHobOfType (
  IN UINT16      Type,
  IN CONST VOID  *HobStart
  )
{
  EFI_PEI_HOB_POINTERS  Hob;

  ASSERT (HobStart != NULL);
  // Still needed after the assertion, which may be compiled out or stepped past in a debugger.
  if (HobStart == NULL) {
    return NULL;
  }

  Hob.Raw = (UINT8 *)HobStart;
  while (Hob.Header->HobType != EFI_HOB_TYPE_END_OF_HOB_LIST) {
    if (Hob.Header->HobType == Type) {
      return Hob.Raw;
    }

    //
    // A HOB shorter than its header would keep the walk in place for ever
    // (or inside the header); such a list is broken and ends here.
    //
    if (Hob.Header->HobLength < sizeof (EFI_HOB_GENERIC_HEADER)) {
      return NULL;
    }

    Hob.Raw += Hob.Header->HobLength;
  }

  return NULL;
}

VOID *
FirstHobOfType (
  IN UINT16  Type
  )
{
  return NextHobOfType (Type, HobListStart ());
}

// Returns the HOB's header, not the data behind its name. The search includes HobStart itself, so
// to continue after a hit the caller passes the address just past it.
VOID *
FindNextNamedHob (
  IN CONST EFI_GUID  *Guid,
  IN CONST VOID      *HobStart
  )
{
  EFI_PEI_HOB_POINTERS  Hob;

  Hob.Raw = (UINT8 *)HobStart;
  while ((Hob.Raw = (UINT8 *)NextHobOfType (EFI_HOB_TYPE_GUID_EXTENSION, Hob.Raw)) != NULL) {
    if (CompareGuid (Guid, &Hob.Guid->Name)) {
      return Hob.Raw;
    }

    // Without this step NextHobOfType would return the same mismatched HOB for ever.
    Hob.Raw += Hob.Header->HobLength;
  }

  return NULL;
}

VOID *
HobCreate (
  IN UINT16  Type,
  IN UINT16  Length
  )
{
  CONST EFI_PEI_SERVICES  **PeiServices = FetchPeiServicesPointer ();
  VOID                    *Hob          = NULL;
  EFI_STATUS              Status;

  Status = (*PeiServices)->CreateHob (PeiServices, Type, Length, &Hob);
  if (EFI_ERROR (Status)) {
    // Discards anything a failed call may have left behind, so callers need to test only for null.
    Hob = NULL;
  }

  ASSERT (Hob != NULL);
  return Hob;
}

// Turns an unused HOB of the right size back into an allocation record if there is one, and
// creates a new HOB only otherwise.
VOID
RecordAllocationHob (
  IN EFI_PHYSICAL_ADDRESS  BaseAddress,
  IN UINT64                Length,
  IN EFI_MEMORY_TYPE       MemoryType
  )
{
  EFI_PEI_HOB_POINTERS  Hob;

  Hob.Raw = (UINT8 *)HobListStart ();
  while ((Hob.Raw = (UINT8 *)NextHobOfType (EFI_HOB_TYPE_UNUSED, Hob.Raw)) != NULL) {
    // The size must match exactly, because HobLength stays as it is and later walks step by it.
    if (Hob.Header->HobLength == sizeof (EFI_HOB_MEMORY_ALLOCATION)) {
      Hob.Header->HobType = EFI_HOB_TYPE_MEMORY_ALLOCATION;
      break;
    }

    Hob.Raw += Hob.Header->HobLength;
  }

  // Null means the search ran out; after the break Hob.Raw still points at the reused entry.
  if (Hob.Raw == NULL) {
    // Both values must be whole 4 KB pages: 0x5000 & 0xFFF is 0, while 0x5800 & 0xFFF leaves 0x800
    // and fails.
    ASSERT (((BaseAddress & (0x00001000 - 1)) == 0) && ((Length & (0x00001000 - 1)) == 0));
    Hob.Raw = (UINT8 *)HobCreate (EFI_HOB_TYPE_MEMORY_ALLOCATION, sizeof (EFI_HOB_MEMORY_ALLOCATION));
    if (Hob.Raw == NULL) {
      return;
    }
  }

  // A reused entry still holds its former contents, so the name and the reserved bytes are cleared
  // explicitly.
  ZeroBytes (&Hob.MemoryAllocation->AllocDescriptor.Name, sizeof (EFI_GUID));
  Hob.MemoryAllocation->AllocDescriptor.MemoryBaseAddress = BaseAddress;
  Hob.MemoryAllocation->AllocDescriptor.MemoryLength      = Length;
  Hob.MemoryAllocation->AllocDescriptor.MemoryType        = MemoryType;
  ZeroBytes (Hob.MemoryAllocation->AllocDescriptor.Reserved, sizeof (Hob.MemoryAllocation->AllocDescriptor.Reserved));
}

// The stack record has the same HOB type as any other allocation; only the GUID in its Name field
// tells it apart.
VOID
BuildStackHob (
  IN EFI_PHYSICAL_ADDRESS  BaseAddress,
  IN UINT64                Length
  )
{
  EFI_PEI_HOB_POINTERS  Hob;

  ASSERT (((BaseAddress & (0x00001000 - 1)) == 0) && ((Length & (0x00001000 - 1)) == 0));
  Hob.Raw = (UINT8 *)HobCreate (EFI_HOB_TYPE_MEMORY_ALLOCATION, sizeof (EFI_HOB_MEMORY_ALLOCATION_STACK));
  if (Hob.Raw == NULL) {
    return;
  }

  CopyBytes (&Hob.MemoryAllocationStack->AllocDescriptor.Name, &gEfiHobMemoryAllocStackGuid, sizeof (EFI_GUID));
  Hob.MemoryAllocationStack->AllocDescriptor.MemoryBaseAddress = BaseAddress;
  Hob.MemoryAllocationStack->AllocDescriptor.MemoryLength      = Length;
  Hob.MemoryAllocationStack->AllocDescriptor.MemoryType        = EfiBootServicesData;
  ZeroBytes (Hob.MemoryAllocationStack->AllocDescriptor.Reserved,
             sizeof (Hob.MemoryAllocationStack->AllocDescriptor.Reserved));
}
