/** @file
  Unit tests of the HOB library over the foundation's services: the list
  start, walking by type, GUID-HOB search and HOB creation.
**/

#include "PeiMemoryFixture.h"

#include <FakeMachine.h>
#include <Library/BaseMemoryLib.h>

#include <cstring>
#include <string>

namespace {

using Kov::Test::PeiMemoryFixture;

constexpr EFI_GUID  kWanted = { 0x1C2E3F40, 0x5162, 0x4738, { 0x89, 0x9A, 0xAB, 0xBC, 0xCD, 0xDE, 0xEF, 0xF0 } };
constexpr EFI_GUID  kOther  = { 0x0A1B2C3D, 0x4E5F, 0x4061, { 0x72, 0x83, 0x94, 0xA5, 0xB6, 0xC7, 0xD8, 0xE9 } };

// The name expected in an allocation HOB that was recorded without one.
constexpr EFI_GUID  kZeroGuid = {};

// Runs the library on the list that the base fixture starts in its own RAM, so each HOB made here
// goes through the real creation service.
class HobLibTest : public PeiMemoryFixture {
protected:
  // Appends a GUID HOB with four data bytes, which stay unset. The 28 bytes asked for are rounded
  // up to 32 by PeiCreateHob, so tests step by HobLength and not by the size requested.
  EFI_HOB_GUID_TYPE *
  NamedHob (
    const EFI_GUID  &Name
    )
  {
    auto  *Hob = (EFI_HOB_GUID_TYPE *)HobCreate (EFI_HOB_TYPE_GUID_EXTENSION, sizeof (EFI_HOB_GUID_TYPE) + 4);

    Hob->Name = Name;
    return Hob;
  }
};

TEST_F (HobLibTest, ListStartIsThePhit) {
  EXPECT_EQ (HobListStart (), (VOID *)Phit ());
  EXPECT_EQ (FirstHobOfType (EFI_HOB_TYPE_HANDOFF), (VOID *)Phit ());
  // Nothing has created a CPU HOB, so the walk runs to the end of the list and finds nothing.
  EXPECT_EQ (FirstHobOfType (EFI_HOB_TYPE_CPU), nullptr);
}

TEST_F (HobLibTest, WalksByTypeAndFindsNamedHobs) {
  // The order matters: a GUID HOB of another name and a pool HOB come before the wanted ones, so
  // the search has to pass both kinds.
  EFI_HOB_GUID_TYPE  *Other  = NamedHob (kOther);
  VOID               *Pool   = HobCreate (EFI_HOB_TYPE_MEMORY_POOL, 16);
  EFI_HOB_GUID_TYPE  *First  = NamedHob (kWanted);
  EFI_HOB_GUID_TYPE  *Second = NamedHob (kWanted);

  EXPECT_EQ (FirstHobOfType (EFI_HOB_TYPE_GUID_EXTENSION), (VOID *)Other);
  EXPECT_EQ (FirstHobOfType (EFI_HOB_TYPE_MEMORY_POOL), Pool);
  EXPECT_EQ (NextHobOfType (EFI_HOB_TYPE_GUID_EXTENSION, First), (VOID *)First) << "a start of the wanted type is found";
  EXPECT_EQ (FindNextNamedHob (&kWanted, HobListStart ()), (VOID *)First);
  // To find the next match the caller must step past the last one itself, because a search
  // includes its starting HOB.
  EXPECT_EQ (FindNextNamedHob (&kWanted, (UINT8 *)First + First->Header.HobLength), (VOID *)Second);
  EXPECT_EQ (FindNextNamedHob (&kWanted, (UINT8 *)Second + Second->Header.HobLength), nullptr);
}

TEST_F (HobLibTest, WalkStopsAtAHobShorterThanItsHeader) {
  auto  *Broken = (EFI_HOB_GENERIC_HEADER *)HobCreate (EFI_HOB_TYPE_MEMORY_POOL, 8);

  HobCreate (EFI_HOB_TYPE_CPU, sizeof (EFI_HOB_CPU));
  // A length of zero would keep the walk at this HOB for good. It has to give up instead, so the
  // CPU HOB behind it is not found.
  Broken->HobLength = 0;
  EXPECT_EQ (FirstHobOfType (EFI_HOB_TYPE_CPU), nullptr);
}

TEST_F (HobLibTest, FailuresAreAssertions) {
  // The expected texts are the asserted expressions after macro expansion, which is why NULL reads
  // ((void *) 0) here.
  EXPECT_ASSERTION (NextHobOfType (EFI_HOB_TYPE_CPU, nullptr), "HobStart != ((void *) 0)");

  // With top and bottom equal there is no room for any HOB, so the creation service fails and
  // HobCreate asserts.
  Phit ()->EfiFreeMemoryTop = Phit ()->EfiFreeMemoryBottom;
  EXPECT_ASSERTION (HobCreate (EFI_HOB_TYPE_CPU, sizeof (EFI_HOB_CPU)), "Hob != ((void *) 0)");
  // The base is on a page boundary but 0x800 is only half a page. The list is still full, so this
  // also shows that alignment is checked before a HOB is created.
  EXPECT_ASSERTION (RecordAllocationHob (0x1000, 0x800, EfiBootServicesData),
                    "((BaseAddress & (0x00001000 - 1)) == 0) && ((Length & (0x00001000 - 1)) == 0)");

  // Comes last, as no other call in this test could work without a list.
  Private.HobList = nullptr;
  EXPECT_ASSERTION (HobListStart (), "HobList != ((void *) 0)");
}

TEST_F (HobLibTest, RecordAllocationHobFillsEveryField) {
  // An unused HOB of the exact size, which RecordAllocationHob is expected to take over instead of
  // appending a new one.
  auto  *Unused = (EFI_HOB_MEMORY_ALLOCATION *)HobCreate (EFI_HOB_TYPE_UNUSED, sizeof (EFI_HOB_MEMORY_ALLOCATION));

  // The filler makes any field that is left unwritten show up below, the reserved bytes included.
  FillBytes (&Unused->AllocDescriptor, sizeof (Unused->AllocDescriptor), 0xA5);
  RecordAllocationHob (0x5000, 0x2000, EfiACPIReclaimMemory);

  EXPECT_EQ (Unused->Header.HobType, EFI_HOB_TYPE_MEMORY_ALLOCATION);
  EXPECT_EQ (Unused->AllocDescriptor.MemoryBaseAddress, 0x5000u);
  EXPECT_EQ (Unused->AllocDescriptor.MemoryLength, 0x2000u);
  EXPECT_EQ (Unused->AllocDescriptor.MemoryType, EfiACPIReclaimMemory);
  EXPECT_TRUE (CompareGuid (&Unused->AllocDescriptor.Name, &kZeroGuid));
  for (UINT8 Byte : Unused->AllocDescriptor.Reserved) {
    EXPECT_EQ (Byte, 0);
  }
}

TEST_F (HobLibTest, FvAlignmentFollowsTheVolumeHeader) {
  struct Case {
    const char    *Name;
    UINTN         Offset;
    UINT32        Attributes;
    bool          Aligned;
  };
  // The attributes hold the alignment as a power of two from bit 16 up, so 12 asks for 0x1000
  // bytes: offset 0x1000 meets it and 0x1008 does not. An exponent of 0 would allow any address,
  // yet 8 bytes remain the minimum, so 0x1004 fails.
  const Case  kCases[] = {
    { "page alignment met",     0x1000, 12u << 16,                            true  },
    { "page alignment missed",  0x1008, 12u << 16,                            false },
    { "weak alignment",         0x1008, (12u << 16) | EFI_FVB2_WEAK_ALIGNMENT, true  },
    { "at least 8 bytes",       0x1004, 0,                                    false },
    { "8 bytes met",            0x1008, 0,                                    true  },
  };

  for (const Case &Test : kCases) {
    SCOPED_TRACE (Test.Name);
    // Copied bytewise because the offset 0x1004 need not suit the header's own alignment. Only the
    // attributes are written.
    std::memcpy (Ram + Test.Offset + OFFSET_OF (EFI_FIRMWARE_VOLUME_HEADER, Attributes), &Test.Attributes,
                 sizeof (Test.Attributes));
    // Without this, the message of an earlier case would be found again in a later one.
    Kov::Test::Machine ().ClearDebugLog ();
    EXPECT_EQ (FvAlignmentOk (RamAddress (Test.Offset), 0x2000) != FALSE, Test.Aligned);
    EXPECT_EQ (Kov::Test::Machine ().DebugLog ().find ("Unaligned FvImage found at ") != std::string::npos, !Test.Aligned);
  }

  if (sizeof (UINTN) == 4) {
    EXPECT_FALSE (FvAlignmentOk (0x100000000ULL, 0x1000)) << "a header above 4 GiB is not read";
  }
}

TEST_F (HobLibTest, FvHobsCarryTheVolume) {
  auto  *Header = (EFI_FIRMWARE_VOLUME_HEADER *)(Ram + 0x2000);

  // The builders check the volume's alignment, so its header needs valid attributes before the
  // first call.
  Header->Attributes = 12u << 16;
  BuildFv3Hob (RamAddress (0x2000), 0x3000, 0x5, TRUE, &kWanted, &kOther);
  auto  *Fv3 = (EFI_HOB_FIRMWARE_VOLUME3 *)FirstHobOfType (EFI_HOB_TYPE_FV3);
  ASSERT_NE (Fv3, nullptr);
  EXPECT_EQ (Fv3->Header.HobLength, sizeof (EFI_HOB_FIRMWARE_VOLUME3));
  EXPECT_EQ (Fv3->BaseAddress, RamAddress (0x2000));
  EXPECT_EQ (Fv3->Length, 0x3000u);
  EXPECT_EQ (Fv3->AuthenticationStatus, 0x5u);
  EXPECT_TRUE (Fv3->ExtractedFv);
  EXPECT_TRUE (CompareGuid (&Fv3->FvName, &kWanted));
  EXPECT_TRUE (CompareGuid (&Fv3->FileName, &kOther));

  // The two names are swapped against the FV3 call, so a name taken over from the earlier HOB
  // would be noticed.
  BuildFv2Hob (RamAddress (0x2000), 0x3000, &kOther, &kWanted);
  auto  *Fv2 = (EFI_HOB_FIRMWARE_VOLUME2 *)FirstHobOfType (EFI_HOB_TYPE_FV2);
  ASSERT_NE (Fv2, nullptr);
  EXPECT_TRUE (CompareGuid (&Fv2->FvName, &kOther));

  BuildFvHob (RamAddress (0x2000), 0x3000);
  auto  *Fv = (EFI_HOB_FIRMWARE_VOLUME *)FirstHobOfType (EFI_HOB_TYPE_FV);
  ASSERT_NE (Fv, nullptr);
  EXPECT_EQ (Fv->Header.HobLength, sizeof (EFI_HOB_FIRMWARE_VOLUME));

  UINT32  PageAligned = 12u << 16;
  // A second header, 8 bytes further on, asks for page alignment that its address cannot meet.
  std::memcpy (Ram + 0x2008 + OFFSET_OF (EFI_FIRMWARE_VOLUME_HEADER, Attributes), &PageAligned, sizeof (PageAligned));
  EXPECT_ASSERTION (BuildFvHob (RamAddress (0x2008), 0x3000), "Aligned");
}

TEST_F (HobLibTest, StackHobIsNamedBootServicesData) {
  BuildStackHob (0x7000, 0x2000);
  EFI_HOB_MEMORY_ALLOCATION_HEADER  *Stack = AllocationAt (0x7000);

  ASSERT_NE (Stack, nullptr);
  // The type alone does not tell the stack from other boot-services data; the name does.
  EXPECT_TRUE (CompareGuid (&Stack->Name, &gEfiHobMemoryAllocStackGuid));
  EXPECT_EQ (Stack->MemoryLength, 0x2000u);
  EXPECT_EQ (Stack->MemoryType, EfiBootServicesData);
}

} // namespace
