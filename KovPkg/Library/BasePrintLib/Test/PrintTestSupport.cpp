/** @file
  Helpers shared by the print tests.
**/

#include "PrintTestSupport.h"

#include <cstdio>

namespace Kov::Test {

// Lets tests call the formatter's core and compare its output as strings. CorePrint packs its
// arguments into a VA_LIST, OutputText turns the returned number of characters back into text, and
// Widen brings an ASCII expectation to the same string type.
UINTN
CorePrint (
  UINTN       Flags,
  VOID        *Buffer,
  UINTN       BufferSize,
  CONST VOID  *Format,
  ...
  )
{
  VA_LIST  Marker;
  UINTN    Length;

  VA_START (Marker, Format);
  Length = PrintLibFormatCore (static_cast<CONST CHAR8 *>(Format), Flags, Marker, BufferSize, static_cast<CHAR8 *>(Buffer));
  VA_END (Marker);
  return Length;
}

std::u16string
Widen (
  const std::string  &Text
  )
{
  std::u16string  Result;

  for (unsigned char Character : Text) {
    Result.push_back (Character);
  }

  return Result;
}

std::u16string
OutputText (
  CONST VOID  *Buffer,
  UINTN       Length,
  bool        WideOutput
  )
{
  const unsigned char  *Bytes = static_cast<const unsigned char *>(Buffer);
  std::u16string       Result;

  for (UINTN Index = 0; Index < Length; Index++) {
    if (WideOutput) {
      // The low byte comes first: bytes 0x41 0x26 give 0x2641. Reading single bytes asks no
      // alignment of Buffer.
      Result.push_back (static_cast<char16_t>(Bytes[2 * Index] | (Bytes[2 * Index + 1] << 8)));
    } else {
      Result.push_back (Bytes[Index]);
    }
  }

  return Result;
}

std::string
HostText (
  const char  *Format,
  UINT64      Value
  )
{
  char  Text[64];

  // The cast matches the ll length modifier that Format must carry.
  std::snprintf (Text, sizeof (Text), Format, static_cast<unsigned long long>(Value));
  return Text;
}

} // namespace Kov::Test
