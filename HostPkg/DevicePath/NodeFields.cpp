/** @file
  Printing and parsing the fields of a node, by kind.
**/

#include "NodeText.h"

#include <cstring>

namespace Kov::Host::DevicePathInternal {
namespace {

// Turns one field of a device-path node into text and back, with a switch on the field's kind
// choosing the method. FieldPresent has to hold before PrintField is called, since several kinds
// read their bytes without a length check. ParseField writes fixed fields into bytes the node
// already has, while the three remaining-bytes kinds append to its end. Number-like kinds share
// one optional value that is stored last; the others write their bytes themselves.
UINT64
MaxOfSize (
  size_t  Size
  )
{
  // A shift by 64 is undefined, so 8 bytes and more take the constant. For Size 2 the result is (1
  // << 16) - 1 = 65535.
  return (Size >= 8) ? MAX_UINT64 : ((1ULL << (8 * Size)) - 1);
}

/// TRUE when the MAC address field prints as 6 bytes: the interface type
/// (the byte after the 32-byte address) is Ethernet, which uses only the
/// first 6, and the other 26 are zero, so printing them would add nothing.
bool
IsShortMac (
  const NODE_FIELD  &Field,
  NODE_VIEW         Node
  )
{
  size_t  IfType = Field.Offset + sizeof (EFI_MAC_ADDRESS);

  // The Holds test comes first, so a node that ends before this byte is not read, here or in the
  // loop below.
  if (!Node.Holds (IfType, 1) || (Node.Bytes[IfType] > 1)) {
    return false;
  }

  for (size_t Offset = Field.Offset + 6; Offset < IfType; Offset++) {
    if (Node.Bytes[Offset] != 0) {
      return false;
    }
  }

  return true;
}

// Names are tried before numbers, and must match exactly. The order matters for the stop bits,
// where the text 2 is the name of value 3, while value 2 is written 1.5 or 0x2.
std::optional<UINT64>
ParseEnum (
  const NODE_FIELD     &Field,
  std::u16string_view  Text
  )
{
  for (const VALUE_NAME &Name : Field.Names) {
    if (Text == Name.Name) {
      return Name.Value;
    }
  }

  return ParseNumber (Text, MaxOfSize (Field.Size));
}

// Reads eight one-byte groups and reverses them, since the node stores the most significant byte
// last. In 00-11-22-33-44-55-66-77 the 00 goes to Bytes[7] and the 77 to Bytes[0]. Empty text
// gives eight zero bytes.
bool
ParseEui64 (
  std::u16string_view  Text,
  UINT8                *Bytes
  )
{
  std::memset (Bytes, 0, 8);
  if (Text.empty ()) {
    return true;
  }

  std::vector<std::u16string_view>  Parts = SplitOutsideParentheses (Text, u'-');
  if (Parts.size () != 8) {
    return false;
  }

  for (size_t Index = 0; Index < 8; Index++) {
    std::optional<std::vector<UINT8> >  Byte = ParseHexBytes (Parts[Index]);
    if (!Byte.has_value () || (Byte->size () != 1)) {
      return false;
    }

    Bytes[7 - Index] = (*Byte)[0];
  }

  return true;
}

} // namespace

// Hex data needs at least one byte past Offset and a 32-bit list one whole value, but a character
// field counts as present even when it is empty.
bool
FieldPresent (
  const NODE_FIELD  &Field,
  NODE_VIEW         Node
  )
{
  switch (Field.Kind) {
    case FieldHexData:
      return Node.Length > Field.Offset;
    case FieldHex32List:
      return Node.Length >= Field.Offset + sizeof (UINT32);
    case FieldAscii:
      return Node.Length >= Field.Offset;
    default:
      return Node.Holds (Field.Offset, Field.Size);
  }
}

void
PrintField (
  const NODE_FIELD  &Field,
  NODE_VIEW         Node,
  std::u16string    &Text
  )
{
  // The kinds that read through this pointer do not check the length, so they rely on
  // FieldPresent.
  const UINT8  *Bytes = Node.Bytes + Field.Offset;

  switch (Field.Kind) {
    case FieldHex:
      AppendHex (Text, Node.Read (Field.Offset, Field.Size));
      break;

    case FieldDecimal:
      AppendDecimal (Text, Node.Read (Field.Offset, Field.Size));
      break;

    case FieldDecimalOrDefault:
      if (Node.Read (Field.Offset, Field.Size) == 0) {
        Text += u"DEFAULT";
      } else {
        AppendDecimal (Text, Node.Read (Field.Offset, Field.Size));
      }

      break;

    case FieldEnum:
      for (const VALUE_NAME &Name : Field.Names) {
        if (Name.Value == Node.Read (Field.Offset, Field.Size)) {
          Text += Name.Name;
          return;
        }
      }

      // A value without a name still reads back, through the number path of ParseEnum.
      AppendHex (Text, Node.Read (Field.Offset, Field.Size));
      break;

    case FieldEisaId:
      AppendEisaId (Text, (UINT32)Node.Read (Field.Offset, Field.Size));
      break;

    case FieldGuid:
      AppendGuid (Text, Bytes);
      break;

    case FieldIpv4:
      for (size_t Index = 0; Index < 4; Index++) {
        if (Index != 0) {
          Text += u'.';
        }

        AppendDecimal (Text, Bytes[Index]);
      }

      break;

    case FieldIpv6:
      for (size_t Index = 0; Index < 16; Index += 2) {
        if (Index != 0) {
          Text += u':';
        }

        AppendHexBytes (Text, Bytes + Index, 2);
      }

      break;

    case FieldMac:
      AppendHexBytes (Text, Bytes, IsShortMac (Field, Node) ? 6 : sizeof (EFI_MAC_ADDRESS));
      break;

    case FieldEui64:
      for (size_t Index = 0; Index < 8; Index++) {
        if (Index != 0) {
          Text += u'-';
        }

        AppendHexBytes (Text, Bytes + 7 - Index, 1);
      }

      break;

    case FieldHexData:
      AppendHexBytes (Text, Bytes, Node.Length - Field.Offset);
      break;

    case FieldAscii:
      for (size_t Index = Field.Offset; Index < Node.Length; Index++) {
        Text += (CHAR16)Node.Bytes[Index];
      }

      break;

    case FieldHex32List:
      for (size_t Offset = Field.Offset; Node.Holds (Offset, sizeof (UINT32)); Offset += sizeof (UINT32)) {
        if (Offset != Field.Offset) {
          Text += u',';
        }

        AppendHex (Text, Node.Read (Offset, sizeof (UINT32)));
      }

      break;
  }
}

// Arguments must not be empty, because its first entry is read at once. A false return can leave
// the node partly changed, as characters and list items are appended before a later one fails.
bool
ParseField (
  const NODE_FIELD                      &Field,
  std::span<const std::u16string_view>  Arguments,
  std::vector<UINT8>                    &Node
  )
{
  std::u16string_view    Text = Arguments[0];
  std::optional<UINT64>  Value;

  //
  // The remaining-bytes kinds grow the node; the table puts them last, so
  // the node ends exactly where they begin.
  //
  switch (Field.Kind) {
    case FieldHexData:
    case FieldAscii:
    case FieldHex32List:
      if (Node.size () != Field.Offset) {
        return false;
      }

      break;
    default:
      break;
  }

  switch (Field.Kind) {
    case FieldHex:
    case FieldDecimal:
      Value = ParseNumber (Text, MaxOfSize (Field.Size));
      break;

    case FieldDecimalOrDefault:
      Value = (Text == u"DEFAULT") ? std::optional<UINT64> (0) : ParseNumber (Text, MaxOfSize (Field.Size));
      break;

    case FieldEnum:
      Value = ParseEnum (Field, Text);
      break;

    case FieldEisaId:
      Value = ParseEisaId (Text);
      break;

    case FieldGuid:
      // Empty text leaves the 16 bytes as they already are in the node.
      if (Text.empty ()) {
        return true;
      }

      return ParseGuid (Text, Node.data () + Field.Offset);

    case FieldIpv4:
      return ParseIpv4 (Text, Node.data () + Field.Offset);

    case FieldIpv6:
      return ParseIpv6 (Text, Node.data () + Field.Offset);

    case FieldMac: {
      std::optional<std::vector<UINT8> >  Mac = ParseHexBytes (Text);
      if (!Mac.has_value () || (Mac->size () > sizeof (EFI_MAC_ADDRESS))) {
        return false;
      }

      // Six bytes of text fill only the front; the other 26 keep what the node held.
      std::copy (Mac->begin (), Mac->end (), Node.begin () + Field.Offset);
      return true;
    }

    case FieldEui64:
      return ParseEui64 (Text, Node.data () + Field.Offset);

    case FieldHexData: {
      std::optional<std::vector<UINT8> >  Data = ParseHexBytes (Text);
      if (!Data.has_value ()) {
        return false;
      }

      Node.insert (Node.end (), Data->begin (), Data->end ());
      return true;
    }

    case FieldAscii:
      for (CHAR16 Char : Text) {
        // PrintField widens each byte to one character, so a character above 0xFF has no byte to
        // go back to.
        if ((Char == 0) || (Char > 0xFF)) {
          return false;
        }

        Node.push_back ((UINT8)Char);
      }

      return true;

    case FieldHex32List:
      for (std::u16string_view Argument : Arguments) {
        std::optional<UINT64>  Item = ParseNumber (Argument, MAX_UINT32);
        if (!Item.has_value ()) {
          return false;
        }

        // Grows the node first, so that the value lands in bytes that exist.
        Node.resize (Node.size () + sizeof (UINT32));
        StoreValue (Node, Node.size () - sizeof (UINT32), sizeof (UINT32), *Item);
      }

      return true;
  }

  // Only the number-like kinds get here; the other cases have returned by themselves.
  if (!Value.has_value ()) {
    return false;
  }

  StoreValue (Node, Field.Offset, Field.Size, *Value);
  return true;
}

} // namespace Kov::Host::DevicePathInternal
