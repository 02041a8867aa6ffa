/** @file
  Raw mode of the terminal, and its restoration on every way out.
**/

#include "RawTerminal.h"

#include "FdStream.h"

#include <array>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#if defined (__has_feature)
  #if __has_feature (address_sanitizer)
    #include <sanitizer/common_interface_defs.h>
    #define KOV_HOST_SANITIZED  1
  #endif
#endif

namespace Kov::Host {

namespace {

// mPrevious runs parallel to this list: the old action of entry i is kept in mPrevious[i], so
// loops over the signals use one index for both.
constexpr std::array<int, 5>  kRestoringSignals = { SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGABRT };

//
// What the signal handlers and the exit handler need, kept where they can
// reach it without allocating.
//
volatile sig_atomic_t  mActive;
volatile sig_atomic_t  mResized;
int                    mSavedFd;
int                    mFarewellFd;
struct termios         mSaved;
char                   mFarewell[256];
size_t                 mFarewellLength;
struct sigaction       mPrevious[kRestoringSignals.size ()];
struct sigaction       mPreviousWinch;
bool                   mExitHandlerSet;

void
RestoreNow ()
{
  if (mActive == 0) {
    return;
  }

  // Cleared before any output, so that a signal arriving during the write, or the exit handler
  // later on, returns at the check above and the farewell is not sent twice.
  mActive = 0;
  if (mFarewellLength > 0) {
    ssize_t  Ignored = ::write (mFarewellFd, mFarewell, mFarewellLength);
    (void)Ignored;
  }

  ::tcsetattr (mSavedFd, TCSADRAIN, &mSaved);
}

void
OnRestoringSignal (
  int  Signal
  )
{
  // The signal is blocked while its own handler runs, so the one raised below stays pending until
  // this function returns. By then the previous action is back in place and receives it.
  RestoreNow ();
  for (size_t Index = 0; Index < kRestoringSignals.size (); Index++) {
    if (kRestoringSignals[Index] == Signal) {
      ::sigaction (Signal, &mPrevious[Index], nullptr);
    }
  }

  ::raise (Signal);
}

void
OnWindowChange (
  int
  )
{
  mResized = 1;
}

void
OnExit ()
{
  RestoreNow ();
}

} // namespace

RawTerminal::RawTerminal (
  int  InputFd,
  int  OutputFd
  )
  : mInputFd (InputFd),
    mOutputFd (OutputFd)
{
}

std::unique_ptr<RawTerminal>
RawTerminal::Open (
  int          InputFd,
  int          OutputFd,
  std::string  &Error
  )
{
  if ((::isatty (InputFd) == 0) || (::isatty (OutputFd) == 0)) {
    Error = "the console needs a terminal on its input and output";
    return nullptr;
  }

  // This has to come before tcgetattr, which overwrites mSaved: a second Open would otherwise
  // record the raw settings as the ones to return to.
  if (mActive != 0) {
    Error = "another console holds the terminal";
    return nullptr;
  }

  if (::tcgetattr (InputFd, &mSaved) != 0) {
    Error = std::string ("cannot read the terminal settings: ") + std::strerror (errno);
    return nullptr;
  }

  struct termios  Raw = mSaved;
  // Without ICRNL the Enter key arrives as CR (0x0D); without ISIG, below, Ctrl-C arrives as the
  // byte 0x03. c_oflag is not touched, so output processing stays as it was.
  Raw.c_iflag &= ~static_cast<tcflag_t> (IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  Raw.c_lflag &= ~static_cast<tcflag_t> (ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  Raw.c_cflag &= ~static_cast<tcflag_t> (CSIZE | PARENB);
  Raw.c_cflag |= CS8;
  Raw.c_cc[VMIN]  = 1;
  Raw.c_cc[VTIME] = 0;

  mSavedFd        = InputFd;
  mFarewellFd     = OutputFd;
  mFarewellLength = 0;
  mResized        = 0;

  struct sigaction  Action = {};
  Action.sa_handler = OnRestoringSignal;
  sigemptyset (&Action.sa_mask);
  for (size_t Index = 0; Index < kRestoringSignals.size (); Index++) {
    ::sigaction (kRestoringSignals[Index], &Action, &mPrevious[Index]);
  }

  struct sigaction  Winch = {};
  Winch.sa_handler = OnWindowChange;
  // Calls that can be restarted, such as a blocked read, go on after a resize instead of failing
  // with EINTR.
  Winch.sa_flags   = SA_RESTART;
  sigemptyset (&Winch.sa_mask);
  ::sigaction (SIGWINCH, &Winch, &mPreviousWinch);

  // atexit has no counterpart that unregisters, so OnExit is registered once per process; while no
  // terminal is raw it finds mActive 0 and does nothing.
  if (!mExitHandlerSet) {
    std::atexit (OnExit);
#ifdef KOV_HOST_SANITIZED
    //
    // A sanitizer's report ends the process without exit handlers.
    //
    __sanitizer_set_death_callback (OnExit);
#endif
    mExitHandlerSet = true;
  }

  if (::tcsetattr (InputFd, TCSADRAIN, &Raw) != 0) {
    Error = std::string ("cannot put the terminal in raw mode: ") + std::strerror (errno);
    // No RawTerminal exists yet whose destructor could undo the steps above, so the signal actions
    // are put back here.
    for (size_t Index = 0; Index < kRestoringSignals.size (); Index++) {
      ::sigaction (kRestoringSignals[Index], &mPrevious[Index], nullptr);
    }

    ::sigaction (SIGWINCH, &mPreviousWinch, nullptr);
    return nullptr;
  }

  mActive = 1;
  return std::unique_ptr<RawTerminal> (new RawTerminal (InputFd, OutputFd));
}

RawTerminal::~RawTerminal ()
{
  Restore ();
}

void
RawTerminal::Restore ()
{
  if (mRestored) {
    return;
  }

  // mRestored belongs to the object, mActive to the process. If a handler has already restored the
  // terminal, RestoreNow does nothing, but the signal actions are still put back.
  mRestored = true;
  RestoreNow ();
  for (size_t Index = 0; Index < kRestoringSignals.size (); Index++) {
    ::sigaction (kRestoringSignals[Index], &mPrevious[Index], nullptr);
  }

  ::sigaction (SIGWINCH, &mPreviousWinch, nullptr);
}

void
RawTerminal::Write (
  std::string_view  Bytes
  ) const
{
  if (!mRestored) {
    WriteAll (mOutputFd, Bytes);
  }
}

bool
RawTerminal::Size (
  UINTN  &Columns,
  UINTN  &Rows
  ) const
{
  struct winsize  Window = {};

  // A terminal can report a size of zero when none was set; that counts as unknown, and Columns
  // and Rows keep their values.
  if ((::ioctl (mOutputFd, TIOCGWINSZ, &Window) != 0) || (Window.ws_col == 0) || (Window.ws_row == 0)) {
    return false;
  }

  Columns = Window.ws_col;
  Rows    = Window.ws_row;
  return true;
}

bool
RawTerminal::TakeResized ()
{
  if (mResized == 0) {
    return false;
  }

  // Resizes between two calls merge into one TRUE.
  mResized = 0;
  return true;
}

void
RawTerminal::SetFarewell (
  std::string_view  Bytes
  )
{
  //
  // The handlers may read the buffer at any moment: empty it first, then
  // publish the new length.
  //
  mFarewellLength = 0;
  size_t  Length = (Bytes.size () < sizeof (mFarewell)) ? Bytes.size () : sizeof (mFarewell) - 1;
  // An empty view may hold a null pointer, which memcpy must not get even for zero bytes.
  if (Length > 0) {
    std::memcpy (mFarewell, Bytes.data (), Length);
  }

  mFarewellLength = Length;
}

} // namespace Kov::Host
