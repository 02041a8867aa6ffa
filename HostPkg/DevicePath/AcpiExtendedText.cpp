/** @file
  The text forms of the expanded ACPI node: AcpiEx with its three numbers
  and three strings, and AcpiExp for a node that names its device by HID,
  CID and a UID string alone.
**/

#include "NodeText.h"

#include <utility>

namespace Kov::Host::DevicePathInternal {
namespace {

//
// The three strings follow the numbers in the order HIDSTR, UIDSTR,
// CIDSTR, each ended by a NUL, and end the node.
//
struct ACPI_EX_STRINGS {
  std::u16string    Hid;
  std::u16string    Uid;
  std::u16string    Cid;
};

/// The strings of a node whose strings are ASCII and end exactly where
/// the node does; no value for any other node.
std::optional<ACPI_EX_STRINGS>
ReadStrings (
  NODE_VIEW  Node
  )
{
  ACPI_EX_STRINGS  Strings;
  std::u16string   *Order[] = { &Strings.Hid, &Strings.Uid, &Strings.Cid };
  size_t           Offset   = sizeof (ACPI_EXTENDED_HID_DEVICE_PATH);

  for (std::u16string *String : Order) {
    for ( ; (Offset < Node.Length) && (Node.Bytes[Offset] != 0); Offset++) {
      if (Node.Bytes[Offset] > 0x7F) {
        return std::nullopt;
      }

      *String += (CHAR16)Node.Bytes[Offset];
    }

    if (Offset == Node.Length) {
      return std::nullopt;
    }

    Offset++;
  }

  if (Offset != Node.Length) {
    return std::nullopt;
  }

  return Strings;
}

UINT32
ReadNumber (
  NODE_VIEW  Node,
  size_t     Offset
  )
{
  return (UINT32)Node.Read (Offset, sizeof (UINT32));
}

bool
AppendString (
  std::vector<UINT8>   &Node,
  std::u16string_view  Text
  )
{
  for (CHAR16 Char : Text) {
    if ((Char == 0) || (Char > 0x7F)) {
      return false;
    }

    Node.push_back ((UINT8)Char);
  }

  Node.push_back (0);
  return true;
}

/// Builds the node from its parts; FALSE when a part is not valid.
bool
BuildNode (
  std::vector<UINT8>   &Node,
  std::u16string_view  Hid,
  std::u16string_view  Cid,
  std::u16string_view  Uid,
  std::u16string_view  HidString,
  std::u16string_view  CidString,
  std::u16string_view  UidString
  )
{
  std::optional<UINT32>  HidValue = ParseEisaId (Hid);
  std::optional<UINT32>  CidValue = ParseEisaId (Cid);
  std::optional<UINT64>  UidValue = ParseNumber (Uid, MAX_UINT32);
  if (!HidValue.has_value () || !CidValue.has_value () || !UidValue.has_value ()) {
    return false;
  }

  Node.resize (sizeof (ACPI_EXTENDED_HID_DEVICE_PATH));
  StoreValue (Node, OFFSET_OF (ACPI_EXTENDED_HID_DEVICE_PATH, HID), sizeof (UINT32), *HidValue);
  StoreValue (Node, OFFSET_OF (ACPI_EXTENDED_HID_DEVICE_PATH, UID), sizeof (UINT32), *UidValue);
  StoreValue (Node, OFFSET_OF (ACPI_EXTENDED_HID_DEVICE_PATH, CID), sizeof (UINT32), *CidValue);
  return AppendString (Node, HidString) && AppendString (Node, UidString) && AppendString (Node, CidString);
}

/// The argument at Index, or the empty text when the text stops before.
std::u16string_view
ArgumentAt (
  std::span<const std::u16string_view>  Arguments,
  size_t                                Index
  )
{
  return (Index < Arguments.size ()) ? Arguments[Index] : std::u16string_view ();
}

} // namespace

bool
SelectsAcpiEx (
  NODE_VIEW  Node
  )
{
  std::optional<ACPI_EX_STRINGS>  Strings = ReadStrings (Node);

  return Strings.has_value () && StaysOneArgument (Strings->Hid, false) && StaysOneArgument (Strings->Uid, false) &&
         StaysOneArgument (Strings->Cid, false);
}

bool
SelectsAcpiExpanded (
  NODE_VIEW  Node
  )
{
  return SelectsAcpiEx (Node) && (ReadNumber (Node, OFFSET_OF (ACPI_EXTENDED_HID_DEVICE_PATH, UID)) == 0) &&
         ReadStrings (Node)->Hid.empty () && ReadStrings (Node)->Cid.empty ();
}

void
PrintAcpiExpanded (
  const NODE_TEXT_FORM  &Form,
  NODE_VIEW             Node,
  bool                  DisplayOnly,
  std::u16string        &Text
  )
{
  Text += Form.Keyword;
  Text += u'(';
  AppendEisaId (Text, ReadNumber (Node, OFFSET_OF (ACPI_EXTENDED_HID_DEVICE_PATH, HID)));
  Text += u',';
  AppendEisaId (Text, ReadNumber (Node, OFFSET_OF (ACPI_EXTENDED_HID_DEVICE_PATH, CID)));
  Text += u',';
  Text += ReadStrings (Node)->Uid;
  Text += u')';
}

bool
ParseAcpiExpanded (
  const NODE_TEXT_FORM                  &Form,
  std::span<const std::u16string_view>  Arguments,
  std::vector<UINT8>                    &Node
  )
{
  if (Arguments.size () > 3) {
    return false;
  }

  return BuildNode (Node, ArgumentAt (Arguments, 0), ArgumentAt (Arguments, 1), u"", u"", u"",
           ArgumentAt (Arguments, 2));
}

//
// The display-only form shows each of HID, CID and UID once: the string
// where the node has one, else the number.
//
void
PrintAcpiEx (
  const NODE_TEXT_FORM  &Form,
  NODE_VIEW             Node,
  bool                  DisplayOnly,
  std::u16string        &Text
  )
{
  ACPI_EX_STRINGS  Strings = *ReadStrings (Node);
  UINT32           Hid     = ReadNumber (Node, OFFSET_OF (ACPI_EXTENDED_HID_DEVICE_PATH, HID));
  UINT32           Uid     = ReadNumber (Node, OFFSET_OF (ACPI_EXTENDED_HID_DEVICE_PATH, UID));
  UINT32           Cid     = ReadNumber (Node, OFFSET_OF (ACPI_EXTENDED_HID_DEVICE_PATH, CID));

  auto  AppendNumber = [&Text] (UINT32 Value, bool IsId) {
                         if (IsId) {
                           AppendEisaId (Text, Value);
                         } else {
                           AppendHex (Text, Value);
                         }
                       };

  Text += Form.Keyword;
  Text += u'(';
  if (DisplayOnly) {
    const std::pair<const std::u16string *, UINT32>  Parts[] = {
      { &Strings.Hid, Hid }, { &Strings.Cid, Cid }, { &Strings.Uid, Uid }
    };
    for (const auto &[String, Value] : Parts) {
      if (String != &Strings.Hid) {
        Text += u',';
      }

      if (String->empty ()) {
        AppendNumber (Value, String != &Strings.Uid);
      } else {
        Text += *String;
      }
    }
  } else {
    AppendNumber (Hid, true);
    Text += u',';
    AppendNumber (Cid, true);
    Text += u',';
    AppendNumber (Uid, false);
    Text += u',' + Strings.Hid + u',' + Strings.Cid + u',' + Strings.Uid;
  }

  Text += u')';
}

bool
ParseAcpiEx (
  const NODE_TEXT_FORM                  &Form,
  std::span<const std::u16string_view>  Arguments,
  std::vector<UINT8>                    &Node
  )
{
  if (Arguments.size () > 6) {
    return false;
  }

  return BuildNode (Node, ArgumentAt (Arguments, 0), ArgumentAt (Arguments, 1), ArgumentAt (Arguments, 2),
           ArgumentAt (Arguments, 3), ArgumentAt (Arguments, 4), ArgumentAt (Arguments, 5));
}

} // namespace Kov::Host::DevicePathInternal
