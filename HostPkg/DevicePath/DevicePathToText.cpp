/** @file
  Device paths to text: nodes joined by '/', instances by ','.
**/

#include "DevicePathMembers.h"
#include "DevicePathPool.h"
#include "NodeText.h"

#include <cstring>

namespace Kov::Host {

using namespace DevicePathInternal;

namespace {

// Turns binary device paths into text by matching each node against the table of text forms. A
// path is measured first, then walked; for each node that is not an end node, AppendNodeText takes
// the first form that FormFits accepts and prints it with the form's own printer or field by
// field. The protocol members wrap the host routines and copy their result into the pool.
bool
FormFits (
  const NODE_TEXT_FORM  &Form,
  NODE_VIEW             Node,
  bool                  AllowShortcuts
  )
{
  if ((Form.Flags & FormParseOnly) != 0) {
    return false;
  }

  if (((Form.Flags & FormShortcut) != 0) && !AllowShortcuts) {
    return false;
  }

  if (((Form.Flags & FormAnyNode) == 0) && ((Node.Bytes[0] != Form.Type) || (Node.Bytes[1] != Form.SubType))) {
    return false;
  }

  if ((Node.Length < Form.MinLength) || (Node.Length > FormMaxLength (Form))) {
    return false;
  }

  // Holds comes before memcmp so that the comparison stays within the node's length.
  if (!Form.FixedBytes.empty () &&
      (!Node.Holds (Form.FixedOffset, Form.FixedBytes.size ()) ||
       (std::memcmp (Node.Bytes + Form.FixedOffset, Form.FixedBytes.data (), Form.FixedBytes.size ()) != 0)))
  {
    return false;
  }

  // Selects runs last, on a node whose type and length already fit; SelectsHardDrive, for one,
  // reads fixed offsets without a length check.
  return (Form.Selects == nullptr) || Form.Selects (Node);
}

void
PrintFields (
  const NODE_TEXT_FORM  &Form,
  NODE_VIEW             Node,
  bool                  DisplayOnly,
  std::u16string        &Text
  )
{
  Text += Form.Keyword;
  Text += u'(';
  bool  First = true;
  for (size_t Index = 0; Index < Form.Fields.size (); Index++) {
    const NODE_FIELD  &Field = Form.Fields[Index];
    // Bit N of DisplayFields keeps field N in the display-only form, and a mask of 0 keeps them
    // all: 0x5 prints fields 0 and 2.
    if (DisplayOnly && (Form.DisplayFields != 0) && ((Form.DisplayFields & (1u << Index)) == 0)) {
      continue;
    }

    if (!FieldPresent (Field, Node)) {
      continue;
    }

    if (!First) {
      Text += u',';
    }

    PrintField (Field, Node, Text);
    // Cleared only once a field is printed, so skipped leading fields leave no stray comma.
    First = false;
  }

  Text += u')';
}

/// The text of a node that is not an end node.
void
AppendNodeText (
  NODE_VIEW       Node,
  bool            DisplayOnly,
  bool            AllowShortcuts,
  std::u16string  &Text
  )
{
  //
  // The generic Path form fits every node, so a form is always found.
  //
  for (const NODE_TEXT_FORM &Form : NodeTextForms ()) {
    // The first fit wins, so table order decides between forms that fit the same node; a generic
    // form placed ahead of a specific one would hide it.
    if (FormFits (Form, Node, AllowShortcuts)) {
      if (Form.Print != nullptr) {
        Form.Print (Form, Node, DisplayOnly, Text);
      } else {
        PrintFields (Form, Node, DisplayOnly, Text);
      }

      return;
    }
  }
}

} // namespace

std::optional<std::u16string>
DevicePathToText (
  const void  *Path,
  size_t      MaxSize,
  bool        DisplayOnly,
  bool        AllowShortcuts
  )
{
  PATH_EXTENT  Extent;

  if (!MeasureDevicePath (Path, MaxSize, &Extent)) {
    return std::nullopt;
  }

  const UINT8     *Bytes          = static_cast<const UINT8 *>(Path);
  std::u16string  Text;
  bool            InstanceStarts = true;
  // MeasureDevicePath has checked these lengths, so each step advances by at least a header and
  // the walk stops exactly at the end node.
  for (size_t Offset = 0; Offset < Extent.DataSize; Offset += NodeLength (Bytes + Offset)) {
    const UINT8  *Node = Bytes + Offset;
    if (IsEndInstanceNode (Node)) {
      Text          += u',';
      // Keeps '/' from following the comma: nodes A and B, an instance end, then C give "A/B,C".
      InstanceStarts = true;
      continue;
    }

    if (!InstanceStarts) {
      Text += u'/';
    }

    AppendNodeText (NODE_VIEW { Node, NodeLength (Node) }, DisplayOnly, AllowShortcuts, Text);
    InstanceStarts = false;
  }

  return Text;
}

std::optional<std::u16string>
DeviceNodeToText (
  const void  *Node,
  bool        DisplayOnly,
  bool        AllowShortcuts
  )
{
  if (Node == nullptr) {
    return std::nullopt;
  }

  const UINT8  *Bytes = static_cast<const UINT8 *>(Node);
  // A lone node comes with no outer bound, so its own length field is the only limit on what is
  // read.
  if (NodeLength (Bytes) < sizeof (EFI_DEVICE_PATH_PROTOCOL)) {
    return std::nullopt;
  }

  if (IsEndInstanceNode (Bytes)) {
    return std::u16string (u",");
  }

  if (IsEndEntireNode (Bytes)) {
    // An empty string is still a value, so the protocol member returns a pool string holding just
    // a NUL, not null.
    return std::u16string ();
  }

  std::u16string  Text;
  AppendNodeText (NODE_VIEW { Bytes, NodeLength (Bytes) }, DisplayOnly, AllowShortcuts, Text);
  return Text;
}

namespace DevicePathInternal {

CHAR16 *EFIAPI
TextConvertDeviceNodeToText (
  IN CONST EFI_DEVICE_PATH_PROTOCOL  *DeviceNode,
  IN BOOLEAN                         DisplayOnly,
  IN BOOLEAN                         AllowShortcuts
  ) noexcept
{
  // Comparing with FALSE makes any nonzero BOOLEAN count as true.
  std::optional<std::u16string>  Text = DeviceNodeToText (DeviceNode, DisplayOnly != FALSE, AllowShortcuts != FALSE);

  return Text.has_value () ? PoolString (*Text) : nullptr;
}

CHAR16 *EFIAPI
TextConvertDevicePathToText (
  IN CONST EFI_DEVICE_PATH_PROTOCOL  *DevicePath,
  IN BOOLEAN                         DisplayOnly,
  IN BOOLEAN                         AllowShortcuts
  ) noexcept
{
  std::optional<std::u16string>  Text = DevicePathToText (
                                          DevicePath, kMaxDevicePathSize, DisplayOnly != FALSE, AllowShortcuts != FALSE);

  return Text.has_value () ? PoolString (*Text) : nullptr;
}

} // namespace DevicePathInternal
} // namespace Kov::Host
