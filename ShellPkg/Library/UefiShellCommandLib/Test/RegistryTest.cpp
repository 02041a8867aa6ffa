/** @file
  The command registry, the built-in aliases, the profile list and the
  choice of the collation protocol.
**/

#include "CommandLibFixture.h"

#include <Guid/GlobalVariable.h>
#include <Library/BaseLib.h>

namespace Kov::Test {
namespace {

// Exercises the command library through its public calls and compares both the returned status and
// the state left behind. Commands go in through Add, which fills in the arguments that the tests
// do not vary, and CommandNames reads the registry list back in its stored order. The handlers are
// compared by address or merely stored, and no test runs them. The collation tests instead install
// and remove protocol instances on the fixture's fake firmware and check by pointer which one was
// picked.
SHELL_STATUS
EFIAPI
RunNothing (
  EFI_HANDLE        ImageHandle,
  EFI_SYSTEM_TABLE  *SystemTable
  )
{
  return SHELL_SUCCESS;
}

// A second handler with its own address, so that a test can tell which of two registrations a
// record came from.
SHELL_STATUS
EFIAPI
RunOther (
  EFI_HANDLE        ImageHandle,
  EFI_SYSTEM_TABLE  *SystemTable
  )
{
  return SHELL_NOT_FOUND;
}

CONST CHAR16 *
EFIAPI
ManualName (
  VOID
  )
{
  return u"ShellCommands";
}

class RegistryTest : public CommandLibTest {
protected:
  EFI_STATUS
  Add (
    const char16_t  *Name,
    const char16_t  *Profile = u"",
    SHELL_RUN_COMMAND Handler = RunNothing
    )
  {
    return AddCommandEntry (Name, Handler, ManualName, 2, Profile, TRUE, nullptr, 0x87);
  }

  // The list is circular with a head that is no record, so the walk ends on returning to the head,
  // and an empty list gives an empty vector.
  static std::vector<std::u16string>
  CommandNames ()
  {
    std::vector<std::u16string>  Names;

    for (LIST_LINK *Link = CommandRegistryList ()->ForwardLink; Link != CommandRegistryList (); Link = Link->ForwardLink) {
      Names.push_back (BASE_CR (Link, SHELL_COMMAND_RECORD, Link)->CommandString);
    }

    return Names;
  }
};

TEST_F (RegistryTest, CommandsAreKeptSortedAndFoundWithoutRegardToCase) {
  for (const char16_t *Name : { u"ls", u"cd", u"map", u"Attrib", u"date", u"cp" }) {
    ASSERT_EQ (Add (Name), EFI_SUCCESS);
  }

  // The names were added in a different order, so the order seen here comes from the insertion:
  // "cd" stands before "cp" although "cp" was added last.
  EXPECT_EQ (CommandNames (), (std::vector<std::u16string> { u"Attrib", u"cd", u"cp", u"date", u"ls", u"map" }));

  const struct {
    const char16_t    *Name;
    bool              Known;
  } Cases[] = {
    { u"LS", true }, { u"ls", true }, { u"Map", true }, { u"ATTRIB", true }, { u"l", false }, { u"lss", false },
    { u"", false },
  };
  // "l" and "lss" are a shortened and a lengthened "ls": a lookup has to match the whole name, not
  // a prefix.
  for (const auto &Case : Cases) {
    EXPECT_EQ (IsKnownCommand (Case.Name) != FALSE, Case.Known) << std::string (Case.Name, Case.Name + StrLen (Case.Name));
  }

  ASSERT_NE (FindCommandRecord (u"MAP"), nullptr);
  EXPECT_EQ (FindCommandRecord (u"MAP")->HelpStringId, 0x87);
  EXPECT_EQ (FindCommandRecord (u"MAP")->ManualNameCallback (), std::u16string (u"ShellCommands"));
  EXPECT_TRUE (FindCommandRecord (u"MAP")->AffectsLastError);
}

TEST_F (RegistryTest, SecondRegistrationOfANameIsRefusedAndTheFirstStays) {
  ASSERT_EQ (Add (u"ls"), EFI_SUCCESS);
  // Differs from the first registration in case and in handler, so the handler check below shows
  // that the refused call did not replace the record.
  EXPECT_EQ (Add (u"LS", u"", RunOther), EFI_ALREADY_STARTED);
  EXPECT_EQ (CommandNames (), (std::vector<std::u16string> { u"ls" }));
  EXPECT_EQ (FindCommandRecord (u"ls")->Handler, RunNothing);
}

TEST_F (RegistryTest, AllocationFailuresLeaveNothingRegistered) {
  // With 0 the first allocation fails, with 1 the second does, after one has already succeeded.
  // Either way the name must not appear in the list.
  for (size_t Successes : { 0u, 1u }) {
    Fake.FailAllocationsAfter (Successes);
    EXPECT_EQ (Add (u"ls"), EFI_OUT_OF_RESOURCES) << Successes;
    Fake.AllowAllAllocations ();
    EXPECT_TRUE (CommandNames ().empty ());
  }
}

TEST_F (RegistryTest, ProfilesAreListedOnceInRegistrationOrder) {
  EXPECT_EQ (GetProfileList (), nullptr);
  const struct {
    const char16_t    *Command;
    const char16_t    *Profile;
  } Registrations[] = {
    { u"ls", u"" }, { u"connect", u"Driver1" }, { u"dh", u"Driver1" }, { u"mm", u"Debug1" },
    { u"ping", u"network1" }, { u"bcfg", u"Debug1" },
  };

  for (const auto &Registration : Registrations) {
    ASSERT_EQ (Add (Registration.Command, Registration.Profile), EFI_SUCCESS);
  }

  ASSERT_NE (GetProfileList (), nullptr);
  // "ls" has an empty profile and adds nothing, and the second "Driver1" and "Debug1" are already
  // present. Each name stands between semicolons, including the first and the last.
  EXPECT_EQ (std::u16string (GetProfileList ()), u";Driver1;Debug1;network1;");
}

TEST_F (RegistryTest, DynamicCommandsAreKnownByName) {
  EFI_SHELL_DYNAMIC_COMMAND_PROTOCOL  Dynamic = { u"hello", nullptr, nullptr };

  EXPECT_FALSE (IsKnownCommand (u"HELLO"));
  Fake.InstallProtocol (Fake.CreateHandle (), &Dynamic);
  EXPECT_TRUE (IsKnownCommand (u"HELLO"));
  EXPECT_EQ (LookupDynamicCommand (u"Hello"), &Dynamic);
  EXPECT_EQ (LookupDynamicCommand (u"bye"), nullptr);
  // A dynamic command also occupies its name, so a static command cannot be registered under it.
  EXPECT_EQ (Add (u"hello"), EFI_ALREADY_STARTED);
}

TEST_F (RegistryTest, BuiltInAliasesMatchEitherSide) {
  const struct {
    const char16_t    *Alias;
    const char16_t    *Command;
  } Aliases[] = {
    { u"dir", u"ls" }, { u"del", u"rm" }, { u"copy", u"cp" }, { u"cd..", u"cd .." }, { u"mem", u"dmem" },
  };

  for (const auto &Alias : Aliases) {
    // The command comes first in this call, the reverse of the table's column order.
    ASSERT_EQ (AddAliasEntry (Alias.Command, Alias.Alias), EFI_SUCCESS);
  }

  std::vector<std::u16string>  Order;
  for (LIST_LINK *Link = BuiltInAliasList ()->ForwardLink; Link != BuiltInAliasList (); Link = Link->ForwardLink) {
    Order.push_back (BASE_CR (Link, SHELL_ALIAS_RECORD, Link)->Alias);
  }

  // Sorted by alias, not by command: sorting by command would put "mem" (for "dmem") before "dir"
  // (for "ls").
  EXPECT_EQ (Order, (std::vector<std::u16string> { u"cd..", u"copy", u"del", u"dir", u"mem" }));

  for (const char16_t *Name : { u"Dir", u"ls", u"DMEM", u"cd .." }) {
    EXPECT_TRUE (IsBuiltInAlias (Name));
  }

  // "cd" and "di" are only beginnings of registered names, and "type" is in neither column.
  for (const char16_t *Name : { u"cd", u"di", u"type" }) {
    EXPECT_FALSE (IsBuiltInAlias (Name));
  }
}

TEST_F (RegistryTest, NullNamesAreAssertions) {
  // The expected text holds NULL already expanded, so it depends on how the build defines that
  // macro.
  EXPECT_ASSERTION (IsKnownCommand (nullptr), "Name != ((void *) 0)");
  EXPECT_ASSERTION (IsBuiltInAlias (nullptr), "Name != ((void *) 0)");
}

//
// The collation choice: one instance per language.
//
INTN
EFIAPI
NeverEqual (
  EFI_UNICODE_COLLATION_PROTOCOL  *,
  CONST CHAR16                    *,
  CONST CHAR16                    *
  )
{
  return 1;
}

TEST_F (RegistryTest, CollationFollowsThePlatformLanguage) {
  // Only the first function is filled in, so picking this instance must not call any of the
  // others.
  EFI_UNICODE_COLLATION_PROTOCOL  French = { NeverEqual, nullptr, nullptr, nullptr, nullptr, nullptr, const_cast<CHAR8 *>("fr") };
  const struct {
    const char    *PlatformLang;
    bool          French;
  } Cases[] = {
    { nullptr, false }, { "de", false }, { "fr", true }, { "fr-CA", true }, { "en-US", false },
  };

  // The fixture's English instance comes first in handle order.
  Fake.InstallProtocol (Fake.CreateHandle (), gEfiUnicodeCollation2ProtocolGuid, &French);
  // The order of the cases matters: a variable once written stays, so the case without one has to
  // come first, and the last one leaves the English instance chosen for the check after the loop.
  for (const auto &Case : Cases) {
    if (Case.PlatformLang != nullptr) {
      Fake.PutVariable (u"PlatformLang", gEfiGlobalVariableGuid, Case.PlatformLang, strlen (Case.PlatformLang) + 1);
    }

    // Without this the choice of the previous case would be kept and the new language never looked
    // at.
    ForgetCollation ();
    ASSERT_EQ (PickCollationForLanguage (), EFI_SUCCESS);
    EXPECT_EQ (CommandLibCollation (), Case.French ? &French : &SharedCollation ().Version2)
      << (Case.PlatformLang ? Case.PlatformLang : "none");
  }

  // Once chosen, the choice stays.
  Fake.PutVariable (u"PlatformLang", gEfiGlobalVariableGuid, "fr", 3);
  // The language is now "fr", but ForgetCollation was not called, so the English choice from
  // "en-US" remains.
  EXPECT_EQ (PickCollationForLanguage (), EFI_SUCCESS);
  EXPECT_EQ (CommandLibCollation (), &SharedCollation ().Version2);
}

TEST_F (RegistryTest, NoCollationIsUnsupported) {
  ASSERT_EQ (Fake.UninstallProtocolInterface (CollationHandle, &gEfiUnicodeCollation2ProtocolGuid, &SharedCollation ().Version2),
             EFI_SUCCESS);
  // Drops any choice already made, since a kept one would let the pick succeed without a search.
  ForgetCollation ();
  EXPECT_EQ (PickCollationForLanguage (), EFI_UNSUPPORTED);
  EXPECT_EQ (CommandLibCollation (), nullptr);
}

} // namespace
} // namespace Kov::Test
