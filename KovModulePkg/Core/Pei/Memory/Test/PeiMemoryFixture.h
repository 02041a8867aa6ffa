/** @file
  A foundation as far as its memory services go: private data with the
  services table, a fake IDT whose slot holds the services pointer, and
  page-aligned temporary RAM in which the HOB list starts.
**/

#ifndef KOV_PEI_MEMORY_FIXTURE_H_
#define KOV_PEI_MEMORY_FIXTURE_H_

#include "../../PeiMain.h"

#include <Library/HobLib.h>
#include <Library/MachineLib.h>
#include <Library/PeiServicesTablePointerLib.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace Kov::Test {

// Builds a small working foundation for each test, so that the memory services run on real data.
// SetUp allocates the RAM, fills the services table, makes the services pointer findable through
// the IDT register and only then starts the HOB list; TearDown releases the RAM. The helpers read
// the PHIT and the HOBs afresh on each call, so they show the effect of the service called just
// before.
class PeiMemoryFixture : public ::testing::Test {
protected:
  static constexpr UINTN  kRamSize = 0x40000;

  void
  SetUp (
    ) override
  {
    // The size has to be a multiple of the alignment for aligned_alloc, and tests rely on the
    // initial free top being page-aligned.
    Ram = static_cast<UINT8 *>(std::aligned_alloc (EFI_PAGE_SIZE, kRamSize));
    ASSERT_NE (Ram, nullptr);
    Private.Signature                   = PEI_FOUNDATION_SIGNATURE;
    Private.ServicesTable.GetHobList    = PeiGetHobList;
    Private.ServicesTable.CreateHob     = PeiCreateHob;
    Private.ServicesTable.InstallPeiMemory = PeiInstallPeiMemory;
    Private.ServicesTable.AllocatePages = PeiAllocatePages;
    Private.ServicesTable.AllocatePool  = PeiAllocatePool;
    Private.ServicesTable.FreePages     = PeiFreePages;
    Private.Services                    = &Private.ServicesTable;

    // The base points at the second slot, so the services pointer can sit in the slot just below
    // it. The limit is the last valid offset: with 8-byte slots, 64 - 8 - 1 = 55. The register
    // must be loaded before the pointer is stored, since the slot is found through it.
    MACHINE_DESCRIPTOR_REGISTER  Idtr = { sizeof (Idt) - sizeof (UINTN) - 1, (UINTN)&Idt[1] };
    MachineWriteIdtr (&Idtr);
    StorePeiServicesPointer (Services ());
    InitializeMemoryServices (&Private, Ram, kRamSize);
  }

  void
  TearDown (
    ) override
  {
    std::free (Ram);
  }

  /// Serves the PPI services of the table from the foundation's database,
  /// for tests that link it.
  void
  UsePpiDatabase (
    )
  {
    Private.ServicesTable.InstallPpi   = PeiInstallPpi;
    Private.ServicesTable.ReInstallPpi = PeiReInstallPpi;
    Private.ServicesTable.LocatePpi    = PeiLocatePpi;
    Private.ServicesTable.NotifyPpi    = PeiNotifyPpi;
  }

  CONST EFI_PEI_SERVICES **
  Services (
    )
  {
    // Passes the address of the field, not of the table, because services step back from it to the
    // private data and check the signature.
    return (CONST EFI_PEI_SERVICES **)&Private.Services;
  }

  EFI_HOB_HANDOFF_INFO_TABLE *
  Phit (
    )
  {
    return Private.HobList;
  }

  UINT64
  RamAddress (
    UINTN  Offset = 0
    )
  {
    return (UINTN)(Ram + Offset);
  }

  // The memory-allocation HOBs in list order.
  std::vector<EFI_HOB_MEMORY_ALLOCATION_HEADER *>
  Allocations (
    )
  {
    std::vector<EFI_HOB_MEMORY_ALLOCATION_HEADER *>  Result;
    EFI_PEI_HOB_POINTERS                             Hob;

    Hob.Raw = (UINT8 *)Phit ();
    while ((Hob.Raw = (UINT8 *)NextHobOfType (EFI_HOB_TYPE_MEMORY_ALLOCATION, Hob.Raw)) != nullptr) {
      Result.push_back (&Hob.MemoryAllocation->AllocDescriptor);
      // The search includes the HOB it starts from, so without this step it would find the same
      // one forever.
      Hob.Raw += Hob.Header->HobLength;
    }

    return Result;
  }

  EFI_HOB_MEMORY_ALLOCATION_HEADER *
  AllocationAt (
    EFI_PHYSICAL_ADDRESS  Base
    )
  {
    for (auto *Allocation : Allocations ()) {
      // Matches the start of a range only; an address inside one finds nothing.
      if (Allocation->MemoryBaseAddress == Base) {
        return Allocation;
      }
    }

    return nullptr;
  }

  EFI_PHYSICAL_ADDRESS
  Allocate (
    UINTN            Pages,
    EFI_MEMORY_TYPE  Type = EfiBootServicesData
    )
  {
    EFI_PHYSICAL_ADDRESS  Memory = 0;

    // EXPECT is used because ASSERT cannot return from a function that has a result.
    EXPECT_EQ (PeiAllocatePages (Services (), Type, Pages, &Memory), EFI_SUCCESS);
    return Memory;
  }

  PEI_FOUNDATION_PRIVATE  Private{};
  UINTN                   Idt[8]{};
  UINT8                   *Ram = nullptr;
};

} // namespace Kov::Test

#endif // KOV_PEI_MEMORY_FIXTURE_H_
