/** @file
  The foundation's HII routines (registration, language list, fetch in the
  best language) against this database, installed in the fake firmware as
  the test platform installs it.
**/

#include <Guid/GlobalVariable.h>
#include <Library/HiiLib.h>
#include <Library/HiiServicesLib.h>
#include <Library/MemoryAllocationLib.h>

#include "FakeUefi.h"
#include "HiiTestLists.h"

#include <HostHiiDatabase.h>

#include <gtest/gtest.h>

#include <string>
#include <PoolText.h>

namespace {

using namespace Kov::Test;

// The library under test works through the globals gHiiDatabase and gHiiString, which each test
// points at a database of its own and clears again at the end, so no registration carries over.
class HiiLibTest : public ::testing::Test {
protected:
  FakeUefi                Fake;
  Kov::Host::HiiDatabase  Hii;

  void
  SetUp () override
  {
    EFI_HANDLE  Handle = Fake.CreateHandle ();

    // Both protocols go in before HiiServicesLibInit, which is given the system table to find them
    // by; initialized first, the library would have nothing to find.
    Fake.InstallProtocol (Handle, Hii.DatabaseProtocol ());
    Fake.InstallProtocol (Handle, Hii.StringProtocol ());
    ASSERT_EQ (HiiServicesLibInit (Fake.ImageHandle, &Fake.SystemTable), EFI_SUCCESS);
  }

  void
  TearDown () override
  {
    // The globals outlive the fixture, while the database behind them is one of its members.
    // Clearing them keeps a later test from calling into a destroyed object.
    gHiiDatabase = nullptr;
    gHiiString   = nullptr;
  }

  /// The fetched text, or "(null)"; the fetched string is freed.
  std::u16string
  Fetch (
    EFI_HII_HANDLE  Handle,
    EFI_STRING_ID   StringId,
    const char      *Language
    )
  {
    return ::Kov::Test::TakePoolText (HiiFetchString (Handle, StringId, Language));
  }
};

TEST_F (HiiLibTest, FetchChoosesTheBestLanguage) {
  // The null at the end closes the variable list of packages, so it must stay last. The null
  // second argument registers the list without a driver handle.
  EFI_HII_HANDLE  EnglishOnly = HiiRegisterPackages (&kListGuid, nullptr, kEnglishBlob.Bytes, nullptr);
  EFI_HII_HANDLE  Both        = HiiRegisterPackages (&kOtherListGuid, nullptr, kEnglishBlob.Bytes, kFrenchBlob.Bytes,
                                                     nullptr);

  ASSERT_NE (EnglishOnly, nullptr);
  ASSERT_NE (Both, nullptr);

  struct Case {
    const char        *PlatformLanguage;   // null: the variable is absent
    EFI_HII_HANDLE    Handle;
    const char        *Language;
    const char16_t    *Text;
  };

  const Case  Cases[] = {
    { "fr-FR", EnglishOnly, nullptr, u"Hello %s" },     // the list's first language
    { "fr-FR", Both,        nullptr, u"Bonjour %s" },   // the platform language
    { "fr-FR", Both,        "en",    u"Hello %s" },     // the caller's, shortened
    { nullptr, Both,        nullptr, u"Hello %s" },
    { "en-US", Both,        "fr-FR", u"Bonjour %s" },
  };

  for (const Case &Case : Cases) {
    SCOPED_TRACE (testing::Message () << (Case.PlatformLanguage ? Case.PlatformLanguage : "no PlatformLang") << " / "
                                      << (Case.Language ? Case.Language : "no language"));
    if (Case.PlatformLanguage != nullptr) {
      // The stored size includes the NUL: "fr-FR" takes 6 bytes.
      Fake.PutVariable (u"PlatformLang", gEfiGlobalVariableGuid, Case.PlatformLanguage,
                        std::char_traits<char>::length (Case.PlatformLanguage) + 1);
    } else {
      // A size of 0 deletes the variable. The cases share one firmware, so without this the
      // "fr-FR" of the case before would still be set and Both would answer in French.
      Fake.SetVariable (u"PlatformLang", &gEfiGlobalVariableGuid, 0, 0, nullptr);
    }

    // In the third case "en" finds the en-US text although the platform prefers French. GetString
    // itself takes no shortened tag, so the matching is the library's work.
    EXPECT_EQ (Fetch (Case.Handle, STR_GREETING, Case.Language), Case.Text);
  }

  // A failed fetch gives a null pointer, which Fetch turns into "(null)", so it can't be mistaken
  // for an empty string.
  EXPECT_EQ (Fetch (EnglishOnly, 5, nullptr), u"(null)") << "an id the package does not define";
}

TEST_F (HiiLibTest, ListUnregisterAndTheDatabaseCopy) {
  EFI_HII_HANDLE  Handle = HiiRegisterPackages (&kListGuid, Fake.ImageHandle, kEnglishBlob.Bytes, kFrenchBlob.Bytes,
                                                nullptr);
  EFI_HANDLE      Driver = nullptr;

  ASSERT_NE (Handle, nullptr);
  EXPECT_EQ (Fake.LiveAllocations (), 0u) << "the joined list was freed: the database keeps its own copy";
  EXPECT_EQ (gHiiDatabase->GetPackageListHandle (gHiiDatabase, Handle, &Driver), EFI_SUCCESS);
  EXPECT_EQ (Driver, Fake.ImageHandle);

  CHAR8  *Languages = HiiListLanguages (Handle);
  ASSERT_NE (Languages, nullptr);
  EXPECT_STREQ (Languages, "en-US;fr-FR");
  // The language list is pool memory that the caller owns.
  PoolFree (Languages);

  HiiUnregisterPackages (Handle);
  EXPECT_EQ (Hii.PackageListCount (), 0u);
  // The handle is stale by now, and a fetch through it must fail cleanly.
  EXPECT_EQ (Fetch (Handle, STR_GREETING, "en-US"), u"(null)");
}

} // namespace
