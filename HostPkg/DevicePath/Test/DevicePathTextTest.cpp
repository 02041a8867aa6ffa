/** @file
  Unit tests of the device path to text and text to device path
  protocols, called through their tables.
**/

#include "DevicePathTestSupport.h"

namespace Kov::Host::Test {
namespace {

// The same GUID as text and as the bytes a node holds, where the first three fields are stored low
// byte first: 12345678-9ABC-DEF0 is 78 56 34 12 BC 9A F0 DE. Both must stand above kNodeCases,
// which is built from them at run time, in order of definition.
const std::u16string  kGuid (kTestGuidText);
const BYTES           kGuidBytes = GuidBytes (kTestGuid);

//
// One node each: its bytes, its text, and its display-only text where that
// differs.  Parsing the text gives the bytes back.
//
struct NODE_CASE {
  const char        *Name;
  // The whole node with its 4-byte header but without an end node after it; PathOf adds one where
  // a test needs a path.
  BYTES             Bytes;
  std::u16string    Text;
  // Empty means the same as Text, so a row cannot ask for an empty display-only text.
  std::u16string    DisplayText = {};
};

const NODE_CASE  kNodeCases[] = {
  { "Pci",           Node (1, 1, Hex ("02 1F")),                               u"Pci(0x1F,0x2)" },
  { "PcCard",        Node (1, 2, Hex ("03")),                                  u"PcCard(0x3)" },
  { "MemoryMapped",  Node (1, 3, Hex ("0B000000 0000900000000000 FFFF0F0100000000")),
    u"MemoryMapped(0xB,0x900000,0x10FFFFF)" },
  { "VenHw",         Node (1, 4, kGuidBytes),                                  u"VenHw(" + kGuid + u")" },
  { "VenHw data",    Node (1, 4, kGuidBytes + Hex ("01 AB")),                  u"VenHw(" + kGuid + u",01AB)" },
  { "Ctrl",          Node (1, 5, Hex ("01000000")),                            u"Ctrl(0x1)" },
  { "BMC",           Node (1, 6, Hex ("01 0010000000000000")),                 u"BMC(0x1,0x1000)" },
  { "PciRoot",       Node (2, 1, Hex ("D041030A 00000000")),                   u"PciRoot(0x0)" },
  { "PcieRoot",      Node (2, 1, Hex ("D041080A 01000000")),                   u"PcieRoot(0x1)" },
  { "Floppy",        Node (2, 1, Hex ("D0410406 00000000")),                   u"Floppy(0x0)" },
  { "Keyboard",      Node (2, 1, Hex ("D0410103 00000000")),                   u"Keyboard(0x0)" },
  { "Serial",        Node (2, 1, Hex ("D0410105 01000000")),                   u"Serial(0x1)" },
  { "ParallelPort",  Node (2, 1, Hex ("D0410104 00000000")),                   u"ParallelPort(0x0)" },
  { "Acpi EISA",     Node (2, 1, Hex ("D041030C 05000000")),                   u"Acpi(PNP0C03,0x5)" },
  { "Acpi number",   Node (2, 1, Hex ("FFFFFFFF 00000000")),                   u"Acpi(0xFFFFFFFF,0x0)" },
  { "AcpiEx",        Node (2, 2, Hex ("D041030A 01000000 D041030A") + Ascii ("ABC") + Hex ("00") +
                                 Ascii ("U1") + Hex ("00 00")),
    u"AcpiEx(PNP0A03,PNP0A03,0x1,ABC,,U1)", u"AcpiEx(ABC,PNP0A03,U1)" },
  { "AcpiEx numbers", Node (2, 2, Hex ("D041030A 02000000 00000000 00 00 00")),
    u"AcpiEx(PNP0A03,0x0,0x2,,,)", u"AcpiEx(PNP0A03,0x0,0x2)" },
  { "AcpiExp",       Node (2, 2, Hex ("D041080A 00000000 D041030A 00") + Ascii ("Root") + Hex ("00 00")),
    u"AcpiExp(PNP0A08,PNP0A03,Root)" },
  { "AcpiAdr",       Node (2, 3, Hex ("00010080")),                            u"AcpiAdr(0x80000100)" },
  { "AcpiAdr list",  Node (2, 3, Hex ("00010080 01020000")),                   u"AcpiAdr(0x80000100,0x201)" },
  { "Ata",           Node (3, 1, Hex ("01 00 0000")),                          u"Ata(Secondary,Master,0x0)", u"Ata(0x0)" },
  { "Ata numbers",   Node (3, 1, Hex ("02 01 0300")),                          u"Ata(0x2,Slave,0x3)", u"Ata(0x3)" },
  { "Scsi",          Node (3, 2, Hex ("0100 0200")),                           u"Scsi(0x1,0x2)" },
  { "Fibre",         Node (3, 3, Hex ("00000000 8877665544332211 0100000000000000")),
    u"Fibre(0x1122334455667788,0x1)" },
  { "USB",           Node (3, 5, Hex ("01 00")),                               u"USB(0x1,0x0)" },
  { "I2O",           Node (3, 6, Hex ("05000000")),                            u"I2O(0x5)" },
  { "VenPcAnsi",     Node (3, 10, GuidBytes (gEfiPcAnsiGuid)),                 u"VenPcAnsi()" },
  { "VenVt100",      Node (3, 10, GuidBytes (gEfiVT100Guid)),                  u"VenVt100()" },
  { "VenVt100Plus",  Node (3, 10, GuidBytes (gEfiVT100PlusGuid)),              u"VenVt100Plus()" },
  { "VenUtf8",       Node (3, 10, GuidBytes (gEfiVTUTF8Guid)),                 u"VenUtf8()" },
  { "UartFlowCtrl",  Node (3, 10, GuidBytes (gEfiUartDevicePathGuid) + Hex ("02000000")), u"UartFlowCtrl(XonXoff)" },
  { "UartFlowCtrl number", Node (3, 10, GuidBytes (gEfiUartDevicePathGuid) + Hex ("07000000")),
    u"UartFlowCtrl(0x7)" },
  { "VenMsg",        Node (3, 10, kGuidBytes + Hex ("AABB")),                  u"VenMsg(" + kGuid + u",AABB)" },
  { "VenMsg SAS",    Node (3, 10, GuidBytes (gEfiSasDevicePathGuid) + Hex ("00")),
    u"VenMsg(D487DDB4-008B-11D9-AFDC-001083FFCA4D,00)" },
  { "MAC",           Node (3, 11, Hex ("525400123456") + BYTES (26, 0) + Hex ("01")), u"MAC(525400123456,0x1)" },
  { "MAC long",      Node (3, 11, BYTES (31, 0) + Hex ("FF 06")),
    u"MAC(00000000000000000000000000000000000000000000000000000000000000FF,0x6)" },
  { "MAC Ethernet with more bytes", Node (3, 11, Hex ("525400123456 01") + BYTES (25, 0) + Hex ("01")),
    u"MAC(5254001234560100000000000000000000000000000000000000000000000000,0x1)" },
  { "IPv4",          Node (3, 12, Hex ("C0A80002 C0A80001 0000 0000 0600 01 C0A800FE FFFFFF00")),
    u"IPv4(192.168.0.1,TCP,Static,192.168.0.2,192.168.0.254,255.255.255.0)", u"IPv4(192.168.0.1)" },
  { "IPv6",          Node (3, 13, Hex ("FE800000000000000000000000000001 20010DB8000000000000000000000002"
                                       "0000 0000 1100 01 40 00000000000000000000000000000000")),
    u"IPv6(2001:0DB8:0000:0000:0000:0000:0000:0002,UDP,StatelessAutoConfigure,"
    u"FE80:0000:0000:0000:0000:0000:0000:0001,64,0000:0000:0000:0000:0000:0000:0000:0000)",
    u"IPv6(2001:0DB8:0000:0000:0000:0000:0000:0002)" },
  { "Uart",          Node (3, 14, Hex ("00000000 00C2010000000000 08 01 01")),  u"Uart(115200,8,N,1)" },
  { "Uart defaults", Node (3, 14, Hex ("00000000 0000000000000000 00 00 00")),  u"Uart(DEFAULT,DEFAULT,D,D)" },
  { "Uart others",   Node (3, 14, Hex ("00000000 8025000000000000 07 05 02")),  u"Uart(9600,7,S,1.5)" },
  { "UsbClass",      Node (3, 15, Hex ("3412 7856 FF 01 02")),                 u"UsbClass(0x1234,0x5678,0xFF,0x1,0x2)" },
  { "Unit",          Node (3, 17, Hex ("00")),                                 u"Unit(0x0)" },
  { "Sata",          Node (3, 18, Hex ("0000 FFFF 0000")),                     u"Sata(0x0,0xFFFF,0x0)" },
  { "Vlan",          Node (3, 20, Hex ("6400")),                               u"Vlan(100)" },
  { "NVMe",          Node (3, 23, Hex ("01000000 7766554433221100")),          u"NVMe(0x1,00-11-22-33-44-55-66-77)" },
  { "Uri",           Node (3, 24, Ascii ("http://host/boot.efi?a=1,b=2")),     u"Uri(http://host/boot.efi?a=1,b=2)" },
  { "Uri empty",     Node (3, 24),                                             u"Uri()" },
  { "UFS",           Node (3, 25, Hex ("00 01")),                              u"UFS(0x0,0x1)" },
  { "SD",            Node (3, 26, Hex ("01")),                                 u"SD(0x1)" },
  { "eMMC",          Node (3, 29, Hex ("00")),                                 u"eMMC(0x0)" },
  { "HD GPT",        Node (4, 1, Hex ("01000000 0008000000000000 0000100000000000") + kGuidBytes + Hex ("02 02")),
    u"HD(1,GPT," + kGuid + u",0x800,0x100000)", u"HD(1,GPT," + kGuid + u")" },
  { "HD MBR",        Node (4, 1, Hex ("02000000 3F00000000000000 0010000000000000 78563412") + BYTES (12, 0) +
                                 Hex ("01 01")),
    u"HD(2,MBR,0x12345678,0x3F,0x1000)", u"HD(2,MBR,0x12345678)" },
  { "HD unsigned",   Node (4, 1, Hex ("03000000 0100000000000000 0200000000000000") + BYTES (16, 0) + Hex ("00 00")),
    u"HD(3,0,0,0x1,0x2)", u"HD(3,0,0)" },
  { "CDROM",         Node (4, 2, Hex ("00000000 1000000000000000 2000000000000000")),
    u"CDROM(0x0,0x10,0x20)", u"CDROM(0x0)" },
  { "VenMedia",      Node (4, 3, kGuidBytes),                                  u"VenMedia(" + kGuid + u")" },
  { "File path",     Node (4, 4, Utf16 (u"\\EFI\\BOOT\\BOOTX64.EFI")),         u"\\EFI\\BOOT\\BOOTX64.EFI" },
  { "File name with parentheses", Node (4, 4, Utf16 (u"Setup(1).efi")),       u"Setup(1).efi" },
  { "File name like a node",      Node (4, 4, Utf16 (u"Unknown(1)")),         u"Unknown(1)" },
  { "Media",         Node (4, 5, kGuidBytes),                                  u"Media(" + kGuid + u")" },
  { "FvFile",        Node (4, 6, kGuidBytes),                                  u"FvFile(" + kGuid + u")" },
  { "Fv",            Node (4, 7, kGuidBytes),                                  u"Fv(" + kGuid + u")" },
  { "Offset",        Node (4, 8, Hex ("00000000 1000000000000000 FF01000000000000")), u"Offset(0x10,0x1FF)" },
  { "BBS",           Node (5, 1, Hex ("0100 0200 4100")),                      u"Path(5,1,010002004100)" },
  { "unknown subtype", Node (1, 0x99, Hex ("AB")),                             u"Path(1,153,AB)" },
  { "no data",       Node (3, 0x7E),                                           u"Path(3,126)" },
  { "short Pci",     Node (1, 1, Hex ("02")),                                  u"Path(1,1,02)" },
  { "short vendor",  Node (3, 10, Hex ("0102")),                               u"Path(3,10,0102)" },
  { "long Pci",      Node (1, 1, Hex ("02 1F 00")),                            u"Path(1,1,021F00)" },
  { "VenPcAnsi with data", Node (3, 10, GuidBytes (gEfiPcAnsiGuid) + Hex ("01")),
    u"VenMsg(E0C14753-F9BE-11D2-9A0C-0090273FC14D,01)" },
};

// Wraps the calls through the tables so that each result is copied, checked to be pool memory and
// freed, and null becomes std::nullopt. Results can then be compared with == against expected
// values, where a null result is simply unequal.
class DevicePathTextTest : public DevicePathTest {
protected:
  std::optional<std::u16string>
  NodeText (
    const BYTES  &Bytes,
    BOOLEAN      DisplayOnly,
    BOOLEAN      AllowShortcuts = FALSE
    )
  {
    // AsPath only points into Bytes, so the vector has to outlive the call; a temporary made in
    // the caller's argument list does, until the full expression ends.
    return TakeText (Services.ToText.ConvertDeviceNodeToText (AsPath (Bytes), DisplayOnly, AllowShortcuts));
  }

  std::optional<std::u16string>
  PathText (
    const BYTES  &Bytes,
    BOOLEAN      DisplayOnly    = FALSE,
    BOOLEAN      AllowShortcuts = FALSE
    )
  {
    // This walk has no size to go by, so Bytes needs an end node or a malformed node inside it, or
    // must be longer than kMaxDevicePathSize.
    return TakeText (Services.ToText.ConvertDevicePathToText (AsPath (Bytes), DisplayOnly, AllowShortcuts));
  }

  /// The node a text gives, without the end node that follows it.
  std::optional<BYTES>
  TextNode (
    const std::u16string  &Text
    )
  {
    EFI_DEVICE_PATH_PROTOCOL  *Node = Services.FromText.ConvertTextToDeviceNode (Text.c_str ());
    if (Node == nullptr) {
      return std::nullopt;
    }

    std::optional<BYTES>  Bytes = TakePath (Node);
    // TakePath measures up to and including the end node, so the result is the node plus 4 bytes.
    // For Pci(0x1F,0x2) that is 10 bytes, and 10 - 4 must equal the length field 06 00. A text
    // that gave two nodes would fail here, since the field covers the first one alone.
    EXPECT_EQ (Bytes->size () - 4, (size_t)(Bytes->at (2) | (Bytes->at (3) << 8)))
      << "the node is followed by an end node and nothing else";
    Bytes->resize (Bytes->size () - 4);
    return Bytes;
  }

  std::optional<BYTES>
  TextPath (
    const std::u16string  &Text
    )
  {
    return TakePath (Services.FromText.ConvertTextToDevicePath (Text.c_str ()));
  }
};

TEST_F (DevicePathTextTest, EachNodeKindToTextAndBack) {
  for (const NODE_CASE &Case : kNodeCases) {
    SCOPED_TRACE (Case.Name);
    std::u16string  Display = Case.DisplayText.empty () ? Case.Text : Case.DisplayText;
    // Both sides go through Printable so that a failure shows readable text, with null shown as
    // <null>. The path check below compares the exact code units.
    EXPECT_EQ (Printable (NodeText (Case.Bytes, FALSE).value_or (u"<null>")), Printable (Case.Text));
    EXPECT_EQ (Printable (NodeText (Case.Bytes, TRUE).value_or (u"<null>")), Printable (Display));
    // Only the full text is parsed back here, as the display-only one may drop fields: Ata(0x0) no
    // longer says Secondary.
    EXPECT_EQ (TextNode (Case.Text), Case.Bytes);
    EXPECT_EQ (PathText (PathOf ({ Case.Bytes })), Case.Text) << "a path of the node alone";
  }
}

TEST_F (DevicePathTextTest, ShortcutsOnlyWhenAllowed) {
  struct CASE {
    BYTES             Bytes;
    std::u16string    Shortcut;
  };
  // The class byte picks the keyword and is left out of the text: 34 12 78 56 03 01 02 gives
  // UsbHID with subclass 0x1 and protocol 0x2. For class 0xFE the subclass picks it too, so FE 01
  // 02 prints only the protocol. FE 07 has no shortcut of its own; its row checks that it stays
  // UsbClass with all five numbers even when shortcuts are allowed.
  const CASE  Cases[] = {
    { Node (3, 15, Hex ("3412 7856 03 01 02")), u"UsbHID(0x1234,0x5678,0x1,0x2)" },
    { Node (3, 15, Hex ("3412 7856 08 06 50")), u"UsbMassStorage(0x1234,0x5678,0x6,0x50)" },
    { Node (3, 15, Hex ("3412 7856 E0 01 01")), u"UsbWireless(0x1234,0x5678,0x1,0x1)" },
    { Node (3, 15, Hex ("3412 7856 FE 01 02")), u"UsbDeviceFirmwareUpdate(0x1234,0x5678,0x2)" },
    { Node (3, 15, Hex ("3412 7856 FE 03 00")), u"UsbTestAndMeasurement(0x1234,0x5678,0x0)" },
    { Node (3, 15, Hex ("3412 7856 FE 07 00")), u"UsbClass(0x1234,0x5678,0xFE,0x7,0x0)" },
  };
  for (const CASE &Case : Cases) {
    SCOPED_TRACE (Printable (Case.Shortcut));
    EXPECT_EQ (NodeText (Case.Bytes, FALSE, TRUE), Case.Shortcut);
    EXPECT_EQ (NodeText (Case.Bytes, TRUE, TRUE), Case.Shortcut);
    std::optional<std::u16string>  Plain = NodeText (Case.Bytes, FALSE, FALSE);
    // Stops the test on null, because the next lines dereference Plain.
    ASSERT_TRUE (Plain.has_value ());
    // rfind with position 0 can match only at the start, so this is a prefix test: 0 is a match
    // and npos a miss.
    EXPECT_EQ (Plain->rfind (u"UsbClass(", 0), 0u) << Printable (*Plain);
    // Parsing takes no flag: the shortcut and the UsbClass text must both give the same node,
    // whichever way it was printed.
    EXPECT_EQ (TextNode (Case.Shortcut), Case.Bytes);
    EXPECT_EQ (TextNode (*Plain), Case.Bytes);
  }
}

TEST_F (DevicePathTextTest, OtherTextsAccepted) {
  struct CASE {
    std::u16string    Text;
    BYTES             Bytes;
  };
  // Missing arguments leave zero bytes in their fields: HD with only a number, GPT and a GUID gets
  // 16 zero bytes for start and size, and a 5-byte MAC is filled up to 32 bytes, with an interface
  // type of 0. In fe80::1:2 the double colon fills five groups, 8 less the three written.
  // HardwarePath, AcpiPath, Msg, MediaPath and BbsPath set the types 1 to 5 by name, so their
  // first argument is the subtype.
  const CASE  Cases[] = {
    { u"Pci(31,2)",                  Node (1, 1, Hex ("02 1F")) },
    { u"Pci(0x1f,0X2)",              Node (1, 1, Hex ("02 1F")) },
    { u"Pci(0x1)",                   Node (1, 1, Hex ("00 01")) },  // arguments left out are 0
    { u"Pci()",                      Node (1, 1, Hex ("00 00")) },
    { u"Acpi(PNP0A03,0)",            Node (2, 1, Hex ("D041030A 00000000")) },
    { u"Acpi(pnp0a03,0x0)",          Node (2, 1, Hex ("D041030A 00000000")) },
    { u"Acpi(0x0A0341D0,0)",         Node (2, 1, Hex ("D041030A 00000000")) },
    { u"AcpiEx(PNP0A03)",            Node (2, 2, Hex ("D041030A 00000000 00000000 00 00 00")) },
    { u"AcpiAdr(1,2,3)",             Node (2, 3, Hex ("01000000 02000000 03000000")) },
    { u"Ata(0x3)",                   Node (3, 1, Hex ("00 00 0300")) },  // the display-only form
    { u"Ata(1,1,0)",                 Node (3, 1, Hex ("01 01 0000")) },
    { u"IPv4(10.0.0.1)",             Node (3, 12, Hex ("00000000 0A000001 0000 0000 0000 00 00000000 00000000")) },
    { u"IPv4(10.0.0.1,6,1)",         Node (3, 12, Hex ("00000000 0A000001 0000 0000 0600 01 00000000 00000000")) },
    { u"IPv6(::1)",                  Node (3, 13, BYTES (16, 0) + BYTES (15, 0) + Hex ("01") + BYTES (24, 0)) },
    { u"IPv6(fe80::1:2)",            Node (3, 13, BYTES (16, 0) + Hex ("FE80 0000 0000 0000 0000 0000 0001 0002") +
                                                  BYTES (24, 0)) },
    { u"IPv6(1:2:3:4:5:6:7:8)",      Node (3, 13, BYTES (16, 0) + Hex ("0001 0002 0003 0004 0005 0006 0007 0008") +
                                                  BYTES (24, 0)) },
    { u"Uart(115200,8,1,3)",         Node (3, 14, Hex ("00000000 00C2010000000000 08 01 03")) },
    { u"HD(1,GPT," + kGuid + u")",   Node (4, 1, Hex ("01000000") + BYTES (16, 0) + kGuidBytes + Hex ("02 02")) },
    { u"HD(2,1,0x12345678,0x3F,0x1000)", Node (4, 1, Hex ("02000000 3F00000000000000 0010000000000000 78563412") +
                                                 BYTES (12, 0) + Hex ("01 01")) },
    { u"CDROM(0x2)",                 Node (4, 2, Hex ("02000000") + BYTES (16, 0)) },
    { u"VenMsg(" + kGuid + u")",     Node (3, 10, kGuidBytes) },
    { u"MAC(5254001234)",            Node (3, 11, Hex ("5254001234") + BYTES (28, 0)) },
    { u"HardwarePath(153,AB)",       Node (1, 0x99, Hex ("AB")) },
    { u"AcpiPath(9)",                Node (2, 9) },
    { u"Msg(126)",                   Node (3, 0x7E) },
    { u"MediaPath(0x20,01)",         Node (4, 0x20, Hex ("01")) },
    { u"BbsPath(1)",                 Node (5, 1) },
    { u"Path(0x80,0x1,FF)",          Node (0x80, 1, Hex ("FF")) },
    { u"\\",                         Node (4, 4, Utf16 (u"\\")) },
    { u"Pci(0x1,0x2",                Node (4, 4, Utf16 (u"Pci(0x1,0x2")) },  // no closing parenthesis: a file name
    { u"pci(0x1,0x2)",               Node (4, 4, Utf16 (u"pci(0x1,0x2)")) },  // keywords are case-sensitive
  };
  for (const CASE &Case : Cases) {
    SCOPED_TRACE (Printable (Case.Text));
    EXPECT_EQ (TextNode (Case.Text), Case.Bytes);
  }
}

TEST_F (DevicePathTextTest, InvalidTextsGiveNull) {
  // Apart from the empty text, these name a known node but break a rule of its arguments, so they
  // must not fall back to a file name as an unknown keyword does. Number limits come from the
  // field widths: 0x100 does not fit the 8-bit Pci device, 65536 the 16-bit Vlan, nor 0x100000000
  // the 32-bit Ctrl. Seven IPv6 groups without a double colon fail, as do nine.
  const std::u16string  Cases[] = {
    u"",
    u"Pci(0x100,0x0)",                 // too large for the field
    u"Pci(1,2,3)",                     // one argument too many
    u"Pci(zz,0)",
    u"Pci(0x,0)",
    u"Pci(-1,0)",
    u"Ctrl(0x100000000)",
    u"Vlan(65536)",
    u"VenHw(1234)",
    u"VenHw(" + kGuid + u",ABC)",      // odd number of hex digits
    u"VenHw(" + kGuid + u",XY)",
    u"VenHw(12345678-9ABC-DEF0-0123-456789ABCDEG)",
    u"VenHw(12345678_9ABC-DEF0-0123-456789ABCDEF)",
    u"Acpi(PNP0A0G,0)",
    u"Acpi(PN0A03,0)",
    u"IPv4(1.2.3)",
    u"IPv4(1.2.3.256)",
    u"IPv4(1.2.3.0x4)",
    u"IPv4(1.2.3.4,TCP,Maybe)",
    u"IPv6(1::2::3)",
    u"IPv6(1:2:3:4:5:6:7)",
    u"IPv6(1:2:3:4:5:6:7:8:9)",
    u"IPv6(12345::)",
    u"IPv6(:::)",
    u"Uart(115200,8,X,1)",
    u"Uart(fast)",
    u"MAC(" + std::u16string (66, u'0') + u")",  // 33 bytes
    u"NVMe(1,00-11-22-33-44-55-66)",
    u"NVMe(1,00-11-22-33-44-55-66-777)",
    u"HD(1,MBR," + kGuid + u",0,0)",
    u"HD(1,GPT,0x12345678,0,0)",
    u"HD(1,2,3,4,5,6)",
    u"HD(1,0,5,0,0)",                  // only MBR and GPT carry a signature
    u"HD(x)",
    u"AcpiEx(PNP0A03,0,0,\u00E9,,)",
    u"AcpiEx(1,2,3,4,5,6,7)",
    u"AcpiExp(1,2,3,4)",
    u"Uri(\u0100)",
    u"Path(127,255)",                  // end nodes come from separators only
    u"Path(0x7F,1)",
    u"Path(1,1,0G)",
  };
  for (const std::u16string &Text : Cases) {
    SCOPED_TRACE (Printable (Text));
    EXPECT_EQ (TextNode (Text), std::nullopt);
    // The empty text is left out because PciRoot(0x0)/ is a valid path: a trailing slash makes an
    // empty node, which path parsing skips. As a node of its own, an empty text is still refused.
    if (!Text.empty ()) {
      EXPECT_EQ (TextPath (u"PciRoot(0x0)/" + Text), std::nullopt) << "one bad node spoils the path";
    }
  }

  EXPECT_EQ (Services.FromText.ConvertTextToDeviceNode (nullptr), nullptr);
  EXPECT_EQ (Services.FromText.ConvertTextToDevicePath (nullptr), nullptr);
}

TEST_F (DevicePathTextTest, WholePathsBothWays) {
  const BYTES  kPciRoot = Node (2, 1, Hex ("D041030A 00000000"));
  // Partition 1, start 0x800, size 0x100000, then the signature and two bytes that must both be 02
  // for the GPT form.
  const BYTES  kHd      = Node (4, 1, Hex ("01000000 0008000000000000 0000100000000000") + kGuidBytes + Hex ("02 02"));
  const BYTES  kFile    = Node (4, 4, Utf16 (u"\\EFI\\BOOT\\BOOTX64.EFI"));
  struct CASE {
    BYTES             Path;
    std::u16string    Text;
    std::u16string    DisplayText;
  };
  // The cases cover what joins nodes. A slash goes between nodes, while the end-of-instance node
  // prints as the comma itself with no slash around it. Two file nodes in a row stay two nodes,
  // because a backslash does not separate but the slash does. Slashes and parentheses inside
  // Uri(...) belong to the argument, so the last case must not be split there. An empty path and
  // an empty text stand for each other, unlike a single node, where an empty text gives null.
  const CASE  Cases[] = {
    { PathOf ({}), u"", u"" },
    { PathOf ({ kPciRoot, Node (1, 1, Hex ("02 1F")), Node (3, 18, Hex ("0000 FFFF 0000")), kHd, kFile }),
      u"PciRoot(0x0)/Pci(0x1F,0x2)/Sata(0x0,0xFFFF,0x0)/HD(1,GPT," + kGuid +
      u",0x800,0x100000)/\\EFI\\BOOT\\BOOTX64.EFI",
      u"PciRoot(0x0)/Pci(0x1F,0x2)/Sata(0x0,0xFFFF,0x0)/HD(1,GPT," + kGuid + u")/\\EFI\\BOOT\\BOOTX64.EFI" },
    { PathOf ({ kPciRoot, Node (1, 1, Hex ("00 01")), EndInstance (), kPciRoot, Node (1, 1, Hex ("00 02")),
                Node (3, 14, Hex ("00000000 00C2010000000000 08 01 01")), Node (3, 10, GuidBytes (gEfiVT100Guid)) }),
      u"PciRoot(0x0)/Pci(0x1,0x0),PciRoot(0x0)/Pci(0x2,0x0)/Uart(115200,8,N,1)/VenVt100()",
      u"PciRoot(0x0)/Pci(0x1,0x0),PciRoot(0x0)/Pci(0x2,0x0)/Uart(115200,8,N,1)/VenVt100()" },
    { PathOf ({ Node (4, 4, Utf16 (u"\\dir")), Node (4, 4, Utf16 (u"file.txt")) }),
      u"\\dir/file.txt", u"\\dir/file.txt" },
    { PathOf ({ kPciRoot, Node (3, 12, Hex ("C0A80002 C0A80001 0000 0000 0600 01 C0A800FE FFFFFF00")),
                Node (3, 24, Ascii ("http://a/b(c)")) }),
      u"PciRoot(0x0)/IPv4(192.168.0.1,TCP,Static,192.168.0.2,192.168.0.254,255.255.255.0)/Uri(http://a/b(c))",
      u"PciRoot(0x0)/IPv4(192.168.0.1)/Uri(http://a/b(c))" },
  };
  for (const CASE &Case : Cases) {
    SCOPED_TRACE (Printable (Case.Text));
    EXPECT_EQ (PathText (Case.Path, FALSE), Case.Text);
    // The display-only text is checked as output only; parsing it would lose fields, for example
    // the start and size of the HD node.
    EXPECT_EQ (PathText (Case.Path, TRUE), Case.DisplayText);
    EXPECT_EQ (TextPath (Case.Text), Case.Path);
  }
}

TEST_F (DevicePathTextTest, SeparatorsInText) {
  const BYTES  kPci1 = Node (1, 1, Hex ("00 01"));
  const BYTES  kPci2 = Node (1, 1, Hex ("00 02"));
  struct CASE {
    std::u16string    Text;
    BYTES             Path;
  };
  // A slash only separates, so empty nodes beside it vanish, while each comma adds an
  // end-of-instance node even with nothing next to it: two commas in a row give two of them. A
  // comma at the end is still followed by the final end node.
  const CASE  Cases[] = {
    { u"/Pci(0x1,0x0)",                 PathOf ({ kPci1 }) },  // empty nodes are skipped
    { u"Pci(0x1,0x0)//Pci(0x2,0x0)/",   PathOf ({ kPci1, kPci2 }) },
    { u"Pci(0x1,0x0),",                 PathOf ({ kPci1, EndInstance () }) },
    { u",Pci(0x1,0x0)",                 PathOf ({ EndInstance (), kPci1 }) },
    { u"Pci(0x1,0x0),,Pci(0x2,0x0)",    PathOf ({ kPci1, EndInstance (), EndInstance (), kPci2 }) },
  };
  for (const CASE &Case : Cases) {
    SCOPED_TRACE (Printable (Case.Text));
    EXPECT_EQ (TextPath (Case.Text), Case.Path);
  }
}

TEST_F (DevicePathTextTest, MalformedPathsGiveNull) {
  struct CASE {
    const char    *Name;
    BYTES         Path;
  };
  // A length below 4 cannot cover the node's own header. With 0 the walk would stay on the same
  // node for ever, and with 1 to 3 it would go on in the middle of a header. The rule holds for
  // end nodes as well, as the last two rows show. In the first row a good Pci node comes before
  // the bad one, so a partial text must not be returned.
  const CASE  Cases[] = {
    { "node length 0",              Node (1, 1, Hex ("00 01")) + Hex ("01 01 00 00") + PathOf ({}) },
    { "node length 3",              Hex ("01 01 03 00 00") + PathOf ({}) },
    { "end node length 2",          Node (1, 1, Hex ("00 01")) + Hex ("7F FF 02 00") },
    { "instance end length 0",      Hex ("7F 01 00 00") + PathOf ({}) },
  };
  for (const CASE &Case : Cases) {
    SCOPED_TRACE (Case.Name);
    EXPECT_EQ (PathText (Case.Path), std::nullopt);
  }

  EXPECT_EQ (Services.ToText.ConvertDevicePathToText (nullptr, FALSE, FALSE), nullptr);
  EXPECT_EQ (Services.ToText.ConvertDeviceNodeToText (nullptr, FALSE, FALSE), nullptr);
  // Four bytes hold the whole header, but its length of 3 is still too small, so the single-node
  // conversion needs the same check as the walk.
  EXPECT_EQ (NodeText (Hex ("01 01 03 00"), FALSE), std::nullopt);
}

TEST_F (DevicePathTextTest, PathWithoutEndWithinTheBoundGivesNull) {
  //
  // Nodes of 4 KiB each, with no end node, well past the bound: the walk
  // must stop at the bound, inside this buffer.
  //
  BYTES  Path;
  // Goes at least 0x2000 bytes, two whole nodes, past the bound, so that a walk that looks a
  // little beyond it still reads memory of the vector.
  while (Path.size () < kMaxDevicePathSize + 0x2000) {
    // The data and the header make nodes of 0x1000 bytes, whose length field is 00 10 and fits its
    // 16 bits. Every node is well formed, so null cannot come from a bad length.
    Path = Path + Node (1, 0x99, BYTES (0x1000 - 4, 0));
  }

  // The protocol is given no size, so the bound alone stops this walk; the call below passes the
  // buffer's true size as well.
  EXPECT_EQ (PathText (Path), std::nullopt);
  EXPECT_EQ (DevicePathToText (Path.data (), Path.size (), false, false), std::nullopt)
    << "the end must lie within the size given, too";
}

TEST_F (DevicePathTextTest, EndNodesAsNodes) {
  // The single-node conversion gives the separators a path text is made of: a comma for the end of
  // an instance, and for the end of the path an empty string, which is not null.
  EXPECT_EQ (NodeText (EndInstance (), FALSE), u",");
  EXPECT_EQ (NodeText (PathOf ({}), FALSE), u"");
  EXPECT_EQ (NodeText (Node (0x7F, 0x02), FALSE), u"Path(127,2)");
}

TEST_F (DevicePathTextTest, NodesWhoseTextWouldNotReadBackPrintGenerically) {
  // HID, UID and CID in that order, while the text has the CID second. Three NUL-terminated
  // strings must follow; the rows vary those.
  const BYTES  kAcpiExNumbers = Hex ("D041030A 01000000 00000000");
  // Partition number, start and size; each row adds the 16 signature bytes, the table format and
  // the signature type.
  const BYTES  kHdNumbers     = Hex ("01000000 0008000000000000 0000100000000000");
  struct CASE {
    const char        *Name;
    BYTES             Bytes;
  };
  // Each row has bytes that its named form would not give back. A GPT signature on table format 01
  // would print as an HD node with GPT, which parses to 02 02. The IPv4 text has no argument for a
  // port, so the bytes 50 00 would come back as 00 00. The name a,b would split at the comma, and
  // a file called Pci(0x1,0x0) would become a Pci node; Unknown(1) in kNodeCases keeps its plain
  // text because no keyword matches. The generic form gives the data as hex, which keeps every
  // byte.
  const CASE  Cases[] = {
    { "file name without NUL",        Node (4, 4, Hex ("4100 4200")) },
    { "file name with an odd byte",   Node (4, 4, Hex ("4100 0000 42")) },
    { "file name with a NUL inside",  Node (4, 4, Hex ("4100 0000 4200 0000")) },
    { "empty file name",              Node (4, 4, Hex ("0000")) },
    { "file node without a name",     Node (4, 4) },
    { "file name with a comma",       Node (4, 4, Utf16 (u"a,b")) },
    { "file name with a slash",       Node (4, 4, Utf16 (u"a/b")) },
    { "file name with an open parenthesis", Node (4, 4, Utf16 (u"a(b")) },
    { "file name with a stray parenthesis", Node (4, 4, Utf16 (u"a)b")) },
    { "file name like a node",        Node (4, 4, Utf16 (u"Pci(0x1,0x0)")) },
    { "AcpiEx without NULs",          Node (2, 2, kAcpiExNumbers + Ascii ("ABC")) },
    { "AcpiEx without the last NUL",  Node (2, 2, kAcpiExNumbers + Hex ("00 00") + Ascii ("C")) },
    { "AcpiEx with a byte after",     Node (2, 2, kAcpiExNumbers + Hex ("00 00 00 01")) },
    { "AcpiEx not ASCII",             Node (2, 2, kAcpiExNumbers + Hex ("80 00 00 00")) },
    { "AcpiEx string with a comma",   Node (2, 2, kAcpiExNumbers + Ascii ("a,b") + Hex ("00 00 00")) },
    { "AcpiExp string with a comma",  Node (2, 2, Hex ("D041030A 00000000 00000000 00") + Ascii ("a,b") + Hex ("00 00")) },
    { "HD GPT on an MBR table",       Node (4, 1, kHdNumbers + kGuidBytes + Hex ("01 02")) },
    { "HD unsigned with a signature", Node (4, 1, kHdNumbers + Hex ("01") + BYTES (15, 0) + Hex ("00 00")) },
    { "HD MBR with more bytes",       Node (4, 1, kHdNumbers + Hex ("78563412 01") + BYTES (11, 0) + Hex ("01 01")) },
    { "HD unsigned on an MBR table",  Node (4, 1, kHdNumbers + BYTES (16, 0) + Hex ("01 00")) },
    { "AcpiAdr cut short",            Node (2, 3, Hex ("00010080 0102")) },
    { "Uri with a NUL",               Node (3, 24, Ascii ("a") + Hex ("00") + Ascii ("b")) },
    { "Uri closing early",            Node (3, 24, Ascii ("a),b")) },
    { "Uart with a reserved value",   Node (3, 14, Hex ("01000000 00C2010000000000 08 01 01")) },
    { "Fibre with a reserved value",  Node (3, 3, Hex ("00000080 8877665544332211 0100000000000000")) },
    { "IPv4 with a port",             Node (3, 12, Hex ("C0A80002 C0A80001 0000 5000 0600 01 C0A800FE FFFFFF00")) },
    { "IPv6 with a port",             Node (3, 13, BYTES (32, 0) + Hex ("0100 0000 1100 00 40") + BYTES (16, 0)) },
    { "Offset with a reserved value", Node (4, 8, Hex ("00010000 1000000000000000 FF01000000000000")) },
  };
  for (const CASE &Case : Cases) {
    SCOPED_TRACE (Case.Name);
    std::optional<std::u16string>  Text = NodeText (Case.Bytes, FALSE);
    ASSERT_TRUE (Text.has_value ());
    EXPECT_EQ (Text->rfind (u"Path(", 0), 0u) << Printable (*Text);
    // The prefix alone would not show that all the data is in the text; parsing it back does.
    EXPECT_EQ (TextNode (*Text), Case.Bytes);
  }
}

TEST_F (DevicePathTextTest, AllocationFailureGivesNull) {
  // An ordinary path, so a null result can only come from the pool. The node conversion reads just
  // its first node.
  BYTES  Path = PathOf ({ Node (1, 1, Hex ("00 01")) });

  // The failure has to stay in force across all four calls, as each one allocates its own result.
  Fake.FailAllocationsAfter (0);
  EXPECT_EQ (Services.ToText.ConvertDevicePathToText (AsPath (Path), FALSE, FALSE), nullptr);
  EXPECT_EQ (Services.ToText.ConvertDeviceNodeToText (AsPath (Path), FALSE, FALSE), nullptr);
  EXPECT_EQ (Services.FromText.ConvertTextToDevicePath (u"Pci(0x1,0x0)"), nullptr);
  EXPECT_EQ (Services.FromText.ConvertTextToDeviceNode (u"Pci(0x1,0x0)"), nullptr);
  Fake.AllowAllAllocations ();
}

} // namespace
} // namespace Kov::Host::Test
