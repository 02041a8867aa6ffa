/** @file
  The memory file: UCS-2 with its mark, ASCII narrowing of unterminated
  text, positions, reads, growth and the information record.
**/

#include <Guid/FileInfo.h>

#include "StreamsFixture.h"

#include "../ShellStreams.h"

namespace Kov::Test {
namespace {

// Exercises the shell's in-memory file through the function pointers of its EFI_FILE_PROTOCOL, as
// code that knows only the protocol would. CreateMemStream chooses between UCS-2 storage with a
// leading mark and storage narrowed to one byte per character. Reads and writes share one
// position, so a test rewinds with SetPosition before it reads back what it wrote. Every file
// created has to end in Close or Delete, and FakeUefi counts allocations and can make them fail.
class MemoryStreamTest : public ::testing::Test {
protected:
  // Part of the fixture object, so each test starts with its own allocation count.
  FakeUefi    Fake;

  // Reads from the current position in a single call and shrinks the result to the size that Read
  // reports. It holds at most 4096 bytes, so the growth test, which writes more, brings its own
  // buffer.
  static std::vector<UINT8>
  ReadAll (
    EFI_FILE_PROTOCOL  *File
    )
  {
    std::vector<UINT8>  Bytes (4096);
    UINTN               Size = Bytes.size ();

    EXPECT_EQ (File->Read (File, &Size, Bytes.data ()), EFI_SUCCESS);
    Bytes.resize (Size);
    return Bytes;
  }
};

TEST_F (MemoryStreamTest, Ucs2FileStartsWithTheMarkOnceSomethingIsWritten) {
  SHELL_MEM_FILE     *MemFile = CreateMemStream (TRUE);
  EFI_FILE_PROTOCOL  *File    = &MemFile->File;

  ASSERT_NE (MemFile, nullptr);
  EXPECT_EQ (File->Revision, EFI_FILE_PROTOCOL_REVISION);
  EXPECT_EQ (File->OpenEx, nullptr);
  EXPECT_TRUE (ReadAll (File).empty ()) << "a new file has no data, not even the mark";

  ASSERT_EQ (StreamsWriteText (File, u"ab"), EFI_SUCCESS);
  ASSERT_EQ (File->SetPosition (File, 0), EFI_SUCCESS);
  // The caller wrote only "ab"; the file itself put the mark in front at the first write.
  EXPECT_EQ (ReadAll (File), Ucs2Bytes (u"\xFEFF" u"ab"));
  EXPECT_TRUE (ReadAll (File).empty ()) << "the end of the data reads as 0 bytes";
  EXPECT_EQ (File->Close (File), EFI_SUCCESS);
}

TEST_F (MemoryStreamTest, AsciiWritesNarrowNoMoreThanTheirSize) {
  SHELL_MEM_FILE     *MemFile = CreateMemStream (FALSE);
  EFI_FILE_PROTOCOL  *File    = &MemFile->File;
  UINT64             Position = 0;

  ASSERT_NE (MemFile, nullptr);
  EXPECT_EQ (MemFile->Buffer, nullptr);

  // A writer's buffer is a byte count: "xyz" without a terminator, of which
  // only the first two characters are given.
  const char16_t  Unterminated[] = { u'x', u'y', u'z' };
  // Size is in bytes of UCS-2 input: 4 bytes are two characters, so the 'z' behind them must not
  // be read.
  UINTN           Size           = 2 * sizeof (CHAR16);

  ASSERT_EQ (File->Write (File, &Size, const_cast<char16_t *>(Unterminated)), EFI_SUCCESS);
  ASSERT_EQ (StreamsWriteText (File, u"A\r\n"), EFI_SUCCESS);
  ASSERT_EQ (File->GetPosition (File, &Position), EFI_SUCCESS);
  // The first write takes 4 bytes of input but stores 2, and the second stores 3 characters in 3
  // bytes, which makes 5.
  EXPECT_EQ (Position, 5u) << "the position advances by the bytes written";
  EXPECT_EQ (MemFile->DataSize, 5u);

  ASSERT_EQ (File->SetPosition (File, 0), EFI_SUCCESS);
  std::vector<UINT8>  Bytes = ReadAll (File);

  EXPECT_EQ (std::string (Bytes.begin (), Bytes.end ()), "xyA\r\n");
  // Index 5 is just past the 5 data bytes, so the terminator is in the buffer but not in DataSize.
  EXPECT_EQ (static_cast<CHAR8 *>(MemFile->Buffer)[5], '\0') << "the data stays terminated";
  EXPECT_EQ (File->Close (File), EFI_SUCCESS);
}

TEST_F (MemoryStreamTest, PositionsStopAtTheEndOfTheData) {
  SHELL_MEM_FILE     *MemFile = CreateMemStream (TRUE);
  EFI_FILE_PROTOCOL  *File    = &MemFile->File;
  UINT8              Byte     = 0;
  UINTN              Size     = 1;

  ASSERT_EQ (StreamsWriteText (File, u"abc"), EFI_SUCCESS);
  // The mark and three characters take 2 + 3 * 2 = 8 bytes. The position right at the end is
  // allowed, the one after it is not.
  EXPECT_EQ (File->SetPosition (File, 8), EFI_SUCCESS);
  EXPECT_EQ (File->SetPosition (File, 9), EFI_INVALID_PARAMETER);

  // Bytes 0 and 1 are the mark and 2 and 3 are 'a', so offset 4 is the low byte of 'b'.
  ASSERT_EQ (File->SetPosition (File, 4), EFI_SUCCESS);
  ASSERT_EQ (File->Read (File, &Size, &Byte), EFI_SUCCESS);
  EXPECT_EQ (Size, 1u);
  EXPECT_EQ (Byte, 'b');

  // Writing in the middle ends the data there.
  ASSERT_EQ (File->SetPosition (File, 2), EFI_SUCCESS);
  ASSERT_EQ (StreamsWriteText (File, u"Z"), EFI_SUCCESS);
  ASSERT_EQ (File->SetPosition (File, 0), EFI_SUCCESS);
  EXPECT_EQ (ReadAll (File), Ucs2Bytes (u"\xFEFF" u"Z"));
  EXPECT_EQ (File->Close (File), EFI_SUCCESS);
}

TEST_F (MemoryStreamTest, GrowsAcrossManyWritesAndKeepsDataWhenGrowthFails) {
  SHELL_MEM_FILE     *MemFile = CreateMemStream (TRUE);
  EFI_FILE_PROTOCOL  *File    = &MemFile->File;
  std::u16string     Expected = u"\xFEFF";

  // Each piece is 8 characters or 16 bytes, so with the mark the file reaches 300 * 16 + 2 = 4802
  // bytes.
  for (int Round = 0; Round < 300; Round++) {
    std::u16string  Piece = u"line " + std::u16string (1, static_cast<char16_t>(u'a' + Round % 26)) + u"\r\n";

    ASSERT_EQ (StreamsWriteText (File, Piece), EFI_SUCCESS);
    Expected += Piece;
  }

  EXPECT_GE (MemFile->BufferSize, MemFile->DataSize);

  // As many characters as the buffer has bytes, which is twice its size in UCS-2, so the write
  // cannot fit without growing.
  std::u16string  Big (static_cast<size_t>(MemFile->BufferSize), u'x');

  Fake.FailAllocationsAfter (0);
  EXPECT_EQ (StreamsWriteText (File, Big), EFI_OUT_OF_RESOURCES);
  Fake.AllowAllAllocations ();
  // The failed write must neither add to the data nor lose what was there.
  EXPECT_EQ (MemFile->DataSize, Expected.size () * sizeof (CHAR16));

  ASSERT_EQ (File->SetPosition (File, 0), EFI_SUCCESS);
  // Ten bytes more than the data, to show that Read stops at the end and reports the smaller size.
  std::vector<UINT8>  Bytes (static_cast<size_t>(MemFile->DataSize) + 10);
  UINTN               Size = Bytes.size ();

  ASSERT_EQ (File->Read (File, &Size, Bytes.data ()), EFI_SUCCESS);
  Bytes.resize (Size);
  EXPECT_EQ (Bytes, Ucs2Bytes (Expected));
  EXPECT_EQ (File->Close (File), EFI_SUCCESS);
}

TEST_F (MemoryStreamTest, InformationRecordReportsTheDataSize) {
  SHELL_MEM_FILE     *MemFile = CreateMemStream (TRUE);
  EFI_FILE_PROTOCOL  *File    = &MemFile->File;
  // EFI_FILE_INFO has 64-bit fields, so the buffer is aligned for the cast below.
  alignas (8) UINT8  Buffer[100];
  // One byte less than the record: 80 bytes of fixed fields and an empty name, padded to 88.
  UINTN              Size = 87;

  ASSERT_EQ (StreamsWriteText (File, u"hello"), EFI_SUCCESS);
  EXPECT_EQ (File->GetInfo (File, &gEfiFileInfoGuid, &Size, Buffer), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ (Size, 88u);
  // Size is 88 from the call before, so the null buffer is the only thing left to refuse.
  EXPECT_EQ (File->GetInfo (File, &gEfiFileInfoGuid, &Size, nullptr), EFI_INVALID_PARAMETER);

  // A fill pattern that makes a write past byte 87 visible.
  std::fill (std::begin (Buffer), std::end (Buffer), 0xAA);
  Size = sizeof (Buffer);
  ASSERT_EQ (File->GetInfo (File, &gEfiFileInfoGuid, &Size, Buffer), EFI_SUCCESS);
  const EFI_FILE_INFO  *Info = reinterpret_cast<const EFI_FILE_INFO *>(Buffer);

  EXPECT_EQ (Info->Size, 88u);
  // The mark counts as data: 2 + 5 * 2 = 12 bytes.
  EXPECT_EQ (Info->FileSize, 12u);
  EXPECT_EQ (Info->PhysicalSize, 12u);
  EXPECT_EQ (Info->Attribute, 0u);
  EXPECT_EQ (Buffer[88], 0xAA) << "nothing beyond the record is written";

  EFI_GUID  Other = gEfiFileInfoGuid;

  Other.Data1++;
  EXPECT_EQ (File->GetInfo (File, &Other, &Size, Buffer), EFI_UNSUPPORTED);
  EXPECT_EQ (File->SetInfo (File, &gEfiFileInfoGuid, Size, Buffer), EFI_UNSUPPORTED);
  EXPECT_EQ (File->Close (File), EFI_SUCCESS);
}

TEST_F (MemoryStreamTest, DeleteReleasesTheFileAndOpenFindsNothing) {
  SHELL_MEM_FILE     *MemFile = CreateMemStream (TRUE);
  EFI_FILE_PROTOCOL  *File    = &MemFile->File;
  EFI_FILE_PROTOCOL  *Opened  = nullptr;

  ASSERT_EQ (StreamsWriteText (File, u"x"), EFI_SUCCESS);
  EXPECT_EQ (File->Open (File, &Opened, u"a", EFI_FILE_MODE_READ, 0), EFI_NOT_FOUND);
  EXPECT_EQ (File->Flush (File), EFI_SUCCESS);
  // Delete also closes the handle, so no Close may follow.
  EXPECT_EQ (File->Delete (File), EFI_SUCCESS);
  EXPECT_EQ (Fake.LiveAllocations (), 0u) << "a deleted handle is closed";
}

TEST_F (MemoryStreamTest, CreationFailsCleanly) {
  // With 0 the first allocation fails. With 1 the first succeeds and a later one fails, so the
  // block already obtained has to be given back.
  for (size_t Successes : { 0, 1 }) {
    Fake.FailAllocationsAfter (Successes);
    EXPECT_EQ (CreateMemStream (TRUE), nullptr);
    Fake.AllowAllAllocations ();
    EXPECT_EQ (Fake.LiveAllocations (), 0u);
  }
}

} // namespace
} // namespace Kov::Test
