/** @file
  Consoles over a file: the output writes exactly the text, the input
  yields the file's characters as keys (one byte each for ASCII input),
  passes over a leading mark and ends with EFI_END_OF_FILE, so that the
  line editor ends its read instead of waiting for ever.
**/

#include <Library/UefiBootServicesTableLib.h>

#include "StreamsFixture.h"

#include "../CommandLineExecution.h"
#include "../FileConsoles.h"
#include "../LineEditor.h"
#include "../Shell.h"
#include "../ShellStreams.h"

namespace Kov::Test {
namespace {

// The tests put a text console in front of a file, drive it through its protocol members and
// compare the bytes written or the keys read. Creating a console installs its protocol on a handle
// and closing removes it again; the file under it stays with the caller, who closes it after the
// console. Input also depends on the global StdInIsAscii, which is set before the first key is
// read. The last test runs the whole chain, from a file through the console and the line editor to
// ShellStdInFile.
class FileConsoleTest : public ::testing::Test {
protected:
  // Declared first because Events is built on it; members are destroyed in reverse order, so it
  // also outlives Events.
  FakeUefi         Fake;
  StreamsEvents    Events { Fake };
  StreamsScreen    Screen { 40, 10 };

  ~FileConsoleTest () override
  {
    // The switch is a global and the last input cases leave it TRUE. Without this reset a later
    // test would have its UCS-2 files read as one-byte characters.
    StdInIsAscii = FALSE;
  }

  /// The keys a console over File yields until it reports anything but
  /// success, and that final status.
  static std::pair<std::u16string, EFI_STATUS>
  ReadKeys (
    SHELL_FILE_HANDLE  File
    )
  {
    EFI_HANDLE             Handle  = nullptr;
    SHELL_FILE_CONSOLE_IN  *ConIn  = CreateFileConIn (File, &Handle);
    std::u16string         Keys;
    EFI_INPUT_KEY          Key;
    EFI_STATUS             Status;

    // An EXPECT with its own return, because ASSERT_NE cannot be used in a function that returns a
    // value. EFI_ABORTED differs from the EFI_END_OF_FILE the callers compare with, so they fail
    // too.
    EXPECT_NE (ConIn, nullptr);
    if (ConIn == nullptr) {
      return { u"", EFI_ABORTED };
    }

    while ((Status = ConIn->Protocol.ReadKeyStroke (&ConIn->Protocol, &Key)) == EFI_SUCCESS) {
      EXPECT_EQ (Key.ScanCode, SCAN_NULL);
      Keys.push_back (Key.UnicodeChar);
      // Bounds the loop for a console that never reports an end. It stops after 101 keys with
      // Status still EFI_SUCCESS, which fails the caller's comparison.
      if (Keys.size () > 100) {
        break;
      }
    }

    EXPECT_EQ (CloseFileConIn (ConIn), EFI_SUCCESS);
    return { Keys, Status };
  }
};

TEST_F (FileConsoleTest, OutputWritesTheTextAloneAndReportsTheRealScreen) {
  SHELL_MEM_FILE          *MemFile = CreateMemStream (TRUE);
  EFI_HANDLE              Handle   = nullptr;
  UINTN                   Columns  = 0;
  UINTN                   Rows     = 0;
  VOID                    *Found   = nullptr;

  ASSERT_NE (MemFile, nullptr);
  // Set before the console is created, since the mode is copied at creation.
  Screen.ModeRecord.Attribute = 0x1E;
  SHELL_FILE_CONSOLE_OUT  *ConOut = CreateFileConOut (&MemFile->File, &Screen, &Handle);

  ASSERT_NE (ConOut, nullptr);
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *Out = &ConOut->Protocol;

  ASSERT_EQ (gBS->HandleProtocol (Handle, &gEfiSimpleTextOutProtocolGuid, &Found), EFI_SUCCESS);
  EXPECT_EQ (Found, Out);
  EXPECT_EQ (Out->Mode->Attribute, 0x1E) << "the mode is a copy of the replaced console's";
  EXPECT_NE (Out->Mode, Screen.Mode);

  EXPECT_EQ (Out->OutputString (Out, u"abc"), EFI_SUCCESS);
  // The screen controls up to TestString report success but must add nothing to the file: a single
  // stray character would raise the size checked below from 8 bytes to 10.
  EXPECT_EQ (Out->SetAttribute (Out, 0x47), EFI_SUCCESS);
  EXPECT_EQ (Out->SetCursorPosition (Out, 5, 5), EFI_SUCCESS);
  EXPECT_EQ (Out->ClearScreen (Out), EFI_SUCCESS);
  EXPECT_EQ (Out->EnableCursor (Out, FALSE), EFI_SUCCESS);
  EXPECT_EQ (Out->Reset (Out, TRUE), EFI_SUCCESS);
  EXPECT_EQ (Out->TestString (Out, u"\x2500"), EFI_SUCCESS);
  EXPECT_EQ (Out->OutputString (Out, u""), EFI_SUCCESS);
  EXPECT_EQ (MemFile->DataSize, 2u + 6u) << "the mark of the stream and the 6 bytes of the text";

  EXPECT_EQ (Out->QueryMode (Out, 0, &Columns, &Rows), EFI_SUCCESS);
  EXPECT_EQ (Columns, 40u);
  EXPECT_EQ (Rows, 10u);
  // Refused even for mode 0, the mode QueryMode has just described.
  EXPECT_EQ (Out->SetMode (Out, 0), EFI_UNSUPPORTED);
  EXPECT_TRUE (Screen.Writes.empty ()) << "nothing reaches the replaced console";

  // Closing takes the protocol off the handle, so the lookup that succeeded above must now fail. A
  // null console is accepted as well, and the stream is still open for its own Close.
  CloseFileConOut (ConOut);
  EXPECT_NE (gBS->HandleProtocol (Handle, &gEfiSimpleTextOutProtocolGuid, &Found), EFI_SUCCESS);
  CloseFileConOut (nullptr);
  EXPECT_EQ (MemFile->File.Close (&MemFile->File), EFI_SUCCESS);
}

TEST_F (FileConsoleTest, OutputCreationFailures) {
  EFI_HANDLE  Handle = nullptr;

  EXPECT_EQ (CreateFileConOut (nullptr, &Screen, &Handle), nullptr);
  Fake.FailAllocationsAfter (0);
  EXPECT_EQ (CreateFileConOut (&ShellNulFile, &Screen, &Handle), nullptr);
  // Allocation has to work again here, or the null results below would come from the pool and not
  // from the failing installation.
  Fake.AllowAllAllocations ();
  Fake.BootServices.InstallProtocolInterface =
    [] (EFI_HANDLE *, CONST EFI_GUID *, EFI_INTERFACE_TYPE, VOID *) EFIAPI -> EFI_STATUS {
      return EFI_OUT_OF_RESOURCES;
    };
  EXPECT_EQ (CreateFileConOut (&ShellNulFile, &Screen, &Handle), nullptr);
  EXPECT_EQ (CreateFileConIn (&ShellNulFile, &Handle), nullptr);
}

TEST_F (FileConsoleTest, InputYieldsTheCharactersThenTheEnd) {
  struct {
    std::vector<UINT8>    Data;
    // A byte offset, not a character index: in UCS-2 "xyz" offset 2 is the 'y', giving "yz", while
    // in ASCII "hi" offset 1 is the 'i'. A mark is dropped only at the start of the file; the one
    // after "ab" comes through as a key.
    UINT64                Position;
    BOOLEAN               Ascii;
    const char16_t        *Keys;
  } const  Cases[] = {
    { Ucs2Bytes (u"abc"),                  0, FALSE, u"abc"  },
    { Ucs2Bytes (u"\xFEFF" u"ab\r\n"),     0, FALSE, u"ab\r\n" },
    { Ucs2Bytes (u"ab\xFEFF"),             0, FALSE, u"ab\xFEFF" },
    { Ucs2Bytes (u"xyz"),                  2, FALSE, u"yz"   },
    { {},                                  0, FALSE, u""     },
    { { 'h', 'i', '\r' },                  0, TRUE,  u"hi\r" },
    { { 'h', 'i' },                        1, TRUE,  u"i"    },
  };

  for (const auto &Case : Cases) {
    SCOPED_TRACE (::testing::Message () << "case " << (&Case - Cases));
    StreamsByteFile    Real (Case.Data);
    SHELL_FILE_HANDLE  File    = &Real;
    SHELL_WRAPPED_FILE *Wrapper = nullptr;

    // Set before the console exists, to show that reading starts where the file stands and does
    // not rewind it.
    Real.Position = Case.Position;
    StdInIsAscii  = Case.Ascii;
    if (Case.Ascii) {
      Wrapper = FileWrapperCreateFromTemplate (&Real);
      ASSERT_NE (Wrapper, nullptr);
      File = &Wrapper->File;
    }

    auto  [Keys, Status] = ReadKeys (File);

    EXPECT_EQ (Keys, Case.Keys);
    EXPECT_EQ (Status, EFI_END_OF_FILE);
    // The wrapper was made by this test, so it is closed here, after the console that read through
    // it; Real lives on the stack.
    if (Wrapper != nullptr) {
      EXPECT_EQ (Wrapper->File.Close (&Wrapper->File), EFI_SUCCESS);
    }
  }
}

TEST_F (FileConsoleTest, InputOverStreamsWithoutSizeEndsWhenTheyDo) {
  SHELL_MEM_FILE  *MemFile = CreateMemStream (TRUE);
  // Bytes, not characters: two CHAR16 of "ok" without the terminator.
  UINTN           Size     = 4;

  ASSERT_NE (MemFile, nullptr);
  ASSERT_EQ (MemFile->File.Write (&MemFile->File, &Size, const_cast<char16_t *>(u"ok")), EFI_SUCCESS);
  // Writing leaves the position behind the text, so without going back the console would find the
  // end at once.
  ASSERT_EQ (MemFile->File.SetPosition (&MemFile->File, 0), EFI_SUCCESS);
  EXPECT_EQ (ReadKeys (&MemFile->File), std::make_pair (std::u16string (u"ok"), EFI_END_OF_FILE));
  EXPECT_EQ (MemFile->File.Close (&MemFile->File), EFI_SUCCESS);

  EXPECT_EQ (ReadKeys (&ShellNulFile), std::make_pair (std::u16string (), EFI_END_OF_FILE));
}

TEST_F (FileConsoleTest, InputArgumentsErrorsAndTheWaitEvent) {
  StreamsByteFile        Real (Ucs2Bytes (u"a"));
  EFI_HANDLE             Handle = nullptr;
  SHELL_FILE_CONSOLE_IN  *ConIn = CreateFileConIn (&Real, &Handle);
  EFI_INPUT_KEY          Key;
  // A start value that WaitForEvent cannot return for one event, so the 0 below proves that it was
  // written.
  UINTN                  Index = 99;
  VOID                   *Found = nullptr;

  ASSERT_NE (ConIn, nullptr);
  ASSERT_EQ (gBS->HandleProtocol (Handle, &gEfiSimpleTextInProtocolGuid, &Found), EFI_SUCCESS);
  EXPECT_EQ (Found, &ConIn->Protocol);
  EXPECT_EQ (gBS->WaitForEvent (1, &ConIn->Protocol.WaitForKey, &Index), EFI_SUCCESS) << "a wait never blocks";
  EXPECT_EQ (Index, 0u);
  EXPECT_EQ (ConIn->Protocol.Reset (&ConIn->Protocol, TRUE), EFI_SUCCESS);
  EXPECT_EQ (ConIn->Protocol.ReadKeyStroke (&ConIn->Protocol, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ (ConIn->Protocol.ReadKeyStroke (nullptr, &Key), EFI_INVALID_PARAMETER);

  // A failing read has to reach the caller with its own status; turned into EFI_END_OF_FILE, a
  // device error would look like a normal end of input.
  Real.ReadStatus = EFI_DEVICE_ERROR;
  EXPECT_EQ (ConIn->Protocol.ReadKeyStroke (&ConIn->Protocol, &Key), EFI_DEVICE_ERROR);
  EXPECT_EQ (CloseFileConIn (ConIn), EFI_SUCCESS);
  EXPECT_NE (gBS->HandleProtocol (Handle, &gEfiSimpleTextInProtocolGuid, &Found), EFI_SUCCESS);
  EXPECT_EQ (CloseFileConIn (nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ (CreateFileConIn (nullptr, &Handle), nullptr);
}

TEST_F (FileConsoleTest, LineEditorEndsItsReadAtTheEndOfTheFile) {
  StreamsByteFile        Real (Ucs2Bytes (u"ls"));
  EFI_HANDLE             Handle = nullptr;
  SHELL_FILE_CONSOLE_IN  *ConIn = CreateFileConIn (&Real, &Handle);
  CHAR16                 Line[32];
  // Goes in as the buffer's 64 bytes and comes back as the bytes delivered.
  UINTN                  Size = sizeof (Line);

  ASSERT_NE (ConIn, nullptr);
  // The list head has to be valid before the line editor runs; LineHistoryFree empties the list at
  // the end.
  ListInit (&ShellInfoObject.HistoryList);
  Fake.SystemTable.ConIn  = &ConIn->Protocol;
  Fake.SystemTable.ConOut = &Screen;
  // "ls" has no line end, so the editor takes two keys and then meets the end of the file. The
  // unfinished line is dropped: no bytes are returned and the buffer holds an empty string.
  EXPECT_EQ (ShellStdInFile.Read (&ShellStdInFile, &Size, Line), EFI_END_OF_FILE);
  EXPECT_EQ (Size, 0u);
  EXPECT_EQ (Line[0], u'\0');
  EXPECT_EQ (CloseFileConIn (ConIn), EFI_SUCCESS);
  LineHistoryFree ();
}

} // namespace
} // namespace Kov::Test
