/** @file
  The text forms of the hard-drive node, whose signature's form depends on
  its signature type, and of the file-path node, whose text is the file
  name itself.
**/

#include "NodeText.h"

#include <algorithm>

namespace Kov::Host::DevicePathInternal {
namespace {

constexpr VALUE_NAME  kSignatureTypeNames[] = {
  { SIGNATURE_TYPE_MBR,  u"MBR" },
  { SIGNATURE_TYPE_GUID, u"GPT" },
};

constexpr size_t  kSignatureOffset     = OFFSET_OF (HARDDRIVE_DEVICE_PATH, Signature);
constexpr size_t  kMbrTypeOffset       = OFFSET_OF (HARDDRIVE_DEVICE_PATH, MBRType);
constexpr size_t  kSignatureTypeOffset = OFFSET_OF (HARDDRIVE_DEVICE_PATH, SignatureType);

/// The name of a well-formed file-path node: an even number of bytes
/// ending in the name's only NUL.
std::optional<std::u16string>
ReadFileName (
  NODE_VIEW  Node
  )
{
  size_t  Size = Node.Length - SIZE_OF_FILEPATH_DEVICE_PATH;

  if ((Size < sizeof (CHAR16)) || ((Size % sizeof (CHAR16)) != 0)) {
    return std::nullopt;
  }

  size_t          End = Node.Length - sizeof (CHAR16);
  std::u16string  Name;
  for (size_t Offset = SIZE_OF_FILEPATH_DEVICE_PATH; Offset < End; Offset += sizeof (CHAR16)) {
    Name += (CHAR16)Node.Read (Offset, sizeof (CHAR16));
  }

  if ((Node.Read (End, sizeof (CHAR16)) != 0) || (Name.find (u'\0') != std::u16string::npos)) {
    return std::nullopt;
  }

  return Name;
}

} // namespace

//
// HD(Partition,Type,Signature,Start,Size); the display-only form stops
// after the signature.  The partition number is decimal; an MBR signature
// is its 32-bit number, a GPT signature the partition's GUID, and a node
// without a signature shows 0.
//
void
PrintHardDrive (
  const NODE_TEXT_FORM  &Form,
  NODE_VIEW             Node,
  bool                  DisplayOnly,
  std::u16string        &Text
  )
{
  UINT8  SignatureType = Node.Bytes[kSignatureTypeOffset];

  Text += Form.Keyword;
  Text += u'(';
  AppendDecimal (Text, Node.Read (OFFSET_OF (HARDDRIVE_DEVICE_PATH, PartitionNumber), sizeof (UINT32)));
  Text += u',';
  switch (SignatureType) {
    case SIGNATURE_TYPE_MBR:
      Text += u"MBR,";
      AppendHex (Text, Node.Read (kSignatureOffset, sizeof (UINT32)));
      break;
    case SIGNATURE_TYPE_GUID:
      Text += u"GPT,";
      AppendGuid (Text, Node.Bytes + kSignatureOffset);
      break;
    default:
      AppendDecimal (Text, SignatureType);
      Text += u",0";
      break;
  }

  if (!DisplayOnly) {
    Text += u',';
    AppendHex (Text, Node.Read (OFFSET_OF (HARDDRIVE_DEVICE_PATH, PartitionStart), sizeof (UINT64)));
    Text += u',';
    AppendHex (Text, Node.Read (OFFSET_OF (HARDDRIVE_DEVICE_PATH, PartitionSize), sizeof (UINT64)));
  }

  Text += u')';
}

//
// The text shows the signature type only: the partitioning scheme must be
// the one that type implies (MBR on a PC-AT table, GPT on a GUID table,
// none for the other types, which carry no signature).  An MBR signature
// is the first 4 bytes of the field.
//
bool
SelectsHardDrive (
  NODE_VIEW  Node
  )
{
  UINT8   SignatureType = Node.Bytes[kSignatureTypeOffset];
  size_t  SignatureEnd  = kSignatureOffset;

  if (SignatureType == SIGNATURE_TYPE_MBR) {
    SignatureEnd += sizeof (UINT32);
  } else if (SignatureType == SIGNATURE_TYPE_GUID) {
    SignatureEnd += sizeof (EFI_GUID);
  }

  //
  // The bytes of the signature field that the type leaves unused must be
  // zero, and so must the scheme of a node without a signature.
  //
  if ((SignatureEnd != kSignatureOffset) && (Node.Bytes[kMbrTypeOffset] != SignatureType)) {
    return false;
  }

  size_t  UnusedEnd = (SignatureEnd == kSignatureOffset) ? kMbrTypeOffset + 1 : kMbrTypeOffset;
  for (size_t Offset = SignatureEnd; Offset < UnusedEnd; Offset++) {
    if (Node.Bytes[Offset] != 0) {
      return false;
    }
  }

  return true;
}

bool
ParseHardDrive (
  const NODE_TEXT_FORM                  &Form,
  std::span<const std::u16string_view>  Arguments,
  std::vector<UINT8>                    &Node
  )
{
  if (Arguments.size () > 5) {
    return false;
  }

  std::u16string_view  Parts[5];
  std::copy (Arguments.begin (), Arguments.end (), Parts);

  std::optional<UINT64>  Partition     = ParseNumber (Parts[0], MAX_UINT32);
  std::optional<UINT64>  Start         = ParseNumber (Parts[3], MAX_UINT64);
  std::optional<UINT64>  Size          = ParseNumber (Parts[4], MAX_UINT64);
  std::optional<UINT64>  SignatureType = ParseNumber (Parts[1], MAX_UINT8);
  for (const VALUE_NAME &Name : kSignatureTypeNames) {
    if (Parts[1] == Name.Name) {
      SignatureType = Name.Value;
    }
  }

  if (!Partition.has_value () || !Start.has_value () || !Size.has_value () || !SignatureType.has_value ()) {
    return false;
  }

  //
  // MBR and GPT also set the partitioning scheme (the two share their
  // values); the other types carry no signature, so theirs must be 0.
  //
  bool  SignatureValid;
  if (*SignatureType == SIGNATURE_TYPE_MBR) {
    std::optional<UINT64>  Signature = ParseNumber (Parts[2], MAX_UINT32);
    SignatureValid = Signature.has_value ();
    if (SignatureValid) {
      StoreValue (Node, kSignatureOffset, sizeof (UINT32), *Signature);
    }
  } else if (*SignatureType == SIGNATURE_TYPE_GUID) {
    SignatureValid = Parts[2].empty () || ParseGuid (Parts[2], Node.data () + kSignatureOffset);
  } else {
    SignatureValid = ParseNumber (Parts[2], 0).has_value ();
  }

  if (!SignatureValid) {
    return false;
  }

  if ((*SignatureType == SIGNATURE_TYPE_MBR) || (*SignatureType == SIGNATURE_TYPE_GUID)) {
    Node[kMbrTypeOffset] = (UINT8)*SignatureType;
  }

  StoreValue (Node, OFFSET_OF (HARDDRIVE_DEVICE_PATH, PartitionNumber), sizeof (UINT32), *Partition);
  StoreValue (Node, OFFSET_OF (HARDDRIVE_DEVICE_PATH, PartitionStart), sizeof (UINT64), *Start);
  StoreValue (Node, OFFSET_OF (HARDDRIVE_DEVICE_PATH, PartitionSize), sizeof (UINT64), *Size);
  Node[kSignatureTypeOffset] = (UINT8)*SignatureType;
  return true;
}

//
// A name prints as itself only when it reads back as the same single
// file-path node: not empty, not cut by the '/' and ',' separators, no
// parenthesis left open, and not of the Keyword(...) shape of a node.
//
bool
SelectsFileName (
  NODE_VIEW  Node
  )
{
  std::optional<std::u16string>  Name = ReadFileName (Node);
  if (!Name.has_value () || Name->empty () || !StaysOneArgument (*Name, false) ||
      (SplitOutsideParentheses (*Name, u'/').size () != 1))
  {
    return false;
  }

  size_t  Open = Name->find (u'(');
  return (Open == 0) || (Open == std::u16string::npos) || (Name->back () != u')') ||
         (FormOfKeyword (std::u16string_view (*Name).substr (0, Open)) == nullptr);
}

void
PrintFilePath (
  const NODE_TEXT_FORM  &Form,
  NODE_VIEW             Node,
  bool                  DisplayOnly,
  std::u16string        &Text
  )
{
  Text += *ReadFileName (Node);
}

bool
ParseFilePath (
  const NODE_TEXT_FORM                  &Form,
  std::span<const std::u16string_view>  Arguments,
  std::vector<UINT8>                    &Node
  )
{
  for (CHAR16 Char : Arguments[0]) {
    if (Char == 0) {
      return false;
    }

    Node.push_back ((UINT8)Char);
    Node.push_back ((UINT8)(Char >> 8));
  }

  Node.push_back (0);
  Node.push_back (0);
  return true;
}

} // namespace Kov::Host::DevicePathInternal
