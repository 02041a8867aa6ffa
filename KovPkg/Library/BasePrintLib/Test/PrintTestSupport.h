/** @file
  Helpers shared by the print tests: a variadic door into the core with any
  mode, and conversions between the tests' ASCII expectations and the
  engine's 1- or 2-byte output.
**/

#ifndef KOV_PRINT_TEST_SUPPORT_H_
#define KOV_PRINT_TEST_SUPPORT_H_

#include <Library/PrintLib.h>

#include <string>

namespace Kov::Test {

/// PrintLibFormatCore with a variable argument list.
UINTN
CorePrint (
  UINTN       Flags,
  VOID        *Buffer,
  UINTN       BufferSize,
  CONST VOID  *Format,
  ...
  );

/// The ASCII text as UCS-2 (each byte one character).
std::u16string
Widen (
  const std::string  &Text
  );

/// Length characters of 1 or 2 bytes read from Buffer, as UCS-2.
std::u16string
OutputText (
  CONST VOID  *Buffer,
  UINTN       Length,
  bool        WideOutput
  );

/// The digits of Value as printf prints them with Format (one 64-bit
/// argument), for expectations that depend on the word size.
std::string
HostText (
  const char  *Format,
  UINT64      Value
  );

} // namespace Kov::Test

#endif // KOV_PRINT_TEST_SUPPORT_H_
