/** @file
  The line editor against a small screen: editing keys, wrapping across
  rows and at the bottom of the screen, the full line, history recall and
  listing, and the end of the input.
**/

#include <Library/BaseLib.h>
#include <Library/DebugLib.h>
#include <Library/MemoryAllocationLib.h>

#include <string>
#include <vector>

#include "StreamsFixture.h"
#include "../LineEditor.h"
#include "../Shell.h"

namespace Kov::Test {
namespace {

// Small on purpose: a few keys are enough to wrap or scroll, and the expected rows below are
// worked out from these two sizes.
constexpr UINTN  kColumns = 20;
constexpr UINTN  kRows    = 5;

/// Keys as a test writes them: text is typed character by character, the
/// other entries are one key each.
struct KeySequence {
  std::vector<EFI_INPUT_KEY>    Keys;

  KeySequence &
  Type (
    std::u16string_view  Text
    )
  {
    for (char16_t Character : Text) {
      Char (Character);
    }

    return *this;
  }

  // Adds Count copies of one key. A scan key carries a null character and a character key a null
  // scan code, so the editor can tell the two kinds apart.
  KeySequence &
  Scan (
    UINT16  ScanCode,
    UINTN   Count = 1
    )
  {
    Keys.insert (Keys.end (), Count, EFI_INPUT_KEY { ScanCode, CHAR_NULL });
    return *this;
  }

  KeySequence &
  Char (
    CHAR16  Character,
    UINTN   Count = 1
    )
  {
    Keys.insert (Keys.end (), Count, EFI_INPUT_KEY { SCAN_NULL, Character });
    return *this;
  }

  KeySequence &
  Enter ()
  {
    // The Enter key arrives as a carriage return; the editor ignores a line feed, as the control
    // character case below shows.
    return Char (CHAR_CARRIAGE_RETURN);
  }
};

struct ReadResult {
  EFI_STATUS        Status;
  std::u16string    Line;
  // In bytes, without the terminator.
  UINTN             Size;
};

class LineEditorTest : public ::testing::Test {
protected:
  // Events is built from Fake, which works because Fake is declared first and members are
  // initialized in declaration order.
  LineEditorTest ()
    : Events (Fake), Screen (kColumns, kRows)
  {
    Fake.SystemTable.ConOut = &Screen;
    Fake.SystemTable.ConIn  = &Keyboard;

    //
    // An exhausted keyboard reports the end of its input, as a console over
    // a file does, so that a test whose keys run out ends its read.
    //
    Keyboard.ReadKeyStroke = [] (EFI_SIMPLE_TEXT_INPUT_PROTOCOL *This, EFI_INPUT_KEY *Key) EFIAPI -> EFI_STATUS {
      // The service receives just the protocol pointer. StreamsKeyboard derives from that
      // protocol, so the cast leads back to the queue without a capture, which a function pointer
      // could not carry.
      StreamsKeyboard  *Keys = static_cast<StreamsKeyboard *>(This);

      if (Keys->Keys.empty ()) {
        return EFI_END_OF_FILE;
      }

      *Key = Keys->Keys.front ();
      Keys->Keys.pop_front ();
      return EFI_SUCCESS;
    };

    // The list lives in the global shell object and must be a valid empty list before the first
    // read, and before LineHistoryFree walks it.
    ListInit (&ShellInfoObject.HistoryList);
    // The editor changes this shared setting when Insert is pressed, so each test starts again
    // from insert mode.
    ShellInfoObject.InsertMode  = TRUE;
    ShellInfoObject.ConsoleInfo = nullptr;
  }

  ~LineEditorTest () override
  {
    // History entries outlive the read that made them; without this the next test's ListInit would
    // drop them unfreed.
    LineHistoryFree ();
  }

  /// Starts the line at (Column, Row), as a prompt would leave the cursor.
  void
  StartAt (
    UINTN  Column,
    UINTN  Row
    )
  {
    Screen.ModeRecord.CursorColumn = static_cast<INT32>(Column);
    Screen.ModeRecord.CursorRow    = static_cast<INT32>(Row);
  }

  // Runs one read over exactly these keys and checks what holds for every successful or ended
  // read: all keys are used up and the line is terminated right behind its last character.
  ReadResult
  Read (
    const KeySequence  &Sequence,
    UINTN              BufferChars = 200
    )
  {
    // The filler makes a missing terminator visible, since a zeroed buffer would look terminated
    // anywhere.
    std::vector<CHAR16>  Buffer (BufferChars, u'#');
    // The editor takes and returns bytes: the default of 200 characters is 400 bytes.
    UINTN                Size = BufferChars * sizeof (CHAR16);

    Keyboard.Keys.assign (Sequence.Keys.begin (), Sequence.Keys.end ());
    EFI_STATUS  Status = StdInLineEditorRead (&ShellStdInFileStandIn, &Size, Buffer.data ());
    EXPECT_TRUE (Keyboard.Keys.empty ()) << "keys left after the read";
    // Size excludes the terminator, so halving it gives the terminator's index: 10 bytes are five
    // characters and the terminator is at index 5.
    EXPECT_EQ (Buffer[Size / sizeof (CHAR16)], u'\0') << "the line is terminated";
    return { Status, std::u16string (Buffer.data ()), Size };
  }

  // Copies the entries from oldest to newest, so the result stays valid after the list is freed.
  std::vector<std::u16string>
  History () const
  {
    std::vector<std::u16string>  Entries;
    LIST_LINK                    *List = &ShellInfoObject.HistoryList;

    for (LIST_LINK *Link = GetFirstNode (List); !ListIsHead (List, Link); Link = ListNext (List, Link)) {
      // The list links are embedded in the nodes, so BASE_CR steps back from a link to the node
      // that holds it.
      Entries.emplace_back (BASE_CR (Link, SHELL_HISTORY_NODE, Link)->Buffer);
    }

    return Entries;
  }

  /// The cursor of the screen as (column, row).
  std::pair<INT32, INT32>
  Cursor () const
  {
    return { Screen.ModeRecord.CursorColumn, Screen.ModeRecord.CursorRow };
  }

  FakeUefi           Fake;
  StreamsEvents      Events;
  StreamsScreen      Screen;
  StreamsKeyboard    Keyboard;
  // None of its members is filled in; the keys come from ConIn, not from reads of this file.
  EFI_FILE_PROTOCOL  ShellStdInFileStandIn {};
};

using History = std::vector<std::u16string>;

// Two bytes hold one character, which leaves no room for both a character and the terminator. The
// size needed, 4 bytes, is returned.
TEST_F (LineEditorTest, ABufferOfLessThanTwoCharactersIsTooSmall) {
  CHAR16  Buffer[2];
  UINTN   Size = 2;

  EXPECT_EQ (StdInLineEditorRead (nullptr, &Size, Buffer), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ (Size, 4u);
}

// The line starts in column 2, so the screen shows two blanks before it. Eight characters give a
// size of 16 bytes, and Enter leaves the cursor at the start of the next row.
TEST_F (LineEditorTest, EnterEndsTheLineAndRecordsIt) {
  StartAt (2, 0);
  ReadResult  Result = Read (KeySequence ().Type (u"dir fs0:").Enter ());

  EXPECT_EQ (Result.Status, EFI_SUCCESS);
  EXPECT_EQ (Result.Line, u"dir fs0:");
  EXPECT_EQ (Result.Size, 16u);
  EXPECT_EQ (Screen.ScreenText (), u"  dir fs0:");
  EXPECT_EQ (Cursor (), std::make_pair (0, 1));
  // The alias is written with its full scope because inside a test the fixture's method of the
  // same name hides it.
  EXPECT_EQ (History (), (::Kov::Test::History { u"dir fs0:" }));
}

struct EditCase {
  const char        *What;
  KeySequence       Keys;
  // Without the closing Enter, which the loop adds.
  std::u16string    Line;
  std::u16string    Screen;
};

TEST_F (LineEditorTest, EditingKeys) {
  // In the first case two steps left from the end of "acd" put the cursor on c, so b goes in
  // before it. For delete, two steps left in "abxc" reach x, the character that is removed;
  // backspace removes the one before the cursor and so needs one step.
  const EditCase  Cases[] = {
    { "insert in the middle",    KeySequence ().Type (u"acd").Scan (SCAN_LEFT, 2).Type (u"b"),               u"abcd",  u"abcd"  },
    { "left stops at the start", KeySequence ().Type (u"bc").Scan (SCAN_LEFT, 5).Type (u"a"),                u"abc",   u"abc"   },
    { "right stops at the end",  KeySequence ().Type (u"ab").Scan (SCAN_LEFT, 2).Scan (SCAN_RIGHT, 4).Type (u"c"), u"abc", u"abc" },
    { "home and end",            KeySequence ().Type (u"bc").Scan (SCAN_HOME).Type (u"a").Scan (SCAN_END).Type (u"d"), u"abcd", u"abcd" },
    { "backspace",               KeySequence ().Type (u"abxc").Scan (SCAN_LEFT).Char (CHAR_BACKSPACE),       u"abc",   u"abc"   },
    { "backspace at the start",  KeySequence ().Type (u"ab").Scan (SCAN_HOME).Char (CHAR_BACKSPACE),         u"ab",    u"ab"    },
    { "delete under the cursor", KeySequence ().Type (u"abxc").Scan (SCAN_LEFT, 2).Scan (SCAN_DELETE),       u"abc",   u"abc"   },
    { "delete at the end",       KeySequence ().Type (u"abc").Scan (SCAN_DELETE, 3),                         u"abc",   u"abc"   },
    { "escape clears the line",  KeySequence ().Type (u"0123456789").Scan (SCAN_ESC),                        u"",      u""      },
    { "escape, then more",       KeySequence ().Type (u"0123456789").Scan (SCAN_LEFT, 4).Scan (SCAN_ESC).Type (u"ok"), u"ok", u"ok" },
    { "control characters",      KeySequence ().Type (u"a").Char (0x01).Char (CHAR_LINEFEED).Type (u"b"),   u"ab",    u"ab"    },
    { "other scan codes",        KeySequence ().Type (u"a").Scan (SCAN_F1).Scan (SCAN_PAGE_UP).Type (u"b"), u"ab",    u"ab"    },
    { "percent signs as typed",  KeySequence ().Type (u"echo %N^%E"),                                         u"echo %N^%E", u"echo %N^%E" },
  };

  for (const EditCase &Case : Cases) {
    // Also returns the cursor to the top left, where the expected text of each case starts.
    Screen.Clear ();
    // A copy, because Enter appends to the sequence and the table is constant.
    KeySequence  Keys = Case.Keys;
    ReadResult   Result = Read (Keys.Enter ());

    EXPECT_EQ (Result.Line, Case.Line) << Case.What;
    EXPECT_EQ (Screen.ScreenText (), Case.Screen) << Case.What;
  }
}

// Insert switches to overwriting: X and Y replace a and b, while e at the end has nothing to
// replace and is appended. The second read still overwrites, and the third switches back before
// typing.
TEST_F (LineEditorTest, OverwriteModeReplacesAndPersists) {
  ReadResult  Result = Read (KeySequence ().Type (u"abcd").Scan (SCAN_INSERT).Scan (SCAN_HOME).Type (u"XY").Scan (SCAN_END).Type (u"e").Enter ());

  EXPECT_EQ (Result.Line, u"XYcde");
  EXPECT_FALSE (ShellInfoObject.InsertMode) << "the mode outlives the read";
  Screen.Clear ();
  EXPECT_EQ (Read (KeySequence ().Type (u"ab").Scan (SCAN_LEFT).Type (u"Z").Enter ()).Line, u"aZ");
  EXPECT_EQ (Read (KeySequence ().Scan (SCAN_INSERT).Type (u"ab").Scan (SCAN_LEFT).Type (u"Z").Enter ()).Line, u"aZb");
  EXPECT_TRUE (ShellInfoObject.InsertMode);
}

TEST_F (LineEditorTest, AFullLineTakesNoMoreCharacters) {
  //
  // Six characters of buffer hold five and the terminator.
  //
  EXPECT_EQ (Read (KeySequence ().Type (u"abcdefg").Enter (), 6).Line, u"abcde");
  // A full line refuses an insertion at its front too; it does not push the last character out.
  EXPECT_EQ (Read (KeySequence ().Type (u"abcde").Scan (SCAN_HOME).Type (u"X").Enter (), 6).Line, u"abcde");
  // Overwriting does not lengthen the line, so X is accepted on a full line, while Y at the end
  // would add a character and is refused.
  EXPECT_EQ (Read (KeySequence ().Type (u"abcde").Scan (SCAN_INSERT).Scan (SCAN_HOME).Type (u"X").Scan (SCAN_END).Type (u"Y").Enter (), 6).Line,
             u"Xbcde");
  ShellInfoObject.InsertMode = TRUE;
}

// The a fills the last cell of row 1. The 20 letters b to u fill row 2 and the five from v to z
// leave the cursor in column 5 of row 3. Without Enter the read ends with an error status, but the
// screen keeps what was typed.
TEST_F (LineEditorTest, TheLineWrapsAtTheLastColumn) {
  StartAt (kColumns - 1, 1);
  ReadResult  Result = Read (KeySequence ().Type (u"a").Type (u"bcdefghijklmnopqrstuvwxyz"));

  EXPECT_EQ (Result.Status, EFI_END_OF_FILE);
  EXPECT_EQ (Screen.RowText (1), std::u16string (kColumns - 1, u' ') + u"a");
  EXPECT_EQ (Screen.RowText (2), u"bcdefghijklmnopqrstu");
  EXPECT_EQ (Screen.RowText (3), u"vwxyz");
  EXPECT_EQ (Cursor (), std::make_pair (5, 3));

  //
  // Keys that cross the row boundary backwards and forwards.
  //
  Screen.Clear ();
  StartAt (kColumns - 2, 0);
  // The line starts two cells before the edge, so c and d are on the next row. Three backspaces
  // leave "a", Z makes "aZ", two steps left return to the start for "<", and End leads to "!".
  Result = Read (KeySequence ().Type (u"abcd").Char (CHAR_BACKSPACE, 3).Type (u"Z").Scan (SCAN_LEFT, 2).Type (u"<").Scan (SCAN_END).Type (u"!").Enter ());
  EXPECT_EQ (Result.Line, u"<aZ!");
  EXPECT_EQ (Screen.RowText (0), std::u16string (kColumns - 2, u' ') + u"<a");
  EXPECT_EQ (Screen.RowText (1), u"Z!");
}

// Five cells remain on the first row, so ">0123" fits there and "456789<" continues below. Home
// and End therefore have to change rows.
TEST_F (LineEditorTest, HomeAndEscapeOnAWrappedLine) {
  StartAt (15, 1);
  ReadResult  Result = Read (KeySequence ().Type (u"0123456789").Scan (SCAN_HOME).Type (u">").Scan (SCAN_END).Type (u"<").Enter ());

  EXPECT_EQ (Result.Line, u">0123456789<");
  EXPECT_EQ (Screen.RowText (1), std::u16string (15, u' ') + u">0123");
  EXPECT_EQ (Screen.RowText (2), u"456789<");

  Screen.Clear ();
  StartAt (15, 1);
  // Seven steps left put the cursor on 3, in the first row. Escape must still blank the digits on
  // the next row, and the new text starts at the line's first cell.
  Result = Read (KeySequence ().Type (u"0123456789").Scan (SCAN_LEFT, 7).Scan (SCAN_ESC).Type (u"x").Enter ());
  EXPECT_EQ (Result.Line, u"x");
  // The bar separates rows, so a leading one stands for the empty row 0.
  EXPECT_EQ (Screen.ScreenText (), u"|               x");
}

TEST_F (LineEditorTest, TypingAtTheBottomScrollsTheScreen) {
  StartAt (15, kRows - 1);
  ReadResult  Result = Read (KeySequence ().Type (u"abcde").Type (u"fg").Scan (SCAN_HOME).Type (u">").Enter ());

  //
  // The line scrolled up once when it reached the next row, and Enter on
  // the last row scrolled it once more.
  //
  EXPECT_EQ (Result.Line, u">abcdefg");
  // The line began on row 4 and the screen scrolled twice, so its first row is now row 2.
  EXPECT_EQ (Screen.RowText (kRows - 3), std::u16string (15, u' ') + u">abcd");
  EXPECT_EQ (Screen.RowText (kRows - 2), u"efg");
  EXPECT_EQ (Screen.RowText (kRows - 1), u"");

  //
  // An insertion in the middle that pushes the tail onto the next row
  // scrolls the cursor's row up as well.
  //
  Screen.Clear ();
  StartAt (15, kRows - 1);
  // The four letters take columns 15 to 18. X fills the last column and Y pushes d over the edge.
  Result = Read (KeySequence ().Type (u"abcd").Scan (SCAN_LEFT, 2).Type (u"XY").Enter ());
  EXPECT_EQ (Result.Line, u"abXYcd");
  EXPECT_EQ (Screen.RowText (kRows - 3), std::u16string (15, u' ') + u"abXYc");
  EXPECT_EQ (Screen.RowText (kRows - 2), u"d");
}

TEST_F (LineEditorTest, TheLongestLineFitsTheScreenBelowItsStart) {
  //
  // Four rows of twenty columns, less the prompt's five, less the
  // terminator.
  //
  StartAt (5, kRows - 1);
  // The buffer has room for 199 characters, so the screen sets the limit: 80 cells less 5 less 1
  // keeps 74 of the 100 keys.
  ReadResult  Result = Read (KeySequence ().Type (std::u16string (100, u'x')).Enter ());

  EXPECT_EQ (Result.Line, std::u16string ((kRows - 1) * kColumns - 5 - 1, u'x'));

  //
  // A screen of one row has no room below the start: the line stays
  // empty, and nothing is written past the terminator's cell.
  //
  StreamsScreen  OneRow (kColumns, 1);
  Fake.SystemTable.ConOut        = &OneRow;
  OneRow.ModeRecord.CursorColumn = 7;
  // The buffer alone would take all three letters, so the empty line results from the screen. Home
  // and End must cope with an empty line as well.
  Result                         = Read (KeySequence ().Type (u"abc").Scan (SCAN_HOME).Scan (SCAN_END).Enter (), 4);
  EXPECT_EQ (Result.Status, EFI_SUCCESS);
  EXPECT_EQ (Result.Line, u"");
  // OneRow ends with the test body, before the fixture is destroyed, so the table must not keep
  // pointing at it.
  Fake.SystemTable.ConOut = &Screen;
}

TEST_F (LineEditorTest, HistoryRecall) {
  EXPECT_EQ (Read (KeySequence ().Scan (SCAN_UP).Scan (SCAN_DOWN).Type (u"x").Enter ()).Line, u"x") << "an empty history recalls nothing";
  // The "x" typed above was recorded; it must go so that the history holds just the two lines that
  // follow.
  LineHistoryFree ();

  Read (KeySequence ().Type (u"first line").Enter ());
  Read (KeySequence ().Type (u"two").Enter ());

  // Up starts at the newest entry and stops at the oldest. Down on a fresh line starts at the
  // oldest and stops at the newest. A recalled entry replaces the typed text and leaves the cursor
  // at its end, so "!" is appended.
  struct {
    KeySequence       Keys;
    std::u16string    Line;
  } const  Cases[] = {
    { KeySequence ().Scan (SCAN_UP),              u"two"        },
    { KeySequence ().Scan (SCAN_UP, 2),           u"first line" },
    { KeySequence ().Scan (SCAN_UP, 3),           u"first line" },
    { KeySequence ().Scan (SCAN_DOWN),            u"first line" },
    { KeySequence ().Scan (SCAN_DOWN, 3),         u"two"        },
    { KeySequence ().Scan (SCAN_UP, 2).Scan (SCAN_DOWN), u"two" },
    { KeySequence ().Type (u"typed").Scan (SCAN_UP).Type (u"!"), u"two!" },
  };

  for (const auto &Case : Cases) {
    KeySequence  Keys = Case.Keys;

    Screen.Clear ();
    ReadResult  Result = Read (Keys.Enter ());
    EXPECT_EQ (Result.Line, Case.Line);
    EXPECT_EQ (Screen.ScreenText (), Case.Line) << "a shorter entry blanks the rest of a longer one";
    // The read of each case is recorded itself, so the history is rebuilt to the same two entries
    // for the next one. This relies on LineHistoryFree leaving a usable empty list.
    LineHistoryFree ();
    Read (KeySequence ().Type (u"first line").Enter ());
    Read (KeySequence ().Type (u"two").Enter ());
  }
}

// The lines are numbered by character from "@" on, so index 1 is A and 33 is a lower-case a. The
// 33rd line pushes out "line A".
TEST_F (LineEditorTest, TheHistoryKeepsTheLast32Lines) {
  for (int Index = 1; Index <= 33; Index++) {
    Screen.Clear ();
    Read (KeySequence ().Type (u"line " + std::u16string (1, static_cast<char16_t>(u'@' + Index))).Enter ());
  }

  // An empty line is not recorded; otherwise it would push out "line B".
  Read (KeySequence ().Enter ());
  ::Kov::Test::History  Entries = History ();
  ASSERT_EQ (Entries.size (), 32u);
  EXPECT_EQ (Entries.front (), u"line B");
  EXPECT_EQ (Entries.back (), std::u16string (u"line ") + static_cast<char16_t>(u'@' + 33));
}

// F7 ends the read by itself: had the editor gone on, the exhausted keyboard would have given
// EFI_END_OF_FILE. The typed text stays on screen but is neither returned nor recorded, and %N is
// listed as plain text.
TEST_F (LineEditorTest, F7ListsTheHistoryAndEndsWithAnEmptyLine) {
  Read (KeySequence ().Type (u"one").Enter ());
  Read (KeySequence ().Type (u"50%N").Enter ());
  Screen.Clear ();

  ReadResult  Result = Read (KeySequence ().Type (u"abc").Scan (SCAN_F7));
  EXPECT_EQ (Result.Status, EFI_SUCCESS);
  EXPECT_EQ (Result.Line, u"");
  EXPECT_EQ (Result.Size, 0u);
  EXPECT_EQ (Screen.ScreenText (), u"abc| 1. one| 2. 50%N");
  EXPECT_EQ (History (), (::Kov::Test::History { u"one", u"50%N" }));
}

// Text typed before the input ends is discarded: it is not returned as a line and does not enter
// the history.
TEST_F (LineEditorTest, TheEndOfTheInputEndsTheReadWithAnEmptyLine) {
  ReadResult  Result = Read (KeySequence ().Type (u"partial"));

  EXPECT_EQ (Result.Status, EFI_END_OF_FILE);
  EXPECT_EQ (Result.Line, u"");
  EXPECT_EQ (Result.Size, 0u);
  EXPECT_TRUE (History ().empty ());
}

} // namespace
} // namespace Kov::Test
