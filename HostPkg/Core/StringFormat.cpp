/** @file
  Numbers in the platform's messages.
**/

#include "StringFormat.h"

#include <cstdio>

namespace Kov::Host {

std::string
Hex (
  UINT64  Value
  )
{
  return "0x" + HexDigits (Value, 1);
}

std::string
HexDigits (
  UINT64  Value,
  int     Digits
  )
{
  char  Text[24];

  std::snprintf (Text, sizeof (Text), "%0*llx", Digits, Value);
  return Text;
}

} // namespace Kov::Host
