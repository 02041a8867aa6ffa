/** @file
  UTF-8 encoding of console characters.
**/

#include "Utf8.h"

namespace Kov::Host {

// Encodes one 16-bit unit in one to three bytes, six bits per continuation byte: 0x41 stays 41,
// 0xE9 becomes C3 A9 and 0x20AC becomes E2 82 AC.
void
AppendUtf8 (
  std::string  &Out,
  CHAR16       Char
  )
{
  if (Char < 0x80) {
    Out.push_back (static_cast<char> (Char));
  } else if (Char < 0x800) {
    Out.push_back (static_cast<char> (0xC0 | (Char >> 6)));
    Out.push_back (static_cast<char> (0x80 | (Char & 0x3F)));
  } else {
    Out.push_back (static_cast<char> (0xE0 | (Char >> 12)));
    Out.push_back (static_cast<char> (0x80 | ((Char >> 6) & 0x3F)));
    Out.push_back (static_cast<char> (0x80 | (Char & 0x3F)));
  }
}

} // namespace Kov::Host
