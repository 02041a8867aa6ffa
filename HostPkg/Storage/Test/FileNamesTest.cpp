/** @file
  Names on a folder volume: text conversions, FAT name rules, comparison
  without case, and path splitting.
**/

#include <FileNames.h>

#include <gtest/gtest.h>

namespace Kov::Test {
namespace {

using namespace Kov::Host;

// Checks the name helpers with plain strings, without a volume or a host folder. Conversions and
// bounded strings give an optional that is empty on bad input, validity checks give a bool, and
// the path splitter gives a status and fills its outputs. The tables sit on the edges of the
// rules, such as the last accepted length and the first refused one.
TEST (FileNamesTest, ConvertsBetweenUtf16AndUtf8) {
  struct CASE {
    std::u16string    Wide;
    std::string       Narrow;
  };
  // The last row holds the edges of the encoded lengths: U+007F is the last one-byte character,
  // U+0080 the first of two bytes (C2 80) and U+07FF the last (DF BF).
  const CASE  Cases[] = {
    { u"plain.txt",            "plain.txt"                       },
    { u"\u00E9t\u00E9",        "\xC3\xA9t\xC3\xA9"               },
    { u"\u20AC",               "\xE2\x82\xAC"                    },
    { u"\xD83D\xDE00",         "\xF0\x9F\x98\x80"                },
    { u"\u007F\u0080\u07FF",   "\x7F\xC2\x80\xDF\xBF"            },
  };
  for (const CASE &Case : Cases) {
    EXPECT_EQ (Utf16ToUtf8 (Case.Wide), Case.Narrow);
    EXPECT_EQ (Utf8ToUtf16 (Case.Narrow), Case.Wide);
  }

  // The three cases are a high surrogate at the end, a low one with nothing before it to pair
  // with, and a high one followed by an ordinary character.
  for (const std::u16string Wide : { u"\xD800", u"a\xDC00", u"\xD800x" }) {
    EXPECT_FALSE (Utf16ToUtf8 (Wide).has_value ()) << "unpaired surrogate";
  }

  //
  // Forms that would give one name several spellings, or none.
  //
  for (const std::string Narrow : { "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xFF", "\xC3", "\x80" }) {
    // The first two are overlong forms of "/", which could otherwise smuggle a separator into a
    // name. Next come an encoded surrogate and a value past U+10FFFF, then a byte UTF-8 never
    // uses, a sequence cut short and a stray continuation byte.
    EXPECT_FALSE (Utf8ToUtf16 (Narrow).has_value ()) << Narrow.size ();
  }
}

TEST (FileNamesTest, KnowsWhatFatNamesMayHold) {
  EXPECT_TRUE (IsValidFileName (u"a"));
  EXPECT_TRUE (IsValidFileName (u"...") ) << "only . and .. are special";
  EXPECT_TRUE (IsValidFileName (u"with space and [brackets]; +=,"));
  EXPECT_TRUE (IsValidFileName (std::u16string (255, u'x')));
  EXPECT_FALSE (IsValidFileName (std::u16string (256, u'x')));
  for (const std::u16string Name : { u"", u".", u"..", u"a\\b", u"a/b", u"a:b", u"a*b", u"a?b", u"a\"b", u"a<b", u"a>b",
                                     u"a|b", u"a\x01", u"\x1F" })
  {
    EXPECT_FALSE (IsValidFileName (Name)) << Name.size ();
  }

  // Unlike a file name, a label may be empty. Its limit is 11 characters.
  EXPECT_TRUE (IsValidVolumeLabel (u""));
  EXPECT_TRUE (IsValidVolumeLabel (u"ELEVENCHARS"));
  EXPECT_FALSE (IsValidVolumeLabel (u"TWELVECHARSX"));
  EXPECT_FALSE (IsValidVolumeLabel (u"A:B"));
}

TEST (FileNamesTest, ComparesWithoutCase) {
  EXPECT_EQ (CompareNamesNoCase (u"ReadMe.TXT", u"readme.txt"), 0);
  EXPECT_EQ (CompareNamesNoCase (u"\u00C9T\u00C9", u"\u00E9t\u00E9"), 0);
  // By character code 'a' (0x61) comes after 'B' (0x42), so this holds only when case is folded
  // for the ordering too, not just for equality.
  EXPECT_LT (CompareNamesNoCase (u"a", u"B"), 0);
  EXPECT_GT (CompareNamesNoCase (u"b", u"A"), 0);
  EXPECT_LT (CompareNamesNoCase (u"ab", u"ABC"), 0);
  EXPECT_NE (CompareNamesNoCase (u"\u0391", u"\u03B1"), 0) << "Greek has no case here, as in the collation";
}

TEST (FileNamesTest, SplitsPaths) {
  struct CASE {
    std::u16string                 Path;
    bool                           Absolute;
    std::vector<std::u16string>    Components;
  };
  // Nothing is dropped or resolved: doubled and trailing backslashes leave empty components, and
  // "." and ".." stay for the caller to handle. "" and "\" both give one empty component, so
  // Absolute alone tells them apart.
  const CASE  Cases[] = {
    { u"",                 false, { u"" }                          },
    { u"\\",               true,  { u"" }                          },
    { u"a",                false, { u"a" }                         },
    { u"\\a\\b.txt",       true,  { u"a", u"b.txt" }               },
    { u"a\\\\b\\",         false, { u"a", u"", u"b", u"" }         },
    { u"..\\.\\x",         false, { u"..", u".", u"x" }            },
  };
  for (const CASE &Case : Cases) {
    // Starts as the opposite of the expected value, so a call that never sets it fails the test.
    bool                              Absolute = !Case.Absolute;
    std::vector<std::u16string_view>  Components;
    ASSERT_EQ (SplitFilePath (Case.Path, Absolute, Components), EFI_SUCCESS);
    EXPECT_EQ (Absolute, Case.Absolute);
    EXPECT_EQ (std::vector<std::u16string> (Components.begin (), Components.end ()), Case.Components);
  }

  bool                              Absolute;
  std::vector<std::u16string_view>  Components;
  // One bad component refuses the whole path. In the next case "/" is an invalid character, not a
  // second separator.
  EXPECT_EQ (SplitFilePath (u"ok\\a:b\\c", Absolute, Components), EFI_INVALID_PARAMETER);
  EXPECT_EQ (SplitFilePath (u"dir/file", Absolute, Components), EFI_INVALID_PARAMETER);
}

TEST (FileNamesTest, BoundsStringsFromImages) {
  const CHAR16  Text[] = u"abc";
  // The limit leaves out the terminator: with 3 the zero at index 3 is still found, with 2 it lies
  // too far away.
  EXPECT_EQ (BoundedString (Text, 3), std::u16string_view (u"abc"));
  EXPECT_FALSE (BoundedString (Text, 2).has_value ());
  EXPECT_FALSE (BoundedString (nullptr, 10).has_value ());
}

} // namespace
} // namespace Kov::Test
