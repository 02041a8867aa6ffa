/** @file
  The plain transcript of a console.
**/

#include "Transcript.h"

#include "ScreenModel.h"
#include "Utf8.h"

namespace Kov::Host {

// Turns console output into UTF-8 text: Append filters and encodes each character into mText, then
// hands the sink just the bytes this call added.
ConsoleTranscript::ConsoleTranscript (
  std::function<void (std::string_view)>  Sink
  )
  : mSink (std::move (Sink))
{
}

void
ConsoleTranscript::Append (
  std::u16string_view  String
  )
{
  size_t  Start = mText.size ();

  for (CHAR16 Char : String) {
    if ((Char == CHAR_CARRIAGE_RETURN) || (Char == CHAR_LINEFEED)) {
      // For "\r\n" the CR has already written the line end, so the LF is dropped; "\n\n" repeats
      // one character and gives two.
      if ((mUnpairedLineEnd != 0) && (mUnpairedLineEnd != Char)) {
        mUnpairedLineEnd = 0;
      } else {
        mText.push_back ('\n');
        mUnpairedLineEnd = Char;
      }

      continue;
    }

    if (ScreenModel::IsPrintable (Char)) {
      AppendUtf8 (mText, Char);
      mUnpairedLineEnd = 0;
    }
  }

  if (mSink && (mText.size () > Start)) {
    mSink (std::string_view (mText).substr (Start));
  }
}

} // namespace Kov::Host
