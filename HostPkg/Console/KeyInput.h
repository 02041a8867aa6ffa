/** @file
  The key side of a console: where keys come from, when they arrive, the
  key notifications, and the queue that ReadKeyStroke and ReadKeyStrokeEx
  share.

  Keys are typed from a key list (a key script) and then from a byte stream
  (a terminal or standard input) through the decoder.  A typed key arrives:
  its toggle state is filled in, every matching notification is called, and
  then it joins the queue.  On a terminal keys arrive as soon as their bytes
  are read (a person's Ctrl-C reaches its notification while a command
  runs); in a headless run the next key arrives only when the queue is
  empty, so that a script is typed at the pace the image reads it and a
  notification fires when the image has taken the keys before it.

  Ctrl with a letter arrives as the letter with the Ctrl state
  ({'c', EFI_SHIFT_STATE_VALID | EFI_LEFT_CONTROL_PRESSED}); the simple
  protocol delivers it as the control character (0x03), as consoles without
  shift state do.  A notification matches a key when scan code and
  character are equal and, where the registered key data has the valid bit
  of its shift or toggle state, when that state is equal too.  A Ctrl key
  is matched in both forms, so {'c', Ctrl} and {0x03} (with or without the
  Ctrl state) all reach it; each notification function is called at most
  once per key, with the key in the form its registration matched.
**/

#ifndef KOV_HOST_CONSOLE_KEY_INPUT_H_
#define KOV_HOST_CONSOLE_KEY_INPUT_H_

#include <Uefi.h>
#include <Protocol/SimpleTextInEx.h>

#include "KeyDecoder.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Kov::Host {

enum class KEY_ARRIVAL {
  AsTyped,           // every key read arrives at once (terminal)
  WhenQueueEmpty     // one key at a time, when the queue is empty (headless)
};

struct KEY_INPUT_HOOKS {
  /// Monotonic time in nanoseconds, for the ESC timeout of byte streams.
  std::function<UINT64 ()>                                  NowNs;

  /// Runs Call at the console's notification level (the platform raises
  /// the task priority around it); unset: Call runs as it is.
  std::function<void (const std::function<void ()> &Call)>  AtNotifyLevel;
};

class KeyInput {
public:
  /// Reads up to Size bytes: the count read, 0 at the end of the stream,
  /// -1 when no byte is there now.
  using BYTE_READER = std::function<INTN (UINT8 *Buffer, UINTN Size)>;

  KeyInput (
    KEY_ARRIVAL      Arrival,
    KEY_INPUT_HOOKS  Hooks,
    UINT64           EscTimeoutNs = KeyDecoder::kDefaultEscTimeoutNs
    );

  /// Keys typed, in order, before any byte of the stream.
  void
  TypeKeys (
    const std::vector<EFI_KEY_DATA>  &Keys
    );

  /// The byte stream typed after the keys (none: the keys are all).
  void
  SetByteReader (
    BYTE_READER  Reader
    );

  /// Reads what the stream has, decodes it and lets keys arrive.
  void
  Poll ();

  /// Polls; TRUE when a key is in the queue.
  bool
  KeyWaiting ();

  /// Polls and takes the oldest key of the queue; FALSE when there is none.
  bool
  ReadKey (
    EFI_KEY_DATA  &Key
    );

  /// Empties the queue.  Keys a headless script has not typed yet stay.
  void
  Reset ();

  /// TRUE when no key will ever come again: the list is typed, the stream
  /// ended, nothing is held and the queue is empty.
  bool
  Exhausted () const;

  /// TRUE while the decoder holds an ESC; HeldEscapeDeadline () then tells
  /// when it becomes a key without further bytes.
  bool
  HoldingEscape () const
  {
    return mDecoder.HoldingEscape ();
  }

  UINT64
  HeldEscapeDeadline () const
  {
    return mDecoder.EscapeDeadline ();
  }

  EFI_STATUS
  SetToggleState (
    EFI_KEY_TOGGLE_STATE  State
    );

  EFI_STATUS
  RegisterNotify (
    const EFI_KEY_DATA       &Key,
    EFI_KEY_NOTIFY_FUNCTION  Function,
    VOID                     **Handle
    );

  EFI_STATUS
  UnregisterNotify (
    VOID  *Handle
    );

  /// One line per notification still registered.
  std::vector<std::string>
  LeftoverNotifies () const;

  /// The key as the simple protocol delivers it (Ctrl-letters become
  /// control characters).
  static EFI_INPUT_KEY
  SimpleKey (
    const EFI_KEY_DATA  &Key
    );

private:
  struct NOTIFY_RECORD {
    EFI_KEY_DATA               Key;
    EFI_KEY_NOTIFY_FUNCTION    Function;
  };

  void
  Arrive (
    EFI_KEY_DATA  Key
    );

  void
  ReadStream ();

  KEY_ARRIVAL                                  mArrival;
  KEY_INPUT_HOOKS                              mHooks;
  KeyDecoder                                   mDecoder;
  BYTE_READER                                  mReader;
  bool                                         mStreamEnded = true;
  std::deque<EFI_KEY_DATA>                     mTyped;          // decoded, not arrived yet
  std::deque<EFI_KEY_DATA>                     mQueue;
  EFI_KEY_TOGGLE_STATE                         mToggleState = 0;
  std::vector<std::unique_ptr<NOTIFY_RECORD>>  mNotifies;
  bool                                         mPolling = false;
};

} // namespace Kov::Host

#endif // KOV_HOST_CONSOLE_KEY_INPUT_H_
