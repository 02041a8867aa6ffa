/** @file
  The plain transcript of a console: the characters written, as UTF-8, with
  line ends and without cursor movement.

  CR and LF each end a line, but a CR directly followed by an LF (or an LF
  by a CR) ends only one, also when the pair is split across two
  OutputString calls: "a\r\nb\r\n", "a\nb\n" and "a\n\rb\n\r" all give
  "a\nb\n".  Backspaces, cursor positioning, colours and characters the
  screen cannot show leave no trace.
**/

#ifndef KOV_HOST_CONSOLE_TRANSCRIPT_H_
#define KOV_HOST_CONSOLE_TRANSCRIPT_H_

#include <Uefi.h>

#include <functional>
#include <string>
#include <string_view>

namespace Kov::Host {

class ConsoleTranscript {
public:
  /// Sink receives every piece of the transcript as it is produced (it may
  /// be empty).
  explicit ConsoleTranscript (
    std::function<void (std::string_view)>  Sink = {}
    );

  void
  Append (
    std::u16string_view  String
    );

  /// Everything appended so far.
  const std::string &
  Text () const
  {
    return mText;
  }

private:
  std::function<void (std::string_view)>  mSink;
  std::string                             mText;
  CHAR16                                  mUnpairedLineEnd = 0;   // CR or LF that may absorb its partner
};

} // namespace Kov::Host

#endif // KOV_HOST_CONSOLE_TRANSCRIPT_H_
