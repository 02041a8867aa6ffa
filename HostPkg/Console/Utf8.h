/** @file
  UTF-8 text of console characters, for the terminal, the transcript and
  the screen dump.
**/

#ifndef KOV_HOST_CONSOLE_UTF8_H_
#define KOV_HOST_CONSOLE_UTF8_H_

#include <Uefi.h>

#include <string>

namespace Kov::Host {

/// Appends the UTF-8 encoding of Char (a BMP code point) to Out.
void
AppendUtf8 (
  std::string  &Out,
  CHAR16       Char
  );

} // namespace Kov::Host

#endif // KOV_HOST_CONSOLE_UTF8_H_
