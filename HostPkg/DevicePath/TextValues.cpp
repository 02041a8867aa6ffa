/** @file
  Numbers, GUIDs, EISA ids and addresses in device-path text.

  Hex digits print in upper case; parsing takes either case.
**/

#include "NodeText.h"

#include <cstdio>

namespace Kov::Host::DevicePathInternal {
namespace {

// Converts binary values to UTF-16 text and back. The Append functions add to the end of the
// caller's string, while the Parse functions must consume the whole view and report bad text
// through an empty optional or false. Parsing of digits rests on HexDigitValue, either directly or
// through ParseHexDigits. Empty text is accepted as zero for numbers, EISA ids and addresses, but
// not for a GUID. The last two functions keep argument lists intact by tracking the depth of
// parentheses.
void
AppendAscii (
  std::u16string  &Text,
  const char      *Ascii
  )
{
  for ( ; *Ascii != 0; Ascii++) {
    Text += (CHAR16)*Ascii;
  }
}

// Returns -1 for anything that is not a hex digit. Decimal parsing uses it too and has to refuse
// values of 10 and above itself.
int
HexDigitValue (
  CHAR16  Char
  )
{
  if ((Char >= u'0') && (Char <= u'9')) {
    return Char - u'0';
  }

  if ((Char >= u'a') && (Char <= u'f')) {
    return Char - u'a' + 10;
  }

  if ((Char >= u'A') && (Char <= u'F')) {
    return Char - u'A' + 10;
  }

  return -1;
}

/// The value of a run of 1 to MaxDigits hex digits that is the whole text.
std::optional<UINT32>
ParseHexDigits (
  std::u16string_view  Text,
  size_t               MaxDigits
  )
{
  // Callers pass at most 4 for MaxDigits; more than 8 digits would shift the top ones out of the
  // 32-bit value.
  if (Text.empty () || (Text.size () > MaxDigits)) {
    return std::nullopt;
  }

  UINT32  Value = 0;
  for (CHAR16 Char : Text) {
    int  Digit = HexDigitValue (Char);
    if (Digit < 0) {
      return std::nullopt;
    }

    Value = (Value << 4) | (UINT32)Digit;
  }

  return Value;
}

} // namespace

// The prefix is what makes ParseNumber read the text back in base 16.
void
AppendHex (
  std::u16string  &Text,
  UINT64          Value
  )
{
  // The longest text is "0x", 16 digits and the terminator, 19 characters in all.
  char  Buffer[24];

  std::snprintf (Buffer, sizeof (Buffer), "0x%llX", (unsigned long long)Value);
  AppendAscii (Text, Buffer);
}

void
AppendDecimal (
  std::u16string  &Text,
  UINT64          Value
  )
{
  // The largest 64-bit value has 20 digits, so 21 characters are needed with the terminator.
  char  Buffer[24];

  std::snprintf (Buffer, sizeof (Buffer), "%llu", (unsigned long long)Value);
  AppendAscii (Text, Buffer);
}

// Writes two digits per byte, high half first and without separators, so 0x0A gives "0A" and
// ParseHexBytes can read the text in pairs.
void
AppendHexBytes (
  std::u16string  &Text,
  const UINT8     *Bytes,
  size_t          Count
  )
{
  static constexpr char  kDigits[] = "0123456789ABCDEF";

  for (size_t Index = 0; Index < Count; Index++) {
    Text += (CHAR16)kDigits[Bytes[Index] >> 4];
    Text += (CHAR16)kDigits[Bytes[Index] & 0xF];
  }
}

//
// The registry format: the first three fields are little-endian numbers,
// the last eight bytes print in storage order.
//
void
AppendGuid (
  std::u16string  &Text,
  const UINT8     *Bytes
  )
{
  // Reverses bytes 0 to 3, 4 to 5 and 6 to 7, so stored bytes 04 03 02 01 print as 01020304. The
  // table is its own inverse, and ParseGuid uses the same one; the two must stay equal.
  static constexpr UINT8  kNumberOrder[] = { 3, 2, 1, 0, 5, 4, 7, 6 };

  UINT8  Ordered[16];
  for (size_t Index = 0; Index < sizeof (kNumberOrder); Index++) {
    Ordered[Index] = Bytes[kNumberOrder[Index]];
  }

  for (size_t Index = 8; Index < 16; Index++) {
    Ordered[Index] = Bytes[Index];
  }

  // End offsets in bytes, giving groups of 4, 2, 2, 2 and 6 bytes, or 36 characters with the four
  // dashes.
  static constexpr size_t  kGroupEnds[] = { 4, 6, 8, 10, 16 };
  size_t                   Start        = 0;
  for (size_t End : kGroupEnds) {
    if (Start != 0) {
      Text += u'-';
    }

    AppendHexBytes (Text, Ordered + Start, End - Start);
    Start = End;
  }
}

// The low 16 bits hold three five-bit letters with 1 for A, and the high 16 bits hold the product
// number. For 0x0A0341D0 the letters are 16, 14 and 16, so the text is PNP0A03.
void
AppendEisaId (
  std::u16string  &Text,
  UINT32          Id
  )
{
  UINT32  Vendor = Id & 0xFFFF;
  UINT32  Letters[] = { (Vendor >> 10) & 0x1F, (Vendor >> 5) & 0x1F, Vendor & 0x1F };

  // The top vendor bit belongs to no letter and would be lost in the short form. Such ids, and
  // those with a letter outside 1 to 26, print as a plain hex number, which ParseEisaId also
  // accepts.
  bool  Valid = (Vendor & 0x8000) == 0;
  for (UINT32 Letter : Letters) {
    Valid = Valid && (Letter >= 1) && (Letter <= 26);
  }

  if (!Valid) {
    AppendHex (Text, Id);
    return;
  }

  for (UINT32 Letter : Letters) {
    Text += (CHAR16)(u'A' + Letter - 1);
  }

  char  Product[8];
  std::snprintf (Product, sizeof (Product), "%04X", (unsigned)(Id >> 16));
  AppendAscii (Text, Product);
}

std::optional<UINT64>
ParseNumber (
  std::u16string_view  Text,
  UINT64               Max
  )
{
  if (Text.empty ()) {
    return 0;
  }

  UINT64  Base = 10;
  // More than two characters are required, so a bare "0x" stays decimal and is refused at the x.
  if ((Text.size () > 2) && (Text[0] == u'0') && ((Text[1] == u'x') || (Text[1] == u'X'))) {
    Base = 16;
    Text.remove_prefix (2);
  }

  UINT64  Value = 0;
  for (CHAR16 Char : Text) {
    int  Digit = HexDigitValue (Char);
    if ((Digit < 0) || ((UINT64)Digit >= Base)) {
      return std::nullopt;
    }

    // Tests whether Value * Base + Digit would pass Max without computing it, so nothing can
    // overflow; the first half keeps Max - Digit from wrapping. With Max 255 and Value 25, digit 5
    // gives 250 / 10 = 25 and passes, while digit 6 gives 249 / 10 = 24 and is refused.
    if (((UINT64)Digit > Max) || (Value > (Max - (UINT64)Digit) / Base)) {
      return std::nullopt;
    }

    Value = Value * Base + (UINT64)Digit;
  }

  return Value;
}

bool
ParseGuid (
  std::u16string_view  Text,
  UINT8                *Bytes
  )
{
  //
  // 8-4-4-4-12 digits; the first three groups are little-endian numbers.
  //
  static constexpr size_t  kGroupDigits[] = { 8, 4, 4, 4, 12 };

  // 32 digits and four dashes. The fixed length also keeps each Position below inside the text.
  if (Text.size () != 36) {
    return false;
  }

  UINT8   Ordered[16];
  size_t  Position = 0;
  size_t  Byte     = 0;
  for (size_t Digits : kGroupDigits) {
    if (Position != 0) {
      if (Text[Position] != u'-') {
        return false;
      }

      Position++;
    }

    for (size_t Index = 0; Index < Digits; Index += 2) {
      std::optional<UINT32>  Value = ParseHexDigits (Text.substr (Position + Index, 2), 2);
      if (!Value.has_value ()) {
        return false;
      }

      Ordered[Byte++] = (UINT8)*Value;
    }

    Position += Digits;
  }

  // Bytes is written only from here on, so a refused text leaves the caller's buffer unchanged.
  static constexpr UINT8  kNumberOrder[] = { 3, 2, 1, 0, 5, 4, 7, 6 };
  for (size_t Index = 0; Index < sizeof (kNumberOrder); Index++) {
    Bytes[kNumberOrder[Index]] = Ordered[Index];
  }

  for (size_t Index = 8; Index < 16; Index++) {
    Bytes[Index] = Ordered[Index];
  }

  return true;
}

// Empty text gives an empty vector, which differs from the missing value returned for an odd
// length or a bad digit.
std::optional<std::vector<UINT8> >
ParseHexBytes (
  std::u16string_view  Text
  )
{
  if ((Text.size () % 2) != 0) {
    return std::nullopt;
  }

  std::vector<UINT8>  Bytes;
  for (size_t Index = 0; Index < Text.size (); Index += 2) {
    std::optional<UINT32>  Value = ParseHexDigits (Text.substr (Index, 2), 2);
    if (!Value.has_value ()) {
      return std::nullopt;
    }

    Bytes.push_back ((UINT8)*Value);
  }

  return Bytes;
}

std::optional<UINT32>
ParseEisaId (
  std::u16string_view  Text
  )
{
  auto  IsLetter = [] (CHAR16 Char) {
                     return ((Char >= u'A') && (Char <= u'Z')) || ((Char >= u'a') && (Char <= u'z'));
                   };

  // Three letters and four hex digits form the short id; text of any other shape is read as a
  // number.
  if ((Text.size () == 7) && IsLetter (Text[0]) && IsLetter (Text[1]) && IsLetter (Text[2])) {
    std::optional<UINT32>  Product = ParseHexDigits (Text.substr (3), 4);
    if (!Product.has_value ()) {
      return std::nullopt;
    }

    UINT32  Vendor = 0;
    for (size_t Index = 0; Index < 3; Index++) {
      // Setting bit 0x20 turns an upper-case letter into lower case, so both cases give 1 to 26.
      // PNP gives 16, 14 and 16, packed as 0x41D0.
      Vendor = (Vendor << 5) | (UINT32)((Text[Index] | 0x20) - u'a' + 1);
    }

    return (*Product << 16) | Vendor;
  }

  std::optional<UINT64>  Number = ParseNumber (Text, MAX_UINT32);
  if (!Number.has_value ()) {
    return std::nullopt;
  }

  return (UINT32)*Number;
}

// Parts are stored as they are read, so after a false return Address may be partly written.
bool
ParseIpv4 (
  std::u16string_view  Text,
  UINT8                *Address
  )
{
  if (Text.empty ()) {
    std::fill (Address, Address + 4, 0);
    return true;
  }

  std::vector<std::u16string_view>  Parts = SplitOutsideParentheses (Text, u'.');
  if (Parts.size () != 4) {
    return false;
  }

  for (size_t Index = 0; Index < 4; Index++) {
    //
    // Each part is 1 to 3 decimal digits: "0x" forms are not addresses.
    //
    bool  Decimal = !Parts[Index].empty () && (Parts[Index].size () <= 3);
    for (CHAR16 Char : Parts[Index]) {
      Decimal = Decimal && (Char >= u'0') && (Char <= u'9');
    }

    // ParseNumber takes an empty part as 0, so it is the Decimal check that refuses "1..2.3". The
    // limit of 255 refuses parts such as 300.
    std::optional<UINT64>  Value = ParseNumber (Parts[Index], 255);
    if (!Decimal || !Value.has_value ()) {
      return false;
    }

    Address[Index] = (UINT8)*Value;
  }

  return true;
}

bool
ParseIpv6 (
  std::u16string_view  Text,
  UINT8                *Address
  )
{
  // The groups that "::" stands for are never written later; they keep these zeros.
  std::fill (Address, Address + 16, 0);
  if (Text.empty ()) {
    return true;
  }

  //
  // Eight groups of 1 to 4 hex digits, where one "::" may stand for one or
  // more groups of zeros.
  //
  size_t                         Gap    = Text.find (u"::");
  std::u16string_view            Head   = Text;
  std::u16string_view            Tail;
  if (Gap != std::u16string_view::npos) {
    Head = Text.substr (0, Gap);
    Tail = Text.substr (Gap + 2);
    if (Tail.find (u"::") != std::u16string_view::npos) {
      return false;
    }
  }

  std::vector<UINT16>  Groups[2];
  std::u16string_view  Sides[2] = { Head, Tail };
  for (size_t Side = 0; Side < 2; Side++) {
    // Splitting an empty side would yield one empty part, which is not a valid group. Skipping it
    // lets "::1" and "::" through.
    if (Sides[Side].empty ()) {
      continue;
    }

    for (std::u16string_view Part : SplitOutsideParentheses (Sides[Side], u':')) {
      std::optional<UINT32>  Value = ParseHexDigits (Part, 4);
      if (!Value.has_value ()) {
        return false;
      }

      Groups[Side].push_back ((UINT16)*Value);
    }
  }

  size_t  Count = Groups[0].size () + Groups[1].size ();
  // Without a gap all eight groups must be present. With one, at most seven may be, since the gap
  // stands for at least one group.
  if ((Gap == std::u16string_view::npos) ? (Count != 8) : (Count > 7)) {
    return false;
  }

  for (size_t Index = 0; Index < Groups[0].size (); Index++) {
    Address[2 * Index]     = (UINT8)(Groups[0][Index] >> 8);
    Address[2 * Index + 1] = (UINT8)Groups[0][Index];
  }

  // The groups after the gap are aligned to the end of the address. In "fe80::1" the tail has one
  // group, so First is 7 and the value lands in bytes 14 and 15, high byte first.
  size_t  First = 8 - Groups[1].size ();
  for (size_t Index = 0; Index < Groups[1].size (); Index++) {
    Address[2 * (First + Index)]     = (UINT8)(Groups[1][Index] >> 8);
    Address[2 * (First + Index) + 1] = (UINT8)Groups[1][Index];
  }

  return true;
}

// Splitting "a,b(c,d),e" at commas gives "a", "b(c,d)" and "e". The parts are views into Text, so
// the characters behind it must outlive them. A closing parenthesis without an opening one does
// not change the depth.
std::vector<std::u16string_view>
SplitOutsideParentheses (
  std::u16string_view  Text,
  CHAR16               Separator
  )
{
  std::vector<std::u16string_view>  Parts;
  size_t                            Depth = 0;
  size_t                            Start = 0;
  for (size_t Index = 0; Index < Text.size (); Index++) {
    if (Text[Index] == u'(') {
      Depth++;
    } else if ((Text[Index] == u')') && (Depth > 0)) {
      Depth--;
    } else if ((Text[Index] == Separator) && (Depth == 0)) {
      Parts.push_back (Text.substr (Start, Index - Start));
      Start = Index + 1;
    }
  }

  // The rest is always added, even when empty, so there is at least one part and a trailing
  // separator yields an empty last one.
  Parts.push_back (Text.substr (Start));
  return Parts;
}

// Tells whether Text can stand as an argument without changing how SplitOutsideParentheses divides
// the list around it. CommasAllowed lifts only the rule on commas outside parentheses.
bool
StaysOneArgument (
  std::u16string_view  Text,
  bool                 CommasAllowed
  )
{
  size_t  Depth = 0;

  for (CHAR16 Char : Text) {
    if (Char == 0) {
      return false;
    }

    if (Char == u'(') {
      Depth++;
    } else if (Char == u')') {
      // Equal counts are not enough: in "a)b(" the first parenthesis would already close the list
      // around the argument.
      if (Depth == 0) {
        return false;
      }

      Depth--;
    } else if ((Char == u',') && (Depth == 0) && !CommasAllowed) {
      return false;
    }
  }

  // A parenthesis left open would hide the separators that follow the argument.
  return Depth == 0;
}

} // namespace Kov::Host::DevicePathInternal
