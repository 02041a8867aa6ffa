/** @file
  Text to device paths.

  A node's text is Keyword(Arguments) for a known keyword; any other text
  is a file name and becomes a file-path node.  Arguments left out at the
  end are 0 (or empty); an argument that is not valid for its field, or
  one too many, makes the whole text invalid.
**/

#include "DevicePathMembers.h"
#include "DevicePathPool.h"
#include "NodeText.h"

#include <algorithm>
#include <bit>

namespace Kov::Host {

using namespace DevicePathInternal;

namespace {

//
// An image's text carries no size: past this many characters it is taken
// as unterminated rather than read on.  Every valid path prints in fewer.
//
constexpr size_t  kMaxTextLength = 8 * kMaxDevicePathSize;

const NODE_TEXT_FORM &
FileNameForm ()
{
  for (const NODE_TEXT_FORM &Form : NodeTextForms ()) {
    if ((Form.Flags & FormNoKeyword) != 0) {
      return Form;
    }
  }

  __builtin_unreachable ();
}

//
// The display-only form of a node lists fewer arguments; a text with
// exactly that many is read as that form.
//
bool
ParseFields (
  const NODE_TEXT_FORM                  &Form,
  std::span<const std::u16string_view>  Arguments,
  std::vector<UINT8>                    &Node
  )
{
  size_t  DisplayCount = (size_t)std::popcount ((unsigned)Form.DisplayFields);
  bool    DisplayForm  = (Form.DisplayFields != 0) && (Arguments.size () == DisplayCount) &&
                         (DisplayCount < Form.Fields.size ());

  std::vector<const NODE_FIELD *>  Targets;
  for (size_t Index = 0; Index < Form.Fields.size (); Index++) {
    if (!DisplayForm || ((Form.DisplayFields & (1u << Index)) != 0)) {
      Targets.push_back (&Form.Fields[Index]);
    }
  }

  bool  TakesTheRest = !Targets.empty () && (Targets.back ()->Kind == FieldHex32List);
  if (!TakesTheRest && (Arguments.size () > Targets.size ())) {
    return false;
  }

  for (size_t Index = 0; Index < std::min (Arguments.size (), Targets.size ()); Index++) {
    std::span<const std::u16string_view>  Own = (Targets[Index]->Kind == FieldHex32List)
                                                ? Arguments.subspan (Index)
                                                : Arguments.subspan (Index, 1);
    if (!ParseField (*Targets[Index], Own, Node)) {
      return false;
    }
  }

  return true;
}

/// The image's text, or no value when it is null or runs past the bound.
std::optional<std::u16string_view>
TextOfImage (
  const CHAR16  *Text
  )
{
  if (Text == nullptr) {
    return std::nullopt;
  }

  for (size_t Length = 0; Length <= kMaxTextLength; Length++) {
    if (Text[Length] == 0) {
      return std::u16string_view (Text, Length);
    }
  }

  return std::nullopt;
}

} // namespace

std::optional<std::vector<UINT8> >
DeviceNodeFromText (
  std::u16string_view  Text
  )
{
  if (Text.empty ()) {
    return std::nullopt;
  }

  const NODE_TEXT_FORM  *Form = nullptr;
  std::u16string_view   Inner;
  size_t                Open = Text.find (u'(');
  if ((Open != std::u16string_view::npos) && (Open > 0) && (Text.back () == u')')) {
    Form  = FormOfKeyword (Text.substr (0, Open));
    Inner = Text.substr (Open + 1, Text.size () - Open - 2);
  }

  //
  // A URI keeps its commas: its text is the whole of what the parentheses
  // hold.
  //
  std::vector<std::u16string_view>  Arguments;
  if (Form == nullptr) {
    Form = &FileNameForm ();
    Arguments.push_back (Text);
  } else if ((Form->Fields.size () == 1) && (Form->Fields[0].Kind == FieldAscii)) {
    Arguments.push_back (Inner);
  } else if (!Inner.empty ()) {
    Arguments = SplitOutsideParentheses (Inner, u',');
  }

  std::vector<UINT8>  Node (FormLayoutSize (*Form), 0);
  Node[0] = Form->Type;
  Node[1] = Form->SubType;
  std::copy (Form->FixedBytes.begin (), Form->FixedBytes.end (), Node.begin () + Form->FixedOffset);

  bool  Parsed = (Form->Parse != nullptr) ? Form->Parse (*Form, Arguments, Node) : ParseFields (*Form, Arguments, Node);

  //
  // End nodes come from the separators, never from a node's own text.
  //
  if (!Parsed || (Node.size () > MAX_UINT16) || (Node[0] == END_DEVICE_PATH_TYPE)) {
    return std::nullopt;
  }

  StoreValue (Node, 2, 2, Node.size ());
  return Node;
}

std::optional<std::vector<UINT8> >
DevicePathFromText (
  std::u16string_view  Text
  )
{
  std::vector<UINT8>                Path;
  std::vector<std::u16string_view>  Instances = SplitOutsideParentheses (Text, u',');

  for (size_t Index = 0; Index < Instances.size (); Index++) {
    if (Index != 0) {
      AppendEndNode (Path, END_INSTANCE_DEVICE_PATH_SUBTYPE);
    }

    for (std::u16string_view NodeText : SplitOutsideParentheses (Instances[Index], u'/')) {
      if (NodeText.empty ()) {
        continue;
      }

      std::optional<std::vector<UINT8> >  Node = DeviceNodeFromText (NodeText);
      if (!Node.has_value ()) {
        return std::nullopt;
      }

      Path.insert (Path.end (), Node->begin (), Node->end ());
    }
  }

  AppendEndNode (Path, END_ENTIRE_DEVICE_PATH_SUBTYPE);
  if (Path.size () > kMaxDevicePathSize) {
    return std::nullopt;
  }

  return Path;
}

namespace DevicePathInternal {

EFI_DEVICE_PATH_PROTOCOL *EFIAPI
TextConvertTextToDeviceNode (
  IN CONST CHAR16  *TextDeviceNode
  ) noexcept
{
  std::optional<std::u16string_view>  Text = TextOfImage (TextDeviceNode);
  if (!Text.has_value ()) {
    return nullptr;
  }

  //
  // The node is followed by an end node, so that a caller that takes the
  // node for a path does not run past it.
  //
  std::optional<std::vector<UINT8> >  Node = DeviceNodeFromText (*Text);
  if (!Node.has_value ()) {
    return nullptr;
  }

  AppendEndNode (*Node, END_ENTIRE_DEVICE_PATH_SUBTYPE);
  return PoolPath (*Node);
}

EFI_DEVICE_PATH_PROTOCOL *EFIAPI
TextConvertTextToDevicePath (
  IN CONST CHAR16  *TextDevicePath
  ) noexcept
{
  std::optional<std::u16string_view>  Text = TextOfImage (TextDevicePath);
  if (!Text.has_value ()) {
    return nullptr;
  }

  std::optional<std::vector<UINT8> >  Path = DevicePathFromText (*Text);
  return Path.has_value () ? PoolPath (*Path) : nullptr;
}

} // namespace DevicePathInternal
} // namespace Kov::Host
