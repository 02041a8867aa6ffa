/** @file
  Unit tests of key arrival, key notifications and the shared key queue.
**/

#include <KeyInput.h>

#include "KeyTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Kov::Host::KEY_ARRIVAL;
using Kov::Host::KEY_INPUT_HOOKS;
using Kov::Host::KeyInput;
using Kov::Host::MakeKey;

// The bare modifier is for MakeKey, which adds the valid bit. The two below carry that bit
// already, as a caller that registers a notification passes it.
constexpr UINT32  kCtrl       = EFI_LEFT_CONTROL_PRESSED;
constexpr UINT32  kValidLeft  = EFI_SHIFT_STATE_VALID | EFI_LEFT_CONTROL_PRESSED;
constexpr UINT32  kValidRight = EFI_SHIFT_STATE_VALID | EFI_RIGHT_CONTROL_PRESSED;

//
// What the notification functions saw; each test starts it empty.
//
struct NOTIFIED {
  // The number of the Notify function that ran, or 99 for NotifyAndUnregister.
  int             Function;
  // A copy, so the key can still be checked after the notification has returned.
  EFI_KEY_DATA    Key;
  // Whether a key was waiting while the notification ran. False also when the test did not set
  // mInputUnderTest.
  bool            KeyAlreadyQueued;
};

// Notification functions get no context, so these three globals are their only link to the running
// test.
std::vector<NOTIFIED>  mNotified;
KeyInput               *mInputUnderTest;
VOID                   *mHandleToDrop;

// Each number makes a function with its own address. That matters because KeyInput tells
// registrations apart by key and function, and runs one function once per key.
template <int NUMBER>
EFI_STATUS EFIAPI
Notify (
  EFI_KEY_DATA  *KeyData
  )
{
  mNotified.push_back ({ NUMBER, *KeyData, (mInputUnderTest != nullptr) && mInputUnderTest->KeyWaiting () });
  return EFI_SUCCESS;
}

// Removes another registration while KeyInput is still going through them for the current key. The
// test must set mInputUnderTest and mHandleToDrop before a key arrives.
EFI_STATUS EFIAPI
NotifyAndUnregister (
  EFI_KEY_DATA  *KeyData
  )
{
  mNotified.push_back ({ 99, *KeyData, false });
  mInputUnderTest->UnregisterNotify (mHandleToDrop);
  return EFI_SUCCESS;
}

// Fills in a key exactly as given. Unlike MakeKey it adds no valid bit, so cases can leave it out
// on purpose.
EFI_KEY_DATA
Registered (
  UINT16                ScanCode,
  CHAR16                UnicodeChar,
  UINT32                ShiftState,
  EFI_KEY_TOGGLE_STATE  ToggleState = 0
  )
{
  EFI_KEY_DATA  Key = {};

  Key.Key.ScanCode            = ScanCode;
  Key.Key.UnicodeChar         = UnicodeChar;
  Key.KeyState.KeyShiftState  = ShiftState;
  Key.KeyState.KeyToggleState = ToggleState;
  return Key;
}

class KeyInputTest : public ::testing::Test {
protected:
  void
  SetUp () override
  {
    // The record is a global and would otherwise still hold the calls of the test before.
    mNotified.clear ();
    mInputUnderTest = nullptr;
  }

  void
  TearDown () override
  {
    // The KeyInput was a local of the test body and is gone by now, so the pointer must not stay
    // behind.
    mInputUnderTest = nullptr;
  }

  // Registers and expects success. The check is EXPECT because a fatal gtest assertion cannot be
  // used in a function that returns a value; after a failure the handle may be null.
  static VOID *
  Register (
    KeyInput                 &Input,
    const EFI_KEY_DATA       &Key,
    EFI_KEY_NOTIFY_FUNCTION  Function
    )
  {
    VOID  *Handle = nullptr;

    EXPECT_EQ (Input.RegisterNotify (Key, Function, &Handle), EFI_SUCCESS);
    return Handle;
  }

  // Reduces the record to the function numbers in the order they ran, so order and count are
  // compared in one go.
  std::vector<int>
  NotifiedFunctions () const
  {
    std::vector<int>  Numbers;

    for (const NOTIFIED &Entry : mNotified) {
      Numbers.push_back (Entry.Function);
    }

    return Numbers;
  }
};

// With WhenQueueEmpty a scripted key arrives only when nothing is waiting, as if someone typed
// after the program had read the last key. A notification therefore cannot run ahead of the keys
// before it.
TEST_F (KeyInputTest, HeadlessKeysArriveOneAtATimeAndNotifyBeforeQueueing) {
  KeyInput  Input (KEY_ARRIVAL::WhenQueueEmpty, {});

  // Lets Notify ask whether its key is already in the queue.
  mInputUnderTest = &Input;
  Input.TypeKeys ({ MakeKey (0, u'a'), MakeKey (0, u'b'), MakeKey (0, u'c', kCtrl) });
  Register (Input, Registered (0, u'b', 0), Notify<1>);
  Register (Input, Registered (0, u'c', kValidLeft), Notify<2>);

  // The first poll brings in 'a'. The second finds the queue occupied and must do nothing.
  Input.Poll ();
  Input.Poll ();
  EXPECT_TRUE (mNotified.empty ()) << "'b' waits until 'a' is read";

  EFI_KEY_DATA  Key;
  ASSERT_TRUE (Input.ReadKey (Key));
  EXPECT_EQ (Key.Key.UnicodeChar, u'a');
  // MakeKey was given no toggle state; the input adds it when the key arrives.
  EXPECT_EQ (Key.KeyState.KeyToggleState, EFI_TOGGLE_STATE_VALID);

  // The queue is empty after the read, so this poll lets 'b' in and runs its notification.
  Input.Poll ();
  ASSERT_EQ (NotifiedFunctions (), std::vector<int> { 1 });
  EXPECT_FALSE (mNotified[0].KeyAlreadyQueued) << "the notification runs before the key joins the queue";
  EXPECT_TRUE (Input.KeyWaiting ());

  ASSERT_TRUE (Input.ReadKey (Key));
  EXPECT_EQ (Key.Key.UnicodeChar, u'b');
  ASSERT_TRUE (Input.ReadKey (Key)) << "reading polls, so the next key arrives";
  EXPECT_EQ (Key.Key.UnicodeChar, u'c');
  EXPECT_EQ (NotifiedFunctions (), (std::vector<int> { 1, 2 }));
  // Nothing is left in the script or the queue, and no stream was set, so the input is also
  // exhausted.
  EXPECT_FALSE (Input.ReadKey (Key));
  EXPECT_TRUE (Input.Exhausted ());
}

// With AsTyped all bytes at hand become keys in one poll, whether or not earlier keys were read.
// This is what lets Ctrl-C interrupt a program that is not reading.
TEST_F (KeyInputTest, TerminalKeysArriveAsSoonAsTheirBytesAreRead) {
  std::string  Bytes = "x\x03y";
  KeyInput     Input (KEY_ARRIVAL::AsTyped, {});

  // A reader returns the number of bytes it stored, -1 when there is nothing for now, and 0 at the
  // end of the stream. It holds Bytes by reference, which is declared before Input and so outlives
  // it.
  Input.SetByteReader ([&Bytes] (UINT8 *Buffer, UINTN Size) -> INTN {
    if (Bytes.empty ()) {
      return -1;
    }

    // Hands out no more than the buffer takes and keeps the rest for the next call.
    INTN  Count = static_cast<INTN> (std::min<size_t> (Size, Bytes.size ()));
    std::memcpy (Buffer, Bytes.data (), static_cast<size_t> (Count));
    Bytes.erase (0, static_cast<size_t> (Count));
    return Count;
  });
  Register (Input, Registered (0, u'c', kValidLeft), Notify<1>);

  Input.Poll ();
  EXPECT_EQ (NotifiedFunctions (), std::vector<int> { 1 }) << "Ctrl-C notified although 'x' was not read";
  EXPECT_FALSE (Input.Exhausted ()) << "the terminal may send more";

  std::u16string  Read;
  EFI_KEY_DATA    Key;
  // A notification does not use up its key: 'c' is still read, between 'x' and 'y'.
  while (Input.ReadKey (Key)) {
    Read.push_back (Key.Key.UnicodeChar);
  }

  EXPECT_EQ (Read, u"xcy");
}

// A typed Ctrl-C is compared in two forms, the letter with its shift state and the control
// character 0x03. A registered shift state of 0 accepts any modifiers, while the valid bit alone
// asks for none and so does not match. Letter case, side of the control key and scan code must all
// agree.
TEST_F (KeyInputTest, CtrlKeysMatchInBothForms) {
  struct {
    EFI_KEY_DATA    Registration;
    bool            Matches;
    CHAR16          Seen;
  } const  Cases[] = {
    { Registered (0, u'c', kValidLeft),            true,  u'c'  },
    { Registered (0, u'c', kValidRight),           false, 0     },
    { Registered (0, 0x0003, kValidLeft),          true,  0x03  },
    { Registered (0, 0x0003, 0),                   true,  0x03  },
    { Registered (0, 0x0003, kValidRight),         false, 0     },
    { Registered (0, u'c', 0),                     true,  u'c'  },
    { Registered (0, u'C', kValidLeft),            false, 0     },
    { Registered (0, u'c', EFI_SHIFT_STATE_VALID), false, 0     },
    { Registered (SCAN_UP, u'c', 0),               false, 0     },
  };

  for (const auto &Case : Cases) {
    // A new input for each case, so that a registration from an earlier one cannot match.
    KeyInput  Input (KEY_ARRIVAL::AsTyped, {});
    mNotified.clear ();
    Register (Input, Case.Registration, Notify<1>);
    Input.TypeKeys ({ MakeKey (0, u'c', kCtrl) });
    Input.Poll ();

    SCOPED_TRACE (testing::Message () << "registered char 0x" << std::hex << UINT32 (Case.Registration.Key.UnicodeChar)
                                      << " shift 0x" << Case.Registration.KeyState.KeyShiftState);
    // Fatal on purpose: the checks below read mNotified[0], which exists only if the count was
    // right.
    ASSERT_EQ (mNotified.size (), Case.Matches ? 1u : 0u);
    if (Case.Matches) {
      EXPECT_EQ (mNotified[0].Key.Key.UnicodeChar, Case.Seen) << "the key in the form that matched";
      // The shift state stays that of the typed key, also in the control character form and when 0
      // was registered.
      EXPECT_EQ (mNotified[0].Key.KeyState.KeyShiftState, kValidLeft);
    }
  }
}

// Of the four registrations of Notify<1> the two with left control match, but it runs once.
// Notify<2> matches the same key and still runs, so the limit is per function and not per key.
TEST_F (KeyInputTest, OneFunctionRunsOncePerKey) {
  KeyInput  Input (KEY_ARRIVAL::AsTyped, {});

  //
  // The shell's break keys: four registrations, one function.
  //
  for (const EFI_KEY_DATA &Key : { Registered (0, u'c', kValidLeft), Registered (0, u'c', kValidRight),
                                   Registered (0, 0x0003, kValidLeft), Registered (0, 0x0003, kValidRight) })
  {
    Register (Input, Key, Notify<1>);
  }

  Register (Input, Registered (0, 0x0003, 0), Notify<2>);
  // The second key is a 'c' without control. It has no 0x03 form and lacks the modifier that the
  // letter registrations ask for, so it adds no call.
  Input.TypeKeys ({ MakeKey (0, u'c', kCtrl), MakeKey (0, u'c') });
  Input.Poll ();

  EXPECT_EQ (NotifiedFunctions (), (std::vector<int> { 1, 2 })) << "plain 'c' has no control form";
  // The registration with the letter came first, so the function sees that form and not 0x03.
  EXPECT_EQ (mNotified[0].Key.Key.UnicodeChar, u'c');
}

// Types the same 'q' under three toggle states. The registered state must be equal, not just
// contained: Caps Lock with Num Lock does not match Caps Lock alone.
TEST_F (KeyInputTest, ToggleStateIsReportedAndMatched) {
  KeyInput  Input (KEY_ARRIVAL::AsTyped, {});

  Register (Input, Registered (0, u'q', 0, EFI_TOGGLE_STATE_VALID | EFI_CAPS_LOCK_ACTIVE), Notify<1>);
  // A refused state changes nothing; the first key below still arrives with the plain valid bit.
  EXPECT_EQ (Input.SetToggleState (EFI_CAPS_LOCK_ACTIVE), EFI_UNSUPPORTED) << "the valid bit is required";

  Input.TypeKeys ({ MakeKey (0, u'q') });
  Input.Poll ();
  EXPECT_TRUE (mNotified.empty ());

  ASSERT_EQ (Input.SetToggleState (EFI_TOGGLE_STATE_VALID | EFI_CAPS_LOCK_ACTIVE | EFI_NUM_LOCK_ACTIVE), EFI_SUCCESS);
  Input.TypeKeys ({ MakeKey (0, u'q') });
  Input.Poll ();
  EXPECT_TRUE (mNotified.empty ()) << "Num Lock differs";

  ASSERT_EQ (Input.SetToggleState (EFI_TOGGLE_STATE_VALID | EFI_CAPS_LOCK_ACTIVE), EFI_SUCCESS);
  Input.TypeKeys ({ MakeKey (0, u'q') });
  Input.Poll ();
  EXPECT_EQ (NotifiedFunctions (), std::vector<int> { 1 });

  EFI_KEY_DATA  Key;
  std::vector<EFI_KEY_TOGGLE_STATE>  Toggles;
  // Read only after all the changes, the keys still show the state of the moment they arrived. A
  // later SetToggleState does not reach keys in the queue.
  while (Input.ReadKey (Key)) {
    Toggles.push_back (Key.KeyState.KeyToggleState);
  }

  EXPECT_EQ (Toggles, (std::vector<EFI_KEY_TOGGLE_STATE> {
    EFI_TOGGLE_STATE_VALID,
    EFI_TOGGLE_STATE_VALID | EFI_CAPS_LOCK_ACTIVE | EFI_NUM_LOCK_ACTIVE,
    EFI_TOGGLE_STATE_VALID | EFI_CAPS_LOCK_ACTIVE }));
}

// Follows handles through their life: refused registrations, a repeated one, removal, and the
// report of what was left behind.
TEST_F (KeyInputTest, RegisterAndUnregister) {
  KeyInput  Input (KEY_ARRIVAL::AsTyped, {});
  VOID      *Handle = nullptr;

  // Neither refused call may leave a registration; the count of leftovers below would show it.
  EXPECT_EQ (Input.RegisterNotify (Registered (0, u'a', 0), nullptr, &Handle), EFI_INVALID_PARAMETER);
  EXPECT_EQ (Input.RegisterNotify (Registered (0, u'a', 0), Notify<1>, nullptr), EFI_INVALID_PARAMETER);

  VOID  *First  = Register (Input, Registered (0, u'a', 0), Notify<1>);
  VOID  *Again  = Register (Input, Registered (0, u'a', 0), Notify<1>);
  VOID  *Second = Register (Input, Registered (0, u'a', 0), Notify<2>);
  // Repeating a registration gives the same handle and does not count up, so a single removal ends
  // it and the second attempt is refused.
  EXPECT_EQ (First, Again) << "the same key and function is one registration";
  EXPECT_NE (First, Second);

  EXPECT_EQ (Input.UnregisterNotify (First), EFI_SUCCESS);
  EXPECT_EQ (Input.UnregisterNotify (First), EFI_INVALID_PARAMETER);
  EXPECT_EQ (Input.UnregisterNotify (nullptr), EFI_INVALID_PARAMETER);
  // The address of a local was never given out as a handle, so it is refused like a removed one.
  EXPECT_EQ (Input.UnregisterNotify (&Handle), EFI_INVALID_PARAMETER);

  Input.TypeKeys ({ MakeKey (0, u'a') });
  Input.Poll ();
  // Notify<1> was removed and only the other function on the same key is left.
  EXPECT_EQ (NotifiedFunctions (), std::vector<int> { 2 });

  std::vector<std::string>  Leftovers = Input.LeftoverNotifies ();
  ASSERT_EQ (Leftovers.size (), 1u);
  // rfind from position 0 tests the beginning only, because the function's address that follows
  // can differ from run to run. 0x0061 is the 'a' of the registration.
  EXPECT_EQ (Leftovers[0].rfind ("key notification still registered: scan 0x0000 char 0x0061 shift 0x00000000 "
                                 "toggle 0x00 function ", 0), 0u) << Leftovers[0];

  EXPECT_EQ (Input.UnregisterNotify (Second), EFI_SUCCESS);
  EXPECT_TRUE (Input.LeftoverNotifies ().empty ());
}

// The dropped registration comes after the one that drops it, so it would be next in line for the
// same key. It must be skipped at once, not just from the next key on.
TEST_F (KeyInputTest, ANotificationMayUnregisterAnother) {
  KeyInput  Input (KEY_ARRIVAL::AsTyped, {});

  mInputUnderTest = &Input;
  Register (Input, Registered (0, u'k', 0), NotifyAndUnregister);
  mHandleToDrop = Register (Input, Registered (0, u'k', 0), Notify<1>);
  // For the second 'k' the handle is already gone; that removal is refused and the notification
  // ignores the answer.
  Input.TypeKeys ({ MakeKey (0, u'k'), MakeKey (0, u'k') });
  Input.Poll ();

  EXPECT_EQ (NotifiedFunctions (), (std::vector<int> { 99, 99 })) << "the dropped one never runs";
}

// Replaces the hook that raises the level and measures how many notifications run inside it, so a
// call made outside would be noticed.
TEST_F (KeyInputTest, NotificationsRunAtTheNotifyLevel) {
  std::vector<size_t>  CalledInside;
  KEY_INPUT_HOOKS      Hooks;

  Hooks.AtNotifyLevel = [&CalledInside] (const std::function<void ()> &Call) {
    size_t  Before = mNotified.size ();
    Call ();
    // The growth of the record during Call. For 'z' this is 1; 'y' has no registration, so the
    // hook is not called and adds no entry.
    CalledInside.push_back (mNotified.size () - Before);
  };

  KeyInput  Input (KEY_ARRIVAL::AsTyped, Hooks);
  Register (Input, Registered (0, u'z', 0), Notify<1>);
  Input.TypeKeys ({ MakeKey (0, u'z'), MakeKey (0, u'y') });
  Input.Poll ();

  EXPECT_EQ (CalledInside, std::vector<size_t> { 1 }) << "one raise, for the key that has a notification";
  EXPECT_EQ (NotifiedFunctions (), std::vector<int> { 1 });
}

// Reset empties the queue but not the script. One poll has brought in only '1', so that key is
// lost and '2' arrives with the next read.
TEST_F (KeyInputTest, ResetKeepsWhatTheScriptHasNotTyped) {
  KeyInput      Input (KEY_ARRIVAL::WhenQueueEmpty, {});
  EFI_KEY_DATA  Key;

  Input.TypeKeys ({ MakeKey (0, u'1'), MakeKey (0, u'2') });
  Input.Poll ();
  Input.Reset ();
  ASSERT_TRUE (Input.ReadKey (Key));
  EXPECT_EQ (Key.Key.UnicodeChar, u'2') << "the arrived key went, the untyped one stayed";
}

// Being exhausted is final, being empty is not: a stream that has nothing for now may still
// deliver, so only its end counts.
TEST_F (KeyInputTest, ExhaustionFollowsTheStream) {
  KeyInput  Empty (KEY_ARRIVAL::WhenQueueEmpty, {});
  EXPECT_TRUE (Empty.Exhausted ()) << "no script and no stream";

  INTN      Answer = -1;
  KeyInput  Input (KEY_ARRIVAL::WhenQueueEmpty, {});
  Input.SetByteReader ([&Answer] (UINT8 *Buffer, UINTN Size) -> INTN {
    // Plays a stream in three states: -1 is open and silent, 1 delivers one byte and moves on to
    // 0, and 0 is the end.
    if (Answer == 1) {
      Buffer[0] = 'w';
      Answer    = 0;
      return 1;
    }

    return Answer;
  });

  Input.Poll ();
  EXPECT_FALSE (Input.Exhausted ()) << "nothing now, but the stream is open";

  Answer = 1;
  EFI_KEY_DATA  Key;
  // ReadKey polls, so the byte is read, decoded and returned by this one call.
  ASSERT_TRUE (Input.ReadKey (Key));
  EXPECT_EQ (Key.Key.UnicodeChar, u'w');
  EXPECT_TRUE (Input.Exhausted ()) << "the stream ended after its byte";
  EXPECT_FALSE (Input.ReadKey (Key));
}

// An ESC alone may be the start of a sequence, so it is held back until the timeout. The clock is
// a variable, and the test moves it by hand.
TEST_F (KeyInputTest, HeldEscapeArrivesAfterItsTimeout) {
  UINT64           Now  = 0;
  bool             Sent = false;
  KEY_INPUT_HOOKS  Hooks;

  // The hook gives the time in nanoseconds, the unit of the timeout below: 50'000'000 is 50 ms.
  Hooks.NowNs = [&Now] { return Now; };
  KeyInput  Input (KEY_ARRIVAL::AsTyped, Hooks, 50'000'000);
  Input.SetByteReader ([&Sent] (UINT8 *Buffer, UINTN Size) -> INTN {
    if (Sent) {
      return -1;
    }

    Sent      = true;
    Buffer[0] = 0x1B;
    return 1;
  });

  EFI_KEY_DATA  Key;
  EXPECT_FALSE (Input.ReadKey (Key));
  EXPECT_TRUE (Input.HoldingEscape ());
  // The byte was read at time 0, so the deadline equals the timeout. A caller that sleeps can use
  // it to wake in time.
  EXPECT_EQ (Input.HeldEscapeDeadline (), 50'000'000u);
  // A held ESC is a key still to come, and the stream is open as well.
  EXPECT_FALSE (Input.Exhausted ());

  Now = 50'000'000;
  // No new byte comes, as the reader now answers -1. The poll inside ReadKey looks at the clock
  // and releases the key at the deadline itself.
  ASSERT_TRUE (Input.ReadKey (Key));
  EXPECT_EQ (Key.Key.ScanCode, SCAN_ESC);
}

// The control character is the low five bits of the character: 'c' is 0x63 and 'C' is 0x43, and
// both give 0x03. '[' would give 0x1B, the code of ESC, and is left as it is, like the digit. Alt
// has no place in the simple form and is dropped.
TEST_F (KeyInputTest, SimpleKeysTurnCtrlLettersIntoControlCharacters) {
  struct {
    EFI_KEY_DATA    Key;
    UINT16          ScanCode;
    CHAR16          UnicodeChar;
  } const  Cases[] = {
    { MakeKey (0, u'c', kCtrl),                              0,       0x03  },
    { MakeKey (0, u'C', EFI_RIGHT_CONTROL_PRESSED),          0,       0x03  },
    { MakeKey (0, u'z', kCtrl | EFI_LEFT_ALT_PRESSED),       0,       0x1A  },
    { MakeKey (0, u'\\', kCtrl),                             0,       0x1C  },
    { MakeKey (0, u'[', kCtrl),                              0,       u'['  },
    { MakeKey (0, u'5', kCtrl),                              0,       u'5'  },
    { MakeKey (0, u'x', EFI_LEFT_ALT_PRESSED),               0,       u'x'  },
    { MakeKey (SCAN_UP, 0, kCtrl),                           SCAN_UP, 0     },
    { Registered (0, u'c', kCtrl),                           0,       u'c'  },   // state not valid
  };

  for (const auto &Case : Cases) {
    // SimpleKey is static and needs no input object, so the conversion is tested apart from
    // arrival and queueing.
    EFI_INPUT_KEY  Simple = KeyInput::SimpleKey (Case.Key);
    EXPECT_EQ (Simple.ScanCode, Case.ScanCode) << UINT32 (Case.Key.Key.UnicodeChar);
    EXPECT_EQ (Simple.UnicodeChar, Case.UnicodeChar) << UINT32 (Case.Key.Key.UnicodeChar);
  }
}

} // namespace
