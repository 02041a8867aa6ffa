/** @file
  The break keys: Ctrl-C breaks the running command through the shell
  protocol's ExecutionBreak event, Ctrl-S halts console output.  Both are
  key notifications of the console input's extended text protocol; a
  console without that protocol runs the shell without them.
**/

#include <Library/ShellPrintLib.h>
#include <Library/UefiBootServicesTableLib.h>

#include "ShellCoreStrings.h"
#include "ShellStartup.h"

namespace {

// One row of a key table. RegisterKeySet copies both fields into the key data it registers.
struct BREAK_KEY {
  CHAR16    Character;
  UINT32    ShiftState;
};

// Each state names exactly one Control key together with the valid bit. ShellBreakKeyNotify
// compares the whole shift state with these values, so Control held along with Shift matches
// neither.
constexpr UINT32  kLeftControl  = EFI_SHIFT_STATE_VALID | EFI_LEFT_CONTROL_PRESSED;
constexpr UINT32  kRightControl = EFI_SHIFT_STATE_VALID | EFI_RIGHT_CONTROL_PRESSED;
// Both key tables and both handle lists have this length, and BreakKeysUnregister derives its
// indexes from it. They have to change together.
constexpr UINTN   kKeysPerSet   = 4;

/// Consoles report Ctrl-C either as the letter with the control state or
/// as the control character itself.
constexpr BREAK_KEY  kBreakKeys[kKeysPerSet] = {
  { u'c',   kLeftControl  },
  { u'c',   kRightControl },
  { 0x0003, kLeftControl  },
  { 0x0003, kRightControl },
};

// The row's position selects its handle: row 2 belongs to HaltKeyHandle3. Reordering the rows
// changes which field holds which registration.
constexpr BREAK_KEY  kHaltKeys[kKeysPerSet] = {
  { u's',   kLeftControl  },
  { u's',   kRightControl },
  { 0x0013, kLeftControl  },
  { 0x0013, kRightControl },
};

} // namespace

/// The registration handles of one key set, in the order of its table.
static VOID **
KeyHandleSlot (
  IN BOOLEAN  Break,
  IN UINTN    Index
  )
{
  // The arrays are local, but their entries are addresses of fields in ShellInfoObject, so the
  // returned slot stays valid after the return and can be written through.
  VOID **CONST  BreakHandles[kKeysPerSet] = {
    &ShellInfoObject.BreakKeyHandle1, &ShellInfoObject.BreakKeyHandle2,
    &ShellInfoObject.BreakKeyHandle3, &ShellInfoObject.BreakKeyHandle4
  };
  VOID **CONST  HaltHandles[kKeysPerSet] = {
    &ShellInfoObject.HaltKeyHandle1, &ShellInfoObject.HaltKeyHandle2,
    &ShellInfoObject.HaltKeyHandle3, &ShellInfoObject.HaltKeyHandle4
  };

  return Break ? BreakHandles[Index] : HaltHandles[Index];
}

/// The console input's extended text protocol, or null.
static EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL *
ConsoleTextInputEx (
  VOID
  )
{
  VOID  *Interface;

  Interface = NULL;
  // EFI_OPEN_PROTOCOL_GET_PROTOCOL only fetches the interface and needs no matching CloseProtocol,
  // so both callers can simply drop the pointer.
  if (EFI_ERROR (
        gBS->OpenProtocol (
               gST->ConsoleInHandle,
               &gEfiSimpleTextInputExProtocolGuid,
               &Interface,
               gImageHandle,
               NULL,
               EFI_OPEN_PROTOCOL_GET_PROTOCOL
               )
        ))
  {
    return NULL;
  }

  return static_cast<EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL *>(Interface);
}

/// Registers the four keys of one set; the first failure ends it.
static EFI_STATUS
RegisterKeySet (
  IN EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL  *TextInEx,
  IN CONST BREAK_KEY                    *Keys,
  IN BOOLEAN                            Break
  )
{
  EFI_STATUS    Status;
  EFI_KEY_DATA  KeyData;

  for (UINTN Index = 0; Index < kKeysPerSet; Index++) {
    // Clearing the structure for each key leaves the scan code and the toggle state zero, so only
    // the character and the shift state describe the key.
    KeyData                        = {};
    KeyData.Key.UnicodeChar        = Keys[Index].Character;
    KeyData.KeyState.KeyShiftState = Keys[Index].ShiftState;
    Status                         = TextInEx->RegisterKeyNotify (TextInEx, &KeyData, ShellBreakKeyNotify, KeyHandleSlot (Break, Index));
    // Keys registered before the failure stay registered. Their handles are already in their
    // slots, where BreakKeysUnregister finds them.
    if (EFI_ERROR (Status)) {
      return Status;
    }
  }

  return EFI_SUCCESS;
}

EFI_STATUS
BreakKeysRegister (
  VOID
  )
{
  EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL  *TextInEx;
  EFI_STATUS                         Status;
  UINT16                             Options;

  Options  = ShellInfoObject.ShellInitSettings.Options;
  TextInEx = ConsoleTextInputEx ();
  Status   = EFI_SUCCESS;
  if ((Options & SHELL_OPTION_NOINTERRUPT) == 0) {
    // A console without the protocol is reported but is no error: Status stays EFI_SUCCESS and the
    // shell can go on without break keys.
    if (TextInEx == NULL) {
      PrintHiiAt (SHELL_PRINT_AT_CURSOR, SHELL_PRINT_AT_CURSOR, NULL, STR_SHELL_NO_TEXT_INPUT_EX, ShellInfoObject.HiiHandle);
    } else if (ShellInfoObject.NewEfiShellProtocol->ExecutionBreak == NULL) {
      // Without an event there is nothing for Ctrl-C to signal. This return also comes before the
      // halt keys are registered.
      return EFI_UNSUPPORTED;
    } else {
      Status = RegisterKeySet (TextInEx, kBreakKeys, TRUE);
      if (EFI_ERROR (Status)) {
        return Status;
      }
    }
  }

  // The halt keys hang on their own option, so a shell started with SHELL_OPTION_NOINTERRUPT can
  // still register them.
  if ((Options & SHELL_OPTION_NOCONSOLEIN) == 0) {
    if (TextInEx == NULL) {
      PrintHiiAt (SHELL_PRINT_AT_CURSOR, SHELL_PRINT_AT_CURSOR, NULL, STR_SHELL_NO_TEXT_INPUT_EX, ShellInfoObject.HiiHandle);
    } else {
      Status = RegisterKeySet (TextInEx, kHaltKeys, FALSE);
    }
  }

  return Status;
}

VOID
BreakKeysUnregister (
  VOID
  )
{
  EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL  *TextInEx;
  VOID                               **Slot;

  TextInEx = ConsoleTextInputEx ();
  if (TextInEx == NULL) {
    return;
  }

  // The index runs through both sets: 0 to 3 are the break slots and 4 to 7 the halt slots, so 5
  // gives halt index 1, which is HaltKeyHandle2.
  for (UINTN Index = 0; Index < 2 * kKeysPerSet; Index++) {
    Slot = KeyHandleSlot ((BOOLEAN)(Index < kKeysPerSet), Index % kKeysPerSet);
    // Slots that were never filled, because of an option or an early failure, are null and passed
    // over. Clearing a slot after its removal keeps a second call from using a stale handle.
    if (*Slot != NULL) {
      TextInEx->UnregisterKeyNotify (TextInEx, *Slot);
      *Slot = NULL;
    }
  }
}

// Both key sets share this callback, so it tells them apart by the key data alone. It only signals
// an event or sets a flag; it does not stop a command itself.
EFI_STATUS
EFIAPI
ShellBreakKeyNotify (
  IN EFI_KEY_DATA  *KeyData
  )
{
  CHAR16     Character;
  BOOLEAN    Control;
  EFI_EVENT  Break;

  Character = KeyData->Key.UnicodeChar;
  Control   = (BOOLEAN)((KeyData->KeyState.KeyShiftState == kLeftControl) ||
                        (KeyData->KeyState.KeyShiftState == kRightControl));
  // The control character 0x0003 already implies Control, so it counts whatever the shift state
  // says, while the letter c needs one of the two Control states.
  if (((Character == u'c') && Control) || (Character == 0x0003)) {
    // A null protocol pointer and a null event end alike, in EFI_UNSUPPORTED with nothing
    // signalled.
    Break = (ShellInfoObject.NewEfiShellProtocol == NULL) ? NULL : ShellInfoObject.NewEfiShellProtocol->ExecutionBreak;
    if (Break == NULL) {
      return EFI_UNSUPPORTED;
    }

    return gBS->SignalEvent (Break);
  }

  if ((Character == u's') && Control) {
    ShellInfoObject.OutputHalted = TRUE;
  }

  return EFI_SUCCESS;
}
