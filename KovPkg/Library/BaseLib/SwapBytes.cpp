/** @file
  Byte-order reversal (network order to host order and back).
**/

#include <Library/BaseLib.h>

UINT32
ByteSwap32 (
  IN UINT32  Value
  )
{
  return __builtin_bswap32 (Value);
}
