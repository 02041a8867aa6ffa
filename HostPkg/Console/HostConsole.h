/** @file
  The consoles of the test platform: one object offers the simple text
  output, simple text input and simple text input-ex protocols of a
  console, either on a real terminal for a person or headless for tests.

  Terminal (CreateTerminal): the screen is drawn on the terminal with ANSI
  sequences as it changes; keys are read in raw mode and decoded
  (KeyDecoder.h).  Modes: 0 = 80x25, 1 = 80x50 when the terminal has room
  for it (else absent), 2 = the terminal's own size when that is larger
  than 80x25 and no other mode.  The terminal is given back as it was when
  the object goes (or at exit, or on a fatal signal).

  Headless (CreateHeadless): keys come from a key script (KeyScript.h) and
  then from a byte stream (standard input), typed one at a time as the
  image reads them (KeyInput.h); every OutputString also goes into a plain
  UTF-8 transcript (Transcript.h) that is written to the output descriptor
  as it grows.  Modes: 0 = 80x25, 1 = 80x50, 2 = 100x31.

  In both, the screen model (ScreenModel.h) holds the grid that tests
  compare: Screen (), ScreenDump (), SaveScreen ().

  The platform creates the object once its events work, installs TextOut ()
  as ConOut and StdErr, and TextIn () and TextInEx () as ConIn, on the
  console handles.  With the event service (HostEvents.h):

    Kov::Host::HOST_CONSOLE_HOOKS  Hooks;
    Hooks.CreateWaitEvent = [&] (EFI_EVENT_NOTIFY Notify, VOID *Context) {
                              EFI_EVENT  Event = nullptr;
                              Events.CreatePlatformEvent (EVT_NOTIFY_WAIT, TPL_NOTIFY, Notify, Context,
                                                          nullptr, &Event);
                              return Event;
                            };
    Hooks.SignalEvent     = [&] (EFI_EVENT Event) { Events.SignalEvent (Event); };
    Hooks.CloseEvent      = [&] (EFI_EVENT Event) { Events.CloseEvent (Event); };
    Hooks.AtNotifyLevel   = [&] (const std::function<void ()> &Call) {
                              EFI_TPL  Old = Events.RaiseTpl (std::max<EFI_TPL> (Events.CurrentTpl (), TPL_NOTIFY));
                              Call ();
                              Events.RestoreTpl (Old);
                            };
    Options.InputFd = 0;  Options.OutputFd = 1;  Options.KeyScript = ...;
    auto  Console = Kov::Host::HostConsole::CreateHeadless (Hooks, Options);
    Events.Hooks ().WaitForInput = [&] (UINT64 Timeout) { return Console->WaitForInput (Timeout); };

  It calls Poll () from a periodic timer of its own (every few
  milliseconds), and on the virtual clock also whenever an image checks an
  event (EventHooks::Polling: a polling loop lets no virtual time pass), so
  that keys, and their notifications such as the shell's Ctrl-C, arrive
  while an image runs without reading keys.
  InputExhausted () tells it that a waiting image will never get another
  key (the moment for WaitNeverEnds to end the run).  At the end of the
  run it reports LeftoverKeyNotifies () and, with --screen, SaveScreen ().
**/

#ifndef KOV_HOST_CONSOLE_H_
#define KOV_HOST_CONSOLE_H_

#include <Uefi.h>
#include <Protocol/SimpleTextIn.h>
#include <Protocol/SimpleTextInEx.h>
#include <Protocol/SimpleTextOut.h>

#include "AnsiRenderer.h"
#include "KeyInput.h"
#include "RawTerminal.h"
#include "ScreenModel.h"
#include "Transcript.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Kov::Host {

//
// What the console needs of the platform's events.
//
struct HOST_CONSOLE_HOOKS {
  /// Creates the WaitForKey event of one input protocol: a wait event
  /// (EVT_NOTIFY_WAIT at TPL_NOTIFY) with Notify and Context, which the
  /// event service runs whenever an image waits on or checks the event
  /// while it is not signalled; Notify signals it through SignalEvent when
  /// a key is waiting.  Null when the event cannot be made.
  std::function<EFI_EVENT (EFI_EVENT_NOTIFY Notify, VOID *Context)>       CreateWaitEvent;

  /// Signals an event of CreateWaitEvent.
  std::function<void (EFI_EVENT Event)>                                   SignalEvent;

  /// Closes an event of CreateWaitEvent when the console goes (optional).
  std::function<void (EFI_EVENT Event)>                                   CloseEvent;

  /// Runs Call at TPL_NOTIFY: key notifications run inside it (optional).
  std::function<void (const std::function<void ()> &Call)>                AtNotifyLevel;

  /// Monotonic real time in nanoseconds for the ESC timeout (optional: the
  /// host's steady clock).
  std::function<UINT64 ()>                                                NowNs;
};

struct HOST_CONSOLE_OPTIONS {
  /// Key bytes: the terminal (terminal kind) or standard input (headless;
  /// -1 for none).
  int                          InputFd  = -1;

  /// Terminal kind: the terminal drawn on.  Headless: where the transcript
  /// is written as it grows (-1: kept in memory only).
  int                          OutputFd = -1;

  /// Headless: the text of a key script, typed before InputFd.
  std::string                  KeyScript;

  /// Replaces the kind's modes when not empty (mode 0 should be 80x25).
  std::vector<CONSOLE_MODE>    Modes;

  /// The mode set at start; an absent one leaves mode 0.
  UINTN                        InitialMode = 0;

  UINT64                       EscTimeoutNs = KeyDecoder::kDefaultEscTimeoutNs;
};

class HostConsole {
public:
  static std::unique_ptr<HostConsole>
  CreateHeadless (
    HOST_CONSOLE_HOOKS    Hooks,
    HOST_CONSOLE_OPTIONS  Options
    );

  /// Null with Error set when InputFd or OutputFd is no terminal.
  static std::unique_ptr<HostConsole>
  CreateTerminal (
    HOST_CONSOLE_HOOKS    Hooks,
    HOST_CONSOLE_OPTIONS  Options,
    std::string           &Error
    );

  ~HostConsole ();
  HostConsole (const HostConsole &)            = delete;
  HostConsole &operator= (const HostConsole &) = delete;

  //
  // The protocols, valid while the object lives.
  //
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *
  TextOut ()
  {
    return &mTextOut;
  }

  EFI_SIMPLE_TEXT_INPUT_PROTOCOL *
  TextIn ()
  {
    return &mTextIn;
  }

  EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL *
  TextInEx ()
  {
    return &mTextInEx;
  }

  /// Reads and decodes waiting key bytes and lets keys arrive (calling
  /// their notifications); on a terminal also redraws after a resize.
  void
  Poll ();

  /// For the platform's idle wait: polls, and when no key is waiting yet
  /// but more may come from the byte stream, waits for its bytes up to
  /// Timeout (in 100 ns units, the event service's; MAX_UINT64: no limit)
  /// or until a held ESC times out.  TRUE when a key is waiting.  Keys of a
  /// key script never need a wait; a stream that ended never blocks.
  bool
  WaitForInput (
    UINT64  Timeout
    );

  /// TRUE when no key is waiting and none will ever come.
  bool
  InputExhausted ();

  const ScreenModel &
  Screen () const
  {
    return mScreen;
  }

  /// The screen file (ScreenModel::Dump).
  std::string
  ScreenDump () const
  {
    return mScreen.Dump ();
  }

  /// Writes the screen file to Path; FALSE when it cannot be written.
  bool
  SaveScreen (
    const std::string  &Path
    ) const;

  /// Everything written so far, as the transcript has it.
  const std::string &
  Transcript () const
  {
    return mTranscript.Text ();
  }

  /// The key notifications still registered, one line each (images should
  /// have unregistered them before they ended).
  std::vector<std::string>
  LeftoverKeyNotifies () const
  {
    return mInput.LeftoverNotifies ();
  }

  /// Gives the terminal back and closes the events; the protocols must not
  /// be used afterwards.  The destructor does it too.
  void
  Close ();

private:
  friend struct HostConsoleProtocols;

  static constexpr UINT32  kSignature = SIGNATURE_32 ('h', 'c', 'o', 'n');

  struct TEXT_OUT_RECORD : EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL {
    UINT32         Signature;
    HostConsole    *Console;
  };

  struct TEXT_IN_RECORD : EFI_SIMPLE_TEXT_INPUT_PROTOCOL {
    UINT32         Signature;
    HostConsole    *Console;
  };

  struct TEXT_IN_EX_RECORD : EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL {
    UINT32         Signature;
    HostConsole    *Console;
  };

  HostConsole (
    HOST_CONSOLE_HOOKS            Hooks,
    const HOST_CONSOLE_OPTIONS    &Options,
    std::vector<CONSOLE_MODE>     Modes,
    KEY_ARRIVAL                   Arrival,
    std::function<void (std::string_view)>  TranscriptSink
    );

  /// After every output call: the mode record follows the model, and the
  /// terminal is brought up to date.
  void
  Updated ();

  /// The notification of the WaitForKey events (Context: the console).
  static VOID EFIAPI
  CheckKey (
    EFI_EVENT  Event,
    VOID       *Context
    );

  HOST_CONSOLE_HOOKS              mHooks;
  int                             mInputFd;
  ScreenModel                     mScreen;
  ConsoleTranscript               mTranscript;
  KeyInput                        mInput;
  std::unique_ptr<RawTerminal>    mTerminal;
  std::unique_ptr<AnsiRenderer>   mRenderer;
  std::string                     mFarewell;       // what the terminal was last told to write at a signal
  SIMPLE_TEXT_OUTPUT_MODE         mMode = {};
  TEXT_OUT_RECORD                 mTextOut   = {};
  TEXT_IN_RECORD                  mTextIn    = {};
  TEXT_IN_EX_RECORD               mTextInEx  = {};
  bool                            mClosed    = false;
};

} // namespace Kov::Host

#endif // KOV_HOST_CONSOLE_H_
