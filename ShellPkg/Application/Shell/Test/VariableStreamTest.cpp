/** @file
  The variable file: appending with the variable's volatility, reading the
  value once and then the end, the line end stripped at close, deletion,
  and the cache following only what the store accepted.
**/

#include <Library/UefiRuntimeServicesTableLib.h>

#include "ShellVarsFixture.h"
#include "StreamsFixture.h"

#include "../ShellStreams.h"
#include "../ShellVariables.h"

namespace Kov::Test {
namespace {

// Drives the file returned by CreateVarStream through its protocol slots and compares two places
// after each step: the fake variable store, read by StoredVar, and the shell's cache, read by
// CachedVars. Writes go to the variable at once, and Close then strips a line end from what is
// stored. The volatility is read when the stream is created, so a test puts the variable in the
// store first. Each stream is ended by Close or Delete, and the cache, being global, is emptied
// wherever a test starts over.
class VariableStreamTest : public ShellVarsTest {
protected:
  // Gives the expected cache as a list of one entry, so comparing with it also shows that nothing
  // else was cached.
  static std::vector<std::pair<std::u16string, std::u16string> >
  Cached (
    std::u16string  Name,
    std::u16string  Value
    )
  {
    return { { Name, Value } };
  }
};

TEST_F (VariableStreamTest, WritesAppendAndKeepTheVariablesVolatility) {
  SHELL_VAR_FILE  *Fresh = CreateVarStream (u"fresh");

  ASSERT_NE (Fresh, nullptr);
  // The first protocol revision has no Ex members, so callers must not expect them in this file.
  EXPECT_EQ (Fresh->File.Revision, EFI_FILE_PROTOCOL_REVISION);
  // An empty write succeeds but must not bring the variable into being.
  EXPECT_EQ (StreamsWriteText (&Fresh->File, u""), EFI_SUCCESS);
  EXPECT_EQ (StoredVar (u"fresh"), std::nullopt);
  ASSERT_EQ (StreamsWriteText (&Fresh->File, u"ab"), EFI_SUCCESS);
  // The second write adds to the first, so "ab" and "cd" end up as "abcd".
  ASSERT_EQ (StreamsWriteText (&Fresh->File, u"cd"), EFI_SUCCESS);
  EXPECT_EQ (StoredVar (u"fresh"), (StoredShellVar { u"abcd", SHELL_VAR_VOLATILE_ATTRIBUTES }))
    << "an absent variable becomes volatile; no terminator is stored";
  EXPECT_EQ (CachedVars (), Cached (u"fresh", u"abcd"));
  EXPECT_EQ (Fresh->File.Close (&Fresh->File), EFI_SUCCESS);

  // Drops the entry for "fresh", so the second half starts with an empty cache and a variable that
  // is only in the store.
  FreeShellVarList (&mShellVarCache);
  PutShellVar (u"kept", u"x", SHELL_VAR_NONVOLATILE_ATTRIBUTES);
  SHELL_VAR_FILE  *Kept = CreateVarStream (u"kept");

  ASSERT_NE (Kept, nullptr);
  ASSERT_EQ (StreamsWriteText (&Kept->File, u"y"), EFI_SUCCESS);
  EXPECT_EQ (StoredVar (u"kept"), (StoredShellVar { u"xy", SHELL_VAR_NONVOLATILE_ATTRIBUTES }));
  EXPECT_EQ (Kept->File.Close (&Kept->File), EFI_SUCCESS);
  // Checked again because closing looks at the value once more, and this must change neither the
  // text nor the attributes.
  EXPECT_EQ (StoredVar (u"kept"), (StoredShellVar { u"xy", SHELL_VAR_NONVOLATILE_ATTRIBUTES }));
}

TEST_F (VariableStreamTest, CloseStripsOneLineEnd) {
  // Only the pair "\r\n" at the very end counts as a line end, and only one is taken: "x\r\n\r\n"
  // keeps "x\r\n". A lone "\n" or "\r" is part of the value and stays.
  struct {
    const char16_t    *Written;
    const char16_t    *Kept;         // nullptr: the variable is gone
  } const  Cases[] = {
    { u"x\r\n",     u"x"     },
    { u"\r\n",      nullptr  },
    { u"x\n",       u"x\n"   },
    { u"x\r\n\r\n", u"x\r\n" },
    { u"\r",        u"\r"    },
  };

  for (const auto &Case : Cases) {
    // The case is named by its index, as the texts consist largely of control characters.
    SCOPED_TRACE (::testing::Message () << "case " << (&Case - Cases));
    SHELL_VAR_FILE  *VarFile = CreateVarStream (u"out");

    ASSERT_NE (VarFile, nullptr);
    ASSERT_EQ (StreamsWriteText (&VarFile->File, Case.Written), EFI_SUCCESS);
    EXPECT_EQ (VarFile->File.Close (&VarFile->File), EFI_SUCCESS);
    // Stripping "\r\n" from a value that is nothing else leaves it empty, and the variable has to
    // go from both the store and the cache.
    if (Case.Kept == nullptr) {
      EXPECT_EQ (StoredVar (u"out"), std::nullopt);
      EXPECT_TRUE (CachedVars ().empty ()) << "an empty value is no variable";
    } else {
      EXPECT_EQ (StoredVar (u"out"), (StoredShellVar { Case.Kept, SHELL_VAR_VOLATILE_ATTRIBUTES }));
      EXPECT_EQ (CachedVars (), Cached (u"out", Case.Kept));
    }

    // A size of 0 deletes the variable. Since writes append, a value left behind would end up in
    // front of the next case's text.
    gRT->SetVariable (u"out", &SHELL_ENV_VENDOR_GUID, 0, 0, nullptr);
    FreeShellVarList (&mShellVarCache);
  }
}

TEST_F (VariableStreamTest, ReadYieldsTheValueOnceThenTheEnd) {
  PutShellVar (u"in", u"hi");
  SHELL_VAR_FILE  *VarFile = CreateVarStream (u"in");
  UINT8           Buffer[100];
  UINTN           Size;

  ASSERT_NE (VarFile, nullptr);

  // Probes for the size hand nothing out and do not count as the read.
  Size = 0;
  EXPECT_EQ (VarFile->File.Read (&VarFile->File, &Size, Buffer), EFI_BUFFER_TOO_SMALL);
  // Two bytes for the byte order mark and four for "hi" make 6, with no terminator counted.
  EXPECT_EQ (Size, 6u);
  // A known byte is planted so that a write into the too small buffer would be noticed.
  Buffer[0] = 0x55;
  Size      = 1;
  EXPECT_EQ (VarFile->File.Read (&VarFile->File, &Size, Buffer), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ (Size, 6u);
  EXPECT_EQ (Buffer[0], 0x55) << "no mark in a one-byte buffer";

  // An odd size of 99 bytes checks that a buffer that is not a whole number of characters is
  // accepted. The read returns FF FE 68 00 69 00.
  Size = sizeof (Buffer) - 1;
  ASSERT_EQ (VarFile->File.Read (&VarFile->File, &Size, Buffer), EFI_SUCCESS);
  EXPECT_EQ (std::vector<UINT8> (Buffer, Buffer + Size), Ucs2Bytes (u"\xFEFF" u"hi"));

  Size = sizeof (Buffer);
  // Success with a size of 0 is how an EFI file reports its end, and the value must not be handed
  // out again.
  EXPECT_EQ (VarFile->File.Read (&VarFile->File, &Size, Buffer), EFI_SUCCESS);
  EXPECT_EQ (Size, 0u) << "as standard input the file ends";
  EXPECT_EQ (VarFile->File.Close (&VarFile->File), EFI_SUCCESS);
}

TEST_F (VariableStreamTest, UnsupportedSlotsAndMissingVariables) {
  SHELL_VAR_FILE  *VarFile = CreateVarStream (u"none");
  UINT8           Buffer[16];
  UINTN           Size = sizeof (Buffer);
  UINT64          Position;

  ASSERT_NE (VarFile, nullptr);
  // A stream can be created for a variable that does not exist; the absence is reported by the
  // read, and by the close below.
  EXPECT_EQ (VarFile->File.Read (&VarFile->File, &Size, Buffer), EFI_NOT_FOUND);
  EXPECT_EQ (VarFile->File.GetPosition (&VarFile->File, &Position), EFI_UNSUPPORTED);
  EXPECT_EQ (VarFile->File.SetPosition (&VarFile->File, 0), EFI_UNSUPPORTED);
  EXPECT_EQ (VarFile->File.GetInfo (&VarFile->File, &SHELL_ENV_VENDOR_GUID, &Size, Buffer), EFI_UNSUPPORTED);
  EXPECT_EQ (VarFile->File.Flush (&VarFile->File), EFI_SUCCESS);
  EXPECT_EQ (VarFile->File.Close (&VarFile->File), EFI_NOT_FOUND);

  EXPECT_EQ (CreateVarStream (nullptr), nullptr);
  // A device error differs from a variable that is simply absent: the same name worked above, but
  // now no stream may be made.
  Fake.RuntimeServices.GetVariable =
    [] (CONST CHAR16 *, CONST EFI_GUID *, UINT32 *, UINTN *, VOID *) EFIAPI -> EFI_STATUS {
      return EFI_DEVICE_ERROR;
    };
  EXPECT_EQ (CreateVarStream (u"none"), nullptr) << "the volatility cannot be read";
}

TEST_F (VariableStreamTest, DeleteRemovesTheVariableFromStoreAndCache) {
  PutShellVar (u"gone", u"v");
  // The cache is filled as well, so that finding it empty at the end is due to Delete. The size
  // counts the terminator, which makes 4 bytes for "v".
  ASSERT_EQ (CacheShellVar (u"gone", u"v", sizeof (u"v"), SHELL_VAR_VOLATILE_ATTRIBUTES), EFI_SUCCESS);
  SHELL_VAR_FILE  *VarFile = CreateVarStream (u"gone");

  ASSERT_NE (VarFile, nullptr);
  // Delete on an EFI file also closes it, so no Close may follow.
  EXPECT_EQ (VarFile->File.Delete (&VarFile->File), EFI_SUCCESS);
  EXPECT_EQ (StoredVar (u"gone"), std::nullopt);
  EXPECT_TRUE (CachedVars ().empty ());
}

TEST_F (VariableStreamTest, RefusedWriteLeavesStoreAndCacheAsTheyWere) {
  PutShellVar (u"v", u"old");
  ASSERT_EQ (CacheShellVar (u"v", u"old", sizeof (u"old"), SHELL_VAR_VOLATILE_ATTRIBUTES), EFI_SUCCESS);
  SHELL_VAR_FILE  *VarFile = CreateVarStream (u"v");

  ASSERT_NE (VarFile, nullptr);
  // The working service is kept so that it can be put back before the stream is closed.
  auto  Working = Fake.RuntimeServices.SetVariable;

  Fake.RuntimeServices.SetVariable =
    [] (CONST CHAR16 *, CONST EFI_GUID *, UINT32, UINTN, CONST VOID *) EFIAPI -> EFI_STATUS {
      return EFI_WRITE_PROTECTED;
    };
  EXPECT_EQ (StreamsWriteText (&VarFile->File, u"new"), EFI_WRITE_PROTECTED);
  EXPECT_EQ (StoredVar (u"v"), (StoredShellVar { u"old", SHELL_VAR_VOLATILE_ATTRIBUTES }));
  // The cache must still say "old": it may take a new value only once the store has accepted it.
  EXPECT_EQ (CachedVars (), Cached (u"v", u"old"));

  // SetVariable still refuses at this point, so getting EFI_OUT_OF_RESOURCES and not
  // EFI_WRITE_PROTECTED shows that memory is needed before the store is asked.
  Fake.FailAllocationsAfter (0);
  EXPECT_EQ (StreamsWriteText (&VarFile->File, u"new"), EFI_OUT_OF_RESOURCES);
  Fake.AllowAllAllocations ();

  // Close has to run against a working store, and with allocations allowed again, to end in
  // success.
  Fake.RuntimeServices.SetVariable = Working;
  EXPECT_EQ (VarFile->File.Close (&VarFile->File), EFI_SUCCESS);
}

} // namespace
} // namespace Kov::Test
