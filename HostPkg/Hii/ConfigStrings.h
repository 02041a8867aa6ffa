/** @file
  The syntax of HII configuration strings, as the configuration-routing
  members read and write it:

    <ConfigHdr>      GUID=<32 hex digits>&NAME=<hex digits, 4 per character>&PATH=<hex digits, 2 per byte>
    block request    <ConfigHdr>(&OFFSET=<Number>&WIDTH=<Number>)*
    block response   <ConfigHdr>(&OFFSET=<Number>&WIDTH=<Number>&VALUE=<Number>)*

  A <Number> is one or more hexadecimal digits of either case.  A VALUE is
  the bytes of its block read as one little-endian number: its first two
  digits are the byte at OFFSET + WIDTH - 1, its last two the byte at
  OFFSET; fewer digits than the width leave the high bytes zero.
**/

#ifndef KOV_HOST_HII_CONFIG_STRINGS_H_
#define KOV_HOST_HII_CONFIG_STRINGS_H_

#include <Uefi.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Kov::Host::HiiConfig {

/// Where the <ConfigHdr> at Start ends (just past its PATH digits), or no
/// value when there is no well-formed header at Start.
std::optional<size_t>
HeaderEnd (
  std::u16string_view  Text,
  size_t               Start
  );

/// One "&OFFSET=..&WIDTH=..[&VALUE=..]" element.
struct BLOCK_ELEMENT {
  size_t                Start;     // its '&'
  size_t                End;       // just past its WIDTH digits (request) or VALUE digits (response)
  UINT64                Offset;
  UINT64                Width;
  std::vector<UINT8>    Value;     // responses: the VALUE's bytes, low byte first, at most Width (the rest are zero)
};

struct BLOCK_ELEMENTS {
  bool                          Valid;
  size_t                        Stop;       // where reading ended: the end of Text, a following "&GUID=", or the faulty '&'
  std::vector<BLOCK_ELEMENT>    Elements;
};

/// Reads the block elements from Start (just past a header) to the end of
/// Text or to the '&' of a following "&GUID=" header.  WithValues: each
/// element carries a VALUE.  Not Valid at the first element that does not
/// read, with Stop at its '&'.
BLOCK_ELEMENTS
ReadBlockElements (
  std::u16string_view  Text,
  size_t               Start,
  bool                 WithValues
  );

/// The VALUE digits of Width bytes (lower case), most significant first.
std::u16string
ValueDigits (
  const UINT8  *Bytes,
  size_t       Width
  );

} // namespace Kov::Host::HiiConfig

#endif // KOV_HOST_HII_CONFIG_STRINGS_H_
