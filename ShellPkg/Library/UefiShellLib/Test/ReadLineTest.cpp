/** @file
  Tests of line reading from ASCII and UCS-2 files, over a file whose
  bytes live in memory.
**/

#include <Library/MemoryAllocationLib.h>

#include "ShellLibTestFixture.h"

#include <vector>

namespace Kov::Test {
namespace {

// Serves bytes from memory through the read and position callbacks of a file protocol and checks
// the lines that are read from them. Load sets up the one file of the fixture, then a test reads
// it with ReadLineAlloc or ShellFileHandleReadLine. The file position lives on between calls, so
// each read goes on where the last one stopped unless the reader moved it back. The Ascii variable
// is likewise kept across the calls for one file.
struct MemoryFile {
  EFI_FILE_PROTOCOL       Protocol;
  std::vector<UINT8>      Bytes;
  UINT64                  Position;
};

// Works because Protocol is the first member and shares its address with the MemoryFile; a member
// placed before it would break the cast.
MemoryFile &
FileOf (
  EFI_FILE_PROTOCOL  *This
  )
{
  return *reinterpret_cast<MemoryFile *>(This);
}

class ReadLineTest : public ShellLibTest {
protected:
  void
  Load (
    std::vector<UINT8>  Bytes
    )
  {
    File.Protocol             = {};
    File.Bytes                = std::move (Bytes);
    File.Position             = 0;
    // Gives at most the bytes that are left, and at the end succeeds with a size of 0, as UEFI
    // files do. Position must not lie past the end, or the unsigned Left would wrap to a huge
    // count.
    File.Protocol.Read        = [] (EFI_FILE_PROTOCOL *This, UINTN *Size, VOID *Buffer) EFIAPI -> EFI_STATUS {
                                  MemoryFile  &Self = FileOf (This);
                                  UINTN       Left  = Self.Bytes.size () - static_cast<UINTN>(Self.Position);

                                  *Size = (*Size < Left) ? *Size : Left;
                                  std::copy_n (Self.Bytes.begin () + static_cast<ptrdiff_t>(Self.Position), *Size, static_cast<UINT8 *>(Buffer));
                                  Self.Position += *Size;
                                  return EFI_SUCCESS;
                                };
    File.Protocol.GetPosition = [] (EFI_FILE_PROTOCOL *This, UINT64 *Position) EFIAPI -> EFI_STATUS {
                                  *Position = FileOf (This).Position;
                                  return EFI_SUCCESS;
                                };
    File.Protocol.SetPosition = [] (EFI_FILE_PROTOCOL *This, UINT64 Position) EFIAPI -> EFI_STATUS {
                                  FileOf (This).Position = Position;
                                  return EFI_SUCCESS;
                                };
  }

  // Stores each character low byte first, so 'a' becomes 61 00 in hexadecimal and the mark FF FE.
  static std::vector<UINT8>
  Ucs2 (
    std::u16string  Text,
    bool            Mark
    )
  {
    std::vector<UINT8>  Bytes;

    if (Mark) {
      Text.insert (Text.begin (), u'\xFEFF');
    }

    for (char16_t Character : Text) {
      Bytes.push_back (static_cast<UINT8>(Character & 0xFF));
      Bytes.push_back (static_cast<UINT8>(Character >> 8));
    }

    return Bytes;
  }

  /// Every line ReadLineAlloc gives until it gives none.
  std::vector<std::u16string>
  AllLines ()
  {
    std::vector<std::u16string>  Lines;
    BOOLEAN                      Ascii = FALSE;

    // The caller owns each line and frees it; null ends the loop.
    for (CHAR16 *Line; (Line = ReadLineAlloc (&File.Protocol, &Ascii)) != nullptr; ) {
      Lines.emplace_back (Line);
      PoolFree (Line);
    }

    return Lines;
  }

  MemoryFile  File;
};

TEST_F (ReadLineTest, LinesOfEachEncoding) {
  struct Case {
    std::vector<UINT8>             Bytes;
    std::vector<std::u16string>    Lines;
  };
  // Covers a line feed with one, two or no carriage returns before it, an empty line, and a last
  // line without an ending. The returns are dropped, so "c\r\r\n" gives "c". The marked UCS-2 row
  // must give the same four lines.
  const std::vector<UINT8>  AsciiText = { 'a', 'b', '\r', '\n', '\n', 'c', '\r', '\r', '\n', 'd' };
  const Case                Cases[] = {
    { AsciiText,                                { u"ab", u"", u"c", u"d" } },
    { Ucs2 (u"ab\r\n\nc\r\r\nd", true),         { u"ab", u"", u"c", u"d" } },
    { Ucs2 (u"\x263A\r\nx\r\n", true),          { u"\x263A", u"x" } },
    // Without the mark a UCS-2 file reads as bytes: the zero bytes end
    // each string early, and a last line of only a zero byte is empty.
    { Ucs2 (u"a\n", false),                     { u"a" } },
    { {},                                       {} },
  };

  for (const Case &Test : Cases) {
    SCOPED_TRACE (testing::Message () << "case " << (&Test - Cases));
    Load (Test.Bytes);
    EXPECT_EQ (AllLines (), Test.Lines);
  }
}

TEST_F (ReadLineTest, TooSmallBufferGivesTheSizeAndRereadsTheLine) {
  Load (Ucs2 (u"hello\r\nx", true));
  // Starts as the wrong answer, so the FALSE checked below must come from the reader having seen
  // the mark.
  BOOLEAN  Ascii = TRUE;
  UINTN    Size  = 0;

  EXPECT_EQ (ShellFileHandleReadLine (&File.Protocol, nullptr, &Size, FALSE, &Ascii), EFI_BUFFER_TOO_SMALL);
  // Five letters, the carriage return and the terminator: the return is counted in the size
  // although the finished line drops it.
  EXPECT_EQ (Size, 7 * sizeof (CHAR16));
  EXPECT_FALSE (Ascii);

  // Filled with a visible character, so the comparison below holds only if the reader ends the cut
  // text itself: three letters and a terminator.
  CHAR16  Small[4] = { u'#', u'#', u'#', u'#' };
  Size = sizeof (Small);
  EXPECT_EQ (ShellFileHandleReadLine (&File.Protocol, Small, &Size, FALSE, &Ascii), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ (std::u16string (Small), u"hel");

  CHAR16  Line[8];
  Size = sizeof (Line);
  // Gives the whole line because both failed calls put the position back to its start.
  EXPECT_EQ (ShellFileHandleReadLine (&File.Protocol, Line, &Size, FALSE, &Ascii), EFI_SUCCESS);
  EXPECT_EQ (std::u16string (Line), u"hello");
  // A last line without a line feed comes with EFI_END_OF_FILE, yet its text is valid, so that
  // status does not mean an empty result.
  EXPECT_EQ (ShellFileHandleReadLine (&File.Protocol, Line, &Size, FALSE, &Ascii), EFI_END_OF_FILE);
  EXPECT_EQ (std::u16string (Line), u"x");
}

// With truncation the position is not put back: the cut-off "cd" is skipped, and the next call
// gives "e".
TEST_F (ReadLineTest, TruncateDropsTheRestOfTheLine) {
  Load ({ 'a', 'b', 'c', 'd', '\n', 'e', '\n' });
  BOOLEAN  Ascii = FALSE;
  CHAR16   Line[3];
  UINTN    Size = sizeof (Line);

  EXPECT_EQ (ShellFileHandleReadLine (&File.Protocol, Line, &Size, TRUE, &Ascii), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ (std::u16string (Line), u"ab");
  // The size is still that of the full line, "abcd" and its terminator, not of the part that was
  // kept.
  EXPECT_EQ (Size, 5 * sizeof (CHAR16));
  Size = sizeof (Line);
  EXPECT_EQ (ShellFileHandleReadLine (&File.Protocol, Line, &Size, TRUE, &Ascii), EFI_SUCCESS);
  EXPECT_EQ (std::u16string (Line), u"e");
}

TEST_F (ReadLineTest, OddSizeNeverWritesPastTheBuffer) {
  Load ({ 'a', 'b', 'c', '\n' });
  BOOLEAN  Ascii = TRUE;
  // Five bytes hold two whole characters and one odd byte. The block is exactly that long, so a
  // memory checker can catch a third character being written.
  auto     Line  = std::make_unique<UINT8[]>(5);
  UINTN    Size  = 5;

  EXPECT_EQ (ShellFileHandleReadLine (&File.Protocol, reinterpret_cast<CHAR16 *>(Line.get ()), &Size, FALSE, &Ascii), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ (Size, 4 * sizeof (CHAR16));
}

TEST_F (ReadLineTest, NullArguments) {
  BOOLEAN  Ascii = FALSE;
  UINTN    Size  = 0;

  Load ({});
  EXPECT_EQ (ShellFileHandleReadLine (nullptr, nullptr, &Size, FALSE, &Ascii), EFI_INVALID_PARAMETER);
  EXPECT_EQ (ShellFileHandleReadLine (&File.Protocol, nullptr, nullptr, FALSE, &Ascii), EFI_INVALID_PARAMETER);
  // A null buffer is allowed only with a size of 0, which asks for the length; any other size is
  // an assertion.
  Size = 2;
  EXPECT_ASSERTION (ShellFileHandleReadLine (&File.Protocol, nullptr, &Size, FALSE, &Ascii), "*Size == 0");
}

} // namespace
} // namespace Kov::Test
