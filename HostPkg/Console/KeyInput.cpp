/** @file
  Key arrival, notifications and the key queue of a console.
**/

#include "KeyInput.h"

#include <algorithm>
#include <cstdio>

namespace Kov::Host {

namespace {

// Moves keys from a typed list and a byte stream to the queue that readers take from, calling key
// notifications on the way. Poll drives it: ReadStream decodes the bytes at hand onto the end of
// mTyped, and Arrive takes keys from its front to mQueue. When keys arrive only on an empty queue,
// one Poll lets at most one through. KeyWaiting and ReadKey poll first, so a reader needs no Poll
// of its own. Notification functions run inside Poll and may call back into the object, which
// mPolling and the copied record list allow for.
constexpr UINT32  kControlState = EFI_LEFT_CONTROL_PRESSED | EFI_RIGHT_CONTROL_PRESSED;

// The valid bit is not among these, as Arrive adds it to each key; other bits a caller passes are
// dropped.
constexpr EFI_KEY_TOGGLE_STATE  kSettableToggles = EFI_KEY_STATE_EXPOSED | EFI_SCROLL_LOCK_ACTIVE |
                                                   EFI_NUM_LOCK_ACTIVE | EFI_CAPS_LOCK_ACTIVE;

//
// The control character of a Ctrl key, or 0 when the key has none.
//
CHAR16
ControlCharacter (
  const EFI_KEY_DATA  &Key
  )
{
  CHAR16  Char = Key.Key.UnicodeChar;

  if ((Key.Key.ScanCode != SCAN_NULL) || ((Key.KeyState.KeyShiftState & EFI_SHIFT_STATE_VALID) == 0) ||
      ((Key.KeyState.KeyShiftState & kControlState) == 0))
  {
    return 0;
  }

  if ((Char >= u'a') && (Char <= u'z')) {
    return static_cast<CHAR16> (Char - u'a' + 1);
  }

  if ((Char >= u'A') && (Char <= u'Z')) {
    return static_cast<CHAR16> (Char - u'A' + 1);
  }

  //
  // Ctrl-[ would be ESC, which UEFI gives as a scan code; it keeps its
  // character.
  //
  if ((Char == u'\\') || (Char == u']') || (Char == u'^') || (Char == u'_')) {
    // The low five bits are the control code: '\' is 0x5C and gives 0x1C.
    return static_cast<CHAR16> (Char & 0x1F);
  }

  return 0;
}

bool
NotifyMatches (
  const EFI_KEY_DATA  &Registered,
  const EFI_KEY_DATA  &Key
  )
{
  if ((Registered.Key.ScanCode != Key.Key.ScanCode) || (Registered.Key.UnicodeChar != Key.Key.UnicodeChar)) {
    return false;
  }

  // The whole state has to be equal once the valid bit is registered: left Ctrl matches neither
  // right Ctrl nor Ctrl with Alt.
  if (((Registered.KeyState.KeyShiftState & EFI_SHIFT_STATE_VALID) != 0) &&
      (Registered.KeyState.KeyShiftState != Key.KeyState.KeyShiftState))
  {
    return false;
  }

  if (((Registered.KeyState.KeyToggleState & EFI_TOGGLE_STATE_VALID) != 0) &&
      (Registered.KeyState.KeyToggleState != Key.KeyState.KeyToggleState))
  {
    return false;
  }

  return true;
}

bool
SameKeyData (
  const EFI_KEY_DATA  &Left,
  const EFI_KEY_DATA  &Right
  )
{
  return (Left.Key.ScanCode == Right.Key.ScanCode) && (Left.Key.UnicodeChar == Right.Key.UnicodeChar) &&
         (Left.KeyState.KeyShiftState == Right.KeyState.KeyShiftState) &&
         (Left.KeyState.KeyToggleState == Right.KeyState.KeyToggleState);
}

} // namespace

KeyInput::KeyInput (
  KEY_ARRIVAL      Arrival,
  KEY_INPUT_HOOKS  Hooks,
  UINT64           EscTimeoutNs
  )
  : mArrival (Arrival),
    mHooks (std::move (Hooks)),
    mDecoder (EscTimeoutNs)
{
}

void
KeyInput::TypeKeys (
  const std::vector<EFI_KEY_DATA>  &Keys
  )
{
  // Appended behind keys already waiting, so a list meant to come before the stream has to be
  // added before the first Poll.
  mTyped.insert (mTyped.end (), Keys.begin (), Keys.end ());
}

void
KeyInput::SetByteReader (
  BYTE_READER  Reader
  )
{
  mReader      = std::move (Reader);
  // Tests the member, as Reader has been moved from. An empty reader counts as an ended stream,
  // which keeps ReadStream from calling it.
  mStreamEnded = !mReader;
}

EFI_INPUT_KEY
KeyInput::SimpleKey (
  const EFI_KEY_DATA  &Key
  )
{
  EFI_INPUT_KEY  Simple  = Key.Key;
  CHAR16         Control = ControlCharacter (Key);

  if (Control != 0) {
    Simple.UnicodeChar = Control;
  }

  return Simple;
}

void
KeyInput::ReadStream ()
{
  std::vector<EFI_KEY_DATA>  Keys;
  UINT8                      Buffer[256];
  // One time stamp serves all bytes of this call. Without a clock it stays 0, so a nonzero ESC
  // timeout does not run out and a held ESC waits for another byte or the end of the stream.
  UINT64                     Now = mHooks.NowNs ? mHooks.NowNs () : 0;

  while (!mStreamEnded) {
    INTN  Count = mReader (Buffer, sizeof (Buffer));
    if (Count < 0) {
      break;
    }

    if (Count == 0) {
      mStreamEnded = true;
      // No further byte can complete a held ESC, so it becomes a key now without waiting for the
      // timeout.
      mDecoder.Finish (Keys);
      break;
    }

    for (INTN Index = 0; Index < Count; Index++) {
      mDecoder.Feed (Buffer[Index], Now, Keys);
    }
  }

  // Needed when no byte came at all: this is where an ESC held since an earlier call times out.
  mDecoder.Tick (Now, Keys);
  mTyped.insert (mTyped.end (), Keys.begin (), Keys.end ());
}

void
KeyInput::Arrive (
  EFI_KEY_DATA  Key
  )
{
  // Filled in before matching, because NotifyMatches compares the toggle state too.
  Key.KeyState.KeyToggleState = EFI_TOGGLE_STATE_VALID | mToggleState;

  EFI_KEY_DATA  ControlForm = Key;
  CHAR16        Control     = ControlCharacter (Key);
  ControlForm.Key.UnicodeChar = Control;

  //
  // The functions may register or unregister notifications (or read keys):
  // walk a copy, and skip records that went away meanwhile.
  //
  std::vector<NOTIFY_RECORD *>           Records;
  std::vector<EFI_KEY_NOTIFY_FUNCTION>   Called;
  for (const std::unique_ptr<NOTIFY_RECORD> &Record : mNotifies) {
    Records.push_back (Record.get ());
  }

  for (NOTIFY_RECORD *Record : Records) {
    // Looks the record up by address before any use of it, as an earlier function may have
    // unregistered and freed it.
    auto  Alive = std::find_if (mNotifies.begin (), mNotifies.end (),
                                [Record] (const std::unique_ptr<NOTIFY_RECORD> &Entry) { return Entry.get () == Record; });
    if ((Alive == mNotifies.end ()) ||
        (std::find (Called.begin (), Called.end (), Record->Function) != Called.end ()))
    {
      continue;
    }

    EFI_KEY_DATA  Form;
    // The form as typed is tried first. For Ctrl-C a record of {'c', Ctrl} gets 'c' and a record
    // of {0x03} gets 0x03.
    if (NotifyMatches (Record->Key, Key)) {
      Form = Key;
    } else if ((Control != 0) && NotifyMatches (Record->Key, ControlForm)) {
      Form = ControlForm;
    } else {
      continue;
    }

    EFI_KEY_NOTIFY_FUNCTION  Function = Record->Function;
    Called.push_back (Function);
    // Form is captured by reference and ends with this pass of the loop, so AtNotifyLevel has to
    // run Call before it returns.
    auto  Call = [Function, &Form] () { Function (&Form); };
    if (mHooks.AtNotifyLevel) {
      mHooks.AtNotifyLevel (Call);
    } else {
      Call ();
    }
  }

  // Queued last, so a function that reads or resets the queue does not touch the key it is being
  // told about. It got a copy, and changes to that do not reach the queue.
  mQueue.push_back (Key);
}

void
KeyInput::Poll ()
{
  // A notification function that calls ReadKey or KeyWaiting lands here again. The nested call
  // lets nothing arrive, but keys already queued can still be read.
  if (mPolling) {
    return;
  }

  mPolling = true;
  ReadStream ();
  if (mArrival == KEY_ARRIVAL::AsTyped) {
    // mTyped is tested afresh each time, so keys a notification function adds arrive in this same
    // Poll.
    while (!mTyped.empty ()) {
      EFI_KEY_DATA  Key = mTyped.front ();
      mTyped.pop_front ();
      Arrive (Key);
    }
  } else if (mQueue.empty () && !mTyped.empty ()) {
    EFI_KEY_DATA  Key = mTyped.front ();
    mTyped.pop_front ();
    Arrive (Key);
  }

  mPolling = false;
}

bool
KeyInput::KeyWaiting ()
{
  Poll ();
  return !mQueue.empty ();
}

bool
KeyInput::ReadKey (
  EFI_KEY_DATA  &Key
  )
{
  Poll ();
  if (mQueue.empty ()) {
    return false;
  }

  Key = mQueue.front ();
  mQueue.pop_front ();
  return true;
}

void
KeyInput::Reset ()
{
  mQueue.clear ();
}

bool
KeyInput::Exhausted () const
{
  // Holding also covers a partial UTF-8 character, not just an escape.
  return mStreamEnded && mTyped.empty () && mQueue.empty () && !mDecoder.Holding ();
}

EFI_STATUS
KeyInput::SetToggleState (
  EFI_KEY_TOGGLE_STATE  State
  )
{
  if ((State & EFI_TOGGLE_STATE_VALID) == 0) {
    return EFI_UNSUPPORTED;
  }

  mToggleState = State & kSettableToggles;
  return EFI_SUCCESS;
}

EFI_STATUS
KeyInput::RegisterNotify (
  const EFI_KEY_DATA       &Key,
  EFI_KEY_NOTIFY_FUNCTION  Function,
  VOID                     **Handle
  )
{
  if ((Function == nullptr) || (Handle == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }

  for (const std::unique_ptr<NOTIFY_RECORD> &Record : mNotifies) {
    // Registering the same function and key data again returns the first handle and adds no
    // record, so a single UnregisterNotify removes it.
    if ((Record->Function == Function) && SameKeyData (Record->Key, Key)) {
      *Handle = Record.get ();
      return EFI_SUCCESS;
    }
  }

  // The handle is the address of the record. Each record has its own allocation, so handles stay
  // good when the vector grows or shrinks.
  mNotifies.push_back (std::make_unique<NOTIFY_RECORD> (NOTIFY_RECORD { Key, Function }));
  *Handle = mNotifies.back ().get ();
  return EFI_SUCCESS;
}

EFI_STATUS
KeyInput::UnregisterNotify (
  VOID  *Handle
  )
{
  // Compares addresses without following Handle, so an unknown pointer is answered with an error.
  auto  Found = std::find_if (mNotifies.begin (), mNotifies.end (),
                              [Handle] (const std::unique_ptr<NOTIFY_RECORD> &Record) { return Record.get () == Handle; });

  if ((Handle == nullptr) || (Found == mNotifies.end ())) {
    return EFI_INVALID_PARAMETER;
  }

  mNotifies.erase (Found);
  return EFI_SUCCESS;
}

std::vector<std::string>
KeyInput::LeftoverNotifies () const
{
  std::vector<std::string>  Lines;
  char                      Line[160];

  for (const std::unique_ptr<NOTIFY_RECORD> &Record : mNotifies) {
    std::snprintf (Line, sizeof (Line),
                   "key notification still registered: scan 0x%04X char 0x%04X shift 0x%08X toggle 0x%02X function %p",
                   Record->Key.Key.ScanCode, Record->Key.Key.UnicodeChar, Record->Key.KeyState.KeyShiftState,
                   Record->Key.KeyState.KeyToggleState, reinterpret_cast<void *> (Record->Function));
    Lines.push_back (Line);
  }

  return Lines;
}

} // namespace Kov::Host
