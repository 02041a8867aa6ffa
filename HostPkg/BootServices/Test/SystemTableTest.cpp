/** @file
  The tables an image receives: their headers and CRCs, which stay valid
  after every change the platform makes; the configuration table with the
  HOB list and the DXE services; the HOB list's records.
**/

#include "FirmwareFixture.h"

#include <Guid/DxeServices.h>
#include <Guid/HobList.h>

#include <cstring>
#include <functional>

namespace Kov::Host::Test {

namespace {

// Reads the system table and the tables it leads to, both as created and after changes made
// through HostFirmware or the boot services. FindTable scans the configuration table anew on each
// call, so it sees the latest install. The tests add, replace and remove an entry under
// kTestTableGuid, and one uses the same GUID as an event group. Each test has a fresh firmware, so
// entry counts start from the HOB list and the DXE services.
constexpr EFI_GUID  kTestTableGuid = {
  0x3F1C4A52, 0x9D0E, 0x4B7A, { 0x8E, 0x61, 0x2C, 0x55, 0x0A, 0x7D, 0x19, 0xE4 }
};

class SystemTableTest : public FirmwareFixture {
protected:
  // Returns null when no entry has the GUID. That is unambiguous here, because installing a null
  // table removes the entry.
  VOID *
  FindTable (
    const EFI_GUID  &Guid
    ) const
  {
    const EFI_SYSTEM_TABLE  *Table = Firmware->SystemTable ();

    for (UINTN Index = 0; Index < Table->NumberOfTableEntries; Index++) {
      // A GUID is 16 bytes without padding, so comparing the bytes compares the values.
      if (std::memcmp (&Table->ConfigurationTable[Index].VendorGuid, &Guid, sizeof (Guid)) == 0) {
        return Table->ConfigurationTable[Index].VendorTable;
      }
    }

    return nullptr;
  }
};

TEST_F (SystemTableTest, HeadersAreValidAndTheTablesLieInTheArena)
{
  EFI_SYSTEM_TABLE  *Table = Firmware->SystemTable ();

  EXPECT_EQ (Table->Hdr.Signature, EFI_SYSTEM_TABLE_SIGNATURE);
  // The major revision is in the upper half and the minor, times ten, in the lower: 2 and 70 give
  // 0x00020046, which is UEFI 2.7.
  EXPECT_EQ (Table->Hdr.Revision, (2U << 16) | 70U);
  EXPECT_EQ (Table->Hdr.HeaderSize, sizeof (EFI_SYSTEM_TABLE));
  EXPECT_EQ (std::u16string (Table->FirmwareVendor), u"VORL");
  EXPECT_EQ (Table->FirmwareRevision, kDefaultFirmwareRevision);

  const EFI_TABLE_HEADER  *Headers[] = {
    &Table->Hdr, &Table->BootServices->Hdr, &Table->RuntimeServices->Hdr, &Firmware->DxeServices ()->Hdr
  };
  for (const EFI_TABLE_HEADER *Header : Headers) {
    EXPECT_TRUE (TableHeaderCrcIsValid (Header));
    // The whole table must lie in the arena, not just its header, hence the length from
    // HeaderSize.
    EXPECT_TRUE (Firmware->Arena ().Contains (ArenaAddress (Header), Header->HeaderSize));
  }

  EXPECT_EQ (Table->BootServices->Hdr.Signature, EFI_BOOT_SERVICES_SIGNATURE);
  EXPECT_EQ (Table->RuntimeServices->Hdr.Signature, EFI_RUNTIME_SERVICES_SIGNATURE);
  EXPECT_EQ (Firmware->DxeServices ()->Hdr.Signature, DXE_SERVICES_SIGNATURE);
  EXPECT_EQ (Firmware->DxeServices ()->Dispatch (), EFI_NOT_FOUND);
  EXPECT_EQ (Firmware->DxeServices ()->GetMemorySpaceMap (nullptr, nullptr), EFI_UNSUPPORTED);

  //
  // Every member of the boot services is filled.
  //
  const auto  *Members = reinterpret_cast<VOID *const *> (&Table->BootServices->RaiseTPL);
  // RaiseTPL is the first member after the header and each member is one pointer wide, so the
  // table can be read as an array. With 8-byte pointers that is (376 - 24) / 8 = 44 members.
  for (UINTN Index = 0; Index < (sizeof (EFI_BOOT_SERVICES) - sizeof (EFI_TABLE_HEADER)) / sizeof (VOID *); Index++) {
    if (&Members[Index] != &Table->BootServices->Reserved) {
      EXPECT_NE (Members[Index], nullptr) << "member " << Index;
    }
  }
}

TEST_F (SystemTableTest, TheCrcStaysValidAfterEveryChange)
{
  // Only its address is used: &Marker and &Marker + 1 stand for two different tables.
  int  Marker = 0;

  // The order counts, since all changes act on one firmware: the replacement and the removal need
  // the entry that the fourth change adds.
  struct {
    const char                                *What;
    std::function<void (HostFirmware &)>      Change;
  } const  kChanges[] = {
    { "firmware revision", [] (HostFirmware &F) { F.SetFirmwareRevision (0x00020003); } },
    { "firmware vendor", [] (HostFirmware &F) { F.SetFirmwareVendor (u"Another vendor"); } },
    { "consoles",
      [] (HostFirmware &F) {
        F.SetConsoles ({ F.FirmwareImage (), nullptr, F.FirmwareImage (), nullptr, F.FirmwareImage (), nullptr });
      } },
    { "a new configuration table",
      [&Marker] (HostFirmware &F) { EXPECT_EQ (F.InstallConfigurationTable (&kTestTableGuid, &Marker), EFI_SUCCESS); } },
    { "a replaced configuration table",
      [&Marker] (HostFirmware &F) { EXPECT_EQ (F.InstallConfigurationTable (&kTestTableGuid, &Marker + 1), EFI_SUCCESS); } },
    { "a removed configuration table",
      [] (HostFirmware &F) { EXPECT_EQ (F.InstallConfigurationTable (&kTestTableGuid, nullptr), EFI_SUCCESS); } },
  };

  for (const auto &Change : kChanges) {
    Change.Change (*Firmware);
    // Checked after each change, because a later one that computes the CRC again would hide an
    // earlier one that did not.
    EXPECT_TRUE (TableHeaderCrcIsValid (&Firmware->SystemTable ()->Hdr)) << Change.What;
  }

  // The later changes must not have undone the first two.
  EXPECT_EQ (std::u16string (Firmware->SystemTable ()->FirmwareVendor), u"Another vendor");
  EXPECT_EQ (Firmware->SystemTable ()->FirmwareRevision, 0x00020003U);
}

TEST_F (SystemTableTest, ConfigurationTablesAreAddedReplacedAndRemoved)
{
  EFI_BOOT_SERVICES  *Bs = Firmware->BootServices ();
  int                First = 0, Second = 0;
  UINTN              Count = Firmware->SystemTable ()->NumberOfTableEntries;

  EXPECT_NE (FindTable (gEfiHobListGuid), nullptr);
  EXPECT_EQ (FindTable (gEfiDxeServicesTableGuid), Firmware->DxeServices ());
  EXPECT_EQ (Count, 2U);

  EXPECT_EQ (Bs->InstallConfigurationTable (nullptr, &First), EFI_INVALID_PARAMETER);
  // A null table asks for removal, and there is no entry under this GUID yet.
  EXPECT_EQ (Bs->InstallConfigurationTable (&kTestTableGuid, nullptr), EFI_NOT_FOUND);

  EXPECT_EQ (Bs->InstallConfigurationTable (&kTestTableGuid, &First), EFI_SUCCESS);
  EXPECT_EQ (FindTable (kTestTableGuid), &First);
  EXPECT_EQ (Bs->InstallConfigurationTable (&kTestTableGuid, &Second), EFI_SUCCESS);
  EXPECT_EQ (FindTable (kTestTableGuid), &Second);
  // Two installs under one GUID make one entry, so the count is 3 and not 4.
  EXPECT_EQ (Firmware->SystemTable ()->NumberOfTableEntries, Count + 1);

  //
  // Removing the first entry keeps the others.
  //
  EXPECT_EQ (Bs->InstallConfigurationTable (&gEfiHobListGuid, nullptr), EFI_SUCCESS);
  EXPECT_EQ (FindTable (gEfiHobListGuid), nullptr);
  EXPECT_EQ (FindTable (gEfiDxeServicesTableGuid), Firmware->DxeServices ());
  EXPECT_EQ (FindTable (kTestTableGuid), &Second);
  // The removal closes the gap: the count is back at 2, now the DXE services and the test's table.
  EXPECT_EQ (Firmware->SystemTable ()->NumberOfTableEntries, Count);
}

// Counts notifications in the int that the creator of the event passed as context, so that int
// must live until the event is closed.
VOID EFIAPI
CountSignal (
  EFI_EVENT  Event,
  VOID       *Context
  )
{
  ++*static_cast<int *> (Context);
}

TEST_F (SystemTableTest, AnInstalledTableSignalsItsEventGroup)
{
  int        Signals = 0;
  EFI_EVENT  Event   = nullptr;

  ASSERT_EQ (Firmware->BootServices ()->CreateEventEx (EVT_NOTIFY_SIGNAL, TPL_CALLBACK, CountSignal, &Signals,
                                                       &kTestTableGuid, &Event), EFI_SUCCESS);
  EXPECT_EQ (Firmware->BootServices ()->InstallConfigurationTable (&kTestTableGuid, &Signals), EFI_SUCCESS);
  // Read right after the install with no wait between, so the notification must have run before
  // the call returned.
  EXPECT_EQ (Signals, 1);
  // Closed before Signals goes out of scope, as the event keeps its address.
  Firmware->BootServices ()->CloseEvent (Event);
}

TEST_F (SystemTableTest, TheHobListDescribesTheArena)
{
  auto  *Hob = static_cast<const UINT8 *> (FindTable (gEfiHobListGuid));
  ASSERT_NE (Hob, nullptr);

  const auto  *Handoff = reinterpret_cast<const EFI_HOB_HANDOFF_INFO_TABLE *> (Hob);
  EXPECT_EQ (Handoff->Header.HobType, EFI_HOB_TYPE_HANDOFF);
  EXPECT_EQ (Handoff->Header.HobLength, sizeof (EFI_HOB_HANDOFF_INFO_TABLE));
  EXPECT_EQ (Handoff->Version, EFI_HOB_HANDOFF_TABLE_VERSION);
  EXPECT_EQ (Handoff->BootMode, BOOT_WITH_FULL_CONFIGURATION);
  EXPECT_EQ (Handoff->EfiMemoryBottom, Firmware->Arena ().Base ());
  // The top is the first address behind the arena, not the last one in it.
  EXPECT_EQ (Handoff->EfiMemoryTop, Firmware->Arena ().End ());

  //
  // Walking by the lengths meets a system-memory descriptor of the arena
  // and ends where the table says the list ends.
  //
  const EFI_HOB_RESOURCE_DESCRIPTOR  *Memory = nullptr;
  std::vector<UINT16>                Types;
  const UINT8                        *Walk = Hob;
  // The bound stops a walk that finds no end marker. It also covers a length of 0, which passes
  // the check for multiples of 8 but would keep Walk in place.
  for (UINTN Count = 0; Count < 16; Count++) {
    const auto  *Header = reinterpret_cast<const EFI_HOB_GENERIC_HEADER *> (Walk);
    Types.push_back (Header->HobType);
    if (Header->HobType == EFI_HOB_TYPE_END_OF_HOB_LIST) {
      break;
    }

    // HOBs are aligned to 8 bytes, so another length would put the next header at a misaligned
    // address; the fatal check stops the walk there.
    ASSERT_EQ (Header->HobLength % 8, 0U);
    if (Header->HobType == EFI_HOB_TYPE_RESOURCE_DESCRIPTOR) {
      Memory = reinterpret_cast<const EFI_HOB_RESOURCE_DESCRIPTOR *> (Walk);
    }

    Walk += Header->HobLength;
  }

  // The exact sequence is compared, so an added, missing or moved HOB fails here.
  EXPECT_EQ (Types, (std::vector<UINT16> { EFI_HOB_TYPE_HANDOFF, EFI_HOB_TYPE_RESOURCE_DESCRIPTOR, EFI_HOB_TYPE_CPU,
                                           EFI_HOB_TYPE_END_OF_HOB_LIST }));
  // The loop breaks before it steps over the end marker, so EfiEndOfHobList is the address of that
  // marker and not the one behind it.
  EXPECT_EQ (ArenaAddress (Walk), Handoff->EfiEndOfHobList);
  ASSERT_NE (Memory, nullptr);
  EXPECT_EQ (Memory->ResourceType, EFI_RESOURCE_SYSTEM_MEMORY);
  EXPECT_EQ (Memory->PhysicalStart, Firmware->Arena ().Base ());
  EXPECT_EQ (Memory->ResourceLength, Firmware->Arena ().Size ());
  EXPECT_NE (Memory->ResourceAttribute & EFI_RESOURCE_ATTRIBUTE_TESTED, 0U);
}

TEST_F (SystemTableTest, ExitBootServicesIsRefused)
{
  UINTN  MapSize = 0, MapKey = 0, DescriptorSize = 0;
  UINT32 Version = 0;

  // Called for the map key alone; with size 0 the call cannot succeed, so its status is not looked
  // at.
  Firmware->BootServices ()->GetMemoryMap (&MapSize, nullptr, &MapKey, &DescriptorSize, &Version);
  EXPECT_EQ (Firmware->BootServices ()->ExitBootServices (Firmware->FirmwareImage (), MapKey), EFI_INVALID_PARAMETER);
  // The refusal has to leave a line in the log as well as the status.
  EXPECT_FALSE (Reports.empty ());
}

} // namespace

} // namespace Kov::Host::Test
