/** @file
  Unit tests of the language list and the string fetch.
**/

#include <Guid/GlobalVariable.h>
#include <Library/HiiLib.h>
#include <Library/MemoryAllocationLib.h>

#include "HiiTestFixture.h"

#include <cstring>
#include <string>
#include <PoolText.h>

namespace {

using Kov::Test::Bytes;
using Kov::Test::HiiTest;
using Kov::Test::kTestPackageListGuid;
using Kov::Test::StringPackageBlob;

constexpr EFI_STRING_ID  kGreeting = 1;
constexpr EFI_STRING_ID  kFarewell = 3;     // id 2 is skipped in every language

class HiiFetchTest : public HiiTest {
protected:
  EFI_HII_HANDLE
  Register (
    bool  WithFrench
    )
  {
    Bytes  English = StringPackageBlob ("en-US", { u"Hello", std::nullopt, u"Goodbye" });
    Bytes  French  = StringPackageBlob ("fr-FR", { u"Bonjour", std::nullopt, u"Au revoir" });

    return WithFrench ? HiiRegisterPackages (&kTestPackageListGuid, nullptr, English.data (), French.data (), nullptr)
                      : HiiRegisterPackages (&kTestPackageListGuid, nullptr, English.data (), nullptr);
  }

  void
  SetPlatformLanguage (
    const char  *Value,
    size_t      Size
    )
  {
    Fake.PutVariable (u"PlatformLang", gEfiGlobalVariableGuid, Value, Size);
  }

  /// The fetched text, or "(null)"; frees the fetched string.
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

TEST_F (HiiFetchTest, ListsTheLanguagesOfTheStringPackages) {
  EFI_HII_HANDLE  Handle = Register (true);

  ASSERT_NE (Handle, nullptr);
  CHAR8  *Languages = HiiListLanguages (Handle);
  ASSERT_NE (Languages, nullptr);
  EXPECT_STREQ (Languages, "en-US;fr-FR");
  PoolFree (Languages);

  EXPECT_ASSERTION (HiiListLanguages (nullptr), "HiiHandle != ((void *) 0)");
}

struct FetchCase {
  const char        *Label;
  bool              WithFrench;
  const char        *PlatformLang;      // null: no variable
  size_t            PlatformLangSize;   // bytes stored, 0: the text with its NUL
  const char        *Language;          // the caller's choice
  EFI_STRING_ID     StringId;
  std::u16string    Expected;
};

TEST_F (HiiFetchTest, ChoosesCallerThenPlatformThenFirstLanguage) {
  const FetchCase  Cases[] = {
    { "PlatformLanguageUnsupportedFallsToFirst", false, "fr-FR", 0, nullptr, kGreeting, u"Hello" },
    { "CallerPrimaryLanguageMatchesRegion", true, nullptr, 0, "en", kGreeting, u"Hello" },
    { "CallerBeatsPlatform", true, "en-US", 0, "fr", kFarewell, u"Au revoir" },
    { "PlatformBeatsFirst", true, "fr-FR", 0, nullptr, kGreeting, u"Bonjour" },
    { "UnsupportedCallerFallsToPlatform", true, "fr-FR", 0, "de-DE", kGreeting, u"Bonjour" },
    { "NoPlatformLanguageGivesFirst", true, nullptr, 0, nullptr, kFarewell, u"Goodbye" },
    //
    // "fr-FR" stored without its terminator is not trusted as a string:
    // it counts as empty, so the first language wins.
    //
    { "UnterminatedPlatformLanguageIsEmpty", true, "fr-FR", 5, nullptr, kGreeting, u"Hello" },
    { "UnknownIdGivesNull", true, nullptr, 0, nullptr, 9, u"(null)" },
    { "SkippedIdGivesNull", true, "fr-FR", 0, nullptr, 2, u"(null)" },
  };

  for (const FetchCase &Case : Cases) {
    Hii.Lists.clear ();
    if (Case.PlatformLang == nullptr) {
      Fake.RuntimeServices.SetVariable (u"PlatformLang", &gEfiGlobalVariableGuid, 0, 0, nullptr);
      ASSERT_EQ (Fake.FindVariable (u"PlatformLang", gEfiGlobalVariableGuid), nullptr) << Case.Label;
    } else {
      size_t  Size = Case.PlatformLangSize != 0 ? Case.PlatformLangSize : std::strlen (Case.PlatformLang) + 1;
      SetPlatformLanguage (Case.PlatformLang, Size);
    }

    EFI_HII_HANDLE  Handle = Register (Case.WithFrench);
    ASSERT_NE (Handle, nullptr) << Case.Label;
    EXPECT_EQ (Fetch (Handle, Case.StringId, Case.Language), Case.Expected) << Case.Label;
    EXPECT_EQ (Fake.LiveAllocations (), 0u) << Case.Label;
  }
}

TEST_F (HiiFetchTest, NullHandleOrStringIdZeroIsAnAssertion) {
  EFI_HII_HANDLE  Handle = Register (false);

  EXPECT_ASSERTION (HiiFetchString (nullptr, kGreeting, nullptr), "HiiHandle != ((void *) 0)");
  EXPECT_ASSERTION (HiiFetchString (Handle, 0, nullptr), "StringId != 0");
}

TEST_F (HiiFetchTest, UnregisteredHandleGivesNull) {
  EFI_HII_HANDLE  Handle = Register (false);

  HiiUnregisterPackages (Handle);
  EXPECT_EQ (Fetch (Handle, kGreeting, nullptr), u"(null)");
  EXPECT_EQ (Fake.LiveAllocations (), 0u);
}

TEST_F (HiiFetchTest, AnyFailedAllocationGivesNullAndLeaksNothing) {
  EFI_HII_HANDLE  Handle = Register (true);
  ASSERT_NE (Handle, nullptr);

  //
  // Without "PlatformLang" the fetch allocates the language list, the
  // chosen language and the string; failing each in turn must free the
  // others.  (The variable reader treats a failed allocation as an
  // assertion of its own, so the variable stays absent here.)
  //
  size_t  Calls = Fake.PoolAllocateCalls;
  ASSERT_EQ (Fetch (Handle, kGreeting, "fr"), u"Bonjour");
  size_t  Allocations = Fake.PoolAllocateCalls - Calls;
  ASSERT_EQ (Allocations, 3u);

  for (size_t Successes = 0; Successes < Allocations; Successes++) {
    Fake.FailAllocationsAfter (Successes);
    std::u16string  Text = Fetch (Handle, kGreeting, "fr");
    Fake.AllowAllAllocations ();
    EXPECT_EQ (Text, u"(null)") << Successes;
    EXPECT_EQ (Fake.LiveAllocations (), 0u) << Successes;
  }
}

} // namespace
