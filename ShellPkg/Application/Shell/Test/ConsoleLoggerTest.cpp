/** @file
  The console logger over a small screen: installation, the history of
  text and colours, scrolling back and forth, the page break with its
  prompt, -noconsoleout, Ctrl-S halting and mode changes.
**/

#include <Library/BaseLib.h>
#include <Library/HiiLib.h>
#include <Library/HiiServicesLib.h>
#include <Library/ShellLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/SimpleTextInEx.h>

#include <HostHiiDatabase.h>

#include "StreamsFixture.h"

#include "../ConsoleLogger.h"
#include "../Shell.h"
#include "../ShellCoreStrings.h"
#include "../ShellStreams.h"

namespace Kov::Test {
namespace {

// The fixture joins a fake firmware, a string database, a 20 by 6 screen and a scripted keyboard
// through the shell's globals, then installs the scrollback console over the screen, so that
// gST->ConOut becomes the logger. Tests write through Out and compare three results: the cells of
// the fake screen, the history rows behind it, and the row and cursor counts in Info. The globals
// outlive a test, so TearDown puts each changed shell setting back before the next one runs.
constexpr UINTN  kColumns = 20;
constexpr UINTN  kRows    = 6;
// The history holds 6 * 3 = 18 rows. The live screen is its last six rows once it is full, so
// OriginalStartRow stops at 12.
constexpr UINTN  kScreens = 3;

class ConsoleLoggerTest : public ::testing::Test {
protected:
  FakeUefi                  Fake;
  StreamsEvents             Events { Fake };
  Kov::Host::HiiDatabase    Hii;
  StreamsScreen             Screen { kColumns, kRows };
  StreamsKeyboard           Keyboard;
  EFI_SHELL_PROTOCOL        Shell {};
  EFI_SHELL_PARAMETERS_PROTOCOL  Parameters {};
  // Belongs to the installed console. A test that uninstalls it must also clear
  // ShellInfoObject.ConsoleInfo, which TearDown looks at.
  SHELL_SCROLLBACK_CONSOLE  *Info = nullptr;
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *Out = nullptr;

  void
  SetUp () override
  {
    EFI_HANDLE  HiiHandle = Fake.CreateHandle ();

    Fake.InstallProtocol (HiiHandle, Hii.DatabaseProtocol ());
    Fake.InstallProtocol (HiiHandle, Hii.StringProtocol ());
    // Both protocols are on a handle by now, and the packages below can be registered only after
    // this succeeds.
    ASSERT_EQ (HiiServicesLibInit (Fake.ImageHandle, &Fake.SystemTable), EFI_SUCCESS);
    ShellInfoObject.HiiHandle = HiiRegisterPackages (&gShellCorePackageListGuid, NULL, gShellCoreStringsBlob, NULL);
    ASSERT_NE (ShellInfoObject.HiiHandle, nullptr);

    // Type 0 has no notify function, so the event can be polled with CheckEvent. A quit at the
    // page break prompt signals it.
    ASSERT_EQ (gBS->CreateEvent (0, TPL_NOTIFY, nullptr, nullptr, &Shell.ExecutionBreak), EFI_SUCCESS);
    ShellInfoObject.NewEfiShellProtocol = &Shell;

    // Prompts print through the shell library's standard output, which is
    // the console here.
    Shell.WriteFile             = WriteFile;
    Parameters.StdOut           = &ShellStdOutFile;
    gEfiShellProtocol           = &Shell;
    gEfiShellParametersProtocol = &Parameters;
    // The console and its handles must be in place before the installation, which keeps the old
    // ones for the uninstall and puts the logger in their stead.
    Fake.SystemTable.ConOut             = &Screen;
    Fake.SystemTable.ConIn              = &Keyboard;
    Fake.SystemTable.ConsoleOutHandle   = Fake.CreateHandle ();
    Fake.SystemTable.ConsoleInHandle    = Fake.CreateHandle ();
    ASSERT_EQ (ScrollbackInstall (kScreens, &ShellInfoObject.ConsoleInfo), EFI_SUCCESS);
    Info = ShellInfoObject.ConsoleInfo;
    // Read after the installation, so this is the logger and no longer Screen.
    Out  = gST->ConOut;
  }

  void
  TearDown () override
  {
    // A test that has already uninstalled the console leaves null here, which avoids a second
    // uninstall.
    if (ShellInfoObject.ConsoleInfo != nullptr) {
      EXPECT_EQ (ScrollbackUninstall (ShellInfoObject.ConsoleInfo), EFI_SUCCESS);
    }

    ShellInfoObject.ConsoleInfo                = nullptr;
    // Tests set these switches in the global shell object; left on, they would halt, page or
    // refuse the output of the next test.
    ShellInfoObject.PageBreakEnabled           = FALSE;
    ShellInfoObject.OutputHalted               = FALSE;
    ShellInfoObject.ShellInitSettings.Options  = 0;
    ShellInfoObject.NewEfiShellProtocol        = nullptr;
    gEfiShellProtocol                          = nullptr;
    gEfiShellParametersProtocol                = nullptr;
    // The packages go while gHiiDatabase still points to the database.
    HiiUnregisterPackages (ShellInfoObject.HiiHandle);
    ShellInfoObject.HiiHandle = nullptr;
    gBS->CloseEvent (Shell.ExecutionBreak);
    gHiiDatabase = nullptr;
    gHiiString   = nullptr;
  }

  /// The text of history row Row, up to its first NUL, trailing blanks
  /// removed.
  std::u16string
  HistoryRow (
    UINTN  Row
    ) const
  {
    std::u16string  Text (ScrollbackRowText (Info, Row));

    // For a row of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
    // text is erased.
    Text.erase (Text.find_last_not_of (u' ') + 1);
    return Text;
  }

  /// Prints Count lines "row N".
  void
  PrintRows (
    int  Count
    )
  {
    // Rows are lettered from 'A', so 20 rows end with "row T" and a Count above 26 would leave the
    // alphabet. A failed ASSERT_EQ leaves only this helper, not the calling test.
    for (int Row = 0; Row < Count; Row++) {
      std::u16string  Line = u"row " + std::u16string (1, static_cast<char16_t>(u'A' + Row)) + u"\r\n";

      ASSERT_EQ (Out->OutputString (Out, Line.c_str ()), EFI_SUCCESS);
    }
  }

  // Joins the rows with '|' as ScreenText does, so the two compare directly: 'P' to 'R' gives "row
  // P|row Q|row R".
  static std::u16string
  RowsText (
    char  First,
    char  Last
    )
  {
    std::u16string  Text;

    for (char Row = First; Row <= Last; Row++) {
      Text += (Row == First) ? u"" : u"|";
      Text += u"row " + std::u16string (1, static_cast<char16_t>(Row));
    }

    return Text;
  }

  bool
  BreakSignalled ()
  {
    // CheckEvent also resets a signalled event, so one signal is reported once.
    return gBS->CheckEvent (Shell.ExecutionBreak) == EFI_SUCCESS;
  }
};

TEST_F (ConsoleLoggerTest, InstallReplacesTheConsoleAndUninstallPutsItBack) {
  VOID  *Found = nullptr;

  EXPECT_EQ (Out, &Info->LoggerConOut);
  EXPECT_EQ (gST->ConsoleOutHandle, gImageHandle);
  // The logger shows the screen's own mode record, so callers see the real cursor and attribute.
  EXPECT_EQ (Out->Mode, &Screen.ModeRecord);
  EXPECT_EQ (Info->Signature, 0x44506F63u);
  // Each row has two spare characters behind its columns: 18 rows * 22 characters * 2 bytes = 792
  // bytes. The attributes have no spare cells: 18 * 20 * 4 = 1440 bytes.
  EXPECT_EQ (Info->BufferSize, kRows * kScreens * (kColumns + 2) * 2);
  EXPECT_EQ (Info->AttribSize, kRows * kScreens * kColumns * 4);
  ASSERT_EQ (gBS->HandleProtocol (gImageHandle, &gEfiSimpleTextOutProtocolGuid, &Found), EFI_SUCCESS);
  EXPECT_EQ (Found, Out);

  // Taken before the uninstall, after which Info is not read again.
  EFI_HANDLE  OldHandle = Info->OldConOutHandle;

  EXPECT_EQ (ScrollbackUninstall (Info), EFI_SUCCESS);
  // Keeps TearDown from uninstalling the same console twice.
  ShellInfoObject.ConsoleInfo = nullptr;
  EXPECT_EQ (gST->ConOut, &Screen);
  EXPECT_EQ (gST->ConsoleOutHandle, OldHandle);
  EXPECT_NE (gBS->HandleProtocol (gImageHandle, &gEfiSimpleTextOutProtocolGuid, &Found), EFI_SUCCESS);

  // A console that cannot tell its mode gets no logger, and nothing leaks.
  Screen.QueryMode = [] (EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *, UINTN, UINTN *, UINTN *) EFIAPI -> EFI_STATUS {
      return EFI_DEVICE_ERROR;
    };
  SHELL_SCROLLBACK_CONSOLE  *Failed = nullptr;

  EXPECT_EQ (ScrollbackInstall (kScreens, &Failed), EFI_DEVICE_ERROR);
  EXPECT_EQ (Failed, nullptr);
  EXPECT_EQ (gST->ConOut, &Screen);
}

TEST_F (ConsoleLoggerTest, HistoryKeepsTextColoursAndWrappedRows) {
  ASSERT_EQ (Out->SetAttribute (Out, 0x1E), EFI_SUCCESS);
  // The backspace moves the cursor back onto 'b', and 'c' replaces it, which leaves "ac".
  ASSERT_EQ (Out->OutputString (Out, u"ab\bc\r\n"), EFI_SUCCESS);
  ASSERT_EQ (Out->SetAttribute (Out, 0x07), EFI_SUCCESS);
  // 25 characters on 20 columns: twenty fill history row 1 and five wrap to row 2.
  ASSERT_EQ (Out->OutputString (Out, u"0123456789012345678901234\r\n"), EFI_SUCCESS);
  // The carriage return goes to column 0 without a new row, so 'Y' replaces the first 'x' only and
  // the cursor ends in column 1.
  ASSERT_EQ (Out->OutputString (Out, u"xx\rY"), EFI_SUCCESS);

  EXPECT_EQ (HistoryRow (0), u"ac");
  EXPECT_EQ (ScrollbackRowAttributes (Info, 0)[0], 0x1Eu);
  EXPECT_EQ (HistoryRow (1), u"01234567890123456789");
  EXPECT_EQ (HistoryRow (2), u"01234");
  EXPECT_EQ (ScrollbackRowAttributes (Info, 2)[0], 0x07u);
  EXPECT_EQ (HistoryRow (3), u"Yx");
  EXPECT_EQ (Info->HistoryMode.CursorRow, 3);
  EXPECT_EQ (Info->HistoryMode.CursorColumn, 1);
  EXPECT_EQ (Screen.ScreenText (), u"ac|01234567890123456789|01234|Yx");
  EXPECT_EQ (ScrollbackRowText (Info, 1)[kColumns], u'\0') << "the spare characters stay 0";

  // A cursor past the last column (a console that defers its wrap) puts
  // the next character on the next row, never into the spare cells.
  Info->HistoryMode.CursorColumn = kColumns;
  ASSERT_EQ (Out->OutputString (Out, u"z"), EFI_SUCCESS);
  EXPECT_EQ (HistoryRow (4), u"z");
  EXPECT_EQ (HistoryRow (3), u"Yx");
}

TEST_F (ConsoleLoggerTest, HistoryFollowsTheScreenAndDropsItsOldestRows) {
  // Eight lines put the cursor on row 8; with six rows visible, the screen starts at 8 - 5 = 3.
  PrintRows (8);
  EXPECT_EQ (Info->OriginalStartRow, 3u) << "the screen scrolled by three rows";
  EXPECT_EQ (Info->CurrentStartRow, 3u);

  // With the cursor's empty row there are 29 rows for 18 places, so 11 are dropped. The first 8
  // were the earlier batch, so the oldest one left is the fourth of this batch, "row D".
  PrintRows (20);
  EXPECT_EQ (Info->OriginalStartRow, kRows * (kScreens - 1));
  EXPECT_EQ (HistoryRow (0), u"row D") << "28 rows were written; the first 11 fell out";
  EXPECT_EQ ((UINTN)Info->HistoryMode.CursorRow, kRows * kScreens - 1);
  EXPECT_EQ (HistoryRow (kRows * kScreens - 2), u"row T");
  EXPECT_EQ (HistoryRow (kRows * kScreens - 1), u"");
}

TEST_F (ConsoleLoggerTest, HistoryScrollsByHalfScreensBetweenItsEnds) {
  // Twenty rows and the prompt's row make 21, three more than the history holds, so history row 0
  // is "row D" and the live screen starts at row 12 with "row P".
  PrintRows (20);
  ASSERT_EQ (Out->OutputString (Out, u"> "), EFI_SUCCESS);
  const std::u16string  Live = Screen.ScreenText ();

  EXPECT_EQ (Live, RowsText ('P', 'T') + u"|>");
  ASSERT_EQ (Info->OriginalStartRow, 12u);

  // Two half screens back show the screen one screen up.
  EXPECT_EQ (ScrollbackShowHistory (FALSE, Info), EFI_SUCCESS);
  // A half screen is three rows, so two steps go from 12 to 6, where the tenth row written, "row
  // J", now lies.
  EXPECT_EQ (ScrollbackShowHistory (FALSE, Info), EFI_SUCCESS);
  EXPECT_EQ (Info->CurrentStartRow, 6u);
  EXPECT_EQ (Screen.ScreenText (), RowsText ('J', 'O')) << "the first three rows fell out of the history";

  EXPECT_EQ (ScrollbackShowHistory (FALSE, Info), EFI_SUCCESS);
  EXPECT_EQ (ScrollbackShowHistory (FALSE, Info), EFI_SUCCESS);
  EXPECT_EQ (Info->CurrentStartRow, 0u);
  EXPECT_EQ (Screen.ScreenText (), RowsText ('D', 'I'));

  // Each redraw clears the screen, so an unchanged count shows that nothing was redrawn.
  int  Clears = Screen.ClearCalls;

  EXPECT_EQ (ScrollbackShowHistory (FALSE, Info), EFI_SUCCESS);
  EXPECT_EQ (Screen.ClearCalls, Clears) << "no step past the first row, and no redraw";

  // Four steps of three rows lead from 0 back to the live start at 12.
  for (int Step = 0; Step < 4; Step++) {
    EXPECT_EQ (ScrollbackShowHistory (TRUE, Info), EFI_SUCCESS);
  }

  EXPECT_EQ (Info->CurrentStartRow, Info->OriginalStartRow);
  EXPECT_EQ (Screen.ScreenText (), Live);
  EXPECT_EQ (Screen.ModeRecord.CursorColumn, 2) << "the cursor comes back behind the prompt";
  EXPECT_EQ (Screen.ModeRecord.CursorRow, 5);
  // At the live end a further step forward still reports success.
  EXPECT_EQ (ScrollbackShowHistory (TRUE, Info), EFI_SUCCESS);
}

TEST_F (ConsoleLoggerTest, RedrawWritesColourRunsAndSparesTheLastCell) {
  ASSERT_EQ (Out->SetAttribute (Out, 0x0C), EFI_SUCCESS);
  ASSERT_EQ (Out->OutputString (Out, u"red"), EFI_SUCCESS);
  ASSERT_EQ (Out->SetAttribute (Out, 0x0A), EFI_SUCCESS);
  ASSERT_EQ (Out->OutputString (Out, u"green\r\n"), EFI_SUCCESS);
  PrintRows (4);
  // Exactly one full row on the bottom line. The text that follows wraps and scrolls the screen by
  // one row, hence the start at row 1 below.
  ASSERT_EQ (Out->OutputString (Out, u"abcdefghijklmnopqrst"), EFI_SUCCESS);
  ASSERT_EQ (Out->OutputString (Out, u"uvw"), EFI_SUCCESS);

  // Emptied so that the first recorded piece comes from the redraw and not from the setup.
  Screen.Writes.clear ();
  Screen.Clear ();
  Info->CurrentStartRow = Info->OriginalStartRow;
  ASSERT_EQ (Info->OriginalStartRow, 1u);
  // Row 0 on top brings the full 20-character row to the bottom line, where the redraw writes only
  // 19 of its characters.
  Info->CurrentStartRow = 0;
  EXPECT_EQ (ScrollbackRedraw (Info), EFI_SUCCESS);
  // Each change of colour starts a new write: "red" covers cells 0 to 2, and "green" starts at
  // cell 3 with its own attribute.
  EXPECT_EQ (Screen.Writes.front (), u"red");
  EXPECT_EQ (Screen.Writes[1], u"green");
  EXPECT_EQ (Screen.Cells[0].Attribute, 0x0C);
  EXPECT_EQ (Screen.Cells[3].Attribute, 0x0A);
  EXPECT_EQ (Screen.RowText (kRows - 1), u"abcdefghijklmnopqrs") << "the last cell would scroll the screen";
}

TEST_F (ConsoleLoggerTest, PageBreakAsksAfterEachScreenAndQuitBreaksTheCommand) {
  ShellInfoObject.PageBreakEnabled = TRUE;
  // Enter answers the prompt after "row E", and 'q' the one after "row J", so rows K and L are
  // never written.
  Keyboard.Queue (u"\rq");

  std::u16string  Text;

  for (char Row = 'A'; Row <= 'L'; Row++) {
    Text += u"row " + std::u16string (1, static_cast<char16_t>(Row)) + u"\r\n";
  }

  EXPECT_EQ (Out->OutputString (Out, Text.c_str ()), EFI_DEVICE_ERROR);
  EXPECT_TRUE (Keyboard.Keys.empty ()) << "one prompt after each five rows";
  EXPECT_FALSE (Info->Enabled);
  EXPECT_TRUE (BreakSignalled ());
  EXPECT_TRUE (ShellInfoObject.PageBreakEnabled);

  std::u16string  Written;

  // The pieces are joined because a row and the prompt may reach the screen in separate writes.
  for (const std::u16string &Piece : Screen.Writes) {
    Written += Piece;
  }

  const std::u16string  Prompt = u"Press ENTER to continue or 'Q' break:";
  size_t                First  = Written.find (Prompt);
  size_t                Second = Written.find (Prompt, First + 1);

  ASSERT_NE (First, std::u16string::npos);
  ASSERT_NE (Second, std::u16string::npos);
  // "row E\r\n" has 7 characters, so a match at First - 7 means that the prompt follows it
  // directly.
  EXPECT_EQ (Written.rfind (u"row E\r\n", First), First - 7);
  EXPECT_NE (Written.find (u"row J\r\n"), std::u16string::npos);
  EXPECT_EQ (Written.find (u"row K"), std::u16string::npos);

  EXPECT_EQ (Out->OutputString (Out, u"more"), EFI_DEVICE_ERROR) << "output fails until the next prompt";
  // Undoes by hand what the quit left behind: Enabled is FALSE after it, and each output fails
  // while it stays so.
  Info->Enabled    = TRUE;
  Info->RowCounter = 0;
  EXPECT_EQ (Out->OutputString (Out, u"x"), EFI_SUCCESS);
}

TEST_F (ConsoleLoggerTest, PageBreakCountsWrappedRowsAndFailsWithoutAnAnswer) {
  ShellInfoObject.PageBreakEnabled = TRUE;
  // A space shows that keys other than Enter continue as well.
  Keyboard.Queue (u" ");

  // 45 characters on a 20-column screen are three rows; two such lines
  // fill the five rows above the prompt.
  std::u16string  Long (45, u'w');

  EXPECT_EQ (Out->OutputString (Out, (Long + u"\r\n").c_str ()), EFI_SUCCESS);
  EXPECT_EQ (Info->RowCounter, 3u);
  EXPECT_EQ (Out->OutputString (Out, (Long + u"\r\n").c_str ()), EFI_SUCCESS);
  EXPECT_TRUE (Keyboard.Keys.empty ());
  // The second line's first two rows bring the count from 3 to 5, the prompt takes the key and the
  // count starts again, so its last row counts as 1.
  EXPECT_EQ (Info->RowCounter, 1u);

  // No key to answer with: the prompt fails, and so does the output.
  EXPECT_EQ (Out->OutputString (Out, u"a\r\nb\r\nc\r\nd\r\ne\r\n"), EFI_DEVICE_ERROR);
  // Unlike a quit, a failed prompt does not switch off later output.
  EXPECT_TRUE (Info->Enabled);
}

TEST_F (ConsoleLoggerTest, NoConsoleOutRefusesOutputClearAndCursorMoves) {
  ShellInfoObject.ShellInitSettings.Options = SHELL_OPTION_NOCONSOLEOUT;
  EXPECT_EQ (Out->OutputString (Out, u"x"), EFI_UNSUPPORTED);
  EXPECT_EQ (Out->ClearScreen (Out), EFI_UNSUPPORTED);
  EXPECT_EQ (Out->SetCursorPosition (Out, 1, 1), EFI_UNSUPPORTED);
  // Attribute and cursor visibility put no text on the screen and are still accepted.
  EXPECT_EQ (Out->SetAttribute (Out, 0x0F), EFI_SUCCESS);
  EXPECT_EQ (Out->EnableCursor (Out, FALSE), EFI_SUCCESS);
  EXPECT_TRUE (Screen.Writes.empty ());
  EXPECT_EQ (Screen.ClearCalls, 0);
}

TEST_F (ConsoleLoggerTest, ClearAndCursorMovesPlaceLaterTextOnTheLiveScreen) {
  // Ten rows and the cursor's row make 11, so the six visible ones start at row 5.
  PrintRows (10);
  ASSERT_EQ (Info->OriginalStartRow, 5u);
  ASSERT_EQ (Out->ClearScreen (Out), EFI_SUCCESS);
  EXPECT_EQ (HistoryRow (4), u"row E") << "rows above the screen stay in the history";
  // Cleared cells hold blanks, not NUL, so the raw row is compared here without the trimming of
  // HistoryRow.
  EXPECT_EQ (ScrollbackRowText (Info, 5), std::u16string (kColumns, u' '));
  EXPECT_EQ ((UINTN)Info->HistoryMode.CursorRow, Info->OriginalStartRow);

  ASSERT_EQ (Out->OutputString (Out, u"top"), EFI_SUCCESS);
  EXPECT_EQ (HistoryRow (5).substr (0, 3), u"top");
  // Positions count from the live screen, so row 2 is history row 5 + 2 = 7, and the text starts
  // behind four blanks.
  ASSERT_EQ (Out->SetCursorPosition (Out, 4, 2), EFI_SUCCESS);
  ASSERT_EQ (Out->OutputString (Out, u"mid"), EFI_SUCCESS);
  EXPECT_EQ (HistoryRow (7).substr (0, 7), u"    mid");
  // Valid columns are 0 to 19. The refused move leaves the history cursor where "mid" ended, at 4
  // + 3 = 7.
  EXPECT_EQ (Out->SetCursorPosition (Out, kColumns, 0), EFI_UNSUPPORTED);
  EXPECT_EQ (Info->HistoryMode.CursorColumn, 7);
}

TEST_F (ConsoleLoggerTest, ModeChangesAndResetsThrowTheHistoryAway) {
  PrintRows (10);
  ASSERT_EQ (Info->OriginalStartRow, 5u);
  int  Clears = Screen.ClearCalls;

  // Setting the mode that is already current still clears the screen once and empties the history.
  EXPECT_EQ (Out->SetMode (Out, 0), EFI_SUCCESS);
  EXPECT_EQ (Screen.ClearCalls, Clears + 1);
  EXPECT_EQ (Info->OriginalStartRow, 0u);
  EXPECT_EQ (ScrollbackRowText (Info, 0), std::u16string (kColumns, u' '));
  EXPECT_EQ (Out->SetMode (Out, 1), EFI_UNSUPPORTED);

  // Fills the history again, so that the reset has rows to throw away.
  PrintRows (10);
  EXPECT_EQ (Out->Reset (Out, FALSE), EFI_SUCCESS);
  EXPECT_EQ (Info->OriginalStartRow, 0u) << "the view starts at the new history's first row";
  EXPECT_EQ (Info->CurrentStartRow, 0u);
  ASSERT_EQ (Out->OutputString (Out, u"fresh\r\n"), EFI_SUCCESS);
  EXPECT_EQ (HistoryRow (0), u"fresh");
}

TEST_F (ConsoleLoggerTest, HaltedOutputWaitsForAKeyAndCtrlSKeepsItHalted) {
  // The key queue sits in a type derived from the protocol, because a function pointer member
  // takes only a lambda without captures; the read function gets back to the queue by casting
  // This.
  struct HALT_KEYS : EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL {
    std::deque<EFI_KEY_DATA>    Keys;
  } TextInEx {};
  static char  kSignalled;

  TextInEx.WaitForKeyEx    = &kSignalled;
  TextInEx.ReadKeyStrokeEx = [] (EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL *This, EFI_KEY_DATA *Key) EFIAPI -> EFI_STATUS {
      HALT_KEYS  *Self = static_cast<HALT_KEYS *>(This);

      if (Self->Keys.empty ()) {
        return EFI_NOT_READY;
      }

      *Key = Self->Keys.front ();
      Self->Keys.pop_front ();
      return EFI_SUCCESS;
    };
  // The cast passes the base type, so the object is installed as the plain input protocol and not
  // as HALT_KEYS.
  Fake.InstallProtocol (gST->ConsoleInHandle, static_cast<EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL *>(&TextInEx));
  TextInEx.Keys = {
    EFI_KEY_DATA { { SCAN_NULL, u's' }, { EFI_SHIFT_STATE_VALID | EFI_LEFT_CONTROL_PRESSED, 0 } },
    EFI_KEY_DATA { { SCAN_NULL, u's' }, { EFI_SHIFT_STATE_VALID | EFI_LEFT_CONTROL_PRESSED | EFI_LEFT_SHIFT_PRESSED, 0 } },
    EFI_KEY_DATA { { SCAN_NULL, u'z' }, { 0, 0 } },
  };

  ShellInfoObject.OutputHalted = TRUE;
  EXPECT_EQ (Out->OutputString (Out, u"go"), EFI_SUCCESS);
  EXPECT_EQ (TextInEx.Keys.size (), 1u) << "Ctrl-S halts again; Ctrl-Shift-S is another key";
  EXPECT_FALSE (ShellInfoObject.OutputHalted);
  EXPECT_EQ (Screen.ScreenText (), u"go");

  // A failing read ends the halt.
  TextInEx.Keys.clear ();
  // The empty queue makes the read return EFI_NOT_READY; if the halt did not end on it, the output
  // would wait forever.
  ShellInfoObject.OutputHalted = TRUE;
  EXPECT_EQ (Out->OutputString (Out, u"!"), EFI_SUCCESS);
  EXPECT_EQ (Screen.ScreenText (), u"go!");
}

TEST_F (ConsoleLoggerTest, ForwardedMembersAndTheirErrors) {
  UINTN  Columns = 0;
  UINTN  Rows    = 0;

  EXPECT_EQ (Out->QueryMode (Out, 0, &Columns, &Rows), EFI_SUCCESS);
  EXPECT_EQ (Columns, kColumns);
  EXPECT_EQ (Rows, kRows);
  EXPECT_EQ (Out->TestString (Out, u"x"), EFI_UNSUPPORTED);
  EXPECT_EQ (Out->EnableCursor (Out, FALSE), EFI_SUCCESS);
  // The visibility is also kept in the history's own mode record, beside its cursor position.
  EXPECT_FALSE (Info->HistoryMode.CursorVisible);

  // The logger calls the screen through this member at each write, so replacing it after the
  // installation takes effect.
  Screen.OutputString = [] (EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *, CONST CHAR16 *) EFIAPI -> EFI_STATUS {
      return EFI_DEVICE_ERROR;
    };
  EXPECT_EQ (Out->OutputString (Out, u"lost\r\n"), EFI_DEVICE_ERROR);
  EXPECT_EQ (HistoryRow (0), u"") << "what the console refused is not in the history";
}

} // namespace
} // namespace Kov::Test
