/** @file
  The debug log.
**/

#include <Core/DebugLog.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace Kov::Host {

namespace {

// Collects debug output one character at a time, in memory and, once OpenFile has succeeded, also
// in a file. Append checks each completed line for the form of an assertion and keeps the latest
// match until TakeAssertionLine or Clear drops it. LastLine reads the same text in memory.
constexpr std::string_view  kAssertionPrefix = "ASSERT ";

std::string_view
WithoutCarriageReturn (
  std::string_view  Line
  )
{
  return (!Line.empty () && Line.back () == '\r') ? Line.substr (0, Line.size () - 1) : Line;
}

} // namespace

bool
IsAssertionLine (
  std::string_view  Line
  )
{
  if (!Line.starts_with (kAssertionPrefix)) {
    return false;
  }

  std::string_view  Rest  = Line.substr (kAssertionPrefix.size ());
  // In "ASSERT a.c(12): x", Rest is "a.c(12): x", Close is 6 and Open is 3, which leaves "12" as
  // the number.
  UINTN             Close = Rest.find ("): ");
  if (Close == std::string_view::npos) {
    return false;
  }

  UINTN  Open = Rest.rfind ('(', Close);
  if (Open == std::string_view::npos || Open == 0 || Open + 1 == Close) {
    return false;
  }

  std::string_view  Number = Rest.substr (Open + 1, Close - Open - 1);
  return std::all_of (Number.begin (), Number.end (), [] (char Digit) { return Digit >= '0' && Digit <= '9'; });
}

DebugLog::~DebugLog ()
{
  if (mFile >= 0) {
    close (mFile);
  }
}

EFI_STATUS
DebugLog::OpenFile (
  const std::string  &Path,
  std::string        &Error
  )
{
  int  File = open (Path.c_str (), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);

  if (File < 0) {
    Error = "cannot open the debug log " + Path + ": " + std::strerror (errno);
    return EFI_DEVICE_ERROR;
  }

  // The old file is closed only once the new one is open, so a failed call leaves logging as it
  // was.
  if (mFile >= 0) {
    close (mFile);
  }

  mFile = File;
  return EFI_SUCCESS;
}

VOID
DebugLog::Append (
  CHAR8  Character
  )
{
  //
  // Unbuffered on purpose: the run may end at any instruction of an image,
  // with a crash that no buffer would survive.
  //
  if (mFile >= 0) {
    while (write (mFile, &Character, 1) < 0 && errno == EINTR) {
    }
  }

  mText.push_back (Character);
  if (Character != '\n') {
    return;
  }

  std::string_view  Line = WithoutCarriageReturn (std::string_view (mText).substr (mLineStart, mText.size () - 1 - mLineStart));
  if (IsAssertionLine (Line)) {
    mAssertion = std::string (Line);
  }

  mLineStart = mText.size ();
}

VOID
DebugLog::Clear ()
{
  mText.clear ();
  // A stale start could lie past the end of the emptied text and make the next substr in Append
  // throw.
  mLineStart = 0;
  mAssertion.reset ();
}

std::string
DebugLog::LastLine () const
{
  std::string_view  Text = mText;

  while (!Text.empty () && (Text.back () == '\n' || Text.back () == '\r')) {
    Text.remove_suffix (1);
  }

  UINTN  Start = Text.rfind ('\n');
  return std::string (WithoutCarriageReturn (Text.substr ((Start == std::string_view::npos) ? 0 : Start + 1)));
}

std::optional<std::string>
DebugLog::TakeAssertionLine ()
{
  // Moving alone would leave the optional engaged; the exchange empties it, so an assertion is
  // handed out once.
  return std::exchange (mAssertion, std::nullopt);
}

} // namespace Kov::Host
