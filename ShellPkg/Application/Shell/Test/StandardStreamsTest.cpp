/** @file
  The standard output and error streams and the NUL file: exact byte
  counts, the dropped mark, -noconsoleout, and the NUL file's end.
**/

#include <Guid/FileInfo.h>

#include "StreamsFixture.h"

#include "../Shell.h"
#include "../ShellStreams.h"

namespace Kov::Test {
namespace {

// Calls the stream files directly through their EFI_FILE_PROTOCOL slots and compares the results
// with the text the fake console collected. Writes go through a helper that also checks that the
// size is left alone. The options in ShellInfoObject are global, so the destructor clears them to
// keep a test that suppresses output from affecting later ones.
class StandardStreamsTest : public ::testing::Test {
protected:
  FakeUefi    Fake;

  ~StandardStreamsTest () override
  {
    ShellInfoObject.ShellInitSettings.Options = 0;
  }

  static EFI_STATUS
  Write (
    EFI_FILE_PROTOCOL  *File,
    const void         *Buffer,
    UINTN              Size
    )
  {
    // Write takes the size by pointer, so it gets a copy that can be compared afterwards, whether
    // the write succeeded or failed.
    UINTN  Given = Size;

    EFI_STATUS  Status = File->Write (File, &Given, const_cast<void *>(Buffer));

    EXPECT_EQ (Given, Size) << "the size is left as given";
    return Status;
  }
};

TEST_F (StandardStreamsTest, OutputAndErrorWriteExactlyTheirSize) {
  struct {
    EFI_FILE_PROTOCOL    *File;
    std::u16string       Text;
    // In bytes, not characters: 4 bytes of "abcdef" show "ab", and 5 bytes of "abc" also show
    // "ab", as half a character is dropped. With 6 bytes, "a", NUL, "b" shows "ab", so a NUL is
    // skipped and does not end the text.
    size_t               Size;
    // Null means that the whole Text is expected, as for the 600 characters in 1200 bytes.
    // Standard output drops one leading U+FEFF and shows a second one; standard error keeps even
    // the first.
    const char16_t       *Shown;
  } const  Cases[] = {
    { &ShellStdOutFile, u"abcdef",                   4,  u"ab"          },
    { &ShellStdOutFile, u"\xFEFF" u"hi",             6,  u"hi"          },
    { &ShellStdOutFile, u"\xFEFF\xFEFF" u"x",        6,  u"\xFEFF" u"x" },
    { &ShellStdOutFile, std::u16string (u"a\0b", 3), 6,  u"ab"          },
    { &ShellStdOutFile, u"abc",                      5,  u"ab"          },
    { &ShellStdOutFile, std::u16string (600, u'z'),  1200, nullptr      },
    { &ShellStdErrFile, u"\xFEFF" u"e",              4,  u"\xFEFF" u"e" },
    { &ShellStdErrFile, u"err!",                     6,  u"err"         },
  };

  for (const auto &Case : Cases) {
    SCOPED_TRACE (::testing::Message () << "case " << (&Case - Cases));
    // Output accumulates in the fake, so each case starts from an empty string.
    Fake.ConsoleOutput.clear ();
    EXPECT_EQ (Write (Case.File, Case.Text.data (), Case.Size), EFI_SUCCESS);
    EXPECT_EQ (Fake.ConsoleOutput, (Case.Shown != nullptr) ? std::u16string (Case.Shown) : Case.Text);
  }
}

TEST_F (StandardStreamsTest, ConsoleErrorsAndNoConsoleOutAreReported) {
  Fake.OutputStringStatus = EFI_DEVICE_ERROR;
  EXPECT_EQ (Write (&ShellStdOutFile, u"x", 2), EFI_DEVICE_ERROR);
  EXPECT_EQ (Write (&ShellStdErrFile, u"x", 2), EFI_DEVICE_ERROR);
  // The console must work again, or its error would hide what the option does.
  Fake.OutputStringStatus = EFI_SUCCESS;

  ShellInfoObject.ShellInitSettings.Options = SHELL_OPTION_NOCONSOLEOUT;
  EXPECT_EQ (Write (&ShellStdOutFile, u"x", 2), EFI_UNSUPPORTED);
  EXPECT_EQ (Write (&ShellStdErrFile, u"y", 2), EFI_SUCCESS);
  // The option silences standard output alone, and none of the refused or failed writes left an
  // "x" behind.
  EXPECT_EQ (Fake.ConsoleOutput, u"y");
}

TEST_F (StandardStreamsTest, SlotsTheStreamsDoNotSupport) {
  EFI_FILE_PROTOCOL  *Opened = nullptr;
  UINT64             Position;
  UINT8              Buffer[8];
  UINTN              Size = sizeof (Buffer);

  // Close and Delete report success but must leave the file usable, since the later calls in the
  // same round go through it again.
  for (EFI_FILE_PROTOCOL *File : { &ShellStdInFile, &ShellStdOutFile, &ShellStdErrFile, &ShellNulFile }) {
    EXPECT_EQ (File->Revision, EFI_FILE_PROTOCOL_REVISION);
    EXPECT_EQ (File->Open (File, &Opened, u"x", EFI_FILE_MODE_READ, 0), EFI_NOT_FOUND);
    EXPECT_EQ (File->Close (File), EFI_SUCCESS);
    EXPECT_EQ (File->Delete (File), EFI_SUCCESS);
    EXPECT_EQ (File->Flush (File), EFI_SUCCESS);
    EXPECT_EQ (File->GetPosition (File, &Position), EFI_UNSUPPORTED);
    EXPECT_EQ (File->SetPosition (File, 0), EFI_UNSUPPORTED);
    EXPECT_EQ (File->GetInfo (File, &gEfiFileInfoGuid, &Size, Buffer), EFI_UNSUPPORTED);
    EXPECT_EQ (File->SetInfo (File, &gEfiFileInfoGuid, Size, Buffer), EFI_UNSUPPORTED);
  }

  // Read and Write differ from file to file, so the unsupported directions are checked outside the
  // loop. The NUL file is not listed because it supports both.
  EXPECT_EQ (ShellStdInFile.Write (&ShellStdInFile, &Size, Buffer), EFI_UNSUPPORTED);
  EXPECT_EQ (ShellStdOutFile.Read (&ShellStdOutFile, &Size, Buffer), EFI_UNSUPPORTED);
  EXPECT_EQ (ShellStdErrFile.Read (&ShellStdErrFile, &Size, Buffer), EFI_UNSUPPORTED);
}

TEST_F (StandardStreamsTest, NulFileDiscardsAndReadsAsEnded) {
  UINT8  Buffer[8] = { 1, 2, 3 };
  UINTN  Size      = sizeof (Buffer);

  EXPECT_EQ (ShellNulFile.Write (&ShellNulFile, &Size, Buffer), EFI_SUCCESS);
  // A discarded write still counts as complete. Size therefore remains 8 for the read below, and
  // the 0 that follows must come from Read itself.
  EXPECT_EQ (Size, sizeof (Buffer));
  EXPECT_EQ (ShellNulFile.Read (&ShellNulFile, &Size, Buffer), EFI_SUCCESS);
  // Success with zero bytes is how a file protocol signals the end of a file; the buffer keeps its
  // old content.
  EXPECT_EQ (Size, 0u);
  EXPECT_EQ (Buffer[0], 1);
}

} // namespace
} // namespace Kov::Test
