/** @file
  The tables an image receives: the system table with its configuration
  table, the runtime services copy, the HOB list and the DXE services
  table.
**/

#include "BootServicesInternal.h"

#include <Guid/DxeServices.h>
#include <Guid/HobList.h>

namespace Kov::Host {

namespace {

//
// The processor the HOB list describes: what a virtual machine of ours
// reports (physical address bits, I/O port address bits).
//
constexpr UINT8  kHobMemorySpaceBits = 40;
constexpr UINT8  kHobIoSpaceBits     = 16;

// The first three attributes describe memory that is present, initialized and tested, thus ready
// for use; the others name the cache types it can be given.
constexpr EFI_RESOURCE_ATTRIBUTE_TYPE  kArenaResourceAttributes =
  EFI_RESOURCE_ATTRIBUTE_PRESENT | EFI_RESOURCE_ATTRIBUTE_INITIALIZED | EFI_RESOURCE_ATTRIBUTE_TESTED |
  EFI_RESOURCE_ATTRIBUTE_UNCACHEABLE | EFI_RESOURCE_ATTRIBUTE_WRITE_COMBINEABLE |
  EFI_RESOURCE_ATTRIBUTE_WRITE_THROUGH_CACHEABLE | EFI_RESOURCE_ATTRIBUTE_WRITE_BACK_CACHEABLE;

//
// The whole list the platform hands over, in the order the records lie.
//
struct HOST_HOB_LIST {
  EFI_HOB_HANDOFF_INFO_TABLE     Handoff;
  EFI_HOB_RESOURCE_DESCRIPTOR    Memory;
  EFI_HOB_CPU                    Cpu;
  EFI_HOB_GENERIC_HEADER         End;
};

// A reader steps from one HOB to the next by the length in its header. Padding between two members
// would make it land in the gap and take that for a header, so the sum of the sizes must equal the
// size of the whole.
static_assert (sizeof (HOST_HOB_LIST) == sizeof (EFI_HOB_HANDOFF_INFO_TABLE) + sizeof (EFI_HOB_RESOURCE_DESCRIPTOR) +
               sizeof (EFI_HOB_CPU) + sizeof (EFI_HOB_GENERIC_HEADER), "the HOBs lie back to back");

// The length comes from the HOB type and the type number from the caller, so the two must be
// chosen to match. For the end record the length is that of the bare header, 8 bytes.
template <typename HOB>
EFI_HOB_GENERIC_HEADER
HobHeader (
  UINT16  Type
  )
{
  static_assert (sizeof (HOB) % 8 == 0, "a HOB's length is a multiple of 8");
  return { Type, static_cast<UINT16> (sizeof (HOB)), 0 };
}

// HeaderSize spans the whole table, not just its header, because the CRC is computed over that
// many bytes. The CRC stays 0 here; it is the caller's part to update it once the remaining fields
// are written.
template <typename TABLE>
VOID
InitializeHeader (
  TABLE   &Table,
  UINT64  Signature,
  UINT32  Revision
  )
{
  Table.Hdr.Signature  = Signature;
  Table.Hdr.Revision   = Revision;
  Table.Hdr.HeaderSize = sizeof (TABLE);
  Table.Hdr.CRC32      = 0;
  Table.Hdr.Reserved   = 0;
}

//
// The DXE services: nothing to dispatch, and no coherency-domain map of
// its own (the memory map of the boot services describes the arena).
//
template <typename FUNCTION>
struct UnsupportedService;

// Matching on the service's function pointer type gives each stub the parameters and calling
// convention of the member it stands in, so no cast is needed. The arguments are ignored.
template <typename... ARGS>
struct UnsupportedService<EFI_STATUS (EFIAPI *)(ARGS...)> {
  static EFI_STATUS EFIAPI
  Call (
    ARGS...
    )
  {
    return EFI_UNSUPPORTED;
  }
};

// EFI_NOT_FOUND tells the caller that no driver was dispatched, which is an ordinary outcome,
// unlike the EFI_UNSUPPORTED of the stubs.
EFI_STATUS EFIAPI
DispatchService (
  VOID
  )
{
  return EFI_NOT_FOUND;
}

VOID
FillDxeServices (
  DXE_SERVICES  &Table
  )
{
  InitializeHeader (Table, DXE_SERVICES_SIGNATURE, DXE_SERVICES_REVISION);
  Table.AddMemorySpace             = UnsupportedService<EFI_ADD_MEMORY_SPACE>::Call;
  Table.AllocateMemorySpace        = UnsupportedService<EFI_ALLOCATE_MEMORY_SPACE>::Call;
  Table.FreeMemorySpace            = UnsupportedService<EFI_FREE_MEMORY_SPACE>::Call;
  Table.RemoveMemorySpace          = UnsupportedService<EFI_REMOVE_MEMORY_SPACE>::Call;
  Table.GetMemorySpaceDescriptor   = UnsupportedService<EFI_GET_MEMORY_SPACE_DESCRIPTOR>::Call;
  Table.SetMemorySpaceAttributes   = UnsupportedService<EFI_SET_MEMORY_SPACE_ATTRIBUTES>::Call;
  Table.GetMemorySpaceMap          = UnsupportedService<EFI_GET_MEMORY_SPACE_MAP>::Call;
  Table.AddIoSpace                 = UnsupportedService<EFI_ADD_IO_SPACE>::Call;
  Table.AllocateIoSpace            = UnsupportedService<EFI_ALLOCATE_IO_SPACE>::Call;
  Table.FreeIoSpace                = UnsupportedService<EFI_FREE_IO_SPACE>::Call;
  Table.RemoveIoSpace              = UnsupportedService<EFI_REMOVE_IO_SPACE>::Call;
  Table.GetIoSpaceDescriptor       = UnsupportedService<EFI_GET_IO_SPACE_DESCRIPTOR>::Call;
  Table.GetIoSpaceMap              = UnsupportedService<EFI_GET_IO_SPACE_MAP>::Call;
  Table.Dispatch                   = DispatchService;
  Table.Schedule                   = UnsupportedService<EFI_SCHEDULE>::Call;
  Table.Trust                      = UnsupportedService<EFI_TRUST>::Call;
  Table.ProcessFirmwareVolume      = UnsupportedService<EFI_PROCESS_FIRMWARE_VOLUME>::Call;
  Table.SetMemorySpaceCapabilities = UnsupportedService<EFI_SET_MEMORY_SPACE_CAPABILITIES>::Call;
  UpdateTableHeaderCrc (&Table.Hdr);
}

} // namespace

// The arena, the runtime and the event service must exist before this runs. The HOB list is built
// before the configuration table that refers to it, and the system table header is written before
// the first step that computes its CRC. The boot services table gets only its header here; its
// members and CRC come from FillBootServices.
EFI_STATUS
HostFirmware::BuildTables ()
{
  mSystemTable     = static_cast<EFI_SYSTEM_TABLE *> (PlatformAllocate (EfiRuntimeServicesData, sizeof (EFI_SYSTEM_TABLE)));
  mRuntimeServices = static_cast<EFI_RUNTIME_SERVICES *> (PlatformAllocate (EfiRuntimeServicesData,
                                                                            sizeof (EFI_RUNTIME_SERVICES)));
  mBootServices = static_cast<EFI_BOOT_SERVICES *> (PlatformAllocate (EfiBootServicesData, sizeof (EFI_BOOT_SERVICES)));
  mDxeServices  = static_cast<DXE_SERVICES *> (PlatformAllocate (EfiBootServicesData, sizeof (DXE_SERVICES)));
  if ((mSystemTable == nullptr) || (mRuntimeServices == nullptr) || (mBootServices == nullptr) ||
      (mDxeServices == nullptr))
  {
    return EFI_OUT_OF_RESOURCES;
  }

  // Zeroing the system table also sets up an empty configuration table, a null pointer with a
  // count of 0, from which InstallConfigurationTable starts. The runtime services table is not
  // cleared because the copy below overwrites all of it.
  std::memset (mSystemTable, 0, sizeof (*mSystemTable));
  std::memset (mBootServices, 0, sizeof (*mBootServices));
  std::memset (mDxeServices, 0, sizeof (*mDxeServices));

  //
  // The runtime services work wherever their table lies; the copy in the
  // arena needs its own CRC.
  //
  std::memcpy (mRuntimeServices, mRuntime->Table (), sizeof (*mRuntimeServices));
  UpdateTableHeaderCrc (&mRuntimeServices->Hdr);

  InitializeHeader (*mBootServices, EFI_BOOT_SERVICES_SIGNATURE, EFI_BOOT_SERVICES_REVISION);
  FillDxeServices (*mDxeServices);

  EFI_STATUS  Status = BuildHobList ();
  if (EFI_ERROR (Status)) {
    return Status;
  }

  InitializeHeader (*mSystemTable, EFI_SYSTEM_TABLE_SIGNATURE, EFI_SYSTEM_TABLE_REVISION);
  mSystemTable->RuntimeServices  = mRuntimeServices;
  mSystemTable->BootServices     = mBootServices;
  mSystemTable->FirmwareRevision = mOptions.FirmwareRevision;
  // SetFirmwareVendor returns no status. On this first call a failure shows as mVendor still being
  // null; on later calls the previous text would remain and hide it.
  SetFirmwareVendor (mOptions.FirmwareVendor);
  if (mVendor == nullptr) {
    return EFI_OUT_OF_RESOURCES;
  }

  Status = InstallConfigurationTable (&gEfiHobListGuid, mHobList);
  if (!EFI_ERROR (Status)) {
    Status = InstallConfigurationTable (&gEfiDxeServicesTableGuid, mDxeServices);
  }

  return Status;
}

// The list is written in place in one allocation, and mHobList is set only once it is complete.
// The addresses recorded in it come from the arena, so the arena's range must be final by now.
EFI_STATUS
HostFirmware::BuildHobList ()
{
  auto  *List = static_cast<HOST_HOB_LIST *> (PlatformAllocate (EfiBootServicesData, sizeof (HOST_HOB_LIST)));

  if (List == nullptr) {
    return EFI_OUT_OF_RESOURCES;
  }

  std::memset (List, 0, sizeof (*List));

  //
  // The list is all the early phase would have left: its free memory ends
  // where the list does.
  //
  EFI_PHYSICAL_ADDRESS  EndOfList = ArenaAddress (&List->End);

  List->Handoff.Header              = HobHeader<EFI_HOB_HANDOFF_INFO_TABLE> (EFI_HOB_TYPE_HANDOFF);
  List->Handoff.Version             = EFI_HOB_HANDOFF_TABLE_VERSION;
  List->Handoff.BootMode            = BOOT_WITH_FULL_CONFIGURATION;
  List->Handoff.EfiMemoryTop        = mArena->End ();
  List->Handoff.EfiMemoryBottom     = mArena->Base ();
  // Top and bottom of the free memory are the same address, which means zero free bytes. The three
  // records before the end record take 56 + 48 + 16 = 120 bytes, so EndOfList is 120 bytes into
  // the list and both limits are at 128, just past the 8-byte end record.
  List->Handoff.EfiFreeMemoryTop    = EndOfList + sizeof (EFI_HOB_GENERIC_HEADER);
  List->Handoff.EfiFreeMemoryBottom = EndOfList + sizeof (EFI_HOB_GENERIC_HEADER);
  List->Handoff.EfiEndOfHobList     = EndOfList;

  List->Memory.Header            = HobHeader<EFI_HOB_RESOURCE_DESCRIPTOR> (EFI_HOB_TYPE_RESOURCE_DESCRIPTOR);
  List->Memory.ResourceType      = EFI_RESOURCE_SYSTEM_MEMORY;
  List->Memory.ResourceAttribute = kArenaResourceAttributes;
  List->Memory.PhysicalStart     = mArena->Base ();
  List->Memory.ResourceLength    = mArena->Size ();

  List->Cpu.Header            = HobHeader<EFI_HOB_CPU> (EFI_HOB_TYPE_CPU);
  List->Cpu.SizeOfMemorySpace = kHobMemorySpaceBits;
  List->Cpu.SizeOfIoSpace     = kHobIoSpaceBits;

  List->End = HobHeader<EFI_HOB_GENERIC_HEADER> (EFI_HOB_TYPE_END_OF_HOB_LIST);
  mHobList  = List;
  return EFI_SUCCESS;
}

VOID
HostFirmware::UpdateSystemTableCrc ()
{
  UpdateTableHeaderCrc (&mSystemTable->Hdr);
}

// The text is cut to kMaxFirmwareVendorLength characters, not counting the terminator. If no
// memory is left, the previous vendor text stays in force.
VOID
HostFirmware::SetFirmwareVendor (
  std::u16string_view  Vendor
  )
{
  if (Vendor.size () > kMaxFirmwareVendorLength) {
    Vendor = Vendor.substr (0, kMaxFirmwareVendorLength);
  }

  auto  *Copy = static_cast<CHAR16 *> (PlatformAllocate (EfiRuntimeServicesData, (Vendor.size () + 1) * sizeof (CHAR16)));
  if (Copy == nullptr) {
    Tell ("the firmware vendor text cannot be stored: the arena is full");
    return;
  }

  // The old text is freed only after the copy, so Vendor may be a view of the text it replaces.
  // The size is taken from the view, which need not be terminated; the terminator is added here.
  std::memcpy (Copy, Vendor.data (), Vendor.size () * sizeof (CHAR16));
  Copy[Vendor.size ()] = u'\0';
  PlatformFree (mVendor);
  mVendor                      = Copy;
  mSystemTable->FirmwareVendor = Copy;
  UpdateSystemTableCrc ();
}

VOID
HostFirmware::SetFirmwareRevision (
  UINT32  Revision
  )
{
  mSystemTable->FirmwareRevision = Revision;
  UpdateSystemTableCrc ();
}

// All six console fields are replaced together, so a caller that wants to change one must supply
// the current values of the others. The CRC is updated once, after the last of them.
VOID
HostFirmware::SetConsoles (
  const HOST_CONSOLE_FIELDS  &Consoles
  )
{
  mSystemTable->ConsoleInHandle     = Consoles.ConsoleInHandle;
  mSystemTable->ConIn               = Consoles.ConIn;
  mSystemTable->ConsoleOutHandle    = Consoles.ConsoleOutHandle;
  mSystemTable->ConOut              = Consoles.ConOut;
  mSystemTable->StandardErrorHandle = Consoles.StandardErrorHandle;
  mSystemTable->StdErr              = Consoles.StdErr;
  UpdateSystemTableCrc ();
}

// One call covers four cases: a null Table removes the entry of the GUID, or fails if there is
// none; otherwise an existing entry is replaced, or a new one is appended. As the search comes
// before any append, a GUID appears at most once. The tables pointed to remain the caller's: none
// is copied or freed here.
EFI_STATUS
HostFirmware::InstallConfigurationTable (
  IN CONST EFI_GUID  *Guid,
  IN VOID            *Table
  )
{
  if (Guid == nullptr) {
    return EFI_INVALID_PARAMETER;
  }

  EFI_CONFIGURATION_TABLE  *Entries = mSystemTable->ConfigurationTable;
  UINTN                    Count    = mSystemTable->NumberOfTableEntries;
  UINTN                    Index    = 0;

  while ((Index < Count) && (std::memcmp (&Entries[Index].VendorGuid, Guid, sizeof (EFI_GUID)) != 0)) {
    Index++;
  }

  if (Table == nullptr) {
    if (Index == Count) {
      return EFI_NOT_FOUND;
    }

    // The later entries close the gap and keep their order. With four entries and Index 1, 4 - 1 -
    // 1 = 2 entries move down, from slots 2 and 3 to 1 and 2; removing the last one moves nothing.
    // The block keeps its size, and the next append allocates a new one anyway.
    std::memmove (&Entries[Index], &Entries[Index + 1], (Count - Index - 1) * sizeof (*Entries));
    mSystemTable->NumberOfTableEntries = Count - 1;
  } else if (Index < Count) {
    Entries[Index].VendorTable = Table;
  } else {
    //
    // A new entry moves the table to a larger block and frees the old one:
    // images read the table through the system table each time, never
    // through a pointer kept from before.
    //
    auto  *Grown = static_cast<EFI_CONFIGURATION_TABLE *> (PlatformAllocate (EfiRuntimeServicesData,
                                                                            (Count + 1) * sizeof (*Entries)));
    // Nothing has been changed yet, so the old table stays valid and its CRC still holds.
    if (Grown == nullptr) {
      return EFI_OUT_OF_RESOURCES;
    }

    // On the very first installation Entries is null, and memcpy may not be given a null pointer
    // even for zero bytes.
    if (Count != 0) {
      std::memcpy (Grown, Entries, Count * sizeof (*Entries));
    }

    std::memcpy (&Grown[Count].VendorGuid, Guid, sizeof (EFI_GUID));
    Grown[Count].VendorTable           = Table;
    mSystemTable->ConfigurationTable   = Grown;
    mSystemTable->NumberOfTableEntries = Count + 1;
    // The old block goes last, when the system table already points to the new one.
    PlatformFree (Entries);
  }

  // Removal, replacement and addition all arrive here. The CRC is settled before the event group
  // is signalled, so that a notification function finds a consistent system table.
  UpdateSystemTableCrc ();

  //
  // Whoever waits for the table hears of it through the event group named
  // by its GUID.
  //
  mEvents->SignalEventGroup (*Guid);
  return EFI_SUCCESS;
}

} // namespace Kov::Host
