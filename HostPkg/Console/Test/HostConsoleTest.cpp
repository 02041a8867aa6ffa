/** @file
  Unit tests of the console protocols as an image sees them: the headless
  console with key scripts and streams, the WaitForKey events on a fake
  event service, key notifications, the mode record, the transcript on a
  descriptor, the screen file, and what the members do with bad arguments.
**/

#include <HostConsole.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

using Kov::Host::HOST_CONSOLE_HOOKS;
using Kov::Host::HOST_CONSOLE_OPTIONS;
using Kov::Host::HostConsole;

//
// Just enough of an event service: wait events with their notification,
// and a record of what was signalled and closed.
//
class FakeEvents {
public:
  // What the console passed to CreateWaitEvent, kept so that Check can call the notification later
  // with the same context.
  struct WAIT_EVENT {
    EFI_EVENT_NOTIFY    Notify;
    VOID                *Context;
  };

  // Keyed by the made-up handle. Entries stay after a close, because the next handle is derived
  // from the size of this map.
  std::map<EFI_EVENT, WAIT_EVENT>  Waits;
  std::vector<EFI_EVENT>           Signalled;
  // Kept in the order of the calls, which WaitForKeyIsSignalledOnlyWithAKey compares.
  std::vector<EFI_EVENT>           Closed;
  // Counts raises, not notifications: one raise may run several of them, or one function for
  // several matching registrations.
  int                              NotifyLevelCalls = 0;

  // The lambdas hold a pointer to this object, so it must outlive each console made with them. In
  // the fixture it does: Events is a member, and the consoles are locals of the test body.
  HOST_CONSOLE_HOOKS
  Hooks ()
  {
    HOST_CONSOLE_HOOKS  Hooks;

    Hooks.CreateWaitEvent = [this] (EFI_EVENT_NOTIFY Notify, VOID *Context) {
      // Handles are numbers that are never dereferenced. The first event is 0xE000, the second
      // 0xE010, so they differ from each other and from null, which the tests rely on. The size is
      // read before the insertion on the next line.
      EFI_EVENT  Event = reinterpret_cast<EFI_EVENT> (static_cast<uintptr_t> (0xE000 + 16 * Waits.size ()));
      Waits[Event] = { Notify, Context };
      return Event;
    };
    Hooks.SignalEvent   = [this] (EFI_EVENT Event) { Signalled.push_back (Event); };
    // Only the record changes. Removing the event from Waits would shrink the map and let a later
    // event get a handle already in use.
    Hooks.CloseEvent    = [this] (EFI_EVENT Event) { Closed.push_back (Event); };
    // Call runs at once and inside the hook. A hook that did not run it would swallow the
    // notification.
    Hooks.AtNotifyLevel = [this] (const std::function<void ()> &Call) {
      NotifyLevelCalls++;
      Call ();
    };
    return Hooks;
  }

  /// What WaitForEvent or CheckEvent does with a wait event that is not
  /// signalled: run its notification, then look whether it got signalled.
  bool
  Check (
    EFI_EVENT  Event
    )
  {
    // A signal left from an earlier check would otherwise make this one succeed without a key.
    Signalled.clear ();
    // at throws for an event that was never created, null included, so a wrong handle fails the
    // test instead of adding an empty entry.
    const WAIT_EVENT  &Wait = Waits.at (Event);
    Wait.Notify (Event, Wait.Context);
    return std::find (Signalled.begin (), Signalled.end (), Event) != Signalled.end ();
  }
};

// Every test gets a fresh fixture, so handles start at 0xE000 again and the records of signals and
// closes start empty.
class HostConsoleTest : public ::testing::Test {
protected:
  FakeEvents  Events;

  // Builds a console fed by a key script. With both descriptors left at -1 the script is the only
  // source of keys and the output goes to the transcript in memory alone. The descriptors stay
  // with the test, which closes its own pipes.
  std::unique_ptr<HostConsole>
  Headless (
    const std::string  &Script,
    int                InputFd  = -1,
    int                OutputFd = -1
    )
  {
    HOST_CONSOLE_OPTIONS  Options;

    Options.KeyScript = Script;
    Options.InputFd   = InputFd;
    Options.OutputFd  = OutputFd;
    return HostConsole::CreateHeadless (Events.Hooks (), Options);
  }
};

//
// The shell's break-key notification, counted.
//
int  mBreakNotified;

// A key notification gets the key and no context pointer, so the count has to be a global. A test
// that uses it sets it to zero first.
EFI_STATUS EFIAPI
BreakKeyNotify (
  EFI_KEY_DATA  *KeyData
  )
{
  mBreakNotified++;
  return EFI_SUCCESS;
}

// Builds a registration from character and shift state only. Scan code and toggle state stay 0,
// and the shift state is taken as given, so the caller includes the valid bit itself.
EFI_KEY_DATA
KeyData (
  CHAR16  UnicodeChar,
  UINT32  ShiftState
  )
{
  EFI_KEY_DATA  Key = {};

  Key.Key.UnicodeChar        = UnicodeChar;
  Key.KeyState.KeyShiftState = ShiftState;
  return Key;
}

// Reads until the end of the stream or an error. On a pipe this blocks as long as a write end is
// open, so the caller closes that end first.
std::string
ReadAllFrom (
  int  Fd
  )
{
  std::string  Text;
  char         Buffer[256];
  ssize_t      Count;

  // read gives 0 at the end of the stream and -1 on an error; both end the loop, and the text so
  // far is returned.
  while ((Count = ::read (Fd, Buffer, sizeof (Buffer))) > 0) {
    Text.append (Buffer, static_cast<size_t> (Count));
  }

  return Text;
}

// Both protocols draw on one queue: a key taken through one is gone for the other. The test
// alternates between them, so a separate queue for each would show up as a repeated 'a'.
TEST_F (HostConsoleTest, KeysReachBothInputProtocols) {
  auto                               Console = Headless ("ab{Ctrl-C}{Up}");
  EFI_SIMPLE_TEXT_INPUT_PROTOCOL     *In     = Console->TextIn ();
  EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL  *InEx   = Console->TextInEx ();
  EFI_INPUT_KEY                      Key;
  EFI_KEY_DATA                       Data;

  ASSERT_EQ (In->ReadKeyStroke (In, &Key), EFI_SUCCESS);
  EXPECT_EQ (Key.UnicodeChar, u'a');

  ASSERT_EQ (InEx->ReadKeyStrokeEx (InEx, &Data), EFI_SUCCESS);
  EXPECT_EQ (Data.Key.UnicodeChar, u'b');
  EXPECT_EQ (Data.KeyState.KeyShiftState, EFI_SHIFT_STATE_VALID);
  EXPECT_EQ (Data.KeyState.KeyToggleState, EFI_TOGGLE_STATE_VALID);

  // The extended protocol reports Ctrl-C as the letter with a modifier bit. The simple protocol
  // has no modifier field and gives 0x03 instead, as the next test shows.
  ASSERT_EQ (InEx->ReadKeyStrokeEx (InEx, &Data), EFI_SUCCESS);
  EXPECT_EQ (Data.Key.UnicodeChar, u'c');
  EXPECT_EQ (Data.KeyState.KeyShiftState, EFI_SHIFT_STATE_VALID | EFI_LEFT_CONTROL_PRESSED);

  ASSERT_EQ (In->ReadKeyStroke (In, &Key), EFI_SUCCESS);
  // A key without a character is told by its scan code, and the character must then be null.
  EXPECT_EQ (Key.ScanCode, SCAN_UP);
  EXPECT_EQ (Key.UnicodeChar, CHAR_NULL);

  // An empty queue is no error: both protocols answer EFI_NOT_READY and do not block.
  EXPECT_EQ (In->ReadKeyStroke (In, &Key), EFI_NOT_READY);
  EXPECT_EQ (InEx->ReadKeyStrokeEx (InEx, &Data), EFI_NOT_READY);
  EXPECT_TRUE (Console->InputExhausted ());
  // With the largest timeout, a wait that did not notice the end of the input would hang the test
  // here.
  EXPECT_FALSE (Console->WaitForInput (MAX_UINT64)) << "nothing more will come: no wait";
}

// EFI_INPUT_KEY has no room for modifiers, so the control key is folded into the character: 'c' is
// the third letter and gives 0x03, 's' the nineteenth and gives 0x13. The script names the letter
// in either case.
TEST_F (HostConsoleTest, SimpleInputGivesCtrlLettersAsControlCharacters) {
  auto                            Console = Headless ("{Ctrl-C}{Ctrl-s}");
  EFI_SIMPLE_TEXT_INPUT_PROTOCOL  *In     = Console->TextIn ();
  EFI_INPUT_KEY                   Key;

  ASSERT_EQ (In->ReadKeyStroke (In, &Key), EFI_SUCCESS);
  EXPECT_EQ (Key.UnicodeChar, 0x03);
  ASSERT_EQ (In->ReadKeyStroke (In, &Key), EFI_SUCCESS);
  EXPECT_EQ (Key.UnicodeChar, 0x13);
  EXPECT_EQ (Key.ScanCode, SCAN_NULL);
}

// The console signals its events from their notification, which runs when someone checks them.
// Check plays that part, so the events follow the queue without a timer.
TEST_F (HostConsoleTest, WaitForKeyIsSignalledOnlyWithAKey) {
  auto  Console = Headless ("k");

  EFI_EVENT  WaitForKey   = Console->TextIn ()->WaitForKey;
  EFI_EVENT  WaitForKeyEx = Console->TextInEx ()->WaitForKeyEx;
  ASSERT_NE (WaitForKey, nullptr);
  ASSERT_NE (WaitForKeyEx, nullptr);
  EXPECT_NE (WaitForKey, WaitForKeyEx);

  // There is one key for two events. Both are signalled, so checking an event only looks at the
  // queue and does not take the key.
  EXPECT_TRUE (Events.Check (WaitForKey));
  EXPECT_TRUE (Events.Check (WaitForKeyEx));

  EFI_INPUT_KEY  Key;
  // The read through the simple protocol empties the shared queue, so the event of the extended
  // protocol goes quiet too.
  ASSERT_EQ (Console->TextIn ()->ReadKeyStroke (Console->TextIn (), &Key), EFI_SUCCESS);
  EXPECT_FALSE (Events.Check (WaitForKey));
  EXPECT_FALSE (Events.Check (WaitForKeyEx));

  Console->Close ();
  // Close gives back both events, the simple one first, each once. The protocol table stays
  // readable afterwards, with its event pointer cleared, so no closed event can be picked up from
  // it.
  EXPECT_EQ (Events.Closed, (std::vector<EFI_EVENT> { WaitForKey, WaitForKeyEx }));
  EXPECT_EQ (Console->TextIn ()->WaitForKey, nullptr);
}

// Registers Ctrl-C in four ways with one function: the letter and the control character 0x03, each
// with left control (0x80000008) and right control (0x80000004), where the top bit marks the shift
// state as valid. The scripted key is a left Ctrl-C, so two of the four match, yet the function
// must run once.
TEST_F (HostConsoleTest, BreakKeysReachTheirNotificationOnce) {
  auto                               Console = Headless ("x{Ctrl-C}");
  EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL  *InEx   = Console->TextInEx ();
  std::vector<VOID *>                Handles;

  mBreakNotified = 0;
  // Key is a copy that lives for one turn of the loop, so its address is good only during the
  // RegisterKeyNotify call.
  for (EFI_KEY_DATA Key : { KeyData (u'c', 0x80000008), KeyData (u'c', 0x80000004), KeyData (0x0003, 0x80000008),
                            KeyData (0x0003, 0x80000004) })
  {
    VOID  *Handle = nullptr;
    ASSERT_EQ (InEx->RegisterKeyNotify (InEx, &Key, BreakKeyNotify, &Handle), EFI_SUCCESS);
    Handles.push_back (Handle);
  }

  // In a headless console a scripted key arrives when the queue is empty, so 'x' has to be read
  // before Ctrl-C can come in. This read must not yet notify.
  EFI_INPUT_KEY  Key;
  ASSERT_EQ (Console->TextIn ()->ReadKeyStroke (Console->TextIn (), &Key), EFI_SUCCESS);
  EXPECT_EQ (mBreakNotified, 0);

  //
  // The platform's tick: Ctrl-C arrives while no image reads keys.
  //
  Console->Poll ();
  // The two matching registrations share one function and one raise, so both counts are 1.
  EXPECT_EQ (mBreakNotified, 1);
  EXPECT_EQ (Events.NotifyLevelCalls, 1);

  // Running a notification does not remove its registration; all four are still there until their
  // handles are given back.
  EXPECT_EQ (Console->LeftoverKeyNotifies ().size (), 4u);
  for (VOID *Handle : Handles) {
    EXPECT_EQ (InEx->UnregisterKeyNotify (InEx, Handle), EFI_SUCCESS);
  }

  EXPECT_TRUE (Console->LeftoverKeyNotifies ().empty ());
  // A handle is good for one removal. Using it again is refused.
  EXPECT_EQ (InEx->UnregisterKeyNotify (InEx, Handles[0]), EFI_INVALID_PARAMETER);
}

// The toggle state is put on a key when it arrives, not when the script is parsed. The script is
// set before SetState runs, yet its key shows Num Lock.
TEST_F (HostConsoleTest, SetStateShowsInLaterKeys) {
  auto                               Console = Headless ("n");
  EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL  *InEx   = Console->TextInEx ();
  EFI_KEY_TOGGLE_STATE               State   = EFI_TOGGLE_STATE_VALID | EFI_NUM_LOCK_ACTIVE;
  EFI_KEY_DATA                       Data;

  ASSERT_EQ (InEx->SetState (InEx, &State), EFI_SUCCESS);
  ASSERT_EQ (InEx->ReadKeyStrokeEx (InEx, &Data), EFI_SUCCESS);
  EXPECT_EQ (Data.KeyState.KeyToggleState, EFI_TOGGLE_STATE_VALID | EFI_NUM_LOCK_ACTIVE);
}

// Follows one console through the output members and compares the mode record after the steps. At
// the end the transcript in memory and the bytes on the descriptor must be the same text.
TEST_F (HostConsoleTest, OutputKeepsTheModeRecordAndTheTranscript) {
  // The few bytes written fit in the pipe's buffer, so nobody has to read while the test is
  // writing.
  int  Pipe[2];
  ASSERT_EQ (::pipe (Pipe), 0);

  auto                             Console = Headless ("", -1, Pipe[1]);
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *Out    = Console->TextOut ();
  SIMPLE_TEXT_OUTPUT_MODE          *Mode   = Out->Mode;

  // MaxMode is a count, so the valid mode numbers are 0 to 2 and mode 3 is refused further down.
  EXPECT_EQ (Mode->MaxMode, 3);
  EXPECT_EQ (Mode->Mode, 0);
  EXPECT_EQ (Mode->Attribute, EFI_TEXT_ATTR (EFI_LIGHTGRAY, EFI_BLACK));
  EXPECT_EQ (Mode->CursorVisible, TRUE);

  // "Hello" ends in column 5 of row 0, the carriage return goes to column 0, the line feed to row
  // 1, and "world" moves the cursor to column 5 again.
  EXPECT_EQ (Out->OutputString (Out, u"Hello\r\nworld"), EFI_SUCCESS);
  EXPECT_EQ (Mode->CursorColumn, 5);
  EXPECT_EQ (Mode->CursorRow, 1);

  EXPECT_EQ (Out->SetAttribute (Out, EFI_TEXT_ATTR (EFI_WHITE, EFI_BLUE)), EFI_SUCCESS);
  // The background is in the upper four bits: blue is 1 and white is 15, so 0x10 | 0x0F is 0x1F.
  EXPECT_EQ (Mode->Attribute, 0x1F);
  // Positions count from 0, so column 79 and row 24 are the last cell of the 80 by 25 mode. Column
  // 80 is already outside and is refused.
  EXPECT_EQ (Out->SetCursorPosition (Out, 79, 24), EFI_SUCCESS);
  EXPECT_EQ (Mode->CursorColumn, 79);
  EXPECT_EQ (Out->SetCursorPosition (Out, 80, 24), EFI_UNSUPPORTED);
  EXPECT_EQ (Out->EnableCursor (Out, FALSE), EFI_SUCCESS);
  EXPECT_EQ (Mode->CursorVisible, FALSE);
  // Box-drawing characters can be shown. The bell in the next line is a control character with no
  // glyph, so the test of it fails.
  EXPECT_EQ (Out->TestString (Out, u"\u2554\u2550"), EFI_SUCCESS);
  EXPECT_EQ (Out->TestString (Out, u"\x07"), EFI_UNSUPPORTED);

  UINTN  Columns = 0;
  UINTN  Rows    = 0;
  EXPECT_EQ (Out->QueryMode (Out, 1, &Columns, &Rows), EFI_SUCCESS);
  EXPECT_EQ (Columns, 80u);
  EXPECT_EQ (Rows, 50u);
  EXPECT_EQ (Out->QueryMode (Out, 2, &Columns, &Rows), EFI_SUCCESS);
  EXPECT_EQ (Columns, 100u);
  EXPECT_EQ (Rows, 31u);
  EXPECT_EQ (Out->QueryMode (Out, 3, &Columns, &Rows), EFI_UNSUPPORTED);

  EXPECT_EQ (Out->SetMode (Out, 2), EFI_SUCCESS);
  EXPECT_EQ (Mode->Mode, 2);
  // A mode change puts the cursor back to the start of the row; it stood in column 79 before.
  EXPECT_EQ (Mode->CursorColumn, 0);
  EXPECT_EQ (Out->ClearScreen (Out), EFI_SUCCESS);
  // This "!" follows "world" directly in the transcript, because the mode change, the cursor moves
  // and the clearing between them add nothing to it.
  EXPECT_EQ (Out->OutputString (Out, u"!\r\n"), EFI_SUCCESS);
  EXPECT_EQ (Out->Reset (Out, FALSE), EFI_SUCCESS);
  // Reset goes back to mode 0 and the default colours, not to the mode and colours set last.
  EXPECT_EQ (Mode->Mode, 0);
  EXPECT_EQ (Mode->Attribute, EFI_TEXT_ATTR (EFI_LIGHTGRAY, EFI_BLACK));

  EXPECT_EQ (Console->Transcript (), "Hello\nworld!\n") << "clearing and positioning leave no trace";
  ::close (Pipe[1]);
  // The write end is closed just above; with it open, ReadAllFrom would wait for more and never
  // return.
  EXPECT_EQ (ReadAllFrom (Pipe[0]), "Hello\nworld!\n");
  ::close (Pipe[0]);
}

// Each member gets one bad argument at a time, with the rest valid where it matters, and must
// answer EFI_INVALID_PARAMETER without using the bad pointer.
TEST_F (HostConsoleTest, MembersRefuseBadArguments) {
  auto  Console = Headless ("");

  //
  // A table of the right shape that is no console of ours, with room
  // behind it where a record would keep its signature.
  //
  struct {
    EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL      Out;
    EFI_SIMPLE_TEXT_INPUT_PROTOCOL       In;
    EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL    InEx;
    // Zeroed like the rest, so no signature can be found here. Out and In have the later tables
    // behind them, and InEx, the last one, has this array.
    UINT64                               Room[4];
  } Foreign = {};

  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL    *Out  = Console->TextOut ();
  EFI_SIMPLE_TEXT_INPUT_PROTOCOL     *In   = Console->TextIn ();
  EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL  *InEx = Console->TextInEx ();
  EFI_INPUT_KEY                      Key;
  EFI_KEY_DATA                       Data   = {};
  EFI_KEY_TOGGLE_STATE               State  = EFI_TOGGLE_STATE_VALID;
  VOID                               *Handle = nullptr;
  UINTN                              Columns;
  UINTN                              Rows;

  // The cast is needed because all elements of the braced list must have one type, and a bare
  // nullptr has a type of its own.
  for (EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *This : { static_cast<EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *> (nullptr), &Foreign.Out }) {
    EXPECT_EQ (Out->Reset (This, FALSE), EFI_INVALID_PARAMETER);
    EXPECT_EQ (Out->OutputString (This, u"x"), EFI_INVALID_PARAMETER);
    EXPECT_EQ (Out->TestString (This, u"x"), EFI_INVALID_PARAMETER);
    EXPECT_EQ (Out->QueryMode (This, 0, &Columns, &Rows), EFI_INVALID_PARAMETER);
    EXPECT_EQ (Out->SetMode (This, 0), EFI_INVALID_PARAMETER);
    EXPECT_EQ (Out->SetAttribute (This, 0), EFI_INVALID_PARAMETER);
    EXPECT_EQ (Out->ClearScreen (This), EFI_INVALID_PARAMETER);
    EXPECT_EQ (Out->SetCursorPosition (This, 0, 0), EFI_INVALID_PARAMETER);
    EXPECT_EQ (Out->EnableCursor (This, TRUE), EFI_INVALID_PARAMETER);
  }

  // The members are called through the console's own tables but get the foreign table as This.
  // They must judge the argument, not the table they were called through.
  EXPECT_EQ (In->Reset (&Foreign.In, FALSE), EFI_INVALID_PARAMETER);
  EXPECT_EQ (In->ReadKeyStroke (&Foreign.In, &Key), EFI_INVALID_PARAMETER);
  EXPECT_EQ (InEx->Reset (&Foreign.InEx, FALSE), EFI_INVALID_PARAMETER);
  EXPECT_EQ (InEx->ReadKeyStrokeEx (nullptr, &Data), EFI_INVALID_PARAMETER);
  EXPECT_EQ (InEx->SetState (&Foreign.InEx, &State), EFI_INVALID_PARAMETER);
  EXPECT_EQ (InEx->RegisterKeyNotify (nullptr, &Data, BreakKeyNotify, &Handle), EFI_INVALID_PARAMETER);
  EXPECT_EQ (InEx->UnregisterKeyNotify (&Foreign.InEx, &Handle), EFI_INVALID_PARAMETER);

  // From here on This is the real console and the other pointers are null, one in each call.
  EXPECT_EQ (Out->OutputString (Out, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ (Out->TestString (Out, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ (In->ReadKeyStroke (In, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ (InEx->ReadKeyStrokeEx (InEx, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ (InEx->SetState (InEx, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ (InEx->RegisterKeyNotify (InEx, nullptr, BreakKeyNotify, &Handle), EFI_INVALID_PARAMETER);
  EXPECT_EQ (InEx->RegisterKeyNotify (InEx, &Data, nullptr, &Handle), EFI_INVALID_PARAMETER);
  EXPECT_EQ (InEx->RegisterKeyNotify (InEx, &Data, BreakKeyNotify, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ (InEx->UnregisterKeyNotify (InEx, nullptr), EFI_INVALID_PARAMETER);
}

// The script goes first and the stream follows: F7 comes out before the bytes, although they were
// in the pipe before the console was made.
TEST_F (HostConsoleTest, StandardInputIsTypedAfterTheScript) {
  int  Pipe[2];
  ASSERT_EQ (::pipe (Pipe), 0);
  ASSERT_EQ (::write (Pipe[1], "hi\r\n", 4), 4);

  auto                            Console = Headless ("{F7}", Pipe[0]);
  EFI_SIMPLE_TEXT_INPUT_PROTOCOL  *In     = Console->TextIn ();
  EFI_INPUT_KEY                   Key;
  std::vector<UINT32>             Keys;

  while (In->ReadKeyStroke (In, &Key) == EFI_SUCCESS) {
    // Packs a key into one number, scan code in the upper 16 bits and character in the lower, so
    // one comparison covers both. A plain 'h' has scan code 0 and packs to just u'h'.
    Keys.push_back ((UINT32 (Key.ScanCode) << 16) | Key.UnicodeChar);
  }

  // Four bytes give three keys, because the carriage return and line feed together are one Enter.
  EXPECT_EQ (Keys, (std::vector<UINT32> { SCAN_F7 << 16, u'h', u'i', CHAR_CARRIAGE_RETURN }));
  EXPECT_FALSE (Console->InputExhausted ()) << "the writer may send more";

  //
  // An open, silent stream makes the idle wait sleep until its timeout;
  // a byte ends the wait with a key.
  //
  EXPECT_FALSE (Console->WaitForInput (10'000));
  ASSERT_EQ (::write (Pipe[1], "z", 1), 1);
  // The wait ends because a byte is there, not by timeout. It leaves the key in the queue, where
  // the read below finds it.
  EXPECT_TRUE (Console->WaitForInput (MAX_UINT64));
  ASSERT_EQ (In->ReadKeyStroke (In, &Key), EFI_SUCCESS);
  EXPECT_EQ (Key.UnicodeChar, u'z');

  ::close (Pipe[1]);
  // Closing the last write end makes the pipe readable with zero bytes. The console must take this
  // as the end and return, although the timeout is the largest possible.
  EXPECT_FALSE (Console->WaitForInput (MAX_UINT64)) << "end of the stream: no wait";
  EXPECT_TRUE (Console->InputExhausted ());
  ::close (Pipe[0]);
}

// Covers the choice of the initial mode, then writes one screen to a file and compares it with the
// dump in memory.
TEST_F (HostConsoleTest, ModesAndScreenFile) {
  HOST_CONSOLE_OPTIONS  Options;

  // Options.Modes is left at its default here, whose mode 2 has 100 columns.
  Options.InitialMode = 2;
  auto  Console = HostConsole::CreateHeadless (Events.Hooks (), Options);
  EXPECT_EQ (Console->Screen ().Columns (), 100u);
  EXPECT_EQ (Console->TextOut ()->Mode->Mode, 2);

  Options.InitialMode = 7;
  // Three modes, so number 7 does not exist. The 0 by 0 entry is an absent mode, yet it counts in
  // MaxMode: 132 by 43 keeps the number 2.
  Options.Modes       = { { 80, 25 }, { 0, 0 }, { 132, 43 } };
  auto  Other = HostConsole::CreateHeadless (Events.Hooks (), Options);
  EXPECT_EQ (Other->Screen ().Columns (), 80u) << "an absent initial mode leaves mode 0";
  EXPECT_EQ (Other->TextOut ()->Mode->MaxMode, 3);

  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *Out = Console->TextOut ();
  Out->OutputString (Out, u"saved");

  std::string  Path = ::testing::TempDir () + "HostConsoleTest.screen";
  ASSERT_TRUE (Console->SaveScreen (Path));
  // Binary, so that no newline translation can hide a difference from ScreenDump.
  std::ifstream      File (Path, std::ios::binary);
  std::stringstream  Saved;
  Saved << File.rdbuf ();
  EXPECT_EQ (Saved.str (), Console->ScreenDump ());
  // The newline comes right after five characters of a row of 100 columns, so the blanks at the
  // end of a row are not written.
  EXPECT_EQ (Saved.str ().substr (0, 6), "saved\n");
  std::remove (Path.c_str ());

  // A file that cannot be created is reported by the return value, with no exception to catch.
  EXPECT_FALSE (Console->SaveScreen ("/nonexistent-folder/screen"));
}

// A pipe is a valid descriptor but no terminal, so the creation must give null and explain itself
// in Error.
TEST_F (HostConsoleTest, TerminalNeedsATerminal) {
  int  Pipe[2];
  ASSERT_EQ (::pipe (Pipe), 0);

  HOST_CONSOLE_OPTIONS  Options;
  std::string           Error;
  Options.InputFd  = Pipe[0];
  Options.OutputFd = Pipe[1];
  EXPECT_EQ (HostConsole::CreateTerminal (Events.Hooks (), Options, Error), nullptr);
  EXPECT_EQ (Error, "the console needs a terminal on its input and output");
  ::close (Pipe[0]);
  ::close (Pipe[1]);
}

} // namespace
