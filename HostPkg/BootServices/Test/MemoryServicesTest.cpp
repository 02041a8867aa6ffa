/** @file
  The memory services as images call them: the memory map and its sizing
  protocol, raw memory types passed through the table, ownership by the
  running image, overruns named, the watchdog.
**/

#include "FirmwareFixture.h"

#include <cstring>

namespace Kov::Host::Test {

namespace {

// Calls the memory services through the boot services table and compares the outcome with the
// firmware's own arena, page and pool records. An entry point has no parameter for test data, so
// AllocatingDriverEntry leaves its addresses in mAllocations, which the ownership test clears
// before the start and reads afterwards. The other tests call as the platform, with no image
// running. ReadMap wraps the two GetMemoryMap calls that a complete map takes.
struct ALLOCATIONS {
  VOID                    *Pool  = nullptr;
  EFI_PHYSICAL_ADDRESS    Pages  = 0;
};

ALLOCATIONS  mAllocations;

EFI_STATUS EFIAPI
AllocatingDriverEntry (
  EFI_HANDLE        ImageHandle,
  EFI_SYSTEM_TABLE  *SystemTable
  )
{
  EFI_BOOT_SERVICES  *Bs = SystemTable->BootServices;

  EXPECT_EQ (Bs->AllocatePool (EfiBootServicesData, 100, &mAllocations.Pool), EFI_SUCCESS);
  EXPECT_EQ (Bs->AllocatePages (AllocateAnyPages, EfiLoaderData, 3, &mAllocations.Pages), EFI_SUCCESS);
  return EFI_SUCCESS;
}

class MemoryServicesTest : public FirmwareFixture {
protected:
  // The first call, with size 0, only reports the size needed; the second fills the map. The
  // buffer is a host vector and not pool memory, so making it does not change the map between the
  // calls.
  std::vector<UINT8>
  ReadMap (
    UINTN  &DescriptorSize
    )
  {
    UINTN               Size = 0, Key = 0;
    UINT32              Version = 0;
    std::vector<UINT8>  Map;

    EXPECT_EQ (Firmware->BootServices ()->GetMemoryMap (&Size, nullptr, &Key, &DescriptorSize, &Version),
               EFI_BUFFER_TOO_SMALL);
    Map.resize (Size);
    EXPECT_EQ (Firmware->BootServices ()->GetMemoryMap (&Size, reinterpret_cast<EFI_MEMORY_DESCRIPTOR *> (Map.data ()),
                                                        &Key, &DescriptorSize, &Version), EFI_SUCCESS);
    EXPECT_EQ (Version, EFI_MEMORY_DESCRIPTOR_VERSION);
    // The second call sets Size to the bytes it returned; the cut drops any rest, so that callers
    // can walk up to Map.size ().
    Map.resize (Size);
    return Map;
  }
};

TEST_F (MemoryServicesTest, TheMapCoversTheArenaInStepsOfDescriptorSize)
{
  UINTN               DescriptorSize = 0;
  std::vector<UINT8>  Map            = ReadMap (DescriptorSize);

  ASSERT_EQ (DescriptorSize, kMemoryDescriptorSize);
  // Strictly greater, so a caller that steps by sizeof instead of DescriptorSize lands inside an
  // entry.
  ASSERT_GT (DescriptorSize, sizeof (EFI_MEMORY_DESCRIPTOR));
  ASSERT_EQ (Map.size () % DescriptorSize, 0U);

  // The address at which the next descriptor must start. An entry of 4 pages at the base puts the
  // second at base + 0x4000; a gap, an overlap or a wrong order breaks the chain.
  EFI_PHYSICAL_ADDRESS  Next = Firmware->Arena ().Base ();
  bool                  SawRuntimeData = false;
  for (UINTN Offset = 0; Offset < Map.size (); Offset += DescriptorSize) {
    EFI_MEMORY_DESCRIPTOR  Descriptor;
    // Copied out, because a position in a byte vector is not an EFI_MEMORY_DESCRIPTOR object.
    std::memcpy (&Descriptor, Map.data () + Offset, sizeof (Descriptor));
    EXPECT_EQ (Descriptor.PhysicalStart, Next);
    Next += Descriptor.NumberOfPages * EFI_PAGE_SIZE;
    SawRuntimeData |= Descriptor.Type == EfiRuntimeServicesData;
    for (UINTN Pad = sizeof (Descriptor); Pad < DescriptorSize; Pad++) {
      EXPECT_EQ (Map[Offset + Pad], 0U);
    }
  }

  EXPECT_EQ (Next, Firmware->Arena ().End ());
  EXPECT_TRUE (SawRuntimeData) << "the system table lies in runtime-services data";
}

TEST_F (MemoryServicesTest, SizingAndParameterErrors)
{
  EFI_BOOT_SERVICES  *Bs = Firmware->BootServices ();
  UINTN              Size = 0, Key = 0, DescriptorSize = 0;
  UINT32             Version = 0;

  EXPECT_EQ (Bs->GetMemoryMap (nullptr, nullptr, &Key, &DescriptorSize, &Version), EFI_INVALID_PARAMETER);
  EXPECT_EQ (Bs->GetMemoryMap (&Size, nullptr, &Key, &DescriptorSize, &Version), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ (Size % kMemoryDescriptorSize, 0U);
  // Size now holds the needed size from the call before, so the null map no longer counts as a
  // sizing request but as a missing buffer.
  EXPECT_EQ (Bs->GetMemoryMap (&Size, nullptr, &Key, &DescriptorSize, &Version), EFI_INVALID_PARAMETER);

  //
  // One byte short is still too small; the key changes with the map.
  //
  std::vector<UINT8>  Map (Size);
  // A separate variable, because the failing call writes the needed size back and Size is still
  // wanted for the next one.
  UINTN               Short = Size - 1;
  EXPECT_EQ (Bs->GetMemoryMap (&Short, reinterpret_cast<EFI_MEMORY_DESCRIPTOR *> (Map.data ()), &Key, &DescriptorSize,
                               &Version), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ (Bs->GetMemoryMap (&Size, reinterpret_cast<EFI_MEMORY_DESCRIPTOR *> (Map.data ()), &Key, &DescriptorSize,
                               &Version), EFI_SUCCESS);
  UINTN                 FirstKey = Key;
  EFI_PHYSICAL_ADDRESS  Pages    = 0;
  ASSERT_EQ (Bs->AllocatePages (AllocateAnyPages, EfiBootServicesData, 1, &Pages), EFI_SUCCESS);
  // The allocation can split a free range and add descriptors, so the old size may no longer do;
  // twice the room surely holds one page's change.
  Size = Map.size () * 2;
  Map.resize (Size);
  EXPECT_EQ (Bs->GetMemoryMap (&Size, reinterpret_cast<EFI_MEMORY_DESCRIPTOR *> (Map.data ()), &Key, &DescriptorSize,
                               &Version), EFI_SUCCESS);
  EXPECT_NE (Key, FirstKey);
  EXPECT_EQ (Bs->FreePages (Pages, 1), EFI_SUCCESS);
}

TEST_F (MemoryServicesTest, RawMemoryTypesPassThroughTheTable)
{
  EFI_BOOT_SERVICES  *Bs = Firmware->BootServices ();

  // Type is a plain UINT32 because most of these values are no enumerators. 0x6FFFFFFF is the last
  // value below the OEM range, and EfiMaxMemoryType the first after the defined types.
  struct {
    UINT32        Type;
    EFI_STATUS    Expected;
  } const  kCases[] = {
    { EfiBootServicesData, EFI_SUCCESS },
    { 0x80000001, EFI_SUCCESS },            // an operating-system type
    { 0x70000000, EFI_SUCCESS },            // an OEM type
    { EfiConventionalMemory, EFI_INVALID_PARAMETER },
    { EfiMaxMemoryType, EFI_INVALID_PARAMETER },
    { 0x6FFFFFFF, EFI_INVALID_PARAMETER },
  };

  for (const auto &Case : kCases) {
    EFI_MEMORY_TYPE  Type;
    // The bits are copied, since converting a value outside the enumeration's range with a cast is
    // undefined in C++.
    std::memcpy (&Type, &Case.Type, sizeof (Type));

    VOID  *Buffer = nullptr;
    EXPECT_EQ (Bs->AllocatePool (Type, 16, &Buffer), Case.Expected) << std::hex << Case.Type;
    // A refused allocation leaves the pointer null, so only the accepted types have something to
    // free.
    if (Buffer != nullptr) {
      EXPECT_EQ (Bs->FreePool (Buffer), EFI_SUCCESS);
    }

    EFI_PHYSICAL_ADDRESS  Pages = 0;
    EXPECT_EQ (Bs->AllocatePages (AllocateAnyPages, Type, 1, &Pages), Case.Expected) << std::hex << Case.Type;
    if (Pages != 0) {
      EXPECT_EQ (Bs->FreePages (Pages, 1), EFI_SUCCESS);
    }
  }

  int  NotPool = 0;
  EXPECT_EQ (Bs->FreePool (&NotPool), EFI_INVALID_PARAMETER);
}

TEST_F (MemoryServicesTest, MemoryBelongsToTheImageThatRuns)
{
  mAllocations = {};
  EFI_HANDLE  Driver = LoadTrampoline (AllocatingDriverEntry, kTestDriver);
  ASSERT_EQ (Firmware->StartImage (Driver, nullptr, nullptr), EFI_SUCCESS);

  std::vector<POOL_BLOCK>  Blocks = Firmware->Pool ().BlocksOwnedBy (Driver);
  ASSERT_EQ (Blocks.size (), 1U);
  EXPECT_EQ (Blocks[0].Address, ArenaAddress (mAllocations.Pool));

  bool  FoundPages = false;
  // Looks for the one range the driver asked for and leaves open how many others it owns.
  for (const PAGE_ALLOCATION &Allocation : Firmware->Pages ().AllocationsOwnedBy (Driver)) {
    FoundPages |= Allocation.Use == PAGE_USE::Pages && Allocation.Start == mAllocations.Pages && Allocation.Pages == 3;
  }

  EXPECT_TRUE (FoundPages);

  //
  // What the platform allocates outside any image belongs to nobody.
  //
  VOID  *Platform = nullptr;
  ASSERT_EQ (Firmware->BootServices ()->AllocatePool (EfiBootServicesData, 8, &Platform), EFI_SUCCESS);
  EXPECT_EQ (Firmware->Pool ().Find (Platform)->Owner, nullptr);
  Firmware->BootServices ()->FreePool (Platform);
}

TEST_F (MemoryServicesTest, AnOverrunIsNamedWhenTheBufferIsFreed)
{
  VOID  *Buffer = nullptr;

  ASSERT_EQ (Firmware->BootServices ()->AllocatePool (EfiBootServicesData, 10, &Buffer), EFI_SUCCESS);
  // The buffer is bytes 0 to 9, so index 10 is the first byte behind it.
  static_cast<UINT8 *> (Buffer)[10] = 0;
  // Cleared after the write, so the single line counted below must come from FreePool.
  Reports.clear ();
  Firmware->BootServices ()->FreePool (Buffer);
  ASSERT_EQ (Reports.size (), 1U);
  EXPECT_NE (Reports[0].find ("wrote past the end of its pool buffer"), std::string::npos) << Reports[0];
}

TEST_F (MemoryServicesTest, TheWatchdogIsRecorded)
{
  constexpr CHAR16  kData[] = u"boot watchdog";

  EXPECT_FALSE (Firmware->Watchdog ().has_value ());
  EXPECT_EQ (Firmware->BootServices ()->SetWatchdogTimer (300, 0x10000, sizeof (kData) + 6, kData), EFI_SUCCESS);
  ASSERT_TRUE (Firmware->Watchdog ().has_value ());
  EXPECT_EQ (Firmware->Watchdog ()->Timeout, 300U);
  EXPECT_EQ (Firmware->Watchdog ()->WatchdogCode, 0x10000U);
  // The string stops at its terminator: the call passed 34 bytes, 28 of them kData, and the record
  // keeps 13 characters.
  EXPECT_EQ (Firmware->Watchdog ()->Data, u"boot watchdog");
  EXPECT_EQ (Firmware->BootServices ()->SetWatchdogTimer (0, 0, 0, nullptr), EFI_SUCCESS);
  // A timeout of 0 turns the watchdog off, and it is recorded as a value of 0, not as an empty
  // optional.
  EXPECT_EQ (Firmware->Watchdog ()->Timeout, 0U);
}

} // namespace

} // namespace Kov::Host::Test
