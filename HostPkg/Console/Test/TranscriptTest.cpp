/** @file
  Unit tests of the plain transcript of the consoles.
**/

#include <Transcript.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Kov::Host::ConsoleTranscript;

// CR LF and LF CR each make one newline, and a lone CR or LF makes one too, so "\r\r" followed by
// "\n\n" gives three. A backspace is dropped without erasing text or splitting a pair.
TEST (TranscriptTest, LineEndsAndInvisibleCharacters) {
  struct {
    // Each piece is a separate Append call, so a pair may be split between two calls.
    std::vector<std::u16string>    Pieces;
    std::string                    Text;
  } const  Cases[] = {
    { { u"a\r\nb\r\n" },          "a\nb\n" },
    { { u"a\nb\n" },              "a\nb\n" },
    { { u"a\n\rb\n\r" },          "a\nb\n" },
    { { u"a\r", u"\nb" },         "a\nb" },
    { { u"\r\n\r\n" },            "\n\n" },
    { { u"\r\r", u"\n\n" },       "\n\n\n" },
    { { u"abc\b\bX" },            "abcX" },
    { { u"a\tb\x01" u"c" },       "abc" },
    { { u"\u00E9\u2500\u20AC" },  "\xC3\xA9\xE2\x94\x80\xE2\x82\xAC" },
    { { u"a\r", u"\b\n" },        "a\n" },
  };

  for (const auto &Case : Cases) {
    ConsoleTranscript  Transcript;
    for (const std::u16string &Piece : Case.Pieces) {
      Transcript.Append (Piece);
    }

    EXPECT_EQ (Transcript.Text (), Case.Text);
  }
}

TEST (TranscriptTest, SinkGetsEachNewPiece) {
  std::vector<std::string>  Seen;
  ConsoleTranscript         Transcript ([&Seen] (std::string_view Piece) { Seen.emplace_back (Piece); });

  // The CR sends its newline at once with "ls", so the LF that completes the pair adds nothing.
  // Four calls therefore reach the sink as two pieces.
  Transcript.Append (u"Shell> ");
  Transcript.Append (u"\b");
  Transcript.Append (u"ls\r");
  Transcript.Append (u"\n");

  EXPECT_EQ (Seen, (std::vector<std::string> { "Shell> ", "ls\n" })) << "nothing is sent for nothing";
  EXPECT_EQ (Transcript.Text (), "Shell> ls\n");
}

} // namespace
