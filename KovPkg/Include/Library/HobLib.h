/** @file
  The HOB list of the early phase: finding its start, walking it by type or
  GUID name, and adding HOBs through the services table.
**/

#ifndef KOV_HOB_LIB_H_
#define KOV_HOB_LIB_H_

#include <PiPei.h>

/// The PHIT, which starts the list; failure to get it is an assertion.
VOID *
HobListStart (
  VOID
  );

/// The first HOB of Type at or after HobStart, or null at the end of the list.
VOID *
NextHobOfType (
  IN UINT16      Type,
  IN CONST VOID  *HobStart
  );

/// The first HOB of Type in the list, or null.
VOID *
FirstHobOfType (
  IN UINT16  Type
  );

/// The next GUID-extension HOB at or after HobStart named Guid, or null.
VOID *
FindNextNamedHob (
  IN CONST EFI_GUID  *Guid,
  IN CONST VOID      *HobStart
  );

/// A new HOB of Type with Length bytes (rounded up to 8); failure is an assertion.
VOID *
HobCreate (
  IN UINT16  Type,
  IN UINT16  Length
  );

/// Records a memory-allocation HOB for [BaseAddress, BaseAddress + Length),
/// reusing an unused HOB of that size before it grows the list.
VOID
RecordAllocationHob (
  IN EFI_PHYSICAL_ADDRESS  BaseAddress,
  IN UINT64                Length,
  IN EFI_MEMORY_TYPE       MemoryType
  );

/// The memory-allocation HOB of a stack: boot-services data named by the
/// stack GUID.  Base and length are whole pages (assertions).
VOID
BuildStackHob (
  IN EFI_PHYSICAL_ADDRESS  BaseAddress,
  IN UINT64                Length
  );

/// Whether the volume at BaseAddress lies on the alignment its header asks
/// for (or asks for weak alignment); an unaligned one is reported.
BOOLEAN
FvAlignmentOk (
  IN EFI_PHYSICAL_ADDRESS  BaseAddress,
  IN UINT64                Length
  );

/// Firmware-volume HOBs; a volume that is not properly aligned is an assertion.
VOID
BuildFvHob (
  IN EFI_PHYSICAL_ADDRESS  BaseAddress,
  IN UINT64                Length
  );

VOID
BuildFv2Hob (
  IN EFI_PHYSICAL_ADDRESS  BaseAddress,
  IN UINT64                Length,
  IN CONST EFI_GUID        *FvName,
  IN CONST EFI_GUID        *FileName
  );

VOID
BuildFv3Hob (
  IN EFI_PHYSICAL_ADDRESS  BaseAddress,
  IN UINT64                Length,
  IN UINT32                AuthenticationStatus,
  IN BOOLEAN               ExtractedFv,
  IN CONST EFI_GUID        *FvName OPTIONAL,
  IN CONST EFI_GUID        *FileName OPTIONAL
  );

#endif // KOV_HOB_LIB_H_
