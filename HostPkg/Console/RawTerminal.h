/** @file
  A terminal in raw mode for the console: no line editing, no echo, no
  signal or flow-control keys (Ctrl-C, Ctrl-S, Ctrl-Z reach the firmware as
  keys), CR not turned into LF.

  The previous settings come back when the object goes, at exit (), after
  a sanitizer's report, and on SIGTERM, SIGHUP, SIGINT, SIGQUIT and SIGABRT
  (the handler restores the terminal, writes the farewell bytes, and lets
  the signal go on to the handler that was there before).  The platform's
  own traps (SIGSEGV, SIGILL, SIGTRAP) are not touched: a platform that
  ends the run from one of them calls HostConsole::Close () first.  Only one
  terminal is in raw mode at a time.
**/

#ifndef KOV_HOST_CONSOLE_RAW_TERMINAL_H_
#define KOV_HOST_CONSOLE_RAW_TERMINAL_H_

#include <Uefi.h>

#include <memory>
#include <string>
#include <string_view>

namespace Kov::Host {

class RawTerminal {
public:
  /// Puts InputFd in raw mode; OutputFd is where the screen goes.  Null
  /// with Error set when either is no terminal or another is in raw mode.
  static std::unique_ptr<RawTerminal>
  Open (
    int          InputFd,
    int          OutputFd,
    std::string  &Error
    );

  ~RawTerminal ();
  RawTerminal (const RawTerminal &)            = delete;
  RawTerminal &operator= (const RawTerminal &) = delete;

  int InputFd () const { return mInputFd; }

  void
  Write (
    std::string_view  Bytes
    ) const;

  /// The terminal's size; FALSE when it cannot be asked.
  bool
  Size (
    UINTN  &Columns,
    UINTN  &Rows
    ) const;

  /// TRUE once after the terminal changed its size.
  bool
  TakeResized ();

  /// The bytes written when a signal or exit() restores the terminal (at
  /// most 255).
  void
  SetFarewell (
    std::string_view  Bytes
    );

  /// Puts the previous settings back (once).
  void
  Restore ();

private:
  RawTerminal (
    int  InputFd,
    int  OutputFd
    );

  int     mInputFd;
  int     mOutputFd;
  bool    mRestored = false;
};

} // namespace Kov::Host

#endif // KOV_HOST_CONSOLE_RAW_TERMINAL_H_
