/** @file
  The shell-variable store and cache against the fake firmware's
  variables: loading, caching, the whole-environment replacement and the
  environment strings of a command run.
**/

#include "ShellVarsFixture.h"

#include <Guid/ShellAliasGuid.h>
#include <Library/BaseLib.h>
#include <Library/DebugLib.h>

namespace Kov::Test {
namespace {

using Pairs = std::vector<std::pair<std::u16string, std::u16string> >;

using ShellVariablesTest = ShellVarsTest;

// Exercises the shell-variable functions against two pieces of state: the fake firmware's variable
// store and the global list mShellVarCache. A test seeds the store with PutShellVar or the cache
// with CacheShellVar, runs the function, then usually compares the whole content through
// StoredVars or CachedVars, so a stray leftover fails as surely as a wrong value. Failure paths
// are driven by FailAllocationsAfter, which lets the given number of allocations succeed first, or
// by a replaced SetVariable slot.
TEST_F (ShellVariablesTest, LoadTakesOnlyShellVariablesWithTheirAttributes) {
  PutShellVar (u"path", u"fs0:\\", SHELL_VAR_NONVOLATILE_ATTRIBUTES);
  PutShellVar (u"x", u"1");
  // Sizes are in bytes: 4 covers the two characters of "ls" and leaves out the terminator, the
  // form PutShellVar also stores.
  Fake.PutVariable (u"other", gShellAliasGuid, u"ls", 4);

  // The same name under another vendor is not a shell variable.
  Fake.PutVariable (u"y", gShellAliasGuid, u"2", 2);

  ASSERT_EQ (LoadShellVarList (&mShellVarCache), EFI_SUCCESS);
  EXPECT_EQ (CachedVars (), (Pairs { { u"path", u"fs0:\\" }, { u"x", u"1" } }));
  EXPECT_EQ (FindCachedShellVar (u"path")->Attributes, SHELL_VAR_NONVOLATILE_ATTRIBUTES);
  EXPECT_EQ (FindCachedShellVar (u"x")->Attributes, SHELL_VAR_VOLATILE_ATTRIBUTES);
  EXPECT_EQ (FindCachedShellVar (u"y"), nullptr);
}

TEST_F (ShellVariablesTest, LoadReadsLongValuesAndLongNames) {
  // The value takes 6000 bytes and the name 400, neither with a stored terminator. Comparing them
  // as C strings below therefore also shows that the load terminates what it reads.
  std::u16string  LongValue (3000, u'v');
  std::u16string  LongName (200, u'n');

  PutShellVar (u"long", LongValue);
  PutShellVar (LongName, u"short");

  ASSERT_EQ (LoadShellVarList (&mShellVarCache), EFI_SUCCESS);
  ASSERT_NE (FindCachedShellVar (u"long"), nullptr);
  EXPECT_EQ (std::u16string (FindCachedShellVar (u"long")->Value), LongValue);
  ASSERT_NE (FindCachedShellVar (LongName.c_str ()), nullptr);
  EXPECT_EQ (std::u16string (FindCachedShellVar (LongName.c_str ())->Value), u"short");
}

TEST_F (ShellVariablesTest, LoadThatRunsOutOfMemoryLeavesAnEmptyList) {
  PutShellVar (u"a", u"1");
  PutShellVar (u"b", u"2");
  PutShellVar (u"c", u"3");

  // Each round allows one more allocation, from 0 to 7, so the failure moves step by step through
  // the load. A round with enough allocations simply succeeds.
  for (size_t Successes = 0; Successes < 8; Successes++) {
    LIST_LINK  List;

    ListInit (&List);
    Fake.FailAllocationsAfter (Successes);
    EFI_STATUS  Status = LoadShellVarList (&List);

    Fake.AllowAllAllocations ();
    if (Status == EFI_SUCCESS) {
      // The fixture frees only mShellVarCache, so a successful load into this local list has to be
      // released here.
      FreeShellVarList (&List);
      continue;
    }

    EXPECT_EQ (Status, EFI_OUT_OF_RESOURCES) << Successes;
    // A failed load has to drop the nodes it had already added, so the caller has nothing to free.
    EXPECT_TRUE (IsListEmpty (&List)) << Successes;
  }
}

TEST_F (ShellVariablesTest, CacheIsCaseSensitiveAndReplacesValues) {
  // Unlike the store, the cache is given sizes that include the terminator: sizeof (u"a") is 4
  // bytes.
  ASSERT_EQ (CacheShellVar (u"Path", u"a", sizeof (u"a"), SHELL_VAR_VOLATILE_ATTRIBUTES), EFI_SUCCESS);
  ASSERT_EQ (CacheShellVar (u"path", u"b", sizeof (u"b"), SHELL_VAR_VOLATILE_ATTRIBUTES), EFI_SUCCESS);
  // Matches the first entry exactly, so value and attributes are both replaced. An update that
  // added a second "Path" node would leave three pairs instead of two.
  ASSERT_EQ (CacheShellVar (u"Path", u"cc", sizeof (u"cc"), SHELL_VAR_NONVOLATILE_ATTRIBUTES), EFI_SUCCESS);

  EXPECT_EQ (CachedVars (), (Pairs { { u"Path", u"cc" }, { u"path", u"b" } }));
  EXPECT_EQ (FindCachedShellVar (u"Path")->Attributes, SHELL_VAR_NONVOLATILE_ATTRIBUTES);

  UncacheShellVar (u"path");
  // A null name is accepted and removes nothing.
  UncacheShellVar (nullptr);
  EXPECT_EQ (CachedVars (), (Pairs { { u"Path", u"cc" } }));
}

TEST_F (ShellVariablesTest, CacheRefusesMissingArguments) {
  // Each call spoils one argument: the name, the value, then the size. None may leave an entry
  // behind.
  EXPECT_EQ (CacheShellVar (nullptr, u"a", 4, 2), EFI_INVALID_PARAMETER);
  EXPECT_EQ (CacheShellVar (u"a", nullptr, 4, 2), EFI_INVALID_PARAMETER);
  EXPECT_EQ (CacheShellVar (u"a", u"a", 0, 2), EFI_INVALID_PARAMETER);
  EXPECT_TRUE (CachedVars ().empty ());
}

TEST_F (ShellVariablesTest, CacheThatRunsOutOfMemoryKeepsTheOldValue) {
  ASSERT_EQ (CacheShellVar (u"a", u"old", sizeof (u"old"), 2), EFI_SUCCESS);
  // With 0, the very first allocation fails. The first call below would replace a value and the
  // second would add one; the replacement must have its memory before it gives up the old value,
  // or "old" would be lost.
  Fake.FailAllocationsAfter (0);
  EXPECT_EQ (CacheShellVar (u"a", u"new", sizeof (u"new"), 2), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ (CacheShellVar (u"b", u"new", sizeof (u"new"), 2), EFI_OUT_OF_RESOURCES);
  Fake.AllowAllAllocations ();
  EXPECT_EQ (CachedVars (), (Pairs { { u"a", u"old" } }));
}

TEST_F (ShellVariablesTest, VolatilityFollowsTheNonVolatileBit) {
  PutShellVar (u"nv", u"1", SHELL_VAR_NONVOLATILE_ATTRIBUTES);
  PutShellVar (u"v", u"1");

  const struct {
    const CHAR16    *Name;
    BOOLEAN         Volatile;
  } Cases[] = {
    { u"nv",      FALSE },
    { u"v",       TRUE  },
    { u"missing", TRUE  },
  };

  for (const auto &Case : Cases) {
    // Starts as the opposite of the expected answer, so a call that returns success without
    // writing the result fails the check. A variable that is not stored counts as volatile, with
    // success.
    BOOLEAN  Volatile = !Case.Volatile;

    EXPECT_EQ (IsShellVarVolatile (Case.Name, &Volatile), EFI_SUCCESS);
    // Prints the length of the name to identify the case: 2 for "nv", 1 for "v", 7 for "missing".
    EXPECT_EQ (Volatile, Case.Volatile) << std::u16string (Case.Name).size ();
  }
}

TEST_F (ShellVariablesTest, ReplaceKeepsOnlyTheListedVariables) {
  PutShellVar (u"gone", u"x");
  PutShellVar (u"kept", u"old");

  LIST_LINK  List;

  ListInit (&List);
  ASSERT_EQ (CacheShellVar (u"kept", u"new", sizeof (u"new"), SHELL_VAR_NONVOLATILE_ATTRIBUTES), EFI_SUCCESS);
  ASSERT_EQ (CacheShellVar (u"added", u"1", sizeof (u"1"), SHELL_VAR_VOLATILE_ATTRIBUTES), EFI_SUCCESS);

  // The cache's nodes serve as the list to replace with.
  while (!IsListEmpty (&mShellVarCache)) {
    LIST_LINK  *Node = GetFirstNode (&mShellVarCache);

    // A node sits in one list at a time, so it leaves the cache before it joins List; this also
    // ends the loop. Nothing is copied: the nodes now belong to List, and the fixture's cleanup
    // finds an empty cache.
    ListUnlink (Node);
    ListPushBack (&List, Node);
  }

  EXPECT_EQ (ReplaceShellVarsFromList (&List), EFI_SUCCESS);
  // The replacement consumes the list it is given, so there is nothing left to free here.
  EXPECT_TRUE (IsListEmpty (&List));

  // "gone" was not listed and is deleted, "added" is created, and "kept" changes both its value
  // and its attributes.
  auto  Expected = std::vector<std::pair<std::u16string, StoredShellVar> > {
    { u"added", { u"1", SHELL_VAR_VOLATILE_ATTRIBUTES } },
    { u"kept",  { u"new", SHELL_VAR_NONVOLATILE_ATTRIBUTES } },
  };

  EXPECT_EQ (StoredVars (), Expected);
}

TEST_F (ShellVariablesTest, EnvironmentStringsBecomeTheOnlyVolatileVariables) {
  PutShellVar (u"path", u"fs0:\\", SHELL_VAR_NONVOLATILE_ATTRIBUTES);

  // The array ends at the null pointer. Each string splits at its first equals sign, so "b=2=3"
  // gives the name "b" and the value "2=3", while "empty=" creates no variable.
  const CHAR16  *Environment[] = { u"a=1", u"b=2=3", u"empty=", nullptr };

  ASSERT_EQ (SetEnvironmentFromStrings (Environment), EFI_SUCCESS);

  // "path" is missing although it was non-volatile: the strings replace the whole environment, not
  // just its volatile part.
  auto  Expected = std::vector<std::pair<std::u16string, StoredShellVar> > {
    { u"a", { u"1", SHELL_VAR_VOLATILE_ATTRIBUTES } },
    { u"b", { u"2=3", SHELL_VAR_VOLATILE_ATTRIBUTES } },
  };

  EXPECT_EQ (StoredVars (), Expected);
}

TEST_F (ShellVariablesTest, BadEnvironmentStringsLeaveTheStoreAlone) {
  PutShellVar (u"path", u"fs0:\\");

  // The valid "a=1" comes before the bad string on purpose. All strings must be checked before the
  // store is touched, or "path" would be gone and "a" present after the error.
  const CHAR16  *NoEquals[]  = { u"a=1", u"novalue", nullptr };
  const CHAR16  *NoName[]    = { u"=1", nullptr };

  EXPECT_EQ (SetEnvironmentFromStrings (NoEquals), EFI_INVALID_PARAMETER);
  EXPECT_EQ (SetEnvironmentFromStrings (NoName), EFI_INVALID_PARAMETER);
  EXPECT_EQ (SetEnvironmentFromStrings (nullptr), EFI_INVALID_PARAMETER);

  auto  Expected = std::vector<std::pair<std::u16string, StoredShellVar> > {
    { u"path", { u"fs0:\\", SHELL_VAR_VOLATILE_ATTRIBUTES } },
  };

  EXPECT_EQ (StoredVars (), Expected);
}

TEST_F (ShellVariablesTest, ReplaceGoesOnPastARefusedWrite) {
  PutShellVar (u"old", u"x");
  Fake.RuntimeServices.SetVariable =
    [] (CONST CHAR16 *Name, CONST EFI_GUID *Guid, UINT32 Attributes, UINTN Size, CONST VOID *Data) EFIAPI -> EFI_STATUS {
      // Refuses only writes that give "a" a value. Deletions have size 0 and still reach the fake,
      // as do all other names.
      if ((Size != 0) && (std::u16string_view (Name) == u"a")) {
        return EFI_OUT_OF_RESOURCES;
      }

      return FakeUefi::Current ().SetVariable (Name, Guid, Attributes, Size, Data);
    };

  const CHAR16  *Environment[] = { u"a=1", u"b=2", nullptr };

  // The refusal of "a" is still reported although the later write of "b" succeeds.
  EXPECT_EQ (SetEnvironmentFromStrings (Environment), EFI_OUT_OF_RESOURCES);

  // Nothing is rolled back: "old" stays deleted, "a" is absent and "b" is stored.
  auto  Expected = std::vector<std::pair<std::u16string, StoredShellVar> > {
    { u"b", { u"2", SHELL_VAR_VOLATILE_ATTRIBUTES } },
  };

  EXPECT_EQ (StoredVars (), Expected);
}

} // namespace
} // namespace Kov::Test
