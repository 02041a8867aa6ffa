/** @file
  Unit tests of the configuration-table lookup.
**/

#include <Guid/HobList.h>
#include <Library/UefiLib.h>

#include <FakeMachine.h>
#include <FakeUefi.h>

namespace {

using Kov::Test::FakeUefi;

// Fills the fake's configuration table and checks the status and pointer that FindConfigTable
// gives for a GUID. The addresses of the fixture's integers serve as tables, so only pointers are
// compared.
constexpr EFI_GUID  kOtherTableGuid = {
  0xEB9D2D30, 0x2D88, 0x11D3, { 0x9A, 0x16, 0x00, 0x90, 0x27, 0x3F, 0xC1, 0x4D }
};

class FindConfigTableTest : public ::testing::Test {
protected:
  FakeUefi    Fake;
  int         First  = 1;
  int         Second = 2;
  int         Other  = 3;
};

TEST_F (FindConfigTableTest, FirstEntryWithTheGuidWins) {
  VOID  *Table = nullptr;

  Fake.AddConfigurationTable (kOtherTableGuid, &Other);
  Fake.AddConfigurationTable (gEfiHobListGuid, &First);
  // With the GUID present twice, a search that kept the last match would give &Second.
  Fake.AddConfigurationTable (gEfiHobListGuid, &Second);

  EXPECT_EQ (FindConfigTable (&gEfiHobListGuid, &Table), EFI_SUCCESS);
  EXPECT_EQ (Table, &First);
  EXPECT_EQ (FindConfigTable (&kOtherTableGuid, &Table), EFI_SUCCESS);
  EXPECT_EQ (Table, &Other);
}

TEST_F (FindConfigTableTest, AbsentGuidGivesNull) {
  // Starts non-null to show that a miss clears the output.
  VOID  *Table = &Other;

  EXPECT_EQ (FindConfigTable (&gEfiHobListGuid, &Table), EFI_NOT_FOUND) << "empty table";
  EXPECT_EQ (Table, nullptr);

  // The first lookup has cleared Table; without this reset the second null check would prove
  // nothing.
  Table = &Other;
  Fake.AddConfigurationTable (kOtherTableGuid, &Other);
  EXPECT_EQ (FindConfigTable (&gEfiHobListGuid, &Table), EFI_NOT_FOUND);
  EXPECT_EQ (Table, nullptr);
}

} // namespace
