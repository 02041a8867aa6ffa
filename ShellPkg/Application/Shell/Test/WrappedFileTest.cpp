/** @file
  The ASCII wrapper over a real file: narrowing on write, widening behind
  the mark on read, forwarding and ownership of the wrapped file.
**/

#include <Guid/FileInfo.h>

#include "StreamsFixture.h"

#include "../ShellStreams.h"

namespace Kov::Test {
namespace {

// Each wrapper test puts a SHELL_WRAPPED_FILE over the fixture's Real, drives it through its
// EFI_FILE_PROTOCOL slots and compares the results with Real's data, position, statuses and call
// counts. The wrapper is pool memory that its Close or Delete slot frees, so a test that creates
// one must end with one of those calls. Fake makes allocations fail around a single call and is
// set back straight after it.
class WrappedFileTest : public ::testing::Test {
protected:
  FakeUefi           Fake;
  StreamsByteFile    Real;

  SHELL_WRAPPED_FILE *
  Wrap ()
  {
    SHELL_WRAPPED_FILE  *Wrapper = FileWrapperCreateFromTemplate (&Real);

    EXPECT_NE (Wrapper, nullptr);
    return Wrapper;
  }

  /// One read of Size bytes: the bytes handed back.
  static std::vector<UINT8>
  ReadBytes (
    EFI_FILE_PROTOCOL  *File,
    UINTN              Size
    )
  {
    // The 0xAA filler survives into the result if a read reports more bytes than it stored, so the
    // comparison fails.
    std::vector<UINT8>  Bytes (Size + 1, 0xAA);

    EXPECT_EQ (File->Read (File, &Size, Bytes.data ()), EFI_SUCCESS);
    Bytes.resize (Size);
    return Bytes;
  }
};

TEST_F (WrappedFileTest, WritesNarrowTheTextTheyAreGiven) {
  SHELL_WRAPPED_FILE  *Wrapper = Wrap ();
  const char16_t      Text[]   = { u'h', u'i', u'!', u'?' };
  UINTN               Size     = 3 * sizeof (CHAR16);

  // Size is 6 bytes, so 3 characters are narrowed and the '?' stays out. Real receives the address
  // of a separate length, which is why Size is still 6 afterwards.
  ASSERT_EQ (Wrapper->File.Write (&Wrapper->File, &Size, const_cast<char16_t *>(Text)), EFI_SUCCESS);
  EXPECT_EQ (Size, 3 * sizeof (CHAR16)) << "the caller's size stays as it was";
  EXPECT_EQ (Real.Text (), "hi!") << "no more than Size bytes of text, and no terminator";

  // The narrow buffer is allocated before Real is written, so this failure adds nothing to the
  // file.
  Fake.FailAllocationsAfter (0);
  EXPECT_EQ (Wrapper->File.Write (&Wrapper->File, &Size, const_cast<char16_t *>(Text)), EFI_OUT_OF_RESOURCES);
  Fake.AllowAllAllocations ();
  EXPECT_EQ (Wrapper->File.Close (&Wrapper->File), EFI_SUCCESS);
  EXPECT_EQ (Real.CloseCalls, 1);
}

TEST_F (WrappedFileTest, ReadsWidenBehindTheMarkAtTheStart) {
  Real.Data = { 'A', 'B' };
  SHELL_WRAPPED_FILE  *Wrapper = Wrap ();

  // 100 bytes hold 50 characters: the mark and up to 49 from Real, which has 2, so 6 bytes come
  // back.
  EXPECT_EQ (ReadBytes (&Wrapper->File, 100), Ucs2Bytes (u"\xFEFF" u"AB"));
  EXPECT_TRUE (ReadBytes (&Wrapper->File, 100).empty ());

  // Back at the start the mark comes again; an odd size counts as even.
  ASSERT_EQ (Wrapper->File.SetPosition (&Wrapper->File, 0), EFI_SUCCESS);
  EXPECT_EQ (ReadBytes (&Wrapper->File, 5), Ucs2Bytes (u"\xFEFF" u"A"));
  // A size of 1 rounds down to 0 and returns before Real is read, so 'B' is still there for the
  // next read.
  EXPECT_EQ (ReadBytes (&Wrapper->File, 1), std::vector<UINT8> {});
  EXPECT_EQ (ReadBytes (&Wrapper->File, 2), Ucs2Bytes (u"B"));
  EXPECT_EQ (Wrapper->File.Close (&Wrapper->File), EFI_SUCCESS);
}

TEST_F (WrappedFileTest, ACharacterAtATimeReaderGetsPastTheMark) {
  Real.Data = { 'x', 'y' };
  SHELL_WRAPPED_FILE  *Wrapper = Wrap ();

  // The mark fills both bytes and Real stays at position 0; only MarkRead keeps the next read from
  // giving the mark again.
  EXPECT_EQ (ReadBytes (&Wrapper->File, 2), Ucs2Bytes (u"\xFEFF"));
  EXPECT_EQ (ReadBytes (&Wrapper->File, 2), Ucs2Bytes (u"x"));
  EXPECT_EQ (ReadBytes (&Wrapper->File, 2), Ucs2Bytes (u"y"));
  EXPECT_TRUE (ReadBytes (&Wrapper->File, 2).empty ());
  EXPECT_EQ (Wrapper->File.Close (&Wrapper->File), EFI_SUCCESS);
}

TEST_F (WrappedFileTest, ReadStopsAtANulAndReportsErrors) {
  Real.Data     = { 'a', 0, 'b' };
  // Position 1 is the NUL itself, so widening stops before its first character.
  Real.Position = 1;
  SHELL_WRAPPED_FILE  *Wrapper = Wrap ();

  EXPECT_TRUE (ReadBytes (&Wrapper->File, 10).empty ()) << "away from the start there is no mark";
  ASSERT_EQ (Wrapper->File.SetPosition (&Wrapper->File, 0), EFI_SUCCESS);
  EXPECT_EQ (ReadBytes (&Wrapper->File, 10), Ucs2Bytes (u"\xFEFF" u"a"));

  UINTN  Size = 10;
  UINT8  Buffer[10];

  Real.ReadStatus = EFI_DEVICE_ERROR;
  ASSERT_EQ (Wrapper->File.SetPosition (&Wrapper->File, 0), EFI_SUCCESS);
  EXPECT_EQ (Wrapper->File.Read (&Wrapper->File, &Size, Buffer), EFI_DEVICE_ERROR);
  EXPECT_EQ (Wrapper->File.Close (&Wrapper->File), EFI_SUCCESS);
}

TEST_F (WrappedFileTest, OtherSlotsForwardAndWideWrappersPassThrough) {
  Real.Data = { '1', '2', '3' };
  SHELL_WRAPPED_FILE  *Wrapper = Wrap ();
  EFI_FILE_PROTOCOL   *File    = &Wrapper->File;
  EFI_FILE_PROTOCOL   *Opened  = nullptr;
  UINT64              Position = 0;
  alignas (8) UINT8   Info[sizeof (EFI_FILE_INFO)];
  UINTN               Size = sizeof (Info);

  EXPECT_EQ (File->Revision, EFI_FILE_PROTOCOL_REVISION) << "the wrapper has no Ex members";
  EXPECT_EQ (File->OpenEx, nullptr);
  // The wrapper produces none of these error statuses itself, so seeing them proves that the call
  // reached Real.
  EXPECT_EQ (File->Open (File, &Opened, u"a", EFI_FILE_MODE_READ, 0), EFI_WRITE_PROTECTED);
  EXPECT_EQ (File->SetPosition (File, 2), EFI_SUCCESS);
  EXPECT_EQ (File->GetPosition (File, &Position), EFI_SUCCESS);
  EXPECT_EQ (Position, 2u);
  EXPECT_EQ (File->GetInfo (File, &gEfiFileInfoGuid, &Size, Info), EFI_SUCCESS);
  EXPECT_EQ (reinterpret_cast<EFI_FILE_INFO *>(Info)->FileSize, 3u);
  EXPECT_EQ (File->SetInfo (File, &gEfiFileInfoGuid, Size, Info), EFI_ACCESS_DENIED);
  EXPECT_EQ (File->Flush (File), EFI_VOLUME_FULL);

  // With WideChars set, Read goes straight to Real: from position 2 the single byte '3' arrives
  // unwidened, with no mark and no rounding to an even size.
  Wrapper->WideChars = TRUE;
  EXPECT_EQ (ReadBytes (File, 10), std::vector<UINT8> ({ '3' }));
  // Delete frees the wrapper even on a warning status, so only Real may be examined from here on.
  EXPECT_EQ (File->Delete (File), EFI_WARN_DELETE_FAILURE);
  EXPECT_EQ (Real.DeleteCalls, 1);
  EXPECT_EQ (Real.CloseCalls, 0);
}

TEST_F (WrappedFileTest, CreationFailsCleanly) {
  Fake.FailAllocationsAfter (0);
  EXPECT_EQ (FileWrapperCreateFromTemplate (&Real), nullptr);
  Fake.AllowAllAllocations ();
}

} // namespace
} // namespace Kov::Test
