/** @file
  What type prints of a chunk of a file, the encoding the first chunk
  chooses, and the sorted name list that help walks.
**/

#include <Library/MemoryAllocationLib.h>
#include <Library/ShellLevel3CommandsLib.h>

#include "CommandsTestFixture.h"
#include "../UefiShellLevel3CommandsLib.h"

namespace Kov::Test {
namespace {

/// The printable text of Bytes read as Encoding.
std::u16string
Render (
  const std::string  &Bytes,
  TYPE_ENCODING      Encoding
  )
{
  // The worst case is a chunk of nothing but ASCII line feeds, where each byte gives two
  // characters, plus one for the terminator: 4 bytes need up to 9 characters. The '?' filler would
  // show up in the comparison if TypeRenderChunk failed to end its text.
  std::u16string  Text (2 * Bytes.size () + 1, u'?');

  TypeRenderChunk (Bytes.data (), Bytes.size (), Encoding, reinterpret_cast<CHAR16 *>(Text.data ()));
  // Cutting at the first NUL loses no rendered text, because a zero character in the input is
  // printed as a dot.
  return Text.substr (0, Text.find (u'\0'));
}

TEST (TypeTextTest, TheByteOrderMarkChoosesUcs2) {
  EXPECT_EQ (TypeDetectEncoding ("\xFF\xFEh\0", 4), TypeEncodingUcs2);
  // Bytes FE FF read low byte first give 0xFFFE, which differs from the mark 0xFEFF.
  EXPECT_EQ (TypeDetectEncoding ("\xFE\xFFh\0", 4), TypeEncodingAscii) << "the other byte order is no mark";
  // One byte cannot hold the mark; the size check has to come before the second byte is read.
  EXPECT_EQ (TypeDetectEncoding ("\xFF", 1), TypeEncodingAscii);
  EXPECT_EQ (TypeDetectEncoding ("", 0), TypeEncodingAscii);
  EXPECT_EQ (TypeDetectEncoding ("hi", 2), TypeEncodingAscii);
}

TEST (TypeTextTest, ChunksPrintWithLineEndsAndDots) {
  using namespace std::string_literals;

  // The s suffix takes the length from the literal, so the embedded zero bytes stay in Bytes; a
  // plain C string would end at the first one. In the high-character row, the pairs E9 00, 00 4E
  // and 01 00 become U+00E9, U+4E00 and a dot.
  const struct {
    const char        *What;
    std::string       Bytes;
    TYPE_ENCODING     Encoding;
    std::u16string    Expected;
  } Cases[] = {
    { "ASCII line ends stay",            "a\r\nb\r\n"s,                  TypeEncodingAscii, u"a\r\nb\r\n"         },
    { "bare line feeds get a return",    "a\nb\n"s,                      TypeEncodingAscii, u"a\r\nb\r\n"         },
    { "a first line feed gets a return", "\nx"s,                         TypeEncodingAscii, u"\r\nx"              },
    { "control and high bytes are dots", "\x01\t~\x7F\xE9"s,             TypeEncodingAscii, u"..~.."              },
    { "ASCII shows the mark as dots",    "\xFF\xFEh\0"s,                 TypeEncodingAscii, u"..h."               },
    { "UCS-2 drops the mark",            "\xFF\xFEh\0i\0\n\0"s,          TypeEncodingUcs2,  u"hi\r\n"             },
    { "UCS-2 keeps its return-feed",     "a\0\r\0\n\0"s,                 TypeEncodingUcs2,  u"a\r\n"              },
    { "UCS-2 prints high characters",    "\xE9\0\x00\x4E\x01\0"s,        TypeEncodingUcs2,  u"\u00E9\u4E00."      },
    { "an odd last byte is no character", "a\0b"s,                       TypeEncodingUcs2,  u"a"                  },
    { "an empty chunk prints nothing",   ""s,                            TypeEncodingUcs2,  u""                   },
  };

  for (const auto &Case : Cases) {
    SCOPED_TRACE (Case.What);
    EXPECT_EQ (Render (Case.Bytes, Case.Encoding), Case.Expected);
  }
}

/// The collation of the fake firmware orders the names.
class HelpNamesTest : public ShellCommandTest {
protected:
  HelpNamesTest () : ShellCommandTest (ShellLevel3CommandsRegister, ShellLevel3CommandsUnregister) {}
};

TEST_F (HelpNamesTest, NamesAreKeptInCollationOrder) {
  // A null list of size 0 is a valid start: the first insertion creates the buffer.
  CHAR16                       *Names = nullptr;
  UINTN                        Size   = 0;
  std::vector<std::u16string>  Listed;

  // The names come unsorted, with an empty one in the middle that must leave the list as it is.
  // "Alias" and "alias" collate as equal, so their order in the result shows where a tie is
  // placed.
  for (const char16_t *Name : { u"ver", u"Alias", u"", u"cls", u"alias", u"type" }) {
    ASSERT_EQ (InsertSortedName (&Size, Name, &Names), EFI_SUCCESS);
  }

  ASSERT_EQ (InsertSortedName (&Size, nullptr, &Names), EFI_SUCCESS);
  // Each step skips a name and its NUL; the empty name at the end stops the walk.
  for (const CHAR16 *Name = Names; *Name != u'\0'; Name += std::char_traits<char16_t>::length (Name) + 1) {
    Listed.emplace_back (Name);
  }

  EXPECT_EQ (Listed, (std::vector<std::u16string>{ u"Alias", u"alias", u"cls", u"type", u"ver" }))
    << "equal names go after the ones already there";
  // Each name counts its NUL, so "Alias" takes 6 and "cls" 4; with the closing empty name that
  // makes 26 characters.
  EXPECT_EQ (Size, (6 + 6 + 4 + 5 + 4 + 1) * sizeof (CHAR16)) << "the names and the end mark";
  PoolFree (Names);
}

} // namespace
} // namespace Kov::Test
