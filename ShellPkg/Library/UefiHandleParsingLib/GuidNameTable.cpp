/** @file
  The fixed GUID-name tables and the string package that names them.

  Each row is written once, as a name and the GUID text; the rows of the
  tables and the strings of the package are both generated from that
  list, so a name and its string id cannot drift apart.  String ids follow
  the list: the extra table first, then the main table.
**/

#include <Hii/StringPackageBuilder.h>

#include "HandleParsingInternal.h"
#include "ProtocolDumps.h"

namespace HandleParsing {
namespace {

// Builds, at compile time, two GUID tables and one string package from a single list of names and
// GUIDs. The list is expanded twice by index: once into rows holding a string id, a GUID pointer
// and a dump routine, and once into id and text pairs that also take in the dump texts. Both
// expansions use index plus one as the id, which is what ties a row to its string. The row array
// is then published as two adjacent slices, and the package as a byte pointer. At run time the one
// calculation left is turning a dump text number into its string id.
struct GUID_NAME_TEXT {
  // The name goes into the string package alone. The generated rows carry a string id in its
  // place, so code that holds a row has to go through the package to get the text.
  CONST CHAR16    *Name;
  // Held by value, because the generated rows point at this member instead of keeping a copy. The
  // list therefore has to stay an object with static storage for as long as the rows are in use.
  EFI_GUID        Guid;
};

// The paste puts the u prefix straight onto the literal, so "ARP" becomes u"ARP", a 16-bit string.
// Name has to be a plain string literal: an operand of the paste operator is not macro-expanded
// first, so a macro standing for a string would not work. Text goes through GuidOfText, which has
// to be usable in a constant expression because the list is constexpr. The macro is undefined
// right after the list and is not available further down.
#define GUID_NAME(Name, Text)  { u ## Name, GuidOfText (Text) }

// Number of leading rows that form the extra table; it has to be changed by hand with the list.
// The WinNT rows at indexes 0 to 2 are the extra ones, and LoadedImage at index 3 opens the main
// table. If a fourth extra row were put in front while this stayed 3, the last extra row would
// slide into the main table. Rows added after the extra ones need no change here.
inline constexpr UINTN  kExtraCount = 3;

//
// The extra rows come first.  Where two rows carry the same GUID, the
// earlier one is the name shown; where two rows carry the same name, a
// lookup by name finds the earlier one.
//
inline constexpr GUID_NAME_TEXT  kGuidNames[] = {
  GUID_NAME ("WinNTThunk",                       "58C518B1-76F3-11D4-BCEA-0080C73C8881"),
  GUID_NAME ("WinNTDriverIO",                    "96EB4AD6-A32A-11D4-BCFD-0080C73C8881"),
  GUID_NAME ("WinNTSerialPort",                  "0C95A93D-A006-11D4-BCFA-0080C73C8881"),

  GUID_NAME ("LoadedImage",                      "5B1B31A1-9562-11D2-8E3F-00A0C969723B"),
  GUID_NAME ("DevicePath",                       "09576E91-6D3F-11D2-8E39-00A0C969723B"),
  GUID_NAME ("ImageDevicePath",                  "BC62157E-3E33-4FEC-9920-2D3B36D750DF"),
  GUID_NAME ("DevicePathUtilities",              "0379BE4E-D706-437D-B037-EDB82FB772A4"),
  GUID_NAME ("DevicePathToText",                 "8B843E20-8132-4852-90CC-551A4E4A7F1C"),
  GUID_NAME ("DevicePathFromText",               "05C99A21-C70F-4AD2-8A5F-35DF3343F51E"),
  GUID_NAME ("DevicePathPCAnsi",                 "E0C14753-F9BE-11D2-9A0C-0090273FC14D"),
  GUID_NAME ("DevicePathVT100",                  "DFA66065-B419-11D3-9A2D-0090273FC14D"),
  GUID_NAME ("DevicePathVT100+",                 "7BAEC70B-57E0-4C76-8E87-2F9E28088343"),
  GUID_NAME ("DevicePathVTUTF8",                 "AD15A0D6-8BEC-4ACF-A073-D01DE77E2D88"),
  GUID_NAME ("DriverBinding",                    "18A031AB-B443-4D1A-A5C0-0C09261E9F71"),
  GUID_NAME ("PlatformOverride",                 "6B30C738-A391-11D4-9A3B-0090273FC14D"),
  GUID_NAME ("BusSpecificDriverOverride",        "3BC1B285-8A15-4A82-AABF-4D7D13FB3265"),
  GUID_NAME ("DriverDiagnostics",                "0784924F-E296-11D4-9A49-0090273FC14D"),
  GUID_NAME ("DriverDiagnostics2",               "4D330321-025F-4AAC-90D8-5ED900173B63"),
  GUID_NAME ("ComponentName",                    "107A772C-D5E1-11D4-9A46-0090273FC14D"),
  GUID_NAME ("ComponentName2",                   "6A7A5CFF-E8D9-4F70-BADA-75AB3025CE14"),
  GUID_NAME ("PlatformtoDriverConfiguration",    "642CD590-8059-4C0A-A958-C5EC07D23C4B"),
  GUID_NAME ("SupportedEfiSpecVersion",          "5C198761-16A8-4E69-972C-89D67954F81D"),
  GUID_NAME ("SimpleTextIn",                     "387477C1-69C7-11D2-8E39-00A0C969723B"),
  GUID_NAME ("SimpleTextInEx",                   "DD9E7534-7762-4698-8C14-F58517A625AA"),
  GUID_NAME ("SimpleTextOut",                    "387477C2-69C7-11D2-8E39-00A0C969723B"),
  GUID_NAME ("SimplePointer",                    "31878C87-0B75-11D5-9A4F-0090273FC14D"),
  GUID_NAME ("AbsolutePointer",                  "8D59D32B-C655-4AE9-9B15-F25904992A43"),
  GUID_NAME ("SerialIO",                         "BB25CF6F-F1D4-11D2-9A0C-0090273FC1FD"),
  GUID_NAME ("GraphicsOutput",                   "9042A9DE-23DC-4A38-96FB-7ADED080516A"),
  GUID_NAME ("EDIDDiscovered",                   "1C0C34F6-D380-41FA-A049-8AD06C1A66AA"),
  GUID_NAME ("EDIDActive",                       "BD8C1056-9F36-44EC-92A8-A6337F817986"),
  GUID_NAME ("EDIDOverride",                     "48ECB431-FB72-45C0-A922-F458FE040BD5"),
  GUID_NAME ("ConsoleIn",                        "D3B36F2B-D551-11D4-9A46-0090273FC14D"),
  GUID_NAME ("ConsoleOut",                       "D3B36F2C-D551-11D4-9A46-0090273FC14D"),
  GUID_NAME ("StdErr",                           "D3B36F2D-D551-11D4-9A46-0090273FC14D"),
  GUID_NAME ("LoadFile",                         "56EC3091-954C-11D2-8E3F-00A0C969723B"),
  GUID_NAME ("LoadFile2",                        "4006C0C1-FCB3-403E-996D-4A6C8724E06D"),
  GUID_NAME ("SimpleFileSystem",                 "964E5B22-6459-11D2-8E39-00A0C969723B"),
  GUID_NAME ("TapeIO",                           "1E93E633-D65A-459E-AB84-93D9EC266D18"),
  GUID_NAME ("DiskIO",                           "CE345171-BA0B-11D2-8E4F-00A0C969723B"),
  GUID_NAME ("BlockIO",                          "964E5B21-6459-11D2-8E39-00A0C969723B"),
  GUID_NAME ("UnicodeCollation",                 "1D85CD7F-F43D-11D2-9A0C-0090273FC14D"),
  GUID_NAME ("UnicodeCollation2",                "A4C751FC-23AE-4C3E-92E9-4964CF63F349"),
  GUID_NAME ("PCIRootBridgeIO",                  "2F707EBB-4A1A-11D4-9A38-0090273FC14D"),
  GUID_NAME ("PCIIO",                            "4CF5B200-68B8-4CA5-9EEC-B23E3F50029A"),
  GUID_NAME ("SCSIPassThru",                     "A59E8FCF-BDA0-43BB-90B1-D3732ECAA877"),
  GUID_NAME ("SCSIIO",                           "932F47E6-2362-4002-803E-3CD54B138F85"),
  GUID_NAME ("ExtendedSCSIPassThru",             "143B7632-B81B-4CB7-ABD3-B625A5B9BFFE"),
  GUID_NAME ("iSCSIInitiatorName",               "59324945-EC44-4C0D-B1CD-9DB139DF070C"),
  GUID_NAME ("USBIO",                            "2B2F68D6-0CD2-44CF-8E8B-BBA20B1B5B75"),
  GUID_NAME ("USBHostControler",                 "F5089266-1AA0-4953-97D8-562F8A73B519"),
  GUID_NAME ("USBHostController2",               "3E745226-9818-45B6-A2AC-D7CD0E8BA2BC"),
  GUID_NAME ("DebugSupport",                     "2755590C-6F3C-42FA-9EA4-A3BA543CDA25"),
  GUID_NAME ("DebugPort",                        "EBA4E8D2-3858-41EC-A281-2647BA9660D0"),
  GUID_NAME ("Decompress",                       "D8117CFE-94A6-11D4-9A3A-0090273FC14D"),
  GUID_NAME ("AcpiTable",                        "FFE06BDD-6107-46A6-7BB2-5A9C7EC5275C"),
  GUID_NAME ("EBCInterpreter",                   "13AC6DD1-73D0-11D4-B06B-00AA00BD6DE7"),
  GUID_NAME ("SimpleNetwork",                    "A19832B9-AC25-11D3-9A2D-0090273FC14D"),
  GUID_NAME ("NetworkInterfaceIdentifier",       "E18541CD-F755-4F73-928D-643C8A79B229"),
  GUID_NAME ("NetworkInterfaceIdentifier31",     "1ACED566-76ED-4218-BC81-767F1F977A89"),
  GUID_NAME ("PXEBaseCode",                      "03C4E603-AC28-11D3-9A2D-0090273FC14D"),
  GUID_NAME ("PXECallback",                      "245DCA21-FB7B-11D3-8F01-00A0C969723B"),
  GUID_NAME ("BIS",                              "0B64AAB0-5429-11D4-9816-00A0C91FADCF"),
  GUID_NAME ("ManagedNetworkServiceBinding",     "F36FF770-A7E1-42CF-9ED2-56F0F271F44C"),
  GUID_NAME ("ManagedNetwork",                   "7AB33A91-ACE5-4326-B572-E7EE33D39F16"),
  GUID_NAME ("ARPServiceBinding",                "F44C00EE-1F2C-4A00-AA09-1C9F3E0800A3"),
  GUID_NAME ("ARP",                              "F4B427BB-BA21-4F16-BC4E-43E416AB619C"),
  GUID_NAME ("DHCPv4ServiceBinding",             "9D9A39D8-BD42-4A73-A4D5-8EE94BE11380"),
  GUID_NAME ("DHCPv4",                           "8A219718-4EF5-4761-91C8-C0F04BDA9E56"),
  GUID_NAME ("TCPv4ServiceBinding",              "00720665-67EB-4A99-BAF7-D3C33A1C7CC9"),
  GUID_NAME ("TCPv4",                            "65530BC7-A359-410F-B010-5AADC7EC2B62"),
  GUID_NAME ("IPv4ServiceBinding",               "C51711E7-B4BF-404A-BFB8-0A048EF1FFE4"),
  GUID_NAME ("IPv4",                             "41D94CD2-35B6-455A-8258-D4E51334AADD"),
  GUID_NAME ("IPv4Config",                       "3B95AA31-3793-434B-8667-C8070892E05E"),
  GUID_NAME ("IPv4Config2",                      "5B446ED1-E30B-4FAA-871A-3654ECA36080"),
  GUID_NAME ("UDPv4ServiceBinding",              "83F01464-99BD-45E5-B383-AF6305D8E9E6"),
  GUID_NAME ("UDPv4",                            "3AD9DF29-4501-478D-B1F8-7F7FE70E50F3"),
  GUID_NAME ("MTFTPv4ServiceBinding",            "2FE800BE-8F01-4AA6-946B-D71388E1833F"),
  GUID_NAME ("MTFTPv4",                          "78247C57-63DB-4708-99C2-A8B4A9A61F6B"),
  GUID_NAME ("AuthenticationInfo",               "7671D9D0-53DB-4173-AA69-2327F21F0BC7"),
  GUID_NAME ("HashServiceBinding",               "42881C98-A4F3-44B0-A39D-DFA18667D8CD"),
  GUID_NAME ("Hash",                             "C5184932-DBA5-46DB-A5BA-CC0BDA9C1435"),
  GUID_NAME ("HIIFont",                          "E9CA4775-8657-47FC-97E7-7ED65A084324"),
  GUID_NAME ("HIIString",                        "0FD96974-23AA-4CDC-B9CB-98D17750322A"),
  GUID_NAME ("HIIImage",                         "31A6406A-6BDF-4E46-B2A2-EBAA89C40920"),
  GUID_NAME ("HIIDatabase",                      "EF9FC172-A1B2-4693-B327-6D32FC416042"),
  GUID_NAME ("HIIConfigRouting",                 "587E72D7-CC50-4F79-8209-CA291FC1A10F"),
  GUID_NAME ("HIIConfigAccess",                  "330D4706-F2A0-4E4F-A369-B66FA8D54385"),
  GUID_NAME ("HIIFormBrowser2",                  "B9D4C360-BCFB-4F9B-9298-53C136982258"),
  GUID_NAME ("DriverFamilyOverride",             "B1EE129E-DA36-4181-91F8-04A4923766A7"),
  GUID_NAME ("Pcd",                              "11B34006-D85B-4D0A-A290-D5A571310EF7"),
  GUID_NAME ("Tcg",                              "F541796D-A62E-4954-A775-9584F61B9CDD"),
  GUID_NAME ("HiiPackageList",                   "6A1EE763-D47A-43B4-AABE-EF1DE2AB56FC"),
  GUID_NAME ("ShellInterface",                   "47C7B223-C42A-11D2-8E57-00A0C969723B"),
  GUID_NAME ("ShellEnvironment2",                "47C7B221-C42A-11D2-8E57-00A0C969723B"),
  GUID_NAME ("ShellEnvironment",                 "47C7B221-C42A-11D2-8E57-00A0C969723B"),
  GUID_NAME ("DeviceIO",                         "AF6AC311-84C3-11D2-8E3C-00A0C969723B"),
  GUID_NAME ("UGADraw",                          "982C298B-F4FA-41CB-B838-77AA688FB839"),
  GUID_NAME ("UGAIO",                            "61A4D49E-6F68-4F1B-B922-A86EED0B07A2"),
  GUID_NAME ("EFISystemPartition",               "C12A7328-F81F-11D2-BA4B-00A0C93EC93B"),
  GUID_NAME ("LegacyMBR",                        "024DEE41-33E7-11D3-9D69-0008C781F39F"),
  GUID_NAME ("DriverConfiguration",              "107A772B-D5E1-11D4-9A46-0090273FC14D"),
  GUID_NAME ("DriverConfiguration2",             "BFD7DC1D-24F1-40D9-82E7-2E09BB6B4EBE"),
  GUID_NAME ("ISAIO",                            "7EE2BD44-3DA0-11D4-9A38-0090273FC14D"),
  GUID_NAME ("ISAACPI",                          "64A892DC-5561-4536-92C7-799BFC183355"),
  GUID_NAME ("FileInfo",                         "09576E92-6D3F-11D2-8E39-00A0C969723B"),
  GUID_NAME ("FileSystemInfo",                   "09576E93-6D3F-11D2-8E39-00A0C969723B"),
  GUID_NAME ("EFIGlobalVariable",                "8BE4DF61-93CA-11D2-AA0D-00E098032B8C"),
  GUID_NAME ("Ip6ServiceBinding",                "EC835DD3-FE0F-617B-A621-B350C3E13388"),
  GUID_NAME ("Ip6",                              "2C8759D5-5C2D-66EF-925F-B66C101957E2"),
  GUID_NAME ("Ip6Config",                        "937FE521-95AE-4D1A-8929-48BCD90AD31A"),
  GUID_NAME ("Mtftp6ServiceBinding",             "D9760FF3-3CCA-4267-80F9-7527FAFA4223"),
  GUID_NAME ("Mtftp6",                           "BF0A78BA-EC29-49CF-A1C9-7AE54EAB6A51"),
  GUID_NAME ("Dhcp6ServiceBinding",              "9FB9A8A1-2F4A-43A6-889C-D0F7B6C47AD5"),
  GUID_NAME ("Dhcp6",                            "87C8BAD7-0595-4053-8297-DEDE395F5D5B"),
  GUID_NAME ("Udp6ServiceBinding",               "66ED4721-3C98-4D3E-81E3-D03DD39A7254"),
  GUID_NAME ("Udp6",                             "4F948815-B4B9-43CB-8A33-90E060B34955"),
  GUID_NAME ("Tcp6ServiceBinding",               "EC20EB79-6C1A-4664-9A0D-D2E4CC16D664"),
  GUID_NAME ("Tcp6",                             "46E44855-BD60-4AB7-AB0D-A679B9447D77"),
  GUID_NAME ("VlanConfig",                       "9E23D768-D2F3-4366-9FC3-3A7ABA864374"),
  GUID_NAME ("Eap",                              "5D9F96DB-E731-4CAA-A00D-72E187CD7762"),
  GUID_NAME ("EapManagement",                    "BB62E663-625D-40B2-A088-BBE83623A245"),
  GUID_NAME ("Ftp4ServiceBinding",               "0FAAECB1-226E-4782-AACE-7DB9BCBF4DAF"),
  GUID_NAME ("Ftp4",                             "EB338826-681B-4295-B356-2B364C757B09"),
  GUID_NAME ("IpSecConfig",                      "CE5E5929-C7A3-4602-AD9E-C9DAF94EBFCF"),
  GUID_NAME ("DriverHealth",                     "2A534210-9280-41D8-AE79-CADA01A2B127"),
  GUID_NAME ("DeferredImageLoad",                "15853D7C-3DDF-43E0-A1CB-EBF85B8F872C"),
  GUID_NAME ("UserCredential",                   "71EE5E94-65B9-45D5-821A-3A4D86CFE6BE"),
  GUID_NAME ("UserManager",                      "6FD5B00C-D426-4283-9887-6CF5CF1CB1FE"),
  GUID_NAME ("AtaPassThru",                      "1D3DE7F0-0807-424F-AA69-11A54E19A46F"),
  GUID_NAME ("FirmwareManagement",               "86C77A67-0B97-4633-A187-49104D0685C7"),
  GUID_NAME ("IpSec",                            "DFB386F7-E100-43AD-9C9A-ED90D08A5E12"),
  GUID_NAME ("IpSec2",                           "A3979E64-ACE8-4DDC-BC07-4D66B8FD0977"),
  GUID_NAME ("Kms",                              "EC3A978D-7C4E-48FA-9ABE-6AD91CC8F811"),
  GUID_NAME ("BlockIo2",                         "A77B2472-E282-4E9F-A245-C2C0E27BBCC1"),
  GUID_NAME ("StorageSecurityCommand",           "C88B0B6D-0DFC-49A7-9CB4-49074B4C3A78"),
  GUID_NAME ("UserCredential2",                  "E98ADB03-B8B9-4AF8-BA20-26E9114CBCE5"),
  GUID_NAME ("DiskIO2",                          "151C8EAE-7F2C-472C-9E54-9828194F6A88"),
  GUID_NAME ("AdapterInfo",                      "E5DD1403-D622-C24E-8488-C71B17F5E802"),
  GUID_NAME ("TlsServiceBinding",                "952CB795-FF36-48CF-A249-4DF486D6AB8D"),
  GUID_NAME ("Tls",                              "00CA959F-6CFA-4DB1-95BC-E46C47514390"),
  GUID_NAME ("TlsConfiguration",                 "1682FE44-BD7A-4407-B7C7-DCA37CA3922D"),
  GUID_NAME ("SupplicantServiceBinding",         "45BCD98E-59AD-4174-9546-344A07485898"),
  GUID_NAME ("Supplicant",                       "54FCC43E-AA89-4333-9A85-CDEA24051E9E"),
  GUID_NAME ("WiFi2",                            "1B0FB9BF-699D-4FDD-A7C3-2546681BF63B"),
  GUID_NAME ("RamDisk",                          "AB38A0DF-6873-44A9-87E6-D4EB56148449"),
  GUID_NAME ("HiiImageDecoder",                  "9E66F251-727C-418C-BFD6-C2B4252818EA"),
  GUID_NAME ("HiiImageEx",                       "1A1241E6-8F19-41A9-BC0E-E8EF39E06546"),
  GUID_NAME ("SdMmcPassThru",                    "716EF0D9-FF83-4F69-81E9-518BD39A8E70"),
  GUID_NAME ("EraseBlock",                       "95A9A93E-A86E-4926-AAEF-9918E772D987"),
  GUID_NAME ("UfsDeviceConfig",                  "B81BFAB0-0EB3-4CF9-8465-7FA986361664"),
  GUID_NAME ("HttpBootCallback",                 "BA23B311-343D-11E6-9185-5820B1D65299"),
  GUID_NAME ("ResetNotification",                "9DA34AE0-EAF9-4BBF-8EC3-FD60226C44BE"),
  GUID_NAME ("PartitionInfo",                    "8CF2F62C-BC9B-4821-808D-EC9EC421A1A0"),
  GUID_NAME ("HiiPopup",                         "4311EDC0-6054-46D4-9E40-893EA952FCCC"),
  GUID_NAME ("IdeControllerInit",                "A1E37052-80D9-4E65-A317-3E9A55C43EC9"),
  GUID_NAME ("DiskInfo",                         "D432A67F-14DC-484B-B3BB-3F0291849327"),
  GUID_NAME ("BdsArch",                          "665E3FF6-46CC-11D4-9A38-0090273FC14D"),
  GUID_NAME ("CpuArch",                          "26BACCB1-6F42-11D4-BCE7-0080C73C8881"),
  GUID_NAME ("MetronomeArch",                    "26BACCB2-6F42-11D4-BCE7-0080C73C8881"),
  GUID_NAME ("MonotonicCounterArch",             "1DA97072-BDDC-4B30-99F1-72A0B56FFF2A"),
  GUID_NAME ("RealTimeClockArch",                "27CFAC87-46CC-11D4-9A38-0090273FC14D"),
  GUID_NAME ("ResetArch",                        "27CFAC88-46CC-11D4-9A38-0090273FC14D"),
  GUID_NAME ("RuntimeArch",                      "B7DFB4E1-052F-449F-87BE-9818FC91B733"),
  GUID_NAME ("SecurityArch",                     "A46423E3-4617-49F1-B9FF-D1BFA9115839"),
  GUID_NAME ("TimerArch",                        "26BACCB3-6F42-11D4-BCE7-0080C73C8881"),
  GUID_NAME ("VariableWriteArch",                "6441F818-6362-4E44-B570-7DBA31DD2453"),
  GUID_NAME ("VariableArch",                     "1E5668E2-8481-11D4-BCF1-0080C73C8881"),
  GUID_NAME ("SecurityPolicy",                   "78E4D245-CD4D-4A05-A2BA-4743E86CFCAB"),
  GUID_NAME ("WatchdogTimerArch",                "665E3FF5-46CC-11D4-9A38-0090273FC14D"),
  GUID_NAME ("SmbusHc",                          "E49D33ED-513D-4634-B698-6F55AA751C1B"),
  GUID_NAME ("FirmwareVolume2",                  "220E73B6-6BDB-4413-8405-B974B108619A"),
  GUID_NAME ("FirmwareVolumeBlock",              "8F644FA9-E850-4DB1-9CE2-0B44698E8DA4"),
  GUID_NAME ("CapsuleArch",                      "5053697E-2CBC-4819-90D9-0580DEEE5754"),
  GUID_NAME ("MpService",                        "3FDDA605-A76E-4F46-AD29-12F4531B3D08"),
  GUID_NAME ("PciHostBridgeResourceAllocation",  "CF8034BE-6768-4D8B-B739-7CCE683A9FBE"),
  GUID_NAME ("PciPlatform",                      "07D75280-27D4-4D69-90D0-5643E238B341"),
  GUID_NAME ("PciOverride",                      "B5B35764-460C-4A06-99FC-77A17C1B5CEB"),
  GUID_NAME ("PciEnumerationComplete",           "30CFE3E7-3DE1-4586-BE20-DEABA1B3B793"),
  GUID_NAME ("IncompatiblePciDeviceSupport",     "EB23F55A-7863-4AC2-8D3D-956535DE0375"),
  GUID_NAME ("PciHotPlugInit",                   "AA0E8BC1-DABC-46B0-A844-37B8169B2BEA"),
  GUID_NAME ("PciHotPlugRequest",                "19CB87AB-2CB9-4665-8360-DDCF6054F79D"),
  GUID_NAME ("Smbios",                           "03583FF6-CB36-4940-947E-B9B39F4AFAF7"),
  GUID_NAME ("S3SaveState",                      "E857CAF6-C046-45DC-BE3F-EE0765FBA887"),
  GUID_NAME ("S3SmmSaveState",                   "320AFE62-E593-49CB-A9F1-D4C2F4AF014C"),
  GUID_NAME ("RscHandler",                       "86212936-0E76-41C8-A03A-2AF2FC1C39E2"),
  GUID_NAME ("SmmRscHandler",                    "2FF29FA7-5E80-4ED9-B380-017D3C554FF4"),
  GUID_NAME ("AcpiSdt",                          "EB97088E-CFDF-49C6-BE4B-D906A5B20E86"),
  GUID_NAME ("Sio",                              "215FDD18-BD50-4FEB-890B-58CA0B4739E9"),
  GUID_NAME ("SmmCpuIo2",                        "3242A9D8-CE70-4AA0-955D-5E7B140DE4D2"),
  GUID_NAME ("SmmBase2",                         "F4CCBFB7-F6E0-47FD-9DD4-10A8F150C191"),
  GUID_NAME ("SmmAccess2",                       "C2702B74-800C-4131-8746-8FB5B89CE4AC"),
  GUID_NAME ("SmmControl2",                      "843DC720-AB1E-42CB-9357-8A0078F3561B"),
  GUID_NAME ("SmmConfig",                        "26EEB3DE-B689-492E-80F0-BE8BD7DA4BA7"),
  GUID_NAME ("SmmReadyToLock",                   "47B7FA8C-F4BD-4AF6-8200-333086F0D2C8"),
  GUID_NAME ("DxeSmmReadyToLock",                "60FF8964-E906-41D0-AFED-F241E974E08E"),
  GUID_NAME ("SmmCommunication",                 "C68ED8E2-9DC6-4CBD-9D94-DB65ACC5C332"),
  GUID_NAME ("SmmStatusCode",                    "6AFD2B77-98C1-4ACD-A6F9-8A9439DE0FB1"),
  GUID_NAME ("SmmCpu",                           "EB346B97-975F-4A9F-8B22-F8E92BB3D569"),
  GUID_NAME ("SmmPCIRootBridgeIO",               "8BC1714D-FFCB-41C3-89DC-6C74D06D98EA"),
  GUID_NAME ("SmmSwDispatch2",                   "18A3C6DC-5EEA-48C8-A1C1-B53389F98999"),
  GUID_NAME ("SmmSxDispatch2",                   "456D2859-A84B-4E47-A2EE-3276D886997D"),
  GUID_NAME ("SmmPeriodicTimerDispatch2",        "4CEC368E-8E8E-4D71-8BE1-958C45FC8A53"),
  GUID_NAME ("SmmUsbDispatch2",                  "EE9B8D90-C5A6-40A2-BDE2-52558D33CCA1"),
  GUID_NAME ("SmmGpiDispatch2",                  "25566B03-B577-4CBF-958C-ED663EA24380"),
  GUID_NAME ("SmmStandbyButtonDispatch2",        "7300C4A1-43F2-4017-A51B-C81A7F40585B"),
  GUID_NAME ("SmmPowerButtonDispatch2",          "1B1183FA-1823-46A7-8872-9C578755409D"),
  GUID_NAME ("SmmIoTrapDispatch2",               "58DC368D-7BFA-4E77-ABBC-0E29418DF930"),
  GUID_NAME ("Pcd",                              "13A3F0F6-264A-3EF0-F2E0-DEC512342F34"),
  GUID_NAME ("FirmwareVolumeBlock2",             "8F644FA9-E850-4DB1-9CE2-0B44698E8DA4"),
  GUID_NAME ("CpuIo2",                           "AD61F191-AE5F-4C0E-B9FA-E869D288C64F"),
  GUID_NAME ("LegacyRegion2",                    "70101EAF-0085-440C-B356-8EE36FEF24F0"),
  GUID_NAME ("Security2Arch",                    "94AB2F58-1438-4EF1-9152-18941A3A0E68"),
  GUID_NAME ("SmmEndOfDxe",                      "24E70042-D5C5-4260-8C39-0AD3AA32E93D"),
  GUID_NAME ("IsaHc",                            "BCDAF080-1BDE-4E22-AE6A-43541E128EC4"),
  GUID_NAME ("IsaHcServiceBinding",              "FAD7933A-6C21-4234-A434-0A8A0D2B0781"),
  GUID_NAME ("SioControl",                       "B91978DF-9FC1-427D-BB05-4C828455CA27"),
  GUID_NAME ("GetPcdInfo",                       "5BE40F57-FA68-4610-BBBF-E9C5FCDAD365"),
  GUID_NAME ("I2cMaster",                        "CD72881F-45B5-4FEB-98C8-313DA8117462"),
  GUID_NAME ("I2cIo",                            "B60A3E6B-18C4-46E5-A29A-C9A10665A28E"),
  GUID_NAME ("I2cEnumerate",                     "DA8CD7C4-1C00-49E2-803E-5214E701894C"),
  GUID_NAME ("I2cHost",                          "A5AAB9E3-C727-48CD-8BBF-427233854948"),
  GUID_NAME ("I2cBusConfigurationManagement",    "55B71FB5-17C6-410E-B5BD-5FA2E3D4466B"),
  GUID_NAME ("Tcg2",                             "607F766C-7455-42BE-930B-E4D76DB2720F"),
  GUID_NAME ("Timestamp",                        "AFBFDE41-2E6E-4262-BA65-62B9236E5495"),
  GUID_NAME ("Rng",                              "3152BCA5-EADE-433D-862E-C01CDC291F44"),
  GUID_NAME ("NvmExpressPassThru",               "52C78312-8EDC-4233-98F2-1A1AA5E388A5"),
  GUID_NAME ("Hash2ServiceBinding",              "DA836F8D-217F-4CA0-99C2-1CA4E16077EA"),
  GUID_NAME ("Hash2",                            "55B1D734-C5E1-49DB-9647-B16AFB0E305B"),
  GUID_NAME ("BlockIoCrypto",                    "A00490BA-3F1A-4B4C-AB90-4FA99726A1E8"),
  GUID_NAME ("SmartCardReader",                  "2A4D1ADF-21DC-4B81-A42F-8B8EE2380060"),
  GUID_NAME ("UsbFunctionIo",                    "32D2963A-FE5D-4F30-B633-6E5DC55803CC"),
  GUID_NAME ("RegularExpression",                "B3F79D9A-436C-DC11-B052-CD85DF524CE6"),
  GUID_NAME ("BootManagerPolicy",                "FEDF8E0C-E147-11E3-9903-B8E8562CBAFA"),
  GUID_NAME ("ConfigKeywordHandler",             "0A8BADD5-03B8-4D19-B128-7B8F0EDAA596"),
  GUID_NAME ("WiFi",                             "DA55BC9B-45F8-4BB4-8719-5224F18A4D45"),
  GUID_NAME ("EapManagement2",                   "5E93C847-456D-40B3-A6B4-78B0C9CF7F20"),
  GUID_NAME ("EapConfiguration",                 "E5B58DBB-7688-44B4-97BF-5F1D4B7CC8DB"),
  GUID_NAME ("Pkcs7Verify",                      "47889FB2-D671-4FAB-A0CA-DF0E44DF70D6"),
  GUID_NAME ("Dns4ServiceBinding",               "B625B186-E063-44F7-8905-6A74DC6F52B4"),
  GUID_NAME ("Dns4",                             "AE3D28CC-E05B-4FA1-A011-7EB55A3F1401"),
  GUID_NAME ("Dns6ServiceBinding",               "7F1647C8-B76E-44B2-A565-F70FF19CD19E"),
  GUID_NAME ("Dns6",                             "CA37BC1F-A327-4AE9-828A-8C40D8506A17"),
  GUID_NAME ("HttpServiceBinding",               "BDC8E6AF-D9BC-4379-A72A-E0C4E75DAE1C"),
  GUID_NAME ("Http",                             "7A59B29B-910B-4171-8242-A85A0DF25B5B"),
  GUID_NAME ("HttpUtilities",                    "3E35C163-4074-45DD-431E-23989DD86B32"),
  GUID_NAME ("Rest",                             "0DB48A36-4E54-EA9C-9B09-1EA5BE3A660B"),
  GUID_NAME ("MmEndOfDxe",                       "24E70042-D5C5-4260-8C39-0AD3AA32E93D"),
  GUID_NAME ("MmIoTrapDispatch",                 "58DC368D-7BFA-4E77-ABBC-0E29418DF930"),
  GUID_NAME ("MmPowerButtonDispatch",            "1B1183FA-1823-46A7-8872-9C578755409D"),
  GUID_NAME ("MmStandbyButtonDispatch",          "7300C4A1-43F2-4017-A51B-C81A7F40585B"),
  GUID_NAME ("MmGpiDispatch",                    "25566B03-B577-4CBF-958C-ED663EA24380"),
  GUID_NAME ("MmUsbDispatch",                    "EE9B8D90-C5A6-40A2-BDE2-52558D33CCA1"),
  GUID_NAME ("MmPeriodicTimerDispatch",          "4CEC368E-8E8E-4D71-8BE1-958C45FC8A53"),
  GUID_NAME ("MmSxDispatch",                     "456D2859-A84B-4E47-A2EE-3276D886997D"),
  GUID_NAME ("MmSwDispatch",                     "18A3C6DC-5EEA-48C8-A1C1-B53389F98999"),
  GUID_NAME ("MmPciRootBridgeIo",                "8BC1714D-FFCB-41C3-89DC-6C74D06D98EA"),
  GUID_NAME ("MmCpu",                            "EB346B97-975F-4A9F-8B22-F8E92BB3D569"),
  GUID_NAME ("MmStatusCode",                     "6AFD2B77-98C1-4ACD-A6F9-8A9439DE0FB1"),
  GUID_NAME ("DxeMmReadyToLock",                 "60FF8964-E906-41D0-AFED-F241E974E08E"),
  GUID_NAME ("MmConfiguration",                  "26EEB3DE-B689-492E-80F0-BE8BD7DA4BA7"),
  GUID_NAME ("MmReadyToLock",                    "47B7FA8C-F4BD-4AF6-8200-333086F0D2C8"),
  GUID_NAME ("MmControl",                        "843DC720-AB1E-42CB-9357-8A0078F3561B"),
  GUID_NAME ("MmAccess",                         "C2702B74-800C-4131-8746-8FB5B89CE4AC"),
  GUID_NAME ("MmBase",                           "F4CCBFB7-F6E0-47FD-9DD4-10A8F150C191"),
  GUID_NAME ("MmCpuIo",                          "3242A9D8-CE70-4AA0-955D-5E7B140DE4D2"),
  GUID_NAME ("MmRscHandler",                     "2FF29FA7-5E80-4ED9-B380-017D3C554FF4"),
  GUID_NAME ("MmCommunication",                  "C68ED8E2-9DC6-4CBD-9D94-DB65ACC5C332"),
  GUID_NAME ("ShellParameters",                  "752F3136-4E16-4FDC-A22A-E5F46812F4CA"),
  GUID_NAME ("Shell",                            "6302D008-7F9B-4F30-87AC-60C9FEF5DA4E"),
  GUID_NAME ("ShellDynamicCommand",              "3C7200E9-005F-4EA4-87DE-A3DFAC8A27C3"),
  GUID_NAME ("GetPcdInfoProtocol",               "FD0F4478-0EFD-461D-BA2D-E58C45FD5F5E"),
};

#undef GUID_NAME

// The boundary used by all the index arithmetic below: indexes under it are names, and the index
// equal to it is the first dump text. It follows the length of the list, so adding a row moves
// every dump text id up by one, as well as the ids of the names after the new row. Ids are thus
// good for one build and should be obtained from the tables or from DumpTextId, not written down
// as numbers.
inline constexpr UINTN  kNameCount = ARRAY_SIZE (kGuidNames);

// Compares two GUIDs field by field during compilation. Being consteval, it cannot lean on a
// runtime library routine such as CompareGuid, and a byte-wise comparison through a cast pointer
// is not allowed in a constant expression either. The fields together cover all 16 bytes: 4 in
// Data1, 2 each in Data2 and Data3, and 8 in Data4.
consteval bool
SameGuid (
  const EFI_GUID  &Left,
  const EFI_GUID  &Right
  )
{
  // Many GUIDs in the list come from one family and share their tail, so these fields are often
  // what tells them apart. DevicePath and FileInfo, for example, differ only in Data1, 09576E91
  // against 09576E92, and are separated here without looking at Data4.
  if ((Left.Data1 != Right.Data1) || (Left.Data2 != Right.Data2) || (Left.Data3 != Right.Data3)) {
    return false;
  }

  // Data4 is an array, and arrays have no built-in comparison by value: using the operator on them
  // would compare addresses. The bound of 8 is the fixed length of Data4 in EFI_GUID.
  for (UINTN Index = 0; Index < 8; Index++) {
    if (Left.Data4[Index] != Right.Data4[Index]) {
      return false;
    }
  }

  // Reached only when the three leading fields and all eight trailing bytes agree.
  return true;
}

// Finds the dump routine for a GUID by a linear search of kDumpRoutines. The search is repeated
// for each row of the list, but wholly in the compiler, so its cost is build time and the finished
// row simply holds the resulting pointer. Names play no part in the match: giving a row another
// name leaves its routine as it was, while changing its GUID may lose it.
consteval DUMP_PROTOCOL_INFO
DumpRoutineOf (
  const EFI_GUID  &Guid
  )
{
  // The contents of kDumpRoutines have to be visible as constants here, or the consteval call
  // could not be evaluated. A routine is attached to a row by adding its GUID to that array;
  // nothing in the name list has to change.
  for (const DUMP_ROUTINE &Dump : kDumpRoutines) {
    if (SameGuid (Dump.Guid, Guid)) {
      // The first match wins, so a second entry for the same GUID in kDumpRoutines would have no
      // effect. In the other direction, one entry can serve several rows: FirmwareVolumeBlock and
      // FirmwareVolumeBlock2 carry the same GUID and so receive the same result, whether that is a
      // routine or nullptr.
      return Dump.Routine;
    }
  }

  // No entry for this GUID is an ordinary outcome, not a build error. The row is still generated
  // with its id and GUID, so users of the tables have to test the routine pointer before calling
  // through it.
  return nullptr;
}

/// String INDEX of the package: the names, then the dump texts.
consteval CONST CHAR16 *
PackageText (
  UINTN  Index
  )
{
  // The subtraction starts the dump texts again at 0: index kNameCount yields kDumpTexts[0], and
  // kNameCount + 2 yields kDumpTexts[2]. The order of the two halves has to agree with DumpTextId,
  // which does the same sum in reverse. An index beyond the end of kDumpTexts is not a constant
  // expression, so it stops the build instead of reading stray memory.
  return (Index < kNameCount) ? kGuidNames[Index].Name : kDumpTexts[Index - kNameCount];
}

// Holder for the id and text pairs handed to the package builder. The compiler builtin
// __make_integer_seq instantiates it with the indexes 0, 1, 2 and so on as the INDEX pack, up to
// one less than the requested count. The two template parameters, an integer type followed by a
// pack of that type, are the shape the builtin demands, which is why the type is a parameter
// although UINTN is the one used. For the strings the count is the names plus DumpTextCount.
template <typename INDEX_TYPE, INDEX_TYPE... INDEX>
struct PACKAGE_STRINGS {
  // The pack expands to one element per index in rising order, so the ids run without gaps from 1.
  // HII string ids begin at 1, with 0 meaning no string, hence the added one: index 0, WinNTThunk,
  // gets id 1, and LoadedImage at index 3 gets id 4. EFI_STRING_ID is 16 bits wide, so names and
  // dump texts together have to stay within 65535 for the cast to keep each id distinct.
  static constexpr KOV_STRING_DEFINITION  Strings[] = {
    { static_cast<EFI_STRING_ID>(INDEX + 1), PackageText (INDEX) }...
  };
};

// Holder for the table rows, instantiated in the same way as the strings but with kNameCount as
// the count, because dump texts have no GUID and need no row. Extra and main rows are produced in
// one array with no mark between them; the split is made later, where the tables are published.
template <typename INDEX_TYPE, INDEX_TYPE... INDEX>
struct GUID_NAME_ROWS {
  // The id expression has to stay the same as the one in PACKAGE_STRINGS, since nothing else links
  // a row to its name. Index 4 gives id 5, the address of the DevicePath GUID, and whatever
  // DumpRoutineOf finds for it. Rows that share a GUID are not merged: ShellEnvironment2 and
  // ShellEnvironment each keep their own id, so both names can be found although a search by GUID
  // stops at the first. Reordering such rows changes which name is shown.
  static constexpr GUID_NAME_ROW  Rows[] = {
    { static_cast<EFI_STRING_ID>(INDEX + 1), &kGuidNames[INDEX].Guid, DumpRoutineOf (kGuidNames[INDEX].Guid) }...
  };
};

using ROWS    = __make_integer_seq<GUID_NAME_ROWS, UINTN, kNameCount>;
using STRINGS = __make_integer_seq<PACKAGE_STRINGS, UINTN, kNameCount + DumpTextCount>;

// The whole package is computed here as a constant for the single language en-US. The string array
// can be a template argument because it is a static member, and so has a fixed address known to
// the compiler. Changing a name or a dump text changes these bytes on the next build, with no
// separate string file to keep in step.
inline constexpr auto  kStringsBlob = BuildStringPackage<"en-US", STRINGS::Strings> ();

} // namespace

// Two views of one array, each given as a start and a length: the extra table is the first
// kExtraCount rows, and the main table begins right behind it and takes the rest. With 3 extra
// rows, main row 0 is list index 3 and still has string id 4, so an id must not be worked out from
// a position in the main table alone. constinit makes the build fail if the initializer ever stops
// being constant, so the tables never depend on a constructor having run first.
constinit const FIXED_GUID_TABLES  gFixedGuidTables = {
  ROWS::Rows,
  kExtraCount,
  ROWS::Rows + kExtraCount,
  kNameCount - kExtraCount
};

// Gives the string id under which a dump text sits in the package, by counting past all the names.
// It is pure arithmetic and neither looks at the package nor checks that it has been registered.
// Text has to be below DumpTextCount; that value itself would give an id one past the last string.
EFI_STRING_ID
DumpTextId (
  IN DUMP_TEXT  Text
  )
{
  // The inverse of the package layout: a Text of 0 gives kNameCount + 1, the id that
  // PACKAGE_STRINGS assigns to index kNameCount, where PackageText returns kDumpTexts[0]. The
  // added one here and the one in the string list have to change together, or each dump would show
  // its neighbour's text.
  return static_cast<EFI_STRING_ID>(kNameCount + Text + 1);
}

// The blob itself is local to this file and its type depends on the computed package, so other
// code gets just a pointer to its first byte. The pointer carries no length. Both the pointer and
// the bytes are constant and static, so the data must be neither written to nor freed.
constinit const UINT8 *const  gHandleParsingStringsBlob = kStringsBlob.Bytes;

} // namespace HandleParsing
