/** @file
  Unit tests of the service-table libraries' start-up.
**/

#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>

#include <FakeMachine.h>
#include <FakeUefi.h>

namespace {

using Kov::Test::FakeUefi;

//
// The fake installs itself into the globals; each test clears them first so
// that it sees what the Init routines store, and the fake puts the previous
// values back at its end.
//
class ServiceTablesTest : public ::testing::Test {
protected:
  void
  SetUp () override
  {
    gImageHandle = nullptr;
    gST          = nullptr;
    gBS          = nullptr;
    gRT          = nullptr;
  }

  FakeUefi    Fake;
};

TEST_F (ServiceTablesTest, InitKeepsTheTables) {
  EXPECT_EQ (UefiBootServicesTableLibInit (Fake.ImageHandle, &Fake.SystemTable), EFI_SUCCESS);
  EXPECT_EQ (UefiRuntimeServicesTableLibInit (Fake.ImageHandle, &Fake.SystemTable), EFI_SUCCESS);

  EXPECT_EQ (gImageHandle, Fake.ImageHandle);
  EXPECT_EQ (gST, &Fake.SystemTable);
  EXPECT_EQ (gBS, &Fake.BootServices);
  EXPECT_EQ (gRT, &Fake.RuntimeServices);
}

TEST_F (ServiceTablesTest, MissingTablesAreAssertions) {
  EXPECT_ASSERTION (UefiBootServicesTableLibInit (nullptr, &Fake.SystemTable), "gImageHandle != ((void *) 0)");
  EXPECT_ASSERTION (UefiBootServicesTableLibInit (Fake.ImageHandle, nullptr), "gST != ((void *) 0)");
  EXPECT_ASSERTION (UefiRuntimeServicesTableLibInit (Fake.ImageHandle, nullptr), "SystemTable != ((void *) 0)");

  Fake.SystemTable.BootServices    = nullptr;
  Fake.SystemTable.RuntimeServices = nullptr;
  EXPECT_ASSERTION (UefiBootServicesTableLibInit (Fake.ImageHandle, &Fake.SystemTable), "gBS != ((void *) 0)");
  EXPECT_ASSERTION (UefiRuntimeServicesTableLibInit (Fake.ImageHandle, &Fake.SystemTable), "gRT != ((void *) 0)");
}

} // namespace
