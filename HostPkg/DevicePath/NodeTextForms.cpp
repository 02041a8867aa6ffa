/** @file
  The table of node text forms.

  Numbers print in hexadecimal with "0x" unless a form says otherwise;
  the display-only forms of Ata, IPv4, IPv6, CDROM, HD and AcpiEx leave out
  what a person does not need to tell devices apart.
**/

#include "NodeText.h"

#include <algorithm>
#include <array>

namespace Kov::Host::DevicePathInternal {
namespace {

// Holds the static table that ties node kinds to their text forms, and the lookups on it. The
// macros and byte helpers build field lists and fixed bytes at compile time, and small builder
// functions combine them into rows. Printing tries the rows of NodeTextForms in order, so their
// order is part of the behavior, while parsing finds its row through FormOfKeyword. FormLayoutSize
// and FormMaxLength derive a row's size limits from its MinLength and fields, so a change to a
// field list can also change which nodes the row may print.
#define FIELD_OF(Record, Member, Kind, ...) \
  NODE_FIELD { (UINT8)OFFSET_OF (Record, Member), (UINT8)sizeof (Record::Member), Kind __VA_OPT__(,) __VA_ARGS__ }

/// A field of the bytes that follow a record's fixed part.
#define FIELD_AFTER(Record, Kind)  NODE_FIELD { (UINT8)sizeof (Record), 0, Kind }

// Lays a GUID out as it sits in a node: the first three members low byte first, Data4 in its own
// order. A Data1 of 0x8BE4DF61 gives 61 DF E4 8B. Shifting the bytes out works in constant
// expressions and does not depend on the byte order of the host.
constexpr std::array<UINT8, 16>
GuidBytes (
  const EFI_GUID  &Guid
  )
{
  return {
    (UINT8)Guid.Data1, (UINT8)(Guid.Data1 >> 8), (UINT8)(Guid.Data1 >> 16), (UINT8)(Guid.Data1 >> 24),
    (UINT8)Guid.Data2, (UINT8)(Guid.Data2 >> 8), (UINT8)Guid.Data3, (UINT8)(Guid.Data3 >> 8),
    Guid.Data4[0], Guid.Data4[1], Guid.Data4[2], Guid.Data4[3],
    Guid.Data4[4], Guid.Data4[5], Guid.Data4[6], Guid.Data4[7]
  };
}

// Low byte first, as nodes store their numbers: 0x0A0341D0 gives D0 41 03 0A.
constexpr std::array<UINT8, 4>
Uint32Bytes (
  UINT32  Value
  )
{
  return { (UINT8)Value, (UINT8)(Value >> 8), (UINT8)(Value >> 16), (UINT8)(Value >> 24) };
}

//
// Names of values.
//
constexpr VALUE_NAME  kAtaControllerNames[] = { { 0, u"Primary" }, { 1, u"Secondary" } };
// A value outside such a list, here 2 and up, prints as a hex number and reads back through the
// number path of ParseEnum.
constexpr VALUE_NAME  kAtaDriveNames[]      = { { 0, u"Master" }, { 1, u"Slave" } };
constexpr VALUE_NAME  kIpProtocolNames[]    = { { 6, u"TCP" }, { 17, u"UDP" } };
constexpr VALUE_NAME  kIpv4TypeNames[]      = { { 0, u"DHCP" }, { 1, u"Static" } };
// Value 0 is Static here but DHCP in the IPv4 list, so the two nodes cannot share one list.
constexpr VALUE_NAME  kIpv6OriginNames[]    = {
  { 0, u"Static" }, { 1, u"StatelessAutoConfigure" }, { 2, u"StatefulAutoConfigure" }
};
constexpr VALUE_NAME  kParityNames[] = {
  { 0, u"D" }, { 1, u"N" }, { 2, u"E" }, { 3, u"O" }, { 4, u"M" }, { 5, u"S" }
};
// Some names here look like numbers. As ParseEnum tries names first, the text 2 means value 3;
// value 2 prints as 1.5, and value 4, which has no name, as 0x4.
constexpr VALUE_NAME  kStopBitsNames[]    = { { 0, u"D" }, { 1, u"1" }, { 2, u"1.5" }, { 3, u"2" } };
constexpr VALUE_NAME  kFlowControlNames[] = { { 0, u"None" }, { 1, u"Hardware" }, { 2, u"XonXoff" } };

//
// Fixed bytes that tell forms of one node kind apart.
//
constexpr auto  kPciRootHid      = Uint32Bytes (EISA_PNP_ID (0x0A03));
// EISA_PNP_ID puts the product number in the high half and the compressed PNP letters in the low
// half, so 0x0A08 becomes 0x0A0841D0 and the node holds D0 41 08 0A.
constexpr auto  kPcieRootHid     = Uint32Bytes (EISA_PNP_ID (0x0A08));
constexpr auto  kFloppyHid       = Uint32Bytes (EISA_PNP_ID (0x0604));
constexpr auto  kKeyboardHid     = Uint32Bytes (EISA_PNP_ID (0x0301));
constexpr auto  kSerialHid       = Uint32Bytes (EISA_PNP_ID (0x0501));
constexpr auto  kParallelPortHid = Uint32Bytes (EISA_PNP_ID (0x0401));
constexpr auto  kPcAnsiGuid      = GuidBytes (gEfiPcAnsiGuid);
constexpr auto  kVt100Guid       = GuidBytes (gEfiVT100Guid);
constexpr auto  kVt100PlusGuid   = GuidBytes (gEfiVT100PlusGuid);
constexpr auto  kVtUtf8Guid      = GuidBytes (gEfiVTUTF8Guid);
constexpr auto  kUartFlowGuid    = GuidBytes (gEfiUartDevicePathGuid);

//
// Reserved fields, and the ports of the IP nodes, have no text: a node
// where they are not zero prints in the generic form.
//
constexpr UINT8  kZeroBytes[2 * sizeof (UINT16)] = {};

//
// USB classes of the class shortcuts; the application-specific class
// (0xFE) is told apart by its subclass too.
//
constexpr UINT8  kUsbAudio[]             = { 0x01 };
constexpr UINT8  kUsbCdcControl[]        = { 0x02 };
constexpr UINT8  kUsbHid[]               = { 0x03 };
constexpr UINT8  kUsbImage[]             = { 0x06 };
constexpr UINT8  kUsbPrinter[]           = { 0x07 };
constexpr UINT8  kUsbMassStorage[]       = { 0x08 };
constexpr UINT8  kUsbHub[]               = { 0x09 };
constexpr UINT8  kUsbCdcData[]           = { 0x0A };
constexpr UINT8  kUsbSmartCard[]         = { 0x0B };
constexpr UINT8  kUsbVideo[]             = { 0x0E };
constexpr UINT8  kUsbDiagnostic[]        = { 0xDC };
constexpr UINT8  kUsbWireless[]          = { 0xE0 };
// Two bytes compared from DeviceClass on, so the second falls on DeviceSubClass, which follows it
// in the record. The array's size also makes UsbClassShortcut leave the subclass out of the text.
constexpr UINT8  kUsbFirmwareUpdate[]    = { 0xFE, 0x01 };
constexpr UINT8  kUsbIrdaBridge[]        = { 0xFE, 0x02 };
constexpr UINT8  kUsbTestMeasurement[]   = { 0xFE, 0x03 };
constexpr UINT8  kUsbClassOffset         = OFFSET_OF (USB_CLASS_DEVICE_PATH, DeviceClass);
constexpr UINT8  kHidOffset              = OFFSET_OF (ACPI_HID_DEVICE_PATH, HID);
constexpr UINT8  kVendorGuidOffset       = OFFSET_OF (VENDOR_DEVICE_PATH, Guid);

//
// Field lists.
//
constexpr NODE_FIELD  kPciFields[] = {
  FIELD_OF (PCI_DEVICE_PATH, Device, FieldHex),
  FIELD_OF (PCI_DEVICE_PATH, Function, FieldHex),
};
// FIELD_OF takes offset and size from the record and casts both to UINT8, so a field has to start
// below 256 and be shorter than 256 bytes; larger values would be cut without an error.
constexpr NODE_FIELD  kPcCardFields[] = { FIELD_OF (PCCARD_DEVICE_PATH, FunctionNumber, FieldHex) };
constexpr NODE_FIELD  kMemoryMappedFields[] = {
  FIELD_OF (MEMMAP_DEVICE_PATH, MemoryType, FieldHex),
  FIELD_OF (MEMMAP_DEVICE_PATH, StartingAddress, FieldHex),
  FIELD_OF (MEMMAP_DEVICE_PATH, EndingAddress, FieldHex),
};
// Serves the hardware, messaging and media vendor nodes, which share this record. The data starts
// at 4 + 16 = 20 and must stay last, as ParseField accepts it only when the node ends exactly
// there.
constexpr NODE_FIELD  kVendorFields[] = {
  FIELD_OF (VENDOR_DEVICE_PATH, Guid, FieldGuid),
  FIELD_AFTER (VENDOR_DEVICE_PATH, FieldHexData),
};
constexpr NODE_FIELD  kControllerFields[] = { FIELD_OF (CONTROLLER_DEVICE_PATH, ControllerNumber, FieldHex) };
constexpr NODE_FIELD  kBmcFields[] = {
  FIELD_OF (BMC_DEVICE_PATH, InterfaceType, FieldHex),
  FIELD_OF (BMC_DEVICE_PATH, BaseAddress, FieldHex),
};
// The HID has no field here because the fixed bytes of the row supply it.
constexpr NODE_FIELD  kAcpiUidFields[] = { FIELD_OF (ACPI_HID_DEVICE_PATH, UID, FieldHex) };
constexpr NODE_FIELD  kAcpiFields[]    = {
  FIELD_OF (ACPI_HID_DEVICE_PATH, HID, FieldEisaId),
  FIELD_OF (ACPI_HID_DEVICE_PATH, UID, FieldHex),
};
// The first _ADR value is a fixed field and further ones go into the list, so AcpiAdr(0x1,0x2)
// makes a node of 8 + 4 = 12 bytes.
constexpr NODE_FIELD  kAcpiAdrFields[] = {
  FIELD_OF (ACPI_ADR_DEVICE_PATH, ADR, FieldHex),
  FIELD_AFTER (ACPI_ADR_DEVICE_PATH, FieldHex32List),
};
// The position in this list is the bit number in DisplayFields: BIT2 in the Ata row picks the Lun,
// so moving an entry changes what the display form shows.
constexpr NODE_FIELD  kAtaFields[] = {
  FIELD_OF (ATAPI_DEVICE_PATH, PrimarySecondary, FieldEnum, kAtaControllerNames),
  FIELD_OF (ATAPI_DEVICE_PATH, SlaveMaster, FieldEnum, kAtaDriveNames),
  FIELD_OF (ATAPI_DEVICE_PATH, Lun, FieldHex),
};
constexpr NODE_FIELD  kScsiFields[] = {
  FIELD_OF (SCSI_DEVICE_PATH, Pun, FieldHex),
  FIELD_OF (SCSI_DEVICE_PATH, Lun, FieldHex),
};
constexpr NODE_FIELD  kFibreFields[] = {
  FIELD_OF (FIBRECHANNEL_DEVICE_PATH, WWN, FieldHex),
  FIELD_OF (FIBRECHANNEL_DEVICE_PATH, Lun, FieldHex),
};
constexpr NODE_FIELD  kUsbFields[] = {
  FIELD_OF (USB_DEVICE_PATH, ParentPortNumber, FieldHex),
  FIELD_OF (USB_DEVICE_PATH, InterfaceNumber, FieldHex),
};
constexpr NODE_FIELD  kI2oFields[]         = { FIELD_OF (I2O_DEVICE_PATH, Tid, FieldHex) };
constexpr NODE_FIELD  kFlowControlFields[] = {
  FIELD_OF (UART_FLOW_CONTROL_DEVICE_PATH, FlowControlMap, FieldEnum, kFlowControlNames),
};
// IsShortMac looks at the byte right after the address, which is IfType in this record. With
// IfType 1 and 26 zero bytes at the end, the address prints as 12 digits.
constexpr NODE_FIELD  kMacFields[] = {
  FIELD_OF (MAC_ADDR_DEVICE_PATH, MacAddress, FieldMac),
  FIELD_OF (MAC_ADDR_DEVICE_PATH, IfType, FieldHex),
};
// This is text order, not record order. The remote address has to stay first, because BIT0 in the
// row keeps that field alone for the display form.
constexpr NODE_FIELD  kIpv4Fields[] = {
  FIELD_OF (IPv4_DEVICE_PATH, RemoteIpAddress, FieldIpv4),
  FIELD_OF (IPv4_DEVICE_PATH, Protocol, FieldEnum, kIpProtocolNames),
  FIELD_OF (IPv4_DEVICE_PATH, StaticIpAddress, FieldEnum, kIpv4TypeNames),
  FIELD_OF (IPv4_DEVICE_PATH, LocalIpAddress, FieldIpv4),
  FIELD_OF (IPv4_DEVICE_PATH, GatewayIpAddress, FieldIpv4),
  FIELD_OF (IPv4_DEVICE_PATH, SubnetMask, FieldIpv4),
};
// Field 0 is the one shown by the display form, as in the IPv4 list. The prefix length prints in
// decimal.
constexpr NODE_FIELD  kIpv6Fields[] = {
  FIELD_OF (IPv6_DEVICE_PATH, RemoteIpAddress, FieldIpv6),
  FIELD_OF (IPv6_DEVICE_PATH, Protocol, FieldEnum, kIpProtocolNames),
  FIELD_OF (IPv6_DEVICE_PATH, IpAddressOrigin, FieldEnum, kIpv6OriginNames),
  FIELD_OF (IPv6_DEVICE_PATH, LocalIpAddress, FieldIpv6),
  FIELD_OF (IPv6_DEVICE_PATH, PrefixLength, FieldDecimal),
  FIELD_OF (IPv6_DEVICE_PATH, GatewayIpAddress, FieldIpv6),
};
// A baud rate or data bit count of 0 prints as DEFAULT, so a node with all four values zero reads
// Uart(DEFAULT,DEFAULT,D,D).
constexpr NODE_FIELD  kUartFields[] = {
  FIELD_OF (UART_DEVICE_PATH, BaudRate, FieldDecimalOrDefault),
  FIELD_OF (UART_DEVICE_PATH, DataBits, FieldDecimalOrDefault),
  FIELD_OF (UART_DEVICE_PATH, Parity, FieldEnum, kParityNames),
  FIELD_OF (UART_DEVICE_PATH, StopBits, FieldEnum, kStopBitsNames),
};
constexpr NODE_FIELD  kUsbClassFields[] = {
  FIELD_OF (USB_CLASS_DEVICE_PATH, VendorId, FieldHex),
  FIELD_OF (USB_CLASS_DEVICE_PATH, ProductId, FieldHex),
  FIELD_OF (USB_CLASS_DEVICE_PATH, DeviceClass, FieldHex),
  FIELD_OF (USB_CLASS_DEVICE_PATH, DeviceSubClass, FieldHex),
  FIELD_OF (USB_CLASS_DEVICE_PATH, DeviceProtocol, FieldHex),
};
constexpr NODE_FIELD  kUsbShortcutFields[] = {
  FIELD_OF (USB_CLASS_DEVICE_PATH, VendorId, FieldHex),
  FIELD_OF (USB_CLASS_DEVICE_PATH, ProductId, FieldHex),
  FIELD_OF (USB_CLASS_DEVICE_PATH, DeviceSubClass, FieldHex),
  FIELD_OF (USB_CLASS_DEVICE_PATH, DeviceProtocol, FieldHex),
};
// For shortcuts whose fixed bytes cover class and subclass; a subclass field here would let the
// text name a value that those bytes already settle.
constexpr NODE_FIELD  kUsbSubClassShortcutFields[] = {
  FIELD_OF (USB_CLASS_DEVICE_PATH, VendorId, FieldHex),
  FIELD_OF (USB_CLASS_DEVICE_PATH, ProductId, FieldHex),
  FIELD_OF (USB_CLASS_DEVICE_PATH, DeviceProtocol, FieldHex),
};
constexpr NODE_FIELD  kUnitFields[] = { FIELD_OF (DEVICE_LOGICAL_UNIT_DEVICE_PATH, Lun, FieldHex) };
constexpr NODE_FIELD  kSataFields[] = {
  FIELD_OF (SATA_DEVICE_PATH, HBAPortNumber, FieldHex),
  FIELD_OF (SATA_DEVICE_PATH, PortMultiplierPortNumber, FieldHex),
  FIELD_OF (SATA_DEVICE_PATH, Lun, FieldHex),
};
constexpr NODE_FIELD  kVlanFields[] = { FIELD_OF (VLAN_DEVICE_PATH, VlanId, FieldDecimal) };
constexpr NODE_FIELD  kNvmeFields[] = {
  FIELD_OF (NVME_NAMESPACE_DEVICE_PATH, NamespaceId, FieldHex),
  FIELD_OF (NVME_NAMESPACE_DEVICE_PATH, NamespaceUuid, FieldEui64),
};
// Covers everything after the 4-byte header. The content may be empty: a node of just the header
// prints as Uri().
constexpr NODE_FIELD  kUriFields[] = { FIELD_AFTER (URI_DEVICE_PATH, FieldAscii) };
constexpr NODE_FIELD  kUfsFields[] = {
  FIELD_OF (UFS_DEVICE_PATH, Pun, FieldHex),
  FIELD_OF (UFS_DEVICE_PATH, Lun, FieldHex),
};
constexpr NODE_FIELD  kSdFields[]    = { FIELD_OF (SD_DEVICE_PATH, SlotNumber, FieldHex) };
constexpr NODE_FIELD  kEmmcFields[]  = { FIELD_OF (EMMC_DEVICE_PATH, SlotNumber, FieldHex) };
constexpr NODE_FIELD  kCdromFields[] = {
  FIELD_OF (CDROM_DEVICE_PATH, BootEntry, FieldHex),
  FIELD_OF (CDROM_DEVICE_PATH, PartitionStart, FieldHex),
  FIELD_OF (CDROM_DEVICE_PATH, PartitionSize, FieldHex),
};
constexpr NODE_FIELD  kMediaProtocolFields[] = { FIELD_OF (MEDIA_PROTOCOL_DEVICE_PATH, Protocol, FieldGuid) };
constexpr NODE_FIELD  kFvFileFields[]        = { FIELD_OF (MEDIA_FW_VOL_FILEPATH_DEVICE_PATH, FvFileName, FieldGuid) };
constexpr NODE_FIELD  kFvFields[]            = { FIELD_OF (MEDIA_FW_VOL_DEVICE_PATH, FvName, FieldGuid) };
// The reserved bytes are not listed; the Offset row demands that they are zero.
constexpr NODE_FIELD  kOffsetFields[]        = {
  FIELD_OF (MEDIA_RELATIVE_OFFSET_RANGE_DEVICE_PATH, StartingOffset, FieldHex),
  FIELD_OF (MEDIA_RELATIVE_OFFSET_RANGE_DEVICE_PATH, EndingOffset, FieldHex),
};

//
// The generic forms: Path(Type,SubType,Data) for any node, and the forms
// of one type that name only the subtype.
//
constexpr NODE_FIELD  kPathFields[] = {
  FIELD_OF (EFI_DEVICE_PATH_PROTOCOL, Type, FieldDecimal),
  FIELD_OF (EFI_DEVICE_PATH_PROTOCOL, SubType, FieldDecimal),
  FIELD_AFTER (EFI_DEVICE_PATH_PROTOCOL, FieldHexData),
};
// The type has no field, since the row of the keyword carries it. The data starts at 4, after the
// two length bytes of the header, which have no text in either list.
constexpr NODE_FIELD  kTypedPathFields[] = {
  FIELD_OF (EFI_DEVICE_PATH_PROTOCOL, SubType, FieldDecimal),
  FIELD_AFTER (EFI_DEVICE_PATH_PROTOCOL, FieldHexData),
};

//
// An _ADR list prints whole 32-bit values only, and a URI only content
// that survives the text syntax.
//
bool
SelectsAdrList (
  NODE_VIEW  Node
  )
{
  // The record takes 8 bytes, so a length of 16 leaves 8, two more values, and passes; a length of
  // 18 leaves 2 odd bytes and sends the node to a later row. The subtraction is unsigned, so a
  // length below the record size would wrap: MinLength has to rule that out.
  return ((Node.Length - sizeof (ACPI_ADR_DEVICE_PATH)) % sizeof (UINT32)) == 0;
}

bool
SelectsUri (
  NODE_VIEW  Node
  )
{
  // Builds the same characters that PrintField appends for FieldAscii, so the check below judges
  // the text that would be printed.
  std::u16string  Content;

  for (size_t Offset = sizeof (URI_DEVICE_PATH); Offset < Node.Length; Offset++) {
    Content += (CHAR16)Node.Bytes[Offset];
  }

  // Commas may stand in a URI, but a NUL or an unbalanced parenthesis makes the node fall through
  // to Path.
  return StaysOneArgument (Content, true);
}

/// A form told by its fields alone.
constexpr NODE_TEXT_FORM
FieldForm (
  const CHAR16                 *Keyword,
  UINT8                        Type,
  UINT8                        SubType,
  UINT16                       MinLength,
  std::span<const NODE_FIELD>  Fields,
  UINT8                        DisplayFields = 0,
  NODE_SELECTOR                Selects       = nullptr
  )
{
  return NODE_TEXT_FORM {
           Keyword, Type, SubType, 0, MinLength, 0, {}, Fields, DisplayFields, Selects, nullptr, nullptr
  };
}

/// A form whose node carries fixed bytes at FixedOffset.
constexpr NODE_TEXT_FORM
FixedForm (
  const CHAR16                 *Keyword,
  UINT8                        Type,
  UINT8                        SubType,
  UINT16                       MinLength,
  UINT8                        FixedOffset,
  std::span<const UINT8>       FixedBytes,
  std::span<const NODE_FIELD>  Fields,
  UINT8                        Flags         = 0,
  UINT8                        DisplayFields = 0
  )
{
  // The row holds only views of FixedBytes and Fields, so the arrays behind them must live as long
  // as the table, like the static ones above.
  return NODE_TEXT_FORM {
           Keyword, Type, SubType, Flags, MinLength, FixedOffset, FixedBytes, Fields, DisplayFields, nullptr, nullptr,
           nullptr
  };
}

/// A form with a printer and a parser of its own.
constexpr NODE_TEXT_FORM
CustomForm (
  const CHAR16   *Keyword,
  UINT8          Type,
  UINT8          SubType,
  UINT16         MinLength,
  NODE_SELECTOR  Selects,
  NODE_PRINTER   Print,
  NODE_PARSER    Parse,
  UINT8          Flags = 0
  )
{
  // Without fields, FormMaxLength gives just MinLength, so a printer that handles longer nodes
  // needs FormAnyLength. HD goes without it and prints only nodes of exactly its record size.
  return NODE_TEXT_FORM {
           Keyword, Type, SubType, Flags, MinLength, 0, {}, {}, 0, Selects, Print, Parse
  };
}

/// An ACPI node named by its HID, with the UID as its one field.
constexpr NODE_TEXT_FORM
AcpiHidForm (
  const CHAR16            *Keyword,
  std::span<const UINT8>  Hid
  )
{
  // The layout is 4 bytes of header, 4 of HID and 4 of UID. A node longer than these 12 bytes fits
  // neither this row nor Acpi and ends up as Path.
  return FixedForm (Keyword, ACPI_DEVICE_PATH, ACPI_DP, sizeof (ACPI_HID_DEVICE_PATH), kHidOffset, Hid, kAcpiUidFields);
}

/// A vendor-defined messaging node named by its GUID alone.
constexpr NODE_TEXT_FORM
VendorGuidForm (
  const CHAR16                 *Keyword,
  std::span<const UINT8>       Guid,
  UINT16                       MinLength = sizeof (VENDOR_DEVICE_PATH),
  std::span<const NODE_FIELD>  Fields    = {}
  )
{
  // With no fields the longest node is MinLength, by default 20 bytes, so a node with the same
  // GUID and data after it goes on to VenMsg, which shows that data.
  return FixedForm (Keyword, MESSAGING_DEVICE_PATH, MSG_VENDOR_DP, MinLength, kVendorGuidOffset, Guid, Fields);
}

// Builds a short form of UsbClass. The size of Class picks the field list: one byte fixes the
// class and leaves the subclass in the text, two bytes fix both, so { 0xFE, 0x01 } leaves vendor,
// product and protocol.
constexpr NODE_TEXT_FORM
UsbClassShortcut (
  const CHAR16            *Keyword,
  std::span<const UINT8>  Class
  )
{
  // Both arms become spans by name, because the plain arrays would decay to pointers and lose
  // their sizes.
  return FixedForm (
           Keyword, MESSAGING_DEVICE_PATH, MSG_USB_CLASS_DP, sizeof (USB_CLASS_DEVICE_PATH), kUsbClassOffset, Class,
           (Class.size () == 1) ? std::span<const NODE_FIELD> (kUsbShortcutFields)
                                : std::span<const NODE_FIELD> (kUsbSubClassShortcutFields),
           FormShortcut);
}

// A row that only parsing uses; the node prints later with the row of its own kind or as Path. The
// SubType 0 is no real subtype, as the first argument supplies it: Msg(11,0102) gives type 3,
// subtype 11 and two data bytes, 6 bytes in all.
constexpr NODE_TEXT_FORM
TypedPathForm (
  const CHAR16  *Keyword,
  UINT8         Type
  )
{
  return NODE_TEXT_FORM {
           Keyword, Type, 0, FormParseOnly, sizeof (EFI_DEVICE_PATH_PROTOCOL), 0, {}, kTypedPathFields, 0,
           nullptr, nullptr, nullptr
  };
}

constexpr UINT8  Hardware  = HARDWARE_DEVICE_PATH;
constexpr UINT8  Acpi      = ACPI_DEVICE_PATH;
constexpr UINT8  Messaging = MESSAGING_DEVICE_PATH;
constexpr UINT8  Media     = MEDIA_DEVICE_PATH;

// Rows with fixed bytes stand before the open row of the same kind: PciRoot before Acpi, the
// vendor GUIDs before VenMsg, the USB shortcuts before UsbClass. The other way round, the open row
// would take their nodes. Path must stay last, since it fits every node and would hide what
// follows. AcpiExp and AcpiEx need 3 bytes beyond the record, one terminator for each of the three
// strings after it. A new keyword has to be unique, as FormOfKeyword returns the first match.
constexpr NODE_TEXT_FORM  kForms[] = {
  FieldForm (u"Pci", Hardware, HW_PCI_DP, sizeof (PCI_DEVICE_PATH), kPciFields),
  FieldForm (u"PcCard", Hardware, HW_PCCARD_DP, sizeof (PCCARD_DEVICE_PATH), kPcCardFields),
  FieldForm (u"MemoryMapped", Hardware, HW_MEMMAP_DP, sizeof (MEMMAP_DEVICE_PATH), kMemoryMappedFields),
  FieldForm (u"VenHw", Hardware, HW_VENDOR_DP, sizeof (VENDOR_DEVICE_PATH), kVendorFields),
  FieldForm (u"Ctrl", Hardware, HW_CONTROLLER_DP, sizeof (CONTROLLER_DEVICE_PATH), kControllerFields),
  FieldForm (u"BMC", Hardware, HW_BMC_DP, sizeof (BMC_DEVICE_PATH), kBmcFields),

  AcpiHidForm (u"PciRoot", kPciRootHid),
  AcpiHidForm (u"PcieRoot", kPcieRootHid),
  AcpiHidForm (u"Floppy", kFloppyHid),
  AcpiHidForm (u"Keyboard", kKeyboardHid),
  AcpiHidForm (u"Serial", kSerialHid),
  AcpiHidForm (u"ParallelPort", kParallelPortHid),
  FieldForm (u"Acpi", Acpi, ACPI_DP, sizeof (ACPI_HID_DEVICE_PATH), kAcpiFields),
  CustomForm (u"AcpiExp", Acpi, ACPI_EXTENDED_DP, sizeof (ACPI_EXTENDED_HID_DEVICE_PATH) + 3, SelectsAcpiExpanded,
    PrintAcpiExpanded, ParseAcpiExpanded, FormAnyLength),
  CustomForm (u"AcpiEx", Acpi, ACPI_EXTENDED_DP, sizeof (ACPI_EXTENDED_HID_DEVICE_PATH) + 3, SelectsAcpiEx, PrintAcpiEx,
    ParseAcpiEx, FormAnyLength),
  FieldForm (u"AcpiAdr", Acpi, ACPI_ADR_DP, sizeof (ACPI_ADR_DEVICE_PATH), kAcpiAdrFields, 0, SelectsAdrList),

  FieldForm (u"Ata", Messaging, MSG_ATAPI_DP, sizeof (ATAPI_DEVICE_PATH), kAtaFields, BIT2),
  FieldForm (u"Scsi", Messaging, MSG_SCSI_DP, sizeof (SCSI_DEVICE_PATH), kScsiFields),
  FixedForm (u"Fibre", Messaging, MSG_FIBRECHANNEL_DP, sizeof (FIBRECHANNEL_DEVICE_PATH),
    OFFSET_OF (FIBRECHANNEL_DEVICE_PATH, Reserved), kZeroBytes, kFibreFields),
  FieldForm (u"USB", Messaging, MSG_USB_DP, sizeof (USB_DEVICE_PATH), kUsbFields),
  FieldForm (u"I2O", Messaging, MSG_I2O_DP, sizeof (I2O_DEVICE_PATH), kI2oFields),
  VendorGuidForm (u"VenPcAnsi", kPcAnsiGuid),
  VendorGuidForm (u"VenVt100", kVt100Guid),
  VendorGuidForm (u"VenVt100Plus", kVt100PlusGuid),
  VendorGuidForm (u"VenUtf8", kVtUtf8Guid),
  VendorGuidForm (u"UartFlowCtrl", kUartFlowGuid, sizeof (UART_FLOW_CONTROL_DEVICE_PATH), kFlowControlFields),
  FieldForm (u"VenMsg", Messaging, MSG_VENDOR_DP, sizeof (VENDOR_DEVICE_PATH), kVendorFields),
  FieldForm (u"MAC", Messaging, MSG_MAC_ADDR_DP, sizeof (MAC_ADDR_DEVICE_PATH), kMacFields),
  FixedForm (u"IPv4", Messaging, MSG_IPv4_DP, sizeof (IPv4_DEVICE_PATH), OFFSET_OF (IPv4_DEVICE_PATH, LocalPort),
    kZeroBytes, kIpv4Fields, 0, BIT0),
  FixedForm (u"IPv6", Messaging, MSG_IPv6_DP, sizeof (IPv6_DEVICE_PATH), OFFSET_OF (IPv6_DEVICE_PATH, LocalPort),
    kZeroBytes, kIpv6Fields, 0, BIT0),
  FixedForm (u"Uart", Messaging, MSG_UART_DP, sizeof (UART_DEVICE_PATH), OFFSET_OF (UART_DEVICE_PATH, Reserved),
    kZeroBytes, kUartFields),
  UsbClassShortcut (u"UsbAudio", kUsbAudio),
  UsbClassShortcut (u"UsbCDCControl", kUsbCdcControl),
  UsbClassShortcut (u"UsbHID", kUsbHid),
  UsbClassShortcut (u"UsbImage", kUsbImage),
  UsbClassShortcut (u"UsbPrinter", kUsbPrinter),
  UsbClassShortcut (u"UsbMassStorage", kUsbMassStorage),
  UsbClassShortcut (u"UsbHub", kUsbHub),
  UsbClassShortcut (u"UsbCDCData", kUsbCdcData),
  UsbClassShortcut (u"UsbSmartCard", kUsbSmartCard),
  UsbClassShortcut (u"UsbVideo", kUsbVideo),
  UsbClassShortcut (u"UsbDiagnostic", kUsbDiagnostic),
  UsbClassShortcut (u"UsbWireless", kUsbWireless),
  UsbClassShortcut (u"UsbDeviceFirmwareUpdate", kUsbFirmwareUpdate),
  UsbClassShortcut (u"UsbIrdaBridge", kUsbIrdaBridge),
  UsbClassShortcut (u"UsbTestAndMeasurement", kUsbTestMeasurement),
  FieldForm (u"UsbClass", Messaging, MSG_USB_CLASS_DP, sizeof (USB_CLASS_DEVICE_PATH), kUsbClassFields),
  FieldForm (u"Unit", Messaging, MSG_DEVICE_LOGICAL_UNIT_DP, sizeof (DEVICE_LOGICAL_UNIT_DEVICE_PATH), kUnitFields),
  FieldForm (u"Sata", Messaging, MSG_SATA_DP, sizeof (SATA_DEVICE_PATH), kSataFields),
  FieldForm (u"Vlan", Messaging, MSG_VLAN_DP, sizeof (VLAN_DEVICE_PATH), kVlanFields),
  FieldForm (u"NVMe", Messaging, MSG_NVME_NAMESPACE_DP, sizeof (NVME_NAMESPACE_DEVICE_PATH), kNvmeFields),
  FieldForm (u"Uri", Messaging, MSG_URI_DP, sizeof (URI_DEVICE_PATH), kUriFields, 0, SelectsUri),
  FieldForm (u"UFS", Messaging, MSG_UFS_DP, sizeof (UFS_DEVICE_PATH), kUfsFields),
  FieldForm (u"SD", Messaging, MSG_SD_DP, sizeof (SD_DEVICE_PATH), kSdFields),
  FieldForm (u"eMMC", Messaging, MSG_EMMC_DP, sizeof (EMMC_DEVICE_PATH), kEmmcFields),

  CustomForm (u"HD", Media, MEDIA_HARDDRIVE_DP, sizeof (HARDDRIVE_DEVICE_PATH), SelectsHardDrive, PrintHardDrive,
    ParseHardDrive),
  FieldForm (u"CDROM", Media, MEDIA_CDROM_DP, sizeof (CDROM_DEVICE_PATH), kCdromFields, BIT0),
  FieldForm (u"VenMedia", Media, MEDIA_VENDOR_DP, sizeof (VENDOR_DEVICE_PATH), kVendorFields),
  CustomForm (nullptr, Media, MEDIA_FILEPATH_DP, SIZE_OF_FILEPATH_DEVICE_PATH, SelectsFileName, PrintFilePath,
    ParseFilePath, FormNoKeyword | FormAnyLength),
  FieldForm (u"Media", Media, MEDIA_PROTOCOL_DP, sizeof (MEDIA_PROTOCOL_DEVICE_PATH), kMediaProtocolFields),
  FieldForm (u"FvFile", Media, MEDIA_PIWG_FW_FILE_DP, sizeof (MEDIA_FW_VOL_FILEPATH_DEVICE_PATH), kFvFileFields),
  FieldForm (u"Fv", Media, MEDIA_PIWG_FW_VOL_DP, sizeof (MEDIA_FW_VOL_DEVICE_PATH), kFvFields),
  FixedForm (u"Offset", Media, MEDIA_RELATIVE_OFFSET_RANGE_DP, sizeof (MEDIA_RELATIVE_OFFSET_RANGE_DEVICE_PATH),
    OFFSET_OF (MEDIA_RELATIVE_OFFSET_RANGE_DEVICE_PATH, Reserved), kZeroBytes, kOffsetFields),

  TypedPathForm (u"HardwarePath", HARDWARE_DEVICE_PATH),
  TypedPathForm (u"AcpiPath", ACPI_DEVICE_PATH),
  TypedPathForm (u"Msg", MESSAGING_DEVICE_PATH),
  TypedPathForm (u"MediaPath", MEDIA_DEVICE_PATH),
  TypedPathForm (u"BbsPath", BBS_DEVICE_PATH),
  NODE_TEXT_FORM {
    u"Path", 0, 0, FormAnyNode, sizeof (EFI_DEVICE_PATH_PROTOCOL), 0, {}, kPathFields, 0, nullptr, nullptr, nullptr
  },
};

} // namespace

// The span refers to static storage, so it and the pointers that FormOfKeyword takes from it stay
// valid for the whole run.
std::span<const NODE_TEXT_FORM>
NodeTextForms ()
{
  return kForms;
}

const NODE_TEXT_FORM *
FormOfKeyword (
  std::u16string_view  Keyword
  )
{
  for (const NODE_TEXT_FORM &Form : NodeTextForms ()) {
    // The file path row has no keyword, and comparing text with a null pointer would be undefined,
    // so the null test comes first.
    if ((Form.Keyword != nullptr) && (Keyword == Form.Keyword)) {
      return &Form;
    }
  }

  return nullptr;
}

// Takes the larger of MinLength and the furthest end of a field. For VenHw the GUID ends at 4 + 16
// = 20 and the data field, with Size 0, adds 20 + 0, so the result is 20: just where ParseField
// expects the data to begin.
size_t
FormLayoutSize (
  const NODE_TEXT_FORM  &Form
  )
{
  size_t  Size = Form.MinLength;

  for (const NODE_FIELD &Field : Form.Fields) {
    Size = std::max<size_t>(Size, Field.Offset + Field.Size);
  }

  return Size;
}

size_t
FormMaxLength (
  const NODE_TEXT_FORM  &Form
  )
{
  // MAX_UINT16 is the most that the 16-bit length in a node header can hold.
  if ((Form.Flags & FormAnyLength) != 0) {
    return MAX_UINT16;
  }

  // Size 0 marks a remaining-bytes field. Only the last entry is tested, so such a field has to
  // end its list; the empty test comes first because back () on an empty span is undefined.
  if (!Form.Fields.empty () && (Form.Fields.back ().Size == 0)) {
    return MAX_UINT16;
  }

  // For Pci this is 4 + 1 + 1 = 6, so a node of 7 bytes prints as Path, which keeps the extra
  // byte.
  return FormLayoutSize (Form);
}

} // namespace Kov::Host::DevicePathInternal
