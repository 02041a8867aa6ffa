/** @file
  A fake firmware with the test platform's HII database and collation, so
  that the library registers and reads its own string package.
**/

#ifndef HANDLE_PARSING_STRING_PACKAGE_FIXTURE_H_
#define HANDLE_PARSING_STRING_PACKAGE_FIXTURE_H_

#include <Library/HandleParsingLib.h>
#include <Library/HiiServicesLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Protocol/UnicodeCollation.h>

#include "../HandleParsingInternal.h"

#include <FakeMachine.h>
#include <FakeUefi.h>
#include <HostHiiDatabase.h>
#include <HostUnicodeCollation.h>

#include <gtest/gtest.h>

#include <string>
#include <PoolText.h>

namespace HandleParsingTest {

using Kov::Test::FakeUefi;

// The collation library keeps the protocol it found for the image's
// lifetime, so one instance serves every test.
inline Kov::Host::UnicodeCollation  gCollation;

class StringPackageTest : public ::testing::Test {
protected:
  FakeUefi                Fake;
  Kov::Host::HiiDatabase  Hii;

  void
  SetUp () override
  {
    EFI_HANDLE  Handle = Fake.CreateHandle ();

    Fake.InstallProtocol (Handle, Hii.DatabaseProtocol ());
    Fake.InstallProtocol (Handle, Hii.StringProtocol ());
    Fake.InstallProtocol (Handle, kProtocolGuid<EFI_UNICODE_COLLATION_PROTOCOL>, &gCollation.Version2);
    ASSERT_EQ (HiiServicesLibInit (Fake.ImageHandle, &Fake.SystemTable), EFI_SUCCESS);
  }

  void
  TearDown () override
  {
    HandleParsing::HandleParsingLibReset ();
    gHiiDatabase = nullptr;
    gHiiString   = nullptr;
  }

  /// The name of Guid, or "(null)"; the string is freed.
  std::u16string
  NameOf (
    const EFI_GUID  &Guid
    )
  {
    return ::Kov::Test::TakePoolText (GuidToNameString (&Guid, nullptr));
  }

  UINTN
  KnownGuidCount ()
  {
    UINTN  Count = 0;

    EXPECT_EQ (ListAllKnownGuids (nullptr, &Count), EFI_BUFFER_TOO_SMALL);
    return Count;
  }
};

} // namespace HandleParsingTest

#endif // HANDLE_PARSING_STRING_PACKAGE_FIXTURE_H_
