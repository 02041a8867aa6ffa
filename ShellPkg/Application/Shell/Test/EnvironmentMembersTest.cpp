/** @file
  The shell protocol's variable members over the fake store: read-only
  names, deleting by an empty value, the name list, reads that find the
  store ahead of the cache, and writes the store refuses.
**/

#include "ProtocolMembersFixture.h"

#include <Library/UefiRuntimeServicesTableLib.h>

#include <cstring>

namespace Kov::Test {
namespace {

using EnvironmentMembersTest = ProtocolMembersTest;

TEST_F (EnvironmentMembersTest, ReadOnlyNamesAreRefused) {
  for (const CHAR16 *Name : { u"cwd", u"lasterror", u"profiles", u"uefishellsupport", u"uefishellversion", u"uefiversion", u"nonesting", u"" }) {
    EXPECT_EQ (SetEnv (Name, u"x", TRUE), EFI_INVALID_PARAMETER) << TextOf (Name).size ();
    EXPECT_FALSE (StoredVar (Name).has_value ());
  }

  EXPECT_EQ (SetEnv (nullptr, u"x", TRUE), EFI_INVALID_PARAMETER);

  // The comparison is exact: other spellings are ordinary variables.
  EXPECT_EQ (SetEnv (u"CWD", u"x", TRUE), EFI_SUCCESS);

  SetNoNest (true);
  EXPECT_EQ (SetEnv (u"nonesting", u"False", TRUE), EFI_SUCCESS);
}

TEST_F (EnvironmentMembersTest, SetValuesAreStoredWithoutTerminatorAndCached) {
  ASSERT_EQ (SetEnv (u"v", u"volatile", TRUE), EFI_SUCCESS);
  ASSERT_EQ (SetEnv (u"nv", u"kept", FALSE), EFI_SUCCESS);

  EXPECT_EQ (StoredVar (u"v"), (StoredShellVar { u"volatile", SHELL_VAR_VOLATILE_ATTRIBUTES }));
  EXPECT_EQ (StoredVar (u"nv"), (StoredShellVar { u"kept", SHELL_VAR_NONVOLATILE_ATTRIBUTES }));

  UINT32  Attributes = 0;

  EXPECT_EQ (TextOf (GetEnvEx (u"nv", &Attributes)), u"kept");
  EXPECT_EQ (Attributes, SHELL_VAR_NONVOLATILE_ATTRIBUTES);
  EXPECT_EQ (TextOf (GetEnv (u"v")), u"volatile");
  EXPECT_EQ (TextOf (GetEnv (u"V")), u"(null)");

  // From volatile to non-volatile: the store refuses a change of
  // attributes, so the old variable must go first.
  ASSERT_EQ (SetEnv (u"v", u"now kept", FALSE), EFI_SUCCESS);
  EXPECT_EQ (StoredVar (u"v"), (StoredShellVar { u"now kept", SHELL_VAR_NONVOLATILE_ATTRIBUTES }));
}

TEST_F (EnvironmentMembersTest, AnEmptyValueDeletesTheVariable) {
  ASSERT_EQ (SetEnv (u"path", u"fs0:\\", TRUE), EFI_SUCCESS);
  ASSERT_EQ (SetEnv (u"path", u"", TRUE), EFI_SUCCESS);

  EXPECT_FALSE (StoredVar (u"path").has_value ());
  EXPECT_EQ (FindCachedShellVar (u"path"), nullptr);
  EXPECT_EQ (GetEnv (u"path"), nullptr);
}

TEST_F (EnvironmentMembersTest, ANullNameListsEveryCachedName) {
  ASSERT_EQ (SetEnv (u"a", u"1", TRUE), EFI_SUCCESS);
  ASSERT_EQ (SetEnv (u"bc", u"2", TRUE), EFI_SUCCESS);

  const CHAR16  *List = GetEnv (nullptr);

  ASSERT_NE (List, nullptr);
  EXPECT_EQ (std::u16string (List, 6), std::u16string (u"a\0bc\0\0", 6));

  FreeShellVarList (&mShellVarCache);
  List = GetEnv (nullptr);
  ASSERT_NE (List, nullptr);
  EXPECT_EQ (List[0], u'\0');
}

TEST_F (EnvironmentMembersTest, AVariableOnlyInTheStoreIsFoundAndReloadsTheCache) {
  PutShellVar (u"fromchild", u"1", SHELL_VAR_NONVOLATILE_ATTRIBUTES);

  UINT32  Attributes = 0;

  EXPECT_EQ (TextOf (GetEnvEx (u"fromchild", &Attributes)), u"1");
  EXPECT_EQ (Attributes, SHELL_VAR_NONVOLATILE_ATTRIBUTES);
  ASSERT_NE (FindCachedShellVar (u"fromchild"), nullptr);
}

/// Refuses every write with data to the variable named "a".
EFI_STATUS EFIAPI
RefuseWritesOfA (
  CONST CHAR16    *Name,
  CONST EFI_GUID  *Guid,
  UINT32          Attributes,
  UINTN           Size,
  CONST VOID      *Data
  )
{
  if ((Size != 0) && (std::u16string_view (Name) == u"a")) {
    return EFI_WRITE_PROTECTED;
  }

  return FakeUefi::Current ().SetVariable (Name, Guid, Attributes, Size, Data);
}

TEST_F (EnvironmentMembersTest, ARefusedWritePutsTheOldValueBack) {
  ASSERT_EQ (SetEnv (u"a", u"old", FALSE), EFI_SUCCESS);

  // Only the new value is refused, so that the old one can go back.
  Fake.RuntimeServices.SetVariable =
    [] (CONST CHAR16 *Name, CONST EFI_GUID *Guid, UINT32 Attributes, UINTN Size, CONST VOID *Data) EFIAPI -> EFI_STATUS {
      if ((Size == sizeof (u"new") - sizeof (CHAR16)) && (std::memcmp (Data, u"new", Size) == 0)) {
        return EFI_WRITE_PROTECTED;
      }

      return FakeUefi::Current ().SetVariable (Name, Guid, Attributes, Size, Data);
    };

  EXPECT_EQ (SetEnv (u"a", u"new", TRUE), EFI_WRITE_PROTECTED);
  EXPECT_EQ (StoredVar (u"a"), (StoredShellVar { u"old", SHELL_VAR_NONVOLATILE_ATTRIBUTES }));
  EXPECT_EQ (TextOf (GetEnv (u"a")), u"old");
  EXPECT_EQ (FindCachedShellVar (u"a")->Attributes, SHELL_VAR_NONVOLATILE_ATTRIBUTES);
}

TEST_F (EnvironmentMembersTest, ARefusedFirstWriteLeavesNothing) {
  Fake.RuntimeServices.SetVariable = RefuseWritesOfA;

  EXPECT_EQ (SetEnv (u"a", u"1", TRUE), EFI_WRITE_PROTECTED);
  EXPECT_FALSE (StoredVar (u"a").has_value ());
  EXPECT_EQ (FindCachedShellVar (u"a"), nullptr);
}

} // namespace
} // namespace Kov::Test
