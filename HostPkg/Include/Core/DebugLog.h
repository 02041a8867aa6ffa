/** @file
  What the images write to the debug port: kept in memory for tests and the
  platform's reports, and copied to a file when one is given.

  Every image writes assertion failures there as a line of the form
  "ASSERT file(line): text" and then never continues (the shell stops at a
  breakpoint, every other image spins in place).  The log notices such a
  line as it completes, so that the platform can end the run with it.
**/

#ifndef HOST_CORE_DEBUG_LOG_H_
#define HOST_CORE_DEBUG_LOG_H_

#include <Uefi.h>

#include <optional>
#include <string>
#include <string_view>

namespace Kov::Host {

/// Whether Line (without its line end) has the form
/// "ASSERT file(line): text".
bool
IsAssertionLine (
  std::string_view  Line
  );

class DebugLog {
public:
  DebugLog () = default;
  ~DebugLog ();
  DebugLog (const DebugLog &)            = delete;
  DebugLog &operator= (const DebugLog &) = delete;

  /// From now on also writes every character to Path (created or
  /// truncated).  EFI_DEVICE_ERROR, with the reason in Error, when the file
  /// cannot be opened.
  EFI_STATUS
  OpenFile (
    const std::string  &Path,
    std::string        &Error
    );

  VOID
  Append (
    CHAR8  Character
    );

  /// Everything written since the start or the last Clear.
  const std::string &
  Text () const
  {
    return mText;
  }

  VOID
  Clear ();

  /// The last line with something on it, without its line end; a line
  /// still being written counts.
  std::string
  LastLine () const;

  /// The assertion line completed since the last call, if any.
  std::optional<std::string>
  TakeAssertionLine ();

private:
  std::string                   mText;
  UINTN                         mLineStart = 0;
  int                           mFile      = -1;
  std::optional<std::string>    mAssertion;
};

} // namespace Kov::Host

#endif // HOST_CORE_DEBUG_LOG_H_
