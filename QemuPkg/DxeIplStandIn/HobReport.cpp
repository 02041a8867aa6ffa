/** @file
  The HOB list decoded on the debug port, one line a HOB, with the
  status-code log of the memory status-code handler written out record by
  record.  The walk trusts no length: every HOB must lie inside the list
  the PHIT describes.
**/

#include "DxeIplStandIn.h"

#include <Guid/MemoryStatusCodeRecord.h>
#include <Guid/StatusCodeHandlerTable.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>

namespace {

// Prints a HOB list and judges whether it is well formed. ReportHobList checks the PHIT, takes the
// end of the list from it and steps from HOB to HOB by length, handing each one to ReportHob
// before moving on. ReportHob prints by type and passes allocations and GUID HOBs to their own
// helpers. A structural fault ends the walk through Malformed, so the lines printed before it show
// how far the list was readable. Odd content inside a status-code log is only noted and does not
// make the list malformed.
constexpr const CHAR8  *kResourceTypeNames[] = {
  "system memory", "memory-mapped I/O", "I/O", "firmware device", "memory-mapped I/O port", "reserved memory",
  "reserved I/O"
};

// Both name tables are indexed by the numeric type, so their order must follow the enumeration. A
// value past the end prints as "unknown type": here that is 11 and above, for resources 7 and
// above.
constexpr const CHAR8  *kMemoryTypeNames[] = {
  "reserved", "loader code", "loader data", "boot-services code", "boot-services data", "runtime-services code",
  "runtime-services data", "conventional", "unusable", "ACPI reclaim", "ACPI NVS"
};

// Returns FALSE in every case, so a check in ReportHobList can log its fault and leave in one
// statement.
BOOLEAN
Malformed (
  IN CONST CHAR8  *What,
  IN UINTN        Address
  )
{
  DEBUG ((DEBUG_ERROR, "  HOB list malformed at 0x%08x: %a\n", (UINT32)Address, What));
  return FALSE;
}

VOID
ReportStatusCodeLog (
  IN CONST UINT8  *Data,
  IN UINTN        Size
  )
{
  STATUS_CODE_LOG_HEADER  Header;
  UINTN                   Count;
  UINTN                   First;

  // Has to come first: the capacity check below subtracts the header size from Size, which would
  // wrap for a shorter block.
  if (Size < sizeof (Header)) {
    DEBUG ((DEBUG_INFO, "    status-code log too short\n"));
    return;
  }

  // Copied to a local, as the entries are below, so Data needs no particular alignment.
  CopyBytes (&Header, Data, sizeof (Header));
  // A zero capacity would divide by zero in the slot calculation, and the next slot must be a
  // valid index. The capacity is compared with the number of entries that fit, by division,
  // because multiplying a huge capacity by the entry size could overflow.
  if ((Header.RecordCapacity == 0) || (Header.NextRecord >= Header.RecordCapacity) ||
      (Header.RecordCapacity > (Size - sizeof (Header)) / sizeof (STATUS_CODE_LOG_ENTRY)))
  {
    DEBUG ((DEBUG_INFO, "    status-code log with a bad header: capacity %u, next %u\n", Header.RecordCapacity, (UINT32)Header.NextRecord));
    return;
  }

  //
  // Oldest first: from slot 0 until the log wraps, from the next slot to
  // be written after that.
  //
  Count = (Header.WrapCount == 0) ? Header.NextRecord : Header.RecordCapacity;
  // After a wrap the slot to be written next holds the oldest record, so reading starts there and
  // covers the full capacity.
  First = (Header.WrapCount == 0) ? 0 : Header.NextRecord;
  DEBUG ((DEBUG_INFO, "    status-code log: %u records, wrapped %u times\n", (UINT32)Count, (UINT32)Header.WrapCount));
  for (UINTN Index = 0; Index < Count; Index++) {
    STATUS_CODE_LOG_ENTRY  Entry;

    // The remainder brings the index back to slot 0. With capacity 4 and next slot 1 after a wrap,
    // the slots are read as 1, 2, 3, 0.
    CopyBytes (&Entry, Data + sizeof (Header) + ((First + Index) % Header.RecordCapacity) * sizeof (Entry), sizeof (Entry));
    DEBUG ((DEBUG_INFO, "      status code type 0x%08x value 0x%08x instance %u\n", Entry.CodeType, Entry.Value, Entry.Instance));
  }
}

VOID
ReportGuidHob (
  IN CONST EFI_HOB_GUID_TYPE  *Hob
  )
{
  // The data follows the GUID header directly, and its size is what remains of the HOB's length,
  // including any padding that rounds it up to 8 bytes.
  CONST UINT8  *Data = (CONST UINT8 *)(Hob + 1);
  UINTN        Size  = Hob->Header.HobLength - sizeof (*Hob);

  DEBUG ((DEBUG_INFO, "  GUID HOB %g, %u bytes of data\n", &Hob->Name, (UINT32)Size));
  if (CompareGuid (&Hob->Name, &gMemoryStatusCodeRecordGuid)) {
    ReportStatusCodeLog (Data, Size);
  } else if (CompareGuid (&Hob->Name, &gStatusCodeHandlerTableHobGuid) && (Size >= sizeof (UINTN))) {
    // Only the leading count is read; the size test in the condition above makes sure it is there.
    UINTN  Entries;

    CopyBytes (&Entries, Data, sizeof (Entries));
    DEBUG ((DEBUG_INFO, "    status-code handler table: %u slots used\n", (UINT32)Entries));
  }
}

VOID
ReportAllocation (
  IN CONST EFI_HOB_MEMORY_ALLOCATION  *Hob
  )
{
  CONST EFI_HOB_MEMORY_ALLOCATION_HEADER  *Allocation = &Hob->AllocDescriptor;
  CONST CHAR8                             *Name       = "";

  // The GUID tells what the memory is for, apart from its type. With any other GUID the suffix
  // stays empty.
  if (CompareGuid (&Allocation->Name, &gEfiHobMemoryAllocStackGuid)) {
    Name = ", the stack";
  } else if (CompareGuid (&Allocation->Name, &gEfiHobMemoryAllocModuleGuid)) {
    Name = ", a module";
  }

  // The end address is inclusive: base 0x1000 with length 0x1000 prints as 0x1000-0x1fff. The cast
  // to UINT32 turns a negative enumeration value into a large one, which then fails the range
  // check.
  DEBUG ((
    DEBUG_INFO,
    "  memory allocation 0x%lx-0x%lx, %a%a\n",
    Allocation->MemoryBaseAddress,
    Allocation->MemoryBaseAddress + Allocation->MemoryLength - 1,
    ((UINT32)Allocation->MemoryType < ARRAY_SIZE (kMemoryTypeNames)) ? kMemoryTypeNames[Allocation->MemoryType] : "unknown type",
    Name
    ));
}

// One HOB whose header and length were found sound.
VOID
ReportHob (
  IN EFI_PEI_HOB_POINTERS  Hob
  )
{
  switch (Hob.Header->HobType) {
    case EFI_HOB_TYPE_HANDOFF:
      DEBUG ((
        DEBUG_INFO,
        "  PHIT: version %u, boot mode 0x%x, memory 0x%lx-0x%lx, free 0x%lx-0x%lx, end of list 0x%lx\n",
        Hob.HandoffInformationTable->Version,
        Hob.HandoffInformationTable->BootMode,
        Hob.HandoffInformationTable->EfiMemoryBottom,
        Hob.HandoffInformationTable->EfiMemoryTop,
        Hob.HandoffInformationTable->EfiFreeMemoryBottom,
        Hob.HandoffInformationTable->EfiFreeMemoryTop,
        Hob.HandoffInformationTable->EfiEndOfHobList
        ));
      break;
    case EFI_HOB_TYPE_MEMORY_ALLOCATION:
      ReportAllocation (Hob.MemoryAllocation);
      break;
    case EFI_HOB_TYPE_RESOURCE_DESCRIPTOR:
      DEBUG ((
        DEBUG_INFO,
        "  resource 0x%lx-0x%lx, %a, attributes 0x%x\n",
        Hob.ResourceDescriptor->PhysicalStart,
        Hob.ResourceDescriptor->PhysicalStart + Hob.ResourceDescriptor->ResourceLength - 1,
        (Hob.ResourceDescriptor->ResourceType < ARRAY_SIZE (kResourceTypeNames)) ? kResourceTypeNames[Hob.ResourceDescriptor->ResourceType] : "unknown type",
        Hob.ResourceDescriptor->ResourceAttribute
        ));
      break;
    case EFI_HOB_TYPE_GUID_EXTENSION:
      ReportGuidHob (Hob.Guid);
      break;
    case EFI_HOB_TYPE_FV:
      DEBUG ((DEBUG_INFO, "  firmware volume 0x%lx, 0x%lx bytes\n", Hob.FirmwareVolume->BaseAddress, Hob.FirmwareVolume->Length));
      break;
    case EFI_HOB_TYPE_FV2:
      DEBUG ((
        DEBUG_INFO,
        "  firmware volume 0x%lx, 0x%lx bytes, from file %g of volume %g\n",
        Hob.FirmwareVolume2->BaseAddress,
        Hob.FirmwareVolume2->Length,
        &Hob.FirmwareVolume2->FileName,
        &Hob.FirmwareVolume2->FvName
        ));
      break;
    case EFI_HOB_TYPE_FV3:
      DEBUG ((
        DEBUG_INFO,
        "  firmware volume 0x%lx, 0x%lx bytes, authentication 0x%x%a\n",
        Hob.FirmwareVolume3->BaseAddress,
        Hob.FirmwareVolume3->Length,
        Hob.FirmwareVolume3->AuthenticationStatus,
        Hob.FirmwareVolume3->ExtractedFv ? ", extracted" : ""
        ));
      break;
    case EFI_HOB_TYPE_MEMORY_POOL:
      // Gives the bytes after the generic header, unlike the unused and unknown types below, which
      // print the whole length.
      DEBUG ((DEBUG_INFO, "  memory pool, %u bytes\n", (UINT32)(Hob.Header->HobLength - sizeof (EFI_HOB_GENERIC_HEADER))));
      break;
    case EFI_HOB_TYPE_UNUSED:
      DEBUG ((DEBUG_INFO, "  unused, %u bytes\n", (UINT32)Hob.Header->HobLength));
      break;
    // An unknown type is no fault. Its length is enough for the walk to step over it.
    default:
      DEBUG ((DEBUG_INFO, "  HOB of type 0x%x, %u bytes\n", (UINT32)Hob.Header->HobType, (UINT32)Hob.Header->HobLength));
      break;
  }
}

} // namespace

BOOLEAN
ReportHobList (
  IN CONST VOID  *HobList
  )
{
  EFI_PEI_HOB_POINTERS  Hob;
  UINTN                 End;
  UINTN                 Count = 0;

  Hob.Raw = (UINT8 *)HobList;
  DEBUG ((DEBUG_INFO, "HOB list at 0x%08x:\n", (UINT32)(UINTN)Hob.Raw));
  // The null test must stay first, since the other two read through the pointer.
  if ((Hob.Raw == NULL) || (Hob.Header->HobType != EFI_HOB_TYPE_HANDOFF) ||
      (Hob.Header->HobLength != sizeof (EFI_HOB_HANDOFF_INFO_TABLE)))
  {
    return Malformed ("the list does not start with a PHIT", (UINTN)Hob.Raw);
  }

  //
  // Pointers are 32 bits wide here.
  //
  if ((Hob.HandoffInformationTable->EfiEndOfHobList > MAX_UINT32 - sizeof (EFI_HOB_GENERIC_HEADER)) ||
      (Hob.HandoffInformationTable->EfiEndOfHobList < (UINTN)Hob.Raw + sizeof (EFI_HOB_HANDOFF_INFO_TABLE)))
  {
    // The upper bound leaves room for the end-of-list header below 4 GB, so the address can be
    // narrowed to UINTN and the header read without wrapping. The lower bound puts the end behind
    // the PHIT.
    return Malformed ("the PHIT's end of the list lies outside it", (UINTN)Hob.Raw);
  }

  // This is the address of the end-of-list HOB itself, so the loop covers everything before it.
  End = (UINTN)Hob.HandoffInformationTable->EfiEndOfHobList;
  while ((UINTN)Hob.Raw < End) {
    UINT16  Length;

    if (End - (UINTN)Hob.Raw < sizeof (EFI_HOB_GENERIC_HEADER)) {
      return Malformed ("a HOB header runs past the end of the list", (UINTN)Hob.Raw);
    }

    Length = Hob.Header->HobLength;
    // A length of 0 would keep the walk on the same HOB forever, and 12 would leave the next one
    // misaligned. The last test compares with the bytes left, so the walk can reach End but never
    // pass it.
    if ((Length < sizeof (EFI_HOB_GENERIC_HEADER)) || ((Length % 8) != 0) || (Length > End - (UINTN)Hob.Raw)) {
      return Malformed ("a HOB length is too short, not a multiple of 8 or runs past the end of the list", (UINTN)Hob.Raw);
    }

    // Count is still 0 at the PHIT that opens the list, which exempts it from the ban on handoff
    // HOBs.
    if ((Hob.Header->HobType == EFI_HOB_TYPE_END_OF_HOB_LIST) || ((Count != 0) && (Hob.Header->HobType == EFI_HOB_TYPE_HANDOFF))) {
      return Malformed ("an end or a second PHIT inside the list", (UINTN)Hob.Raw);
    }

    ReportHob (Hob);
    Count++;
    Hob.Raw += Length;
  }

  // The loop leaves the pointer exactly at End, so this reads the HOB the PHIT promised.
  if ((Hob.Header->HobType != EFI_HOB_TYPE_END_OF_HOB_LIST) || (Hob.Header->HobLength != sizeof (EFI_HOB_GENERIC_HEADER))) {
    return Malformed ("no end-of-list HOB where the PHIT says", (UINTN)Hob.Raw);
  }

  // Neither figure includes the end-of-list HOB. A 56-byte PHIT followed by one 24-byte HOB gives
  // 2 HOBs and 80 bytes.
  DEBUG ((DEBUG_INFO, "  end of the HOB list: %u HOBs, %u bytes\n", (UINT32)Count, (UINT32)(End - (UINTN)HobList)));
  return TRUE;
}
