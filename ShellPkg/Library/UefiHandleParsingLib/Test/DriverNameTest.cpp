/** @file
  Driver names through the component-name protocols, in the best language.
**/

#include <Guid/GlobalVariable.h>
#include <Protocol/ComponentName.h>
#include <Protocol/ComponentName2.h>
#include <Protocol/DriverBinding.h>
#include <Protocol/LoadedImage.h>

#include "HandleDatabaseFixture.h"

#include <cstring>

namespace HandleParsingTest {
namespace {

/// "<Protocol>:<Language>" for the languages the driver offers.
template <typename PROTOCOL>
EFI_STATUS
EFIAPI
GetDriverName (
  IN  PROTOCOL     *This,
  IN  CONST CHAR8  *Language,
  OUT CHAR16       **DriverName
  )
{
  // Both protocols share this table, and the name repeats the language, so a test can tell which
  // language was asked for. It is static because the caller is handed pointers into it.
  struct {
    const char      *Language;
    const char16_t  *Name;
  } static constexpr  Names[] = {
    { "en",    u"Driver (en)"    },
    { "fr",    u"Driver (fr)"    },
    { "en-US", u"Driver (en-US)" },
  };

  // Only an exact match counts. The driver does no fallback of its own, so any choice of a best
  // language must have been made before the call.
  for (const auto &Entry : Names) {
    if (std::strcmp (Entry.Language, Language) == 0) {
      *DriverName = const_cast<CHAR16 *>(Entry.Name);
      return EFI_SUCCESS;
    }
  }

  return EFI_UNSUPPORTED;
}

// Sets up three driver handles: one with both name protocols, one with only the older, and one
// with none.
class DriverNameTest : public HandleDatabaseTest {
protected:
  DriverNameTest ()
  {
    // The protocols are opened on behalf of the image, which the handle
    // database must know.
    gImageHandle = Install (gEfiLoadedImageProtocolGuid);
    Both = Install (gEfiDriverBindingProtocolGuid);
    // EXPECT is used because the ASSERT macros return from the function, which a constructor does
    // not allow.
    EXPECT_EQ (Handles.InstallProtocolInterface (&Both, &gEfiComponentName2ProtocolGuid, EFI_NATIVE_INTERFACE, &Name2), EFI_SUCCESS);
    EXPECT_EQ (Handles.InstallProtocolInterface (&Both, &gEfiComponentNameProtocolGuid, EFI_NATIVE_INTERFACE, &Name1), EFI_SUCCESS);
    // The same Name1 interface serves both handles, so only the set of protocols differs between
    // them.
    OldOnly = Install (gEfiDriverBindingProtocolGuid);
    EXPECT_EQ (Handles.InstallProtocolInterface (&OldOnly, &gEfiComponentNameProtocolGuid, EFI_NATIVE_INTERFACE, &Name1), EFI_SUCCESS);
    Nameless = Install (gEfiDriverBindingProtocolGuid);
  }

  // The two lists have no language in common, so "Driver (en-US)" can only have come through the
  // older protocol. Each array holds five characters and the terminator.
  CHAR8                          Languages2[6]  = "en;fr";
  CHAR8                          Languages1[6]  = "en-US";
  EFI_COMPONENT_NAME2_PROTOCOL   Name2 = { GetDriverName<EFI_COMPONENT_NAME2_PROTOCOL>, nullptr, Languages2 };
  EFI_COMPONENT_NAME_PROTOCOL    Name1 = { GetDriverName<EFI_COMPONENT_NAME_PROTOCOL>, nullptr, Languages1 };
  EFI_HANDLE                     Both     = nullptr;
  EFI_HANDLE                     OldOnly  = nullptr;
  EFI_HANDLE                     Nameless = nullptr;
};

// The cases step down the order of choice: the language asked for, then PlatformLang, then the
// first language the driver lists. "de" is not offered and ends at "en"; the older protocol gives
// "en-US" even when "fr" is asked for.
TEST_F (DriverNameTest, NameComesFromTheNewestProtocolInTheBestLanguage) {
  struct {
    EFI_HANDLE      *Handle;
    const char      *Language;
    const char      *PlatformLanguage;    // null: no variable
    const char16_t  *Name;                // null: no name
  } const  Cases[] = {
    { &Both,     "fr",    nullptr, u"Driver (fr)"    },
    { &Both,     nullptr, "fr",    u"Driver (fr)"    },
    { &Both,     nullptr, nullptr, u"Driver (en)"    },
    { &Both,     "de",    nullptr, u"Driver (en)"    },
    { &OldOnly,  "fr",    nullptr, u"Driver (en-US)" },
    { &Nameless, "en",    nullptr, nullptr           },
  };

  for (const auto &Case : Cases) {
    if (Case.PlatformLanguage != nullptr) {
      // The stored size counts the terminator, so "fr" is written as 3 bytes.
      Fake.PutVariable (u"PlatformLang", gEfiGlobalVariableGuid, Case.PlatformLanguage, std::strlen (Case.PlatformLanguage) + 1);
    } else {
      // Setting a variable with size 0 deletes it, which keeps the "fr" of the second case out of
      // the third. The status is not checked, as there may be nothing to delete.
      Fake.RuntimeServices.SetVariable (const_cast<CHAR16 *>(u"PlatformLang"), &gEfiGlobalVariableGuid, 0, 0, nullptr);
    }

    CONST CHAR16  *Name = DriverNameOfHandle (*Case.Handle, Case.Language);
    if (Case.Name == nullptr) {
      EXPECT_EQ (Name, nullptr);
    } else {
      // ASSERT stops the test here, because the next line builds a string from Name and must not
      // do so from null.
      ASSERT_NE (Name, nullptr) << (Case.Language ? Case.Language : "(none)");
      EXPECT_EQ (std::u16string (Name), Case.Name) << (Case.Language ? Case.Language : "(none)");
    }
  }
}

} // namespace
} // namespace HandleParsingTest
