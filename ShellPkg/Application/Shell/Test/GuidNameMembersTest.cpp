/** @file
  The shell protocol's GUID-name members over the protocol-name table: a
  known protocol's name and back, unknown GUIDs and names, and the null
  arguments each member refuses.  One test: the table's string package
  stays registered for the life of the program.
**/

#include "ProtocolMembersFixture.h"

#include <HostHiiDatabase.h>

#include <Library/BaseMemoryLib.h>
#include <Library/HiiServicesLib.h>

namespace Kov::Test {
namespace {

class GuidNameMembersTest : public ProtocolMembersTest {
protected:
  GuidNameMembersTest ()
  {
    Fake.InstallProtocol (Fake.CreateHandle (), mHii.DatabaseProtocol ());
    Fake.InstallProtocol (Fake.CreateHandle (), mHii.StringProtocol ());
    EXPECT_EQ (HiiServicesLibInit (Fake.ImageHandle, &Fake.SystemTable), EFI_SUCCESS);
  }

  ~GuidNameMembersTest () override
  {
    gHiiDatabase = nullptr;
    gHiiString   = nullptr;
  }

  Host::HiiDatabase    mHii;
};

TEST_F (GuidNameMembersTest, NamesAndGuidsTranslateBothWays) {
  CONST CHAR16  *Name = nullptr;
  EFI_GUID      Guid {};

  ASSERT_EQ (GetGuidName (&gEfiShellProtocolGuid, &Name), EFI_SUCCESS);
  ASSERT_NE (Name, nullptr);
  EXPECT_NE (Name[0], u'\0');

  // The shell keeps the name; a caller never frees it.
  EXPECT_TRUE (Fake.IsLiveAllocation (Name));

  std::u16string  Upper (Name);

  for (char16_t &Character : Upper) {
    Character = ((Character >= u'a') && (Character <= u'z')) ? (char16_t)(Character - u'a' + u'A') : Character;
  }

  ASSERT_EQ (GetGuidFromName (Upper.c_str (), &Guid), EFI_SUCCESS);
  EXPECT_TRUE (CompareGuid (&Guid, &gEfiShellProtocolGuid));

  const EFI_GUID  Unknown = { 0x01234567, 0x89AB, 0xCDEF, { 1, 2, 3, 4, 5, 6, 7, 8 } };

  EXPECT_EQ (GetGuidName (&Unknown, &Name), EFI_NOT_FOUND);
  EXPECT_EQ (GetGuidFromName (u"NoSuchProtocolName", &Guid), EFI_NOT_FOUND);
  EXPECT_EQ (GetGuidName (nullptr, &Name), EFI_INVALID_PARAMETER);
  EXPECT_EQ (GetGuidName (&Unknown, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ (GetGuidFromName (nullptr, &Guid), EFI_INVALID_PARAMETER);
  EXPECT_EQ (GetGuidFromName (u"x", nullptr), EFI_INVALID_PARAMETER);
}

} // namespace
} // namespace Kov::Test
