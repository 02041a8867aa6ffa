/** @file
  Creation of the consoles, and what ties screen, keys, terminal and the
  platform's events together.
**/

#include "HostConsole.h"

#include "FdStream.h"
#include "HostConsoleProtocols.h"
#include "KeyScript.h"

#include <algorithm>
#include <chrono>
#include <fstream>

namespace Kov::Host {

namespace {

// Ties a screen model, a key queue and, for the terminal kind, a real terminal with its renderer
// into one console. Both factories use the same constructor; CreateHeadless then queues the key
// script, while CreateTerminal attaches terminal and renderer and draws for the first time. From
// then on mTerminal being set is what tells the kinds apart. Screen changes reach the terminal
// through Updated, key bytes come in through Poll, and WaitForInput sleeps before it polls. After
// Close, polling and waiting do nothing.
constexpr CONSOLE_MODE  kMode80x25  = { 80, 25 };
constexpr CONSOLE_MODE  kMode80x50  = { 80, 50 };
constexpr CONSOLE_MODE  kMode100x31 = { 100, 31 };
constexpr CONSOLE_MODE  kAbsentMode = { 0, 0 };

UINT64
SteadyNowNs ()
{
  return static_cast<UINT64> (std::chrono::duration_cast<std::chrono::nanoseconds> (
                                std::chrono::steady_clock::now ().time_since_epoch ()).count ());
}

HOST_CONSOLE_HOOKS
WithDefaults (
  HOST_CONSOLE_HOOKS  Hooks
  )
{
  // WaitForInput calls this hook without a test, so it needs a default; the event hooks are tested
  // where they are used.
  if (!Hooks.NowNs) {
    Hooks.NowNs = SteadyNowNs;
  }

  return Hooks;
}

std::vector<CONSOLE_MODE>
TerminalModes (
  UINTN  Columns,
  UINTN  Rows
  )
{
  // The absent entry holds place 1, so that the terminal's own size is mode 2 even without 80x50.
  // A 120x40 terminal gives 80x25, absent, 120x40; an 80x50 one gives just the first two modes.
  std::vector<CONSOLE_MODE>  Modes = { kMode80x25, kAbsentMode };

  if ((Columns >= kMode80x50.Columns) && (Rows >= kMode80x50.Rows)) {
    Modes[1] = kMode80x50;
  }

  bool  Larger = (Columns >= kMode80x25.Columns) && (Rows >= kMode80x25.Rows) &&
                 ((Columns != kMode80x25.Columns) || (Rows != kMode80x25.Rows)) &&
                 ((Columns != kMode80x50.Columns) || (Rows != kMode80x50.Rows));
  if (Larger) {
    Modes.push_back ({ Columns, Rows });
  }

  return Modes;
}

} // namespace

// The key input takes its hooks from mHooks, not from the moved Hooks, so mHooks must stay
// declared before mInput.
HostConsole::HostConsole (
  HOST_CONSOLE_HOOKS                      Hooks,
  const HOST_CONSOLE_OPTIONS              &Options,
  std::vector<CONSOLE_MODE>               Modes,
  KEY_ARRIVAL                             Arrival,
  std::function<void (std::string_view)>  TranscriptSink
  )
  : mHooks (WithDefaults (std::move (Hooks))),
    mInputFd (Options.InputFd),
    mScreen (Options.Modes.empty () ? std::move (Modes) : Options.Modes),
    mTranscript (std::move (TranscriptSink)),
    mInput (Arrival, KEY_INPUT_HOOKS { mHooks.NowNs, mHooks.AtNotifyLevel }, Options.EscTimeoutNs)
{
  // The mode is set before the mode record is filled, so that images see the initial mode from the
  // start.
  mScreen.SetMode (Options.InitialMode);
  HostConsoleProtocols::FillTextOut (*this);
  HostConsoleProtocols::FillTextIn (*this);
  mScreen.FillModeRecord (mMode);

  if (mInputFd >= 0) {
    int  Fd = mInputFd;
    mInput.SetByteReader ([Fd] (UINT8 *Buffer, UINTN Size) { return ReadAvailable (Fd, Buffer, Size); });
  }

  // Both events get this object as their context, so it must stay at its address until Close has
  // closed them.
  if (mHooks.CreateWaitEvent) {
    mTextIn.WaitForKey     = mHooks.CreateWaitEvent (CheckKey, this);
    mTextInEx.WaitForKeyEx = mHooks.CreateWaitEvent (CheckKey, this);
  }
}

std::unique_ptr<HostConsole>
HostConsole::CreateHeadless (
  HOST_CONSOLE_HOOKS    Hooks,
  HOST_CONSOLE_OPTIONS  Options
  )
{
  std::function<void (std::string_view)>  Sink;

  if (Options.OutputFd >= 0) {
    int  Fd = Options.OutputFd;
    Sink = [Fd] (std::string_view Text) { WriteAll (Fd, Text); };
  }

  std::unique_ptr<HostConsole>  Console (new HostConsole (std::move (Hooks), Options,
                                                          { kMode80x25, kMode80x50, kMode100x31 },
                                                          KEY_ARRIVAL::WhenQueueEmpty, std::move (Sink)));
  Console->mInput.TypeKeys (ParseKeyScript (Options.KeyScript));
  return Console;
}

std::unique_ptr<HostConsole>
HostConsole::CreateTerminal (
  HOST_CONSOLE_HOOKS    Hooks,
  HOST_CONSOLE_OPTIONS  Options,
  std::string           &Error
  )
{
  // Opened first, so that a failure returns before any event has been created.
  std::unique_ptr<RawTerminal>  Terminal = RawTerminal::Open (Options.InputFd, Options.OutputFd, Error);
  UINTN                         Columns  = kMode80x25.Columns;
  UINTN                         Rows     = kMode80x25.Rows;

  if (Terminal == nullptr) {
    return nullptr;
  }

  Terminal->Size (Columns, Rows);

  std::unique_ptr<HostConsole>  Console (new HostConsole (std::move (Hooks), Options, TerminalModes (Columns, Rows),
                                                          KEY_ARRIVAL::AsTyped, {}));
  // Updated and Close use mRenderer whenever mTerminal is set, so the two are attached together.
  Console->mTerminal = std::move (Terminal);
  Console->mRenderer = std::make_unique<AnsiRenderer> (Columns, Rows);
  // Auto-wrap has to be off before Updated sends the first drawing, which may write the last
  // column.
  Console->mTerminal->Write (Console->mRenderer->Start ());
  Console->Updated ();
  return Console;
}

HostConsole::~HostConsole ()
{
  Close ();
}

void
HostConsole::Close ()
{
  if (mClosed) {
    return;
  }

  // Set before any hook runs, so that a call coming back into the console finds it closed.
  mClosed = true;
  if (mTerminal != nullptr) {
    // The farewell is emptied once Finish has been written, so that it is not sent a second time
    // at exit.
    mTerminal->Write (mRenderer->Finish ());
    mTerminal->SetFarewell ({});
    mTerminal->Restore ();
  }

  if (mHooks.CloseEvent) {
    for (EFI_EVENT Event : { mTextIn.WaitForKey, mTextInEx.WaitForKeyEx }) {
      if (Event != nullptr) {
        mHooks.CloseEvent (Event);
      }
    }
  }

  mTextIn.WaitForKey     = nullptr;
  mTextInEx.WaitForKeyEx = nullptr;
}

void
HostConsole::Updated ()
{
  // Done ahead of the early return, because a headless console needs its mode record kept current
  // too.
  mScreen.FillModeRecord (mMode);
  if ((mTerminal == nullptr) || mClosed) {
    return;
  }

  UINTN  Columns;
  UINTN  Rows;
  // The size is asked for only after a resize was noted. The renderer alone learns of it; the
  // model keeps its modes.
  if (mTerminal->TakeResized () && mTerminal->Size (Columns, Rows)) {
    mRenderer->Resize (Columns, Rows);
  }

  std::string  Bytes = mRenderer->Render (mScreen);
  if (!Bytes.empty ()) {
    mTerminal->Write (Bytes);
  }

  //
  // A signal or exit () gives the terminal back without us: keep its
  // farewell in step with the rows drawn, so that the shell's prompt comes
  // below them.
  //
  std::string  Farewell = mRenderer->Finish ();
  // Finish depends only on the row counts of screen and terminal, so most drawings leave the
  // farewell as it is.
  if (Farewell != mFarewell) {
    mTerminal->SetFarewell (Farewell);
    mFarewell = std::move (Farewell);
  }
}

VOID EFIAPI
HostConsole::CheckKey (
  EFI_EVENT  Event,
  VOID       *Context
  )
{
  HostConsole  *Console = static_cast<HostConsole *> (Context);

  if (!Console->mClosed && Console->mInput.KeyWaiting () && Console->mHooks.SignalEvent) {
    // Signals the event that was checked, which lets one function serve both input protocols.
    Console->mHooks.SignalEvent (Event);
  }
}

void
HostConsole::Poll ()
{
  if (mClosed) {
    return;
  }

  mInput.Poll ();
  // Needed even without a key, since a resize of an idle terminal is noticed in Updated.
  if (mTerminal != nullptr) {
    Updated ();
  }
}

bool
HostConsole::WaitForInput (
  UINT64  Timeout
  )
{
  if (mClosed) {
    return false;
  }

  if (mInput.KeyWaiting ()) {
    return true;
  }

  if ((mInputFd < 0) || mInput.Exhausted ()) {
    return false;
  }

  // From 100 ns units to nanoseconds: 10'000 becomes 1'000'000, which is 1 ms. Values whose
  // product would overflow become MAX_UINT64, a wait without limit.
  UINT64  TimeoutNs = (Timeout > MAX_UINT64 / 100) ? MAX_UINT64 : Timeout * 100;

  //
  // A held ESC turns into a key when its timeout runs out, without any
  // byte: wake up for that.
  //
  if (mInput.HoldingEscape ()) {
    UINT64  Now      = mHooks.NowNs ();
    UINT64  Deadline = mInput.HeldEscapeDeadline ();
    // The earlier end wins: a deadline 30 ms away cuts a 100 ms or unlimited wait to 30 ms. A
    // deadline already passed gives 0, which skips the wait and goes straight to Poll.
    TimeoutNs = (Deadline <= Now) ? 0 : std::min (TimeoutNs, Deadline - Now);
  }

  if (TimeoutNs > 0) {
    WaitReadable (mInputFd, TimeoutNs);
  }

  Poll ();
  // May be false before Timeout has run out, for instance when a signal interrupts the wait, so a
  // caller that still needs a key has to ask again.
  return mInput.KeyWaiting ();
}

bool
HostConsole::InputExhausted ()
{
  // Reads first, because the end of the stream shows only when a read meets it.
  mInput.Poll ();
  return mInput.Exhausted ();
}

bool
HostConsole::SaveScreen (
  const std::string  &Path
  ) const
{
  std::ofstream  File (Path, std::ios::binary | std::ios::trunc);

  File << mScreen.Dump ();
  // Closing flushes the buffered bytes, so the test after it also catches a failed last write. A
  // file that did not open fails it as well.
  File.close ();
  return !File.fail ();
}

} // namespace Kov::Host
