/** @file
  The break keys: which keys the shell registers for Ctrl-C and Ctrl-S,
  and what the notification does with each key it is given.
**/

#include "StartupFixture.h"

#include <Library/UefiBootServicesTableLib.h>

#include <tuple>

#include "../ShellStartup.h"

namespace Kov::Test {
namespace {

// The valid bit is part of the state, because the shift bits mean nothing without it; the table
// below has a row with the control bit alone that must be ignored.
constexpr UINT32  kLeft  = EFI_SHIFT_STATE_VALID | EFI_LEFT_CONTROL_PRESSED;
constexpr UINT32  kRight = EFI_SHIFT_STATE_VALID | EFI_RIGHT_CONTROL_PRESSED;

using KEY = std::tuple<CHAR16, UINT32>;

// Stands in for the firmware side of the break keys: stub functions record what the shell
// registers, unregisters and signals, and the tests compare those records with the shell's global
// state.
class BreakKeysTest : public StartupTest {
public:
  BreakKeysTest ()
  {
    // The stubs below are plain function pointers, so their lambdas cannot capture this and reach
    // the running test through mCurrent instead.
    mCurrent        = this;
    // The object is global and may hold state from an earlier test. The reset has to come before
    // the protocol pointer is set, or it would wipe it.
    ShellInfoObject = {};
    // Only the address of mBreakEvent matters: it serves as the event, and the SignalEvent stub
    // checks that it gets this one back.
    Shell.ExecutionBreak                = &mBreakEvent;
    ShellInfoObject.NewEfiShellProtocol = &Shell;

    Fake.BootServices.SignalEvent = [] (EFI_EVENT Event) EFIAPI -> EFI_STATUS {
                                      EXPECT_EQ (Event, &mCurrent->mBreakEvent);
                                      mCurrent->Signals++;
                                      return EFI_SUCCESS;
                                    };

    // Each registration is recorded, and the address of its record is handed out as the handle, so
    // a test can tell which key a stored handle belongs to. Scan code and toggle state must be
    // zero, which leaves character and shift state to identify the key.
    TextInEx.RegisterKeyNotify = [] (EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL *, EFI_KEY_DATA *Key, EFI_KEY_NOTIFY_FUNCTION Notify,
                                     VOID **Handle) EFIAPI -> EFI_STATUS {
                                   EXPECT_EQ (Notify, ShellBreakKeyNotify);
                                   EXPECT_EQ (Key->Key.ScanCode, 0);
                                   EXPECT_EQ (Key->KeyState.KeyToggleState, 0);
                                   mCurrent->Registered.emplace_back (Key->Key.UnicodeChar, Key->KeyState.KeyShiftState);
                                   *Handle = &mCurrent->Registered.back ();
                                   return EFI_SUCCESS;
                                 };
    TextInEx.UnregisterKeyNotify = [] (EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL *, VOID *Handle) EFIAPI -> EFI_STATUS {
                                     mCurrent->Unregistered++;
                                     return EFI_SUCCESS;
                                   };
    Fake.SystemTable.ConsoleInHandle = Fake.CreateHandle ();
    Fake.InstallProtocol (Fake.SystemTable.ConsoleInHandle, gEfiSimpleTextInputExProtocolGuid, &TextInEx);
    // Handles are addresses of vector elements, so the vector must not move its storage while they
    // are in use. Room for 16 is enough for the eight keys of a full registration.
    Registered.reserve (16);
  }

  ~BreakKeysTest () override
  {
    // The global object still points to Shell and perhaps into Registered, which are destroyed
    // with this fixture.
    ShellInfoObject = {};
  }

  // Calls the notification directly with a key whose other fields are zero, so no registration is
  // needed first.
  static EFI_STATUS
  Notify (
    CHAR16  Character,
    UINT32  ShiftState
    )
  {
    EFI_KEY_DATA  Key {};

    Key.Key.UnicodeChar         = Character;
    Key.KeyState.KeyShiftState  = ShiftState;
    return ShellBreakKeyNotify (&Key);
  }

  static inline BreakKeysTest  *mCurrent = nullptr;

  EFI_SHELL_PROTOCOL                 Shell {};
  EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL  TextInEx {};
  std::vector<KEY>                   Registered;
  UINTN                              Unregistered = 0;
  UINTN                              Signals      = 0;
  int                                mBreakEvent  = 0;
};

TEST_F (BreakKeysTest, NotificationActsOnControlKeysOnly) {
  // The shift state must match exactly: left control with left shift is no break, and neither is
  // an upper-case C. The control character 0x0003 breaks even with a shift state of 0.
  struct CASE {
    CHAR16     Character;
    UINT32     ShiftState;
    UINTN      Signals;
    BOOLEAN    Halted;
  };
  const CASE  Cases[] = {
    { u'c',   kLeft,                           1, FALSE },
    { u'c',   kRight,                          1, FALSE },
    { u'c',   kLeft | EFI_LEFT_SHIFT_PRESSED,  0, FALSE },
    { u'c',   EFI_LEFT_CONTROL_PRESSED,        0, FALSE },
    { u'c',   0,                               0, FALSE },
    { u'C',   kLeft,                           0, FALSE },
    { 0x0003, 0,                               1, FALSE },
    { 0x0003, kRight,                          1, FALSE },
    { u's',   kLeft,                           0, TRUE  },
    { u's',   kRight,                          0, TRUE  },
    { u's',   0,                               0, FALSE },
    { 0x0013, kLeft,                           0, FALSE },
    { u'x',   kLeft,                           0, FALSE },
  };

  for (const CASE &Case : Cases) {
    SCOPED_TRACE (testing::Message () << "char " << static_cast<unsigned>(Case.Character) << " shift " << std::hex << Case.ShiftState);
    // The rows share the counter and the flag. Without the reset, the row after a halting one, s
    // with shift state 0, would still see TRUE.
    Signals                      = 0;
    ShellInfoObject.OutputHalted = FALSE;
    // Ignored keys also return success; the effect shows only in the counter and the flag.
    EXPECT_EQ (Notify (Case.Character, Case.ShiftState), EFI_SUCCESS);
    EXPECT_EQ (Signals, Case.Signals);
    EXPECT_EQ (ShellInfoObject.OutputHalted, Case.Halted);
  }
}

TEST_F (BreakKeysTest, BreakWithoutEventIsUnsupported) {
  // Ctrl-C needs an event to signal and reports its absence, while Ctrl-S only sets a flag and
  // goes on working.
  Shell.ExecutionBreak = nullptr;
  EXPECT_EQ (Notify (u'c', kLeft), EFI_UNSUPPORTED);
  EXPECT_EQ (Notify (u's', kLeft), EFI_SUCCESS);
}

TEST_F (BreakKeysTest, RegistersBothSetsAndUnregistersThem) {
  ASSERT_EQ (BreakKeysRegister (), EFI_SUCCESS);
  // The order is part of the check: the break set before the halt set, and in each set the letter
  // before its control character and left control before right. So record 3 belongs to
  // BreakKeyHandle4 and record 4 to HaltKeyHandle1.
  EXPECT_EQ (
    Registered,
    (std::vector<KEY> {
    { u'c', kLeft }, { u'c', kRight }, { 0x0003, kLeft }, { 0x0003, kRight },
    { u's', kLeft }, { u's', kRight }, { 0x0013, kLeft }, { 0x0013, kRight }
  })
    );
  EXPECT_EQ (ShellInfoObject.BreakKeyHandle1, &Registered[0]);
  EXPECT_EQ (ShellInfoObject.BreakKeyHandle4, &Registered[3]);
  EXPECT_EQ (ShellInfoObject.HaltKeyHandle1, &Registered[4]);
  EXPECT_EQ (ShellInfoObject.HaltKeyHandle4, &Registered[7]);

  BreakKeysUnregister ();
  EXPECT_EQ (Unregistered, 8u);
  EXPECT_EQ (ShellInfoObject.BreakKeyHandle1, nullptr);
  EXPECT_EQ (ShellInfoObject.HaltKeyHandle4, nullptr);
  // The first call cleared the handles, so a second one finds nothing to release and the count
  // stays at 8.
  BreakKeysUnregister ();
  EXPECT_EQ (Unregistered, 8u);
}

TEST_F (BreakKeysTest, OptionsLeaveOutTheirSet) {
  ShellInfoObject.ShellInitSettings.Options = SHELL_OPTION_NOINTERRUPT;
  ASSERT_EQ (BreakKeysRegister (), EFI_SUCCESS);
  EXPECT_EQ (Registered, (std::vector<KEY> { { u's', kLeft }, { u's', kRight }, { 0x0013, kLeft }, { 0x0013, kRight } }));
  EXPECT_EQ (ShellInfoObject.BreakKeyHandle1, nullptr);
  BreakKeysUnregister ();

  // The records go only after BreakKeysUnregister has dropped the handles that point to them. The
  // second comparison then sees the second registration alone.
  Registered.clear ();
  // This assignment replaces the earlier option, so the break set is back and only the halt set is
  // left out.
  ShellInfoObject.ShellInitSettings.Options = SHELL_OPTION_NOCONSOLEIN;
  ASSERT_EQ (BreakKeysRegister (), EFI_SUCCESS);
  EXPECT_EQ (Registered, (std::vector<KEY> { { u'c', kLeft }, { u'c', kRight }, { 0x0003, kLeft }, { 0x0003, kRight } }));
  EXPECT_EQ (ShellInfoObject.HaltKeyHandle1, nullptr);
  BreakKeysUnregister ();
}

TEST_F (BreakKeysTest, FailedRegistrationEndsTheStep) {
  TextInEx.RegisterKeyNotify = [] (EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL *, EFI_KEY_DATA *Key, EFI_KEY_NOTIFY_FUNCTION,
                                   VOID **Handle) EFIAPI -> EFI_STATUS {
                                 // Two registrations succeed and the third is refused without a
                                 // handle being written, so the failure falls in the middle of the
                                 // break set.
                                 if (mCurrent->Registered.size () == 2) {
                                   return EFI_OUT_OF_RESOURCES;
                                 }

                                 mCurrent->Registered.emplace_back (Key->Key.UnicodeChar, Key->KeyState.KeyShiftState);
                                 *Handle = &mCurrent->Registered.back ();
                                 return EFI_SUCCESS;
                               };
  EXPECT_EQ (BreakKeysRegister (), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ (Registered.size (), 2u);
  // The keys registered before the failure keep their handles until this call, which releases just
  // those: 2 calls, not 8.
  BreakKeysUnregister ();
  EXPECT_EQ (Unregistered, 2u);
}

} // namespace
} // namespace Kov::Test
