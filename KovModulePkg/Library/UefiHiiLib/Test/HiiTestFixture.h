/** @file
  The fixture of the HII library's tests: a fake firmware with the fake HII
  protocols installed and located.
**/

#ifndef KOV_TEST_HII_TEST_FIXTURE_H_
#define KOV_TEST_HII_TEST_FIXTURE_H_

#include <Library/HiiLib.h>
#include <Library/HiiServicesLib.h>

#include <FakeMachine.h>
#include <FakeUefi.h>

#include "FakeHii.h"

namespace Kov::Test {

inline constexpr EFI_GUID  kTestPackageListGuid = {
  0x6E1C7A52, 0x0F39, 0x4B8E, { 0x9D, 0x21, 0x5A, 0x77, 0x3C, 0x80, 0x14, 0xE2 }
};

class HiiTest : public ::testing::Test {
protected:
  void
  SetUp () override
  {
    Fake.InstallProtocol (Fake.CreateHandle (), &Hii.Database);
    Fake.InstallProtocol (Fake.CreateHandle (), &Hii.String);
    ASSERT_EQ (HiiServicesLibInit (Fake.ImageHandle, &Fake.SystemTable), EFI_SUCCESS);
  }

  FakeUefi    Fake;
  FakeHii     Hii;
};

} // namespace Kov::Test

#endif // KOV_TEST_HII_TEST_FIXTURE_H_
