/** @file
  Unit tests of the service wrappers against a fake services table: each
  wrapper reaches its own member with the services pointer and its
  arguments, and returns the member's status.
**/

#include <Library/PeiServicesLib.h>

#include <Library/BaseMemoryLib.h>
#include <Library/PeiServicesTablePointerLib.h>
#include <Ppi/FirmwareVolumeInfo.h>

#include <FakeMachine.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Exercises the wrappers and PublishFvInfo on the host, with fake services tables in place of the
// foundation. Each test fills only the table members it needs, points the IDTR into a local array
// and stores the services pointer, from where the library code fetches it. In the first test the
// fakes log each call in mCalls, to be compared with an expected Call. In the second, one fake
// hands out pool buffers and another keeps the installed descriptor. These records are file-level
// variables, so they are cleared before each case.
struct Call {
  std::string              Member;
  CONST EFI_PEI_SERVICES   **PeiServices;
  std::vector<UINTN>       Arguments;

  bool
  operator== (
    const Call &
    ) const = default;
};

std::vector<Call>  mCalls;

// An error on purpose: a wrapper that replaced the member's status with success would be noticed.
constexpr EFI_STATUS  kStatus = EFI_NOT_FOUND;

// Makes integers of pointers, so that all arguments fit one vector and are compared by address,
// not by contents.
UINTN
Word (
  const VOID  *Pointer
  )
{
  return (UINTN)Pointer;
}

EFI_STATUS EFIAPI
FakeInstallPpi (CONST EFI_PEI_SERVICES **S, CONST EFI_PEI_PPI_DESCRIPTOR *List)
{
  mCalls.push_back ({ "InstallPpi", S, { Word (List) } });
  return kStatus;
}

EFI_STATUS EFIAPI
FakeReInstallPpi (CONST EFI_PEI_SERVICES **S, CONST EFI_PEI_PPI_DESCRIPTOR *Old, CONST EFI_PEI_PPI_DESCRIPTOR *New)
{
  mCalls.push_back ({ "ReInstallPpi", S, { Word (Old), Word (New) } });
  return kStatus;
}

EFI_STATUS EFIAPI
FakeLocatePpi (CONST EFI_PEI_SERVICES **S, CONST EFI_GUID *Guid, UINTN Instance, EFI_PEI_PPI_DESCRIPTOR **Descriptor,
               VOID **Ppi)
{
  mCalls.push_back ({ "LocatePpi", S, { Word (Guid), Instance, Word (Descriptor), Word (Ppi) } });
  return kStatus;
}

EFI_STATUS EFIAPI
FakeNotifyPpi (CONST EFI_PEI_SERVICES **S, CONST EFI_PEI_NOTIFY_DESCRIPTOR *List)
{
  mCalls.push_back ({ "NotifyPpi", S, { Word (List) } });
  return kStatus;
}

EFI_STATUS EFIAPI
FakeAllocatePages (CONST EFI_PEI_SERVICES **S, EFI_MEMORY_TYPE Type, UINTN Pages, EFI_PHYSICAL_ADDRESS *Memory)
{
  mCalls.push_back ({ "AllocatePages", S, { (UINTN)Type, Pages, Word (Memory) } });
  return kStatus;
}

EFI_STATUS EFIAPI
FakeFindSectionData3 (CONST EFI_PEI_SERVICES **S, EFI_SECTION_TYPE Type, UINTN Instance, EFI_PEI_FILE_HANDLE File,
                      VOID **Data, UINT32 *Authentication)
{
  mCalls.push_back ({ "FindSectionData3", S, { Type, Instance, Word (File), Word (Data), Word (Authentication) } });
  return kStatus;
}

TEST (PeiServicesLibTest, WrappersCallTheirMembers) {
  EFI_PEI_SERVICES  Table{};
  Table.InstallPpi       = FakeInstallPpi;
  Table.ReInstallPpi     = FakeReInstallPpi;
  Table.LocatePpi        = FakeLocatePpi;
  Table.NotifyPpi        = FakeNotifyPpi;
  Table.AllocatePages    = FakeAllocatePages;
  Table.FindSectionData3 = FakeFindSectionData3;
  EFI_PEI_SERVICES   *Pointer = &Table;
  // The services take a pointer to the table pointer, hence the extra level through Pointer.
  auto               **Services = (CONST EFI_PEI_SERVICES **)&Pointer;

  // The services pointer is kept in the word just below the interrupt descriptor table. The table
  // therefore starts at Idt[16], with a limit of 0xF for its 16 bytes, and the lower half of the
  // array gives room for that word.
  alignas (8) UINT8  Idt[32]{};
  MACHINE_DESCRIPTOR_REGISTER  Idtr = { 0xF, (UINTN)&Idt[16] };
  MachineWriteIdtr (&Idtr);
  // Must follow the IDTR write, since the place to store to is found through that register.
  StorePeiServicesPointer (Services);

  // Two descriptors, so that the old and the new one have different addresses and a swap would
  // show.
  EFI_PEI_PPI_DESCRIPTOR     Ppi[2]{};
  EFI_PEI_NOTIFY_DESCRIPTOR  Notify{};
  EFI_GUID                   Guid{};
  EFI_PEI_PPI_DESCRIPTOR     *Descriptor = nullptr;
  VOID                       *Interface  = nullptr;
  EFI_PHYSICAL_ADDRESS       Memory      = 0;
  UINT8                      File        = 0;
  VOID                       *Data       = nullptr;
  UINT32                     Authentication = 0;

  struct Case {
    std::function<EFI_STATUS ()>    Wrapper;
    Call                            Expected;
  };
  // The arguments within a call differ from each other, so a dropped or exchanged one changes the
  // logged vector. The lambdas capture the locals above by reference and run while these are still
  // alive.
  const Case  kCases[] = {
    { [&] { return CallInstallPpi (&Ppi[0]); }, { "InstallPpi", Services, { Word (&Ppi[0]) } } },
    { [&] { return CallReInstallPpi (&Ppi[0], &Ppi[1]); },
      { "ReInstallPpi", Services, { Word (&Ppi[0]), Word (&Ppi[1]) } } },
    { [&] { return CallLocatePpi (&Guid, 3, &Descriptor, &Interface); },
      { "LocatePpi", Services, { Word (&Guid), 3, Word (&Descriptor), Word (&Interface) } } },
    { [&] { return CallNotifyPpi (&Notify); }, { "NotifyPpi", Services, { Word (&Notify) } } },
    { [&] { return CallAllocatePages (EfiACPIMemoryNVS, 7, &Memory); },
      { "AllocatePages", Services, { (UINTN)EfiACPIMemoryNVS, 7, Word (&Memory) } } },
    { [&] { return CallFindSectionData3 (0x10, 2, &File, &Data, &Authentication); },
      { "FindSectionData3", Services, { 0x10, 2, Word (&File), Word (&Data), Word (&Authentication) } } },
  };

  for (const Case &Test : kCases) {
    SCOPED_TRACE (Test.Expected.Member);
    // Leaves exactly one entry to expect, so a wrapper that calls two members fails as well.
    mCalls.clear ();
    EXPECT_EQ (Test.Wrapper (), kStatus);
    // Stops the test here on a mismatch, as the lines below read the first entry.
    ASSERT_EQ (mCalls.size (), 1u);
    EXPECT_EQ (mCalls[0].Member, Test.Expected.Member);
    EXPECT_EQ (mCalls[0].PeiServices, Test.Expected.PeiServices);
    EXPECT_EQ (mCalls[0].Arguments, Test.Expected.Arguments);
  }
}

// Owns the memory handed out as pool, so the installed PPI stays readable until the next pass
// clears it.
std::vector<std::vector<UINT8>>  mPool;
std::vector<UINTN>               mPoolSizes;
EFI_PEI_PPI_DESCRIPTOR           *mInstalled = nullptr;

EFI_STATUS EFIAPI
FakeAllocatePool (CONST EFI_PEI_SERVICES **S, UINTN Size, VOID **Buffer)
{
  // The 0xAA fill keeps the code under test from passing only because fresh memory happened to be
  // zero.
  mPool.emplace_back (Size, 0xAA);
  mPoolSizes.push_back (Size);
  *Buffer = mPool.back ().data ();
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI
FakeInstallOne (CONST EFI_PEI_SERVICES **S, CONST EFI_PEI_PPI_DESCRIPTOR *List)
{
  // Only the pointer is kept, and the test reads through it after PublishFvInfo has returned; that
  // works because the descriptor is in pool.
  mInstalled = (EFI_PEI_PPI_DESCRIPTOR *)List;
  return EFI_SUCCESS;
}

TEST (PeiServicesLibTest, PublishFvInfoInstallsAPoolCopy) {
  EFI_PEI_SERVICES  Table{};
  Table.AllocatePool = FakeAllocatePool;
  Table.InstallPpi   = FakeInstallOne;
  EFI_PEI_SERVICES   *Pointer = &Table;

  alignas (8) UINT8  Idt[32]{};
  MACHINE_DESCRIPTOR_REGISTER  Idtr = { 0xF, (UINTN)&Idt[16] };
  MachineWriteIdtr (&Idtr);
  StorePeiServicesPointer ((CONST EFI_PEI_SERVICES **)&Pointer);

  const EFI_GUID  kFormat = { 0x8C8CE578, 0x8A3D, 0x4F1C, { 0x99, 0x35, 0x89, 0x61, 0x85, 0xC3, 0x2D, 0xD3 } };
  EFI_GUID        Parent  = { 0x11111111, 0x2222, 0x3333, { 4, 4, 4, 4, 4, 4, 4, 4 } };
  // One byte is enough despite the stated size of 0x4000, because only the address is passed on
  // and compared.
  UINT8           Volume  = 0;

  for (bool Plain : { true, false }) {
    SCOPED_TRACE (Plain);
    mPool.clear ();
    // A pass makes three allocations, so the outer vector does not have to grow while its buffers
    // are in use.
    mPool.reserve (8);
    mPoolSizes.clear ();
    mInstalled = nullptr;

    PublishFvInfo (Plain, &kFormat, &Volume, 0x4000, &Parent, nullptr, 0x7);
    ASSERT_NE (mInstalled, nullptr);
    // The end-of-list flag 0x80000000 together with the PPI flag 0x10.
    EXPECT_EQ (mInstalled->Flags, 0x80000010u);
    EXPECT_TRUE (CompareGuid (mInstalled->Guid, Plain ? &gEfiPeiFirmwareVolumeInfoPpiGuid
                                                      : &gEfiPeiFirmwareVolumeInfo2PpiGuid));
    // The larger form serves to read both, since their leading fields coincide; the authentication
    // status may be read only when Plain is false.
    auto  *Ppi = (EFI_PEI_FIRMWARE_VOLUME_INFO2_PPI *)mInstalled->Ppi;
    EXPECT_TRUE (CompareGuid (&Ppi->FvFormat, &kFormat));
    EXPECT_EQ (Ppi->FvInfo, (VOID *)&Volume);
    EXPECT_EQ (Ppi->FvInfoSize, 0x4000u);
    ASSERT_NE (Ppi->ParentFvName, nullptr);
    EXPECT_NE (Ppi->ParentFvName, &Parent) << "the name is copied into pool";
    EXPECT_TRUE (CompareGuid (Ppi->ParentFvName, &Parent));
    EXPECT_EQ (Ppi->ParentFileName, nullptr);
    if (!Plain) {
      EXPECT_EQ (Ppi->AuthenticationStatus, 0x7u);
    }

    const UINTN  kPpiSize = Plain ? sizeof (EFI_PEI_FIRMWARE_VOLUME_INFO_PPI) : sizeof (EFI_PEI_FIRMWARE_VOLUME_INFO2_PPI);
    // Fixes the order too: the PPI, the parent's name, the descriptor. The null file name must
    // cause no allocation, or a fourth size would appear.
    EXPECT_EQ (mPoolSizes, std::vector<UINTN> ({ kPpiSize, sizeof (EFI_GUID), sizeof (EFI_PEI_PPI_DESCRIPTOR) }));
  }
}

} // namespace
