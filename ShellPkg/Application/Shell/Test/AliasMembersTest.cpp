/** @file
  The shell protocol's alias members over the fake store: aliases persist
  as lower-case variables under the alias GUID, built-in aliases and
  existing ones are protected, and a null name lists them all.
**/

#include "ProtocolMembersFixture.h"

#include <Guid/ShellAliasGuid.h>

#include <cstring>

namespace Kov::Test {
namespace {

class AliasMembersTest : public ProtocolMembersTest {
protected:
  /// The alias variable Name: its command text (terminator included in
  /// the store) and attributes.
  std::optional<StoredShellVar>
  StoredAlias (
    std::u16string_view  Name
    ) const
  {
    const FakeUefi::Variable  *Variable = Fake.FindVariable (Name, gShellAliasGuid);

    if (Variable == nullptr) {
      return std::nullopt;
    }

    std::u16string  Text (Variable->Data.size () / sizeof (CHAR16), u'\0');

    std::memcpy (Text.data (), Variable->Data.data (), Text.size () * sizeof (CHAR16));
    return StoredShellVar { Text, Variable->Attributes };
  }
};

TEST_F (AliasMembersTest, AnAliasIsStoredInLowerCaseWithItsTerminator) {
  ASSERT_EQ (SetAlias (u"ls -l", u"Ll", FALSE, FALSE), EFI_SUCCESS);
  ASSERT_EQ (SetAlias (u"echo hi", u"hi", FALSE, TRUE), EFI_SUCCESS);

  EXPECT_EQ (StoredAlias (u"ll"), (StoredShellVar { std::u16string (u"ls -l\0", 6), SHELL_VAR_NONVOLATILE_ATTRIBUTES }));
  EXPECT_EQ (StoredAlias (u"hi"), (StoredShellVar { std::u16string (u"echo hi\0", 8), SHELL_VAR_VOLATILE_ATTRIBUTES }));
  EXPECT_FALSE (StoredAlias (u"Ll").has_value ());

  BOOLEAN  Volatile = TRUE;

  EXPECT_EQ (TextOf (GetAlias (u"LL", &Volatile)), u"ls -l");
  EXPECT_FALSE (Volatile);
  EXPECT_EQ (TextOf (GetAlias (u"hi", &Volatile)), u"echo hi");
  EXPECT_TRUE (Volatile);
  EXPECT_EQ (TextOf (GetAlias (u"none", &Volatile)), u"(null)");

  // Replacing changes the kind too: the store refuses a change of
  // attributes, so the old alias has to go first.
  ASSERT_EQ (SetAlias (u"ls -a", u"ll", TRUE, TRUE), EFI_SUCCESS);
  EXPECT_EQ (StoredAlias (u"ll"), (StoredShellVar { std::u16string (u"ls -a\0", 6), SHELL_VAR_VOLATILE_ATTRIBUTES }));
}

TEST_F (AliasMembersTest, BuiltInAndExistingAliasesAreProtected) {
  ASSERT_EQ (AddAliasEntry (u"ls", u"dir"), EFI_SUCCESS);
  ASSERT_EQ (SetAlias (u"echo", u"e", FALSE, TRUE), EFI_SUCCESS);

  EXPECT_EQ (SetAlias (u"cls", u"DIR", TRUE, TRUE), EFI_ACCESS_DENIED);
  EXPECT_EQ (SetAlias (u"dir", nullptr, TRUE, TRUE), EFI_ACCESS_DENIED);
  EXPECT_EQ (SetAlias (u"cls", u"e", FALSE, TRUE), EFI_ACCESS_DENIED);
  EXPECT_EQ (TextOf (GetAlias (u"e", nullptr)), u"echo");

  EXPECT_EQ (SetAlias (u"cls", u"e", TRUE, TRUE), EFI_SUCCESS);
  EXPECT_EQ (TextOf (GetAlias (u"e", nullptr)), u"cls");

  // The start-up writer is not bound by the built-in list.
  EXPECT_EQ (StoreAliasVariable (u"ls", u"dir", TRUE), EFI_SUCCESS);
  EXPECT_EQ (TextOf (GetAlias (u"dir", nullptr)), u"ls");
}

TEST_F (AliasMembersTest, ANullAliasDeletesTheNamedOne) {
  ASSERT_EQ (SetAlias (u"echo", u"e", FALSE, FALSE), EFI_SUCCESS);

  EXPECT_EQ (SetAlias (nullptr, u"e", TRUE, TRUE), EFI_INVALID_PARAMETER);
  EXPECT_EQ (SetAlias (u"", u"e", TRUE, TRUE), EFI_INVALID_PARAMETER);
  EXPECT_EQ (SetAlias (u"E", nullptr, TRUE, TRUE), EFI_SUCCESS);
  EXPECT_FALSE (StoredAlias (u"e").has_value ());
}

TEST_F (AliasMembersTest, ANullNameListsEveryAlias) {
  EXPECT_EQ (GetAlias (nullptr, nullptr), nullptr);

  ASSERT_EQ (SetAlias (u"echo", u"e", FALSE, TRUE), EFI_SUCCESS);
  ASSERT_EQ (SetAlias (u"ls", std::u16string (150, u'l').c_str (), FALSE, TRUE), EFI_SUCCESS);

  // A shell variable is no alias.
  PutShellVar (u"path", u"x");

  EXPECT_EQ (TextOf (GetAlias (nullptr, nullptr)), u"e;" + std::u16string (150, u'l') + u";");
}

} // namespace
} // namespace Kov::Test
