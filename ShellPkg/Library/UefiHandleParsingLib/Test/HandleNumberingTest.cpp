/** @file
  Handle numbers: given in the firmware's order, stable, never given twice,
  and 0 or null for handles that are not (or no longer) there.
**/

#include <Library/MemoryAllocationLib.h>

#include "HandleDatabaseFixture.h"

namespace HandleParsingTest {
namespace {

TEST_F (HandleDatabaseTest, HandlesAreNumberedInTheFirmwaresOrderAndKeepTheirNumbers) {
  EFI_HANDLE  First  = Install (kTestProtocolGuid);
  EFI_HANDLE  Second = Install (kTestProtocolGuid);
  EFI_HANDLE  Third  = Install (kOtherProtocolGuid);

  for (int Round = 0; Round < 2; Round++) {
    EXPECT_EQ (HandleToIndex (Third), 3U);
    EXPECT_EQ (HandleToIndex (First), 1U);
    EXPECT_EQ (HandleToIndex (Second), 2U);
    EXPECT_EQ (IndexToHandle (1), First);
    EXPECT_EQ (IndexToHandle (3), Third);
  }

  EXPECT_EQ (HandleToIndex (nullptr), 0U);
  EXPECT_EQ (IndexToHandle (0), nullptr);
  EXPECT_EQ (IndexToHandle (4), nullptr);
  EXPECT_EQ (IndexToHandle (1000), nullptr);
}

TEST_F (HandleDatabaseTest, NewHandlesGetNumbersAboveEveryOneGivenBefore) {
  EFI_HANDLE  First  = Install (kTestProtocolGuid);
  EFI_HANDLE  Second = Install (kTestProtocolGuid);

  EXPECT_EQ (IndexToHandle (2), Second);

  // The second handle goes away: its number is not given again.
  ASSERT_EQ (Handles.UninstallProtocolInterface (Second, &kTestProtocolGuid, &mInterface), EFI_SUCCESS);
  EXPECT_EQ (IndexToHandle (2), nullptr);
  EXPECT_EQ (IndexToHandle (2), nullptr);
  EXPECT_EQ (HandleToIndex (Second), 0U);

  EFI_HANDLE  Later = Install (kOtherProtocolGuid);
  EXPECT_EQ (HandleToIndex (Later), 3U);
  EXPECT_EQ (IndexToHandle (3), Later);
  EXPECT_EQ (HandleToIndex (First), 1U);

  // A listed handle that has gone since it was last checked.
  ASSERT_EQ (Handles.UninstallProtocolInterface (First, &kTestProtocolGuid, &mInterface), EFI_SUCCESS);
  EXPECT_EQ (HandleToIndex (First), 0U);
  EXPECT_EQ (IndexToHandle (1), nullptr);
  EXPECT_EQ (HandleToIndex (Install (kTestProtocolGuid)), 4U);
}

TEST_F (HandleDatabaseTest, AHandleWhoseEntryCannotBeAllocatedUsesUpItsNumber) {
  EFI_HANDLE  First  = Install (kTestProtocolGuid);
  EFI_HANDLE  Second = Install (kTestProtocolGuid);

  // The handle buffer succeeds, both entries fail.
  Fake.FailAllocationsAfter (1);
  HandleListInit ();
  Fake.AllowAllAllocations ();

  EXPECT_EQ (IndexToHandle (1), nullptr);
  EXPECT_EQ (IndexToHandle (2), nullptr);
  EXPECT_EQ (HandleToIndex (Second), 3U);
  EXPECT_EQ (HandleToIndex (First), 4U);
}

} // namespace
} // namespace HandleParsingTest
