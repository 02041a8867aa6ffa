/** @file
  The text forms of device-path nodes.

  One row per text form: the node's type and subtype, the keyword, the
  fields in the order the text lists them, and for the few forms that no
  field list describes, a printer and a parser of their own.  Printing
  picks the first row that fits the node; parsing picks the row of the
  keyword.  Rows that share a node kind (PciRoot and Acpi, VenPcAnsi and
  VenMsg) are told apart by fixed bytes or a selector, the specific rows
  first.

  Printing loses nothing: a node prints in a form only when parsing that
  text gives the same bytes back (no bytes beyond the form's layout,
  strings that survive the text syntax, consistent fields); any other node
  prints in the generic Path(Type,SubType,Data) form.
**/

#ifndef KOV_HOST_NODE_TEXT_H_
#define KOV_HOST_NODE_TEXT_H_

#include "DevicePathNode.h"

#include <span>

namespace Kov::Host::DevicePathInternal {

enum FIELD_KIND : UINT8 {
  FieldHex,               // 0x1F
  FieldDecimal,           // 31
  FieldDecimalOrDefault,  // 31, or DEFAULT for 0
  FieldEnum,              // a name from the field's table, else as FieldHex
  FieldEisaId,            // a compressed EISA id: PNP0A03, else as FieldHex
  FieldGuid,              // 8BE4DF61-93CA-11D2-AA0D-00E098032B8C
  FieldIpv4,              // 192.168.0.1
  FieldIpv6,              // FE80:0000:0000:0000:0000:0000:0000:0001
  FieldMac,               // 525400123456: 6 bytes for Ethernet (IfType, the byte 32 after, 0 or 1), else 32
  FieldEui64,             // 00-11-22-33-44-55-66-77, the most significant byte first
  FieldHexData,           // the node's remaining bytes as hex digits; left out when there are none
  FieldAscii,             // the node's remaining bytes as characters
  FieldHex32List,         // the node's remaining 32-bit values, one argument each
};

struct VALUE_NAME {
  UINT32          Value;
  const CHAR16    *Name;
};

struct NODE_FIELD {
  UINT8                          Offset;
  UINT8                          Size;     // bytes of a fixed field; 0 for the remaining-bytes kinds
  FIELD_KIND                     Kind;
  std::span<const VALUE_NAME>    Names = {};
};

struct NODE_TEXT_FORM;

typedef void (*NODE_PRINTER)(
  const NODE_TEXT_FORM  &Form,
  NODE_VIEW             Node,
  bool                  DisplayOnly,
  std::u16string        &Text
  );

typedef bool (*NODE_PARSER)(
  const NODE_TEXT_FORM                   &Form,
  std::span<const std::u16string_view>  Arguments,
  std::vector<UINT8>                     &Node
  );

typedef bool (*NODE_SELECTOR)(
  NODE_VIEW  Node
  );

enum NODE_FORM_FLAGS : UINT8 {
  FormShortcut  = 1,  // printed only when shortcuts are allowed
  FormParseOnly = 2,  // accepted in text, never printed
  FormAnyNode   = 4,  // fits a node of every type and subtype
  FormNoKeyword = 8,  // the text is the node's content itself (file paths)
  FormAnyLength = 16, // a printer of its own that reads content of any length
};

struct NODE_TEXT_FORM {
  const CHAR16                    *Keyword;
  UINT8                           Type;
  UINT8                           SubType;
  UINT8                           Flags;
  UINT16                          MinLength;      // shorter nodes print with a later row
  UINT8                           FixedOffset;
  std::span<const UINT8>          FixedBytes;     // must be there to print with this row; parsing writes them
  std::span<const NODE_FIELD>     Fields;
  UINT8                           DisplayFields;  // the fields (bit n: field n) of the display-only form; 0: all
  NODE_SELECTOR                   Selects;
  NODE_PRINTER                    Print;
  NODE_PARSER                     Parse;
};

/// Every text form, in the order printing tries them.
std::span<const NODE_TEXT_FORM>
NodeTextForms ();

/// The form of a keyword; null when no form has it.
const NODE_TEXT_FORM *
FormOfKeyword (
  std::u16string_view  Keyword
  );

/// The length of the form's full layout: the size of a node built from
/// text before any remaining-bytes field grows it.
size_t
FormLayoutSize (
  const NODE_TEXT_FORM  &Form
  );

/// The longest node the form prints.  A field list shows no byte beyond
/// its layout unless it ends in a remaining-bytes field, so a longer node
/// prints in a later form (at last the generic one, which loses nothing).
size_t
FormMaxLength (
  const NODE_TEXT_FORM  &Form
  );

//
// Values in text.
//

void
AppendHex (
  std::u16string  &Text,
  UINT64          Value
  );

void
AppendDecimal (
  std::u16string  &Text,
  UINT64          Value
  );

void
AppendHexBytes (
  std::u16string  &Text,
  const UINT8     *Bytes,
  size_t          Count
  );

void
AppendGuid (
  std::u16string  &Text,
  const UINT8     *Bytes
  );

void
AppendEisaId (
  std::u16string  &Text,
  UINT32          Id
  );

/// A decimal number, or a hexadecimal one after "0x"; the empty text is 0.
/// No value when the text is neither or the number exceeds Max.
std::optional<UINT64>
ParseNumber (
  std::u16string_view  Text,
  UINT64               Max
  );

/// The 16 bytes of a GUID in its registry format.
bool
ParseGuid (
  std::u16string_view  Text,
  UINT8                *Bytes
  );

/// Pairs of hex digits.
std::optional<std::vector<UINT8> >
ParseHexBytes (
  std::u16string_view  Text
  );

std::optional<UINT32>
ParseEisaId (
  std::u16string_view  Text
  );

bool
ParseIpv4 (
  std::u16string_view  Text,
  UINT8                *Address
  );

bool
ParseIpv6 (
  std::u16string_view  Text,
  UINT8                *Address
  );

//
// Fields.
//

/// FALSE when the node is too short for the field, or for a
/// remaining-bytes field that would print nothing.
bool
FieldPresent (
  const NODE_FIELD  &Field,
  NODE_VIEW         Node
  );

void
PrintField (
  const NODE_FIELD  &Field,
  NODE_VIEW         Node,
  std::u16string    &Text
  );

/// Stores one argument (all the remaining ones for FieldHex32List) into
/// the node; the remaining-bytes kinds append to it.
bool
ParseField (
  const NODE_FIELD                      &Field,
  std::span<const std::u16string_view>  Arguments,
  std::vector<UINT8>                    &Node
  );

/// Splits Text at each Separator outside parentheses.
std::vector<std::u16string_view>
SplitOutsideParentheses (
  std::u16string_view  Text,
  CHAR16               Separator
  );

/// TRUE when Text, printed between a node's parentheses, reads back as
/// itself: no NUL, every ')' closes an earlier '(' and none stays open, and
/// (unless CommasAllowed) no ',' outside parentheses.  Content that fails
/// this prints in the generic form instead.
bool
StaysOneArgument (
  std::u16string_view  Text,
  bool                 CommasAllowed
  );

//
// Selectors: a form prints a node only when the text reads back as the
// same bytes; other nodes fall through to the generic form.
//

bool
SelectsAcpiEx (
  NODE_VIEW  Node
  );

bool
SelectsAcpiExpanded (
  NODE_VIEW  Node
  );

bool
SelectsHardDrive (
  NODE_VIEW  Node
  );

bool
SelectsFileName (
  NODE_VIEW  Node
  );

//
// The forms with printers and parsers of their own.
//

void
PrintAcpiExpanded (
  const NODE_TEXT_FORM  &Form,
  NODE_VIEW             Node,
  bool                  DisplayOnly,
  std::u16string        &Text
  );

bool
ParseAcpiExpanded (
  const NODE_TEXT_FORM                  &Form,
  std::span<const std::u16string_view>  Arguments,
  std::vector<UINT8>                    &Node
  );

void
PrintAcpiEx (
  const NODE_TEXT_FORM  &Form,
  NODE_VIEW             Node,
  bool                  DisplayOnly,
  std::u16string        &Text
  );

bool
ParseAcpiEx (
  const NODE_TEXT_FORM                  &Form,
  std::span<const std::u16string_view>  Arguments,
  std::vector<UINT8>                    &Node
  );

void
PrintHardDrive (
  const NODE_TEXT_FORM  &Form,
  NODE_VIEW             Node,
  bool                  DisplayOnly,
  std::u16string        &Text
  );

bool
ParseHardDrive (
  const NODE_TEXT_FORM                  &Form,
  std::span<const std::u16string_view>  Arguments,
  std::vector<UINT8>                    &Node
  );

void
PrintFilePath (
  const NODE_TEXT_FORM  &Form,
  NODE_VIEW             Node,
  bool                  DisplayOnly,
  std::u16string        &Text
  );

bool
ParseFilePath (
  const NODE_TEXT_FORM                  &Form,
  std::span<const std::u16string_view>  Arguments,
  std::vector<UINT8>                    &Node
  );

} // namespace Kov::Host::DevicePathInternal

#endif // KOV_HOST_NODE_TEXT_H_
