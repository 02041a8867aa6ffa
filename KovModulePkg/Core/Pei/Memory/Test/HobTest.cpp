/** @file
  Unit tests of the HOB list's start and of HOB creation: the PHIT, the
  8-byte length rule, the free space and the end-of-list HOB.
**/

#include "PeiMemoryFixture.h"

#include <FakeMachine.h>

#include <string>

namespace {

using Kov::Test::PeiMemoryFixture;

// Adds nothing to the base fixture; each test starts with a fresh list of just the PHIT and the
// end HOB.
class HobTest : public PeiMemoryFixture {};

// Follows the PHIT's own record of the end rather than walking the list, so it also checks that
// this address is kept up to date.
EFI_HOB_GENERIC_HEADER *
EndOfList (
  EFI_HOB_HANDOFF_INFO_TABLE  *Phit
  )
{
  return (EFI_HOB_GENERIC_HEADER *)(UINTN)Phit->EfiEndOfHobList;
}

TEST_F (HobTest, ListStartsWithPhitAndEndHob) {
  EFI_HOB_HANDOFF_INFO_TABLE  *Phit = this->Phit ();

  ASSERT_EQ ((VOID *)Phit, (VOID *)Ram);
  EXPECT_EQ (Phit->Header.HobType, EFI_HOB_TYPE_HANDOFF);
  // An 8-byte header, two 32-bit fields and five 64-bit addresses make 56 bytes. The end HOB
  // therefore lies at offset 56, and free memory starts 8 bytes later, at 64.
  EXPECT_EQ (Phit->Header.HobLength, 56);
  EXPECT_EQ (Phit->Version, 9u);
  EXPECT_EQ (Phit->BootMode, 0u);
  EXPECT_EQ (Phit->EfiMemoryBottom, RamAddress ());
  EXPECT_EQ (Phit->EfiMemoryTop, RamAddress (kRamSize));
  EXPECT_EQ (Phit->EfiFreeMemoryTop, RamAddress (kRamSize));
  EXPECT_EQ (Phit->EfiEndOfHobList, RamAddress (56));
  EXPECT_EQ (Phit->EfiFreeMemoryBottom, RamAddress (64));
  EXPECT_EQ (EndOfList (Phit)->HobType, EFI_HOB_TYPE_END_OF_HOB_LIST);
  EXPECT_EQ (EndOfList (Phit)->HobLength, 8);

  VOID  *HobList = nullptr;
  EXPECT_EQ (PeiGetHobList (Services (), &HobList), EFI_SUCCESS);
  EXPECT_EQ (HobList, (VOID *)Phit);
  EXPECT_EQ (PeiGetHobList (Services (), nullptr), EFI_INVALID_PARAMETER);
}

TEST_F (HobTest, CreateHobRoundsLengthsToEightBytes) {
  struct Case {
    UINT16        Length;
    EFI_STATUS    Status;
    UINT16        HobLength;
  };
  // Lengths round up to the next multiple of 8, so 9 gives 16 and 0xFFF1 gives 0xFFF8. Rounding
  // 0xFFF9 would give 0x10000, which does not fit the 16-bit length field. The cases share one
  // list, so the fixture's RAM must hold all the accepted HOBs together, about 128 KiB.
  const Case  kCases[] = {
    { 8,      EFI_SUCCESS,           8      },
    { 9,      EFI_SUCCESS,           16     },
    { 15,     EFI_SUCCESS,           16     },
    { 24,     EFI_SUCCESS,           24     },
    { 0xFFF1, EFI_SUCCESS,           0xFFF8 },
    { 0xFFF8, EFI_SUCCESS,           0xFFF8 },
    { 0xFFF9, EFI_INVALID_PARAMETER, 0      },
    { 0xFFFF, EFI_INVALID_PARAMETER, 0      },
    // Shorter than a header: a walk of the list would never get past it.
    { 0,      EFI_INVALID_PARAMETER, 0      },
    { 7,      EFI_INVALID_PARAMETER, 0      },
  };

  for (const Case &Test : kCases) {
    SCOPED_TRACE (Test.Length);
    // Taken before the call, since the new HOB overwrites the old end HOB at this very address.
    UINT64  End    = Phit ()->EfiEndOfHobList;
    VOID    *Hob   = nullptr;

    ASSERT_EQ (PeiCreateHob (Services (), EFI_HOB_TYPE_GUID_EXTENSION, Test.Length, &Hob), Test.Status);
    if (EFI_ERROR (Test.Status)) {
      // A refused request must leave the list as it was.
      EXPECT_EQ (Phit ()->EfiEndOfHobList, End);
      continue;
    }

    EXPECT_EQ ((UINTN)Hob, End);
    EXPECT_EQ (((EFI_HOB_GENERIC_HEADER *)Hob)->HobType, EFI_HOB_TYPE_GUID_EXTENSION);
    EXPECT_EQ (((EFI_HOB_GENERIC_HEADER *)Hob)->HobLength, Test.HobLength);
    EXPECT_EQ (((EFI_HOB_GENERIC_HEADER *)Hob)->Reserved, 0u);
    EXPECT_EQ (Phit ()->EfiEndOfHobList, End + Test.HobLength);
    EXPECT_EQ (Phit ()->EfiFreeMemoryBottom, Phit ()->EfiEndOfHobList + 8);
    EXPECT_EQ (EndOfList (Phit ())->HobType, EFI_HOB_TYPE_END_OF_HOB_LIST);
    EXPECT_EQ (EndOfList (Phit ())->HobLength, 8);
  }
}

TEST_F (HobTest, CreateHobFillsFreeSpaceExactlyThenFails) {
  VOID  *Hob = nullptr;

  // Exactly 32 bytes are left. The new HOB starts on the old end HOB, whose 8 bytes make up for
  // the new one, so a HOB uses up just its own length.
  Phit ()->EfiFreeMemoryTop = Phit ()->EfiFreeMemoryBottom + 32;
  ASSERT_EQ (PeiCreateHob (Services (), EFI_HOB_TYPE_MEMORY_POOL, 32, &Hob), EFI_SUCCESS);
  EXPECT_EQ (Phit ()->EfiFreeMemoryTop, Phit ()->EfiFreeMemoryBottom);

  Kov::Test::Machine ().ClearDebugLog ();
  // Even the smallest HOB, a bare header, no longer fits.
  EXPECT_EQ (PeiCreateHob (Services (), EFI_HOB_TYPE_MEMORY_POOL, 8, &Hob), EFI_OUT_OF_RESOURCES);
  EXPECT_NE (Kov::Test::Machine ().DebugLog ().find ("PeiCreateHob fail: Length - 0x00000008"), std::string::npos)
    << Kov::Test::Machine ().DebugLog ();
}

TEST_F (HobTest, CreateHobRefusesListBeyondFourGiB) {
  if (sizeof (UINTN) != 4) {
    GTEST_SKIP () << "only a 32-bit processor cannot reach the address";
  }

  VOID  *Hob = nullptr;

  // The list's end itself is out of reach here. The free range still has 0xFFF8 bytes, so the
  // refusal comes from the address check and not from lack of space.
  Phit ()->EfiEndOfHobList     = 0x100000000ULL;
  Phit ()->EfiFreeMemoryBottom = 0x100000008ULL;
  Phit ()->EfiFreeMemoryTop    = 0x100010000ULL;
  EXPECT_EQ (PeiCreateHob (Services (), EFI_HOB_TYPE_MEMORY_POOL, 16, &Hob), EFI_OUT_OF_RESOURCES);

  // Now the end can be addressed, but the HOB and the new end HOB need 24 bytes, and they would
  // run past 4 GiB.
  Phit ()->EfiEndOfHobList     = 0xFFFFFFF8ULL;
  Phit ()->EfiFreeMemoryBottom = 0x100000000ULL;
  EXPECT_EQ (PeiCreateHob (Services (), EFI_HOB_TYPE_MEMORY_POOL, 16, &Hob), EFI_OUT_OF_RESOURCES);
}

TEST_F (HobTest, ServicesCheckThePrivateSignature) {
  VOID  *HobList = nullptr;

  // The services find the private data through their services pointer and check its signature on
  // the way. PeiCreateHob gets the list from PeiGetHobList, so it depends on the same check.
  Private.Signature = SIGNATURE_32 ('B', 'a', 'd', '!');
  EXPECT_ASSERTION (PeiGetHobList (Services (), &HobList), "CR has Bad Signature");
}

} // namespace
