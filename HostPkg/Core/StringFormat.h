/** @file
  Numbers in the platform's messages.
**/

#ifndef HOST_CORE_STRING_FORMAT_H_
#define HOST_CORE_STRING_FORMAT_H_

#include <Base.h>

#include <string>

namespace Kov::Host {

/// Value in hexadecimal with a 0x prefix ("0x1f").
std::string
Hex (
  UINT64  Value
  );

/// Value in hexadecimal with exactly Digits digits and no prefix ("0f").
std::string
HexDigits (
  UINT64  Value,
  int     Digits
  );

} // namespace Kov::Host

#endif // HOST_CORE_STRING_FORMAT_H_
