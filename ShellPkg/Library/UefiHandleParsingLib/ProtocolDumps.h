/** @file
  The dump routines of the GUID-name table and the texts they format.
**/

#ifndef HANDLE_PARSING_PROTOCOL_DUMPS_H_
#define HANDLE_PARSING_PROTOCOL_DUMPS_H_

#include <Protocol/AdapterInformation.h>
#include <Guid/SupportedEfiSpecVersion.h>
#include <Protocol/BlockIo.h>
#include <Protocol/BusSpecificDriverOverride.h>
#include <Protocol/DebugSupport.h>
#include <Protocol/DevicePath.h>
#include <Protocol/EdidActive.h>
#include <Protocol/EdidDiscovered.h>
#include <Protocol/FirmwareManagement.h>
#include <Protocol/GraphicsOutput.h>
#include <Protocol/LoadedImage.h>
#include <Protocol/PartitionInfo.h>
#include <Protocol/PciIo.h>
#include <Protocol/PciRootBridgeIo.h>
#include <Protocol/SimpleTextOut.h>
#include <Protocol/UsbIo.h>
#include <Uefi/UefiSpec.h>

#include "HandleParsingInternal.h"

namespace HandleParsing {

/// The interface of Guid on TheHandle, opened for the shell image, or null.
VOID *
InterfaceOf (
  IN EFI_HANDLE      TheHandle,
  IN CONST EFI_GUID  *Guid
  );

/// The name of a memory type, or null for a value without one.
CONST CHAR16 *
MemoryTypeName (
  IN EFI_MEMORY_TYPE  Type
  );

/// The debug file name recorded in the image at Pe32Data (ImageSize bytes),
/// or null when it records none.
CONST CHAR8 *
PdbFileNameOf (
  IN CONST VOID  *Pe32Data,
  IN UINT64      ImageSize
  );

// This and the dump routines below share one signature, so that kDumpRoutines can hold them all as
// DUMP_PROTOCOL_INFO.
CHAR16 *
DumpLoadedImage (
  IN CONST EFI_HANDLE  TheHandle,
  IN CONST BOOLEAN     Verbose
  );

CHAR16 *
DumpGraphicsOutput (
  IN CONST EFI_HANDLE  TheHandle,
  IN CONST BOOLEAN     Verbose
  );

// The short form is the bare protocol name; the verbose form leaves out attributes and resources
// the bridge does not report.
CHAR16 *
DumpPciRootBridgeIo (
  IN CONST EFI_HANDLE  TheHandle,
  IN CONST BOOLEAN     Verbose
  );

// Null unless Verbose is set, so a null result does not by itself mean that the handle lacks the
// protocol.
CHAR16 *
DumpPciIo (
  IN CONST EFI_HANDLE  TheHandle,
  IN CONST BOOLEAN     Verbose
  );

CHAR16 *
DumpUsbIo (
  IN CONST EFI_HANDLE  TheHandle,
  IN CONST BOOLEAN     Verbose
  );

CHAR16 *
DumpDebugSupport (
  IN CONST EFI_HANDLE  TheHandle,
  IN CONST BOOLEAN     Verbose
  );

CHAR16 *
DumpPartitionInfo (
  IN CONST EFI_HANDLE  TheHandle,
  IN CONST BOOLEAN     Verbose
  );

CHAR16 *
DumpSupportedSpecVersion (
  IN CONST EFI_HANDLE  TheHandle,
  IN CONST BOOLEAN     Verbose
  );

CHAR16 *
DumpEdidDiscovered (
  IN CONST EFI_HANDLE  TheHandle,
  IN CONST BOOLEAN     Verbose
  );

CHAR16 *
DumpEdidActive (
  IN CONST EFI_HANDLE  TheHandle,
  IN CONST BOOLEAN     Verbose
  );

CHAR16 *
DumpBusSpecificDriverOverride (
  IN CONST EFI_HANDLE  TheHandle,
  IN CONST BOOLEAN     Verbose
  );

CHAR16 *
DumpFirmwareManagement (
  IN CONST EFI_HANDLE  TheHandle,
  IN CONST BOOLEAN     Verbose
  );

// Verbose gives the whole path after two spaces; otherwise a path above 30 characters is cut to
// its end.
CHAR16 *
DumpDevicePath (
  IN CONST EFI_HANDLE  TheHandle,
  IN CONST BOOLEAN     Verbose
  );

// Same forms as DumpDevicePath, but for the path installed with a loaded image.
CHAR16 *
DumpImageDevicePath (
  IN CONST EFI_HANDLE  TheHandle,
  IN CONST BOOLEAN     Verbose
  );

// Calls the driver for a read of zero bytes before it formats, so dumping a handle can make the
// driver touch its device.
CHAR16 *
DumpBlockIo (
  IN CONST EFI_HANDLE  TheHandle,
  IN CONST BOOLEAN     Verbose
  );

CHAR16 *
DumpSimpleTextOut (
  IN CONST EFI_HANDLE  TheHandle,
  IN CONST BOOLEAN     Verbose
  );

CHAR16 *
DumpAdapterInfo (
  IN CONST EFI_HANDLE  TheHandle,
  IN CONST BOOLEAN     Verbose
  );

// Ties a protocol to the routine that describes it. The GUID is held by value, so a search has to
// compare contents, not addresses.
struct DUMP_ROUTINE {
  EFI_GUID              Guid;
  DUMP_PROTOCOL_INFO    Routine;
};

// The GUID of a row must be the one its routine opens, because the routine is given only the
// handle: DumpBlockIo, for one, asks for gEfiBlockIoProtocolGuid itself. Being constexpr, the
// table needs GUIDs that are constants at compile time; being inline, it is one object for all
// files that include this header.
inline constexpr DUMP_ROUTINE  kDumpRoutines[] = {
  { gEfiDevicePathProtocolGuid,             DumpDevicePath      },
  { gEfiLoadedImageDevicePathProtocolGuid,  DumpImageDevicePath },
  { gEfiBlockIoProtocolGuid,                DumpBlockIo         },
  { gEfiSimpleTextOutProtocolGuid,          DumpSimpleTextOut   },
  { gEfiAdapterInformationProtocolGuid,     DumpAdapterInfo     },
  { gEfiLoadedImageProtocolGuid,            DumpLoadedImage     },
  { gEfiGraphicsOutputProtocolGuid,         DumpGraphicsOutput  },
  { gEfiPciRootBridgeIoProtocolGuid,           DumpPciRootBridgeIo },
  { gEfiPciIoProtocolGuid,                     DumpPciIo },
  { gEfiUsbIoProtocolGuid,                     DumpUsbIo },
  { gEfiDebugSupportProtocolGuid,              DumpDebugSupport },
  { gEfiPartitionInfoProtocolGuid,             DumpPartitionInfo },
  { gEfiSupportedEfiSpecVersionGuid,           DumpSupportedSpecVersion },
  { gEfiEdidDiscoveredProtocolGuid,            DumpEdidDiscovered },
  { gEfiEdidActiveProtocolGuid,                DumpEdidActive },
  { gEfiBusSpecificDriverOverrideProtocolGuid, DumpBusSpecificDriverOverride },
  { gEfiFirmwareManagementProtocolGuid,        DumpFirmwareManagement },
};

/// The texts of the dumps, which follow the protocol names in the string
/// package.  Colour codes are written "%%H" because each text is a format
/// of its own and formatting leaves "%H" for the final print.
enum DUMP_TEXT : UINTN {
  // Values are positions in kDumpTexts, from 0, so a new text goes to the same place in both
  // lists. This one takes two strings, two 32-bit numbers, two 64-bit numbers and three strings.
  DumpTextBlockIo,
  // Has no line break at its end, because DumpTextTextOutMode brings one at its start.
  DumpTextTextOutHeader,
  DumpTextTextOutMode,
  DumpTextAdapterUnableTypes,
  DumpTextAdapterHeading,
  // Leaves its line open; DumpTextAdapterName begins with a dash and ends the line.
  DumpTextAdapterGuid,
  DumpTextAdapterName,
  DumpTextAdapterUnableInfo,
  // Takes two arguments, a 32-bit number for %08x and a status for %r, which prints it in words.
  DumpTextAdapterMediaState,
  // One text with eight %d, so all eight flags must be passed, in the order of the lines.
  DumpTextAdapterNetworkBoot,
  DumpTextAdapterSanMac,
  DumpTextAdapterUndiIpv6,
  DumpTextAdapterUnknownType,
  DumpTextImageName,
  // The debug file name is read with %a, as 8-bit characters, which is what PdbFileNameOf returns;
  // the other strings are 16-bit. Only ImageSize is read as 64 bits, so pointers have to be
  // narrowed before they are passed for %x.
  DumpTextLoadedImage,
  // The frame buffer base, its size and the mode information size are read as 64 bits (%L016x),
  // the remaining numbers as 32.
  DumpTextGraphicsMode,
  // Ends without a line break, since each DumpTextGraphicsResolution starts with one.
  DumpTextGraphicsListHeading,
  DumpTextGraphicsResolution,
  // This and the next three texts each end their own line, so the attribute lines can be left out
  // without a gap.
  DumpTextRootBridgeParent,
  DumpTextRootBridgeSegment,
  DumpTextRootBridgeAttributes,
  DumpTextRootBridgeSupports,
  // The three resource labels hold no line break; AppendResources puts it in front of the label,
  // and the figures follow on the same line.
  DumpTextRootBridgeBus,
  DumpTextRootBridgeMem,
  DumpTextRootBridgeIo,
  // The rule under the column names ends without a break for the same reason: the first labelled
  // row brings its own.
  DumpTextRootBridgeHeader,
  // Stops after "Configuration Header :" because DumpPciIo starts each row of bytes, the first
  // included, with a line break.
  DumpTextPciIo,
  DumpTextUsbIo,
  DumpTextDebugIsa,
  DumpTextDebugUnknownIsa,
  // Neither the partition type texts nor the two system partition texts contain a line break, so
  // whoever joins them has to add it.
  DumpTextPartitionOther,
  DumpTextPartitionMbr,
  DumpTextPartitionGpt,
  DumpTextPartitionSystemYes,
  DumpTextPartitionSystemNo,
  DumpTextEdidDiscoveredSize,
  DumpTextEdidDiscoveredData,
  DumpTextEdidActiveSize,
  DumpTextEdidActiveData,
  DumpTextBusOverrideDriver,
  // The number widths differ from text to text: this one and DumpTextFmpDescriptorSize read 64
  // bits, while the descriptor version, the count and the package version read 32.
  DumpTextFmpInfoSize,
  DumpTextFmpDescriptorVersion,
  DumpTextFmpDescriptorCount,
  DumpTextFmpDescriptorSize,
  DumpTextFmpPackageVersion,
  DumpTextFmpPackageVersionName,
  DumpTextFmpNotUnique,
  // AttributesSetting is read with %s, so it must be passed as a string, whereas
  // AttributesSupported is a 64-bit number. The text ends its last line, which lets the next two
  // continue the same record.
  DumpTextFmpImage,
  DumpTextFmpLowestVersion,
  DumpTextFmpLastAttempt,
  // Not a text but their number, 50 here, which sizes kDumpTexts; it must stay last.
  DumpTextCount
};

// Adjacent literals join, so only a comma ends a text; one lost comma would merge two texts and
// shift every later one against DUMP_TEXT. The fixed size rejects an extra text at compile time,
// but a text too few just leaves a null pointer at the end.
inline constexpr CONST CHAR16  *kDumpTexts[DumpTextCount] = {
  u"  %s%sMId:%%H%x%%N bsize %%H%x%%N, lblock %lx (%,ld), %s %s %s",
  u"  Address: %%H%X%%N Attrib %02x",
  u"\r\n  %c  mode %d: Col %d Row %d",
  u"Unable to get supported types - %%H%r%%N\r\n",
  u"  Supported Information Types: \r\n",
  u"    Guid[%%H%d%%N] : %g",
  u" - %%B%s%%N\r\n",
  u"      Unable to get information - %%H%r%%N\r\n",
  u"    MediaState: %%H0x%08x - %r%%N\r\n",
  u"    iSsciIpv4BootCapablity : %%H%d%%N\r\n"
  u"    iScsiIpv6BootCapablity : %%H%d%%N\r\n"
  u"    FCoeBootCapablity      : %%H%d%%N\r\n"
  u"    OffloadCapability      : %%H%d%%N\r\n"
  u"    iScsiMpioCapability    : %%H%d%%N\r\n"
  u"    iScsiIpv4Boot          : %%H%d%%N\r\n"
  u"    iScsiIpv6Boot          : %%H%d%%N\r\n"
  u"    FCoeBoot               : %%H%d%%N\r\n",
  u"    SanMacAddress: %%H%02x-%02x-%02x-%02x-%02x-%02x%%N \r\n",
  u"    UNDI IPv6 Supported: %%H%d%%N \r\n",
  u"    The 'InformationType' - %%H%g%%N can't be recongnized\r\n",
  u"  Name..........: %%H%s%%N\r\n",
  u"  Revision......: %%H0x%08x%%N\r\n"
  u"  ParentHandle..: %%H%x%%N\r\n"
  u"  SystemTable...: %%H%x%%N\r\n"
  u"  DeviceHandle..: %%H%x%%N\r\n"
  u"  FilePath......: %%H%s%%N\r\n"
  u"  PdbFileName...: %%H%a%%N\r\n"
  u"  OptionsSize...: %%H%x%%N\r\n"
  u"  LoadOptions...: %%H%x%%N\r\n"
  u"  ImageBase.....: %%H%x%%N\r\n"
  u"  ImageSize.....: %%H%Lx%%N\r\n"
  u"  CodeType......: %%H%s%%N\r\n"
  u"  DataType......: %%H%s%%N\r\n"
  u"  Unload........: %%H%x%%N",
  u"  Max Mode..............: %%H0x%08x%%N\r\n"
  u"  Current Mode..........: %%H0x%08x%%N\r\n"
  u"  Frame Buffer Base.....: %%H0x%L016x%%N\r\n"
  u"  Frame Buffer Size.....: %%H0x%L016x%%N\r\n"
  u"  Mode Info Size........: %%H0x%L016x%%N\r\n"
  u"  Information\r\n"
  u"    Version.............: %%H0x%08x%%N\r\n"
  u"    HorizontalResolution: %%H%d%%N\r\n"
  u"    VerticalResolution..: %%H%d%%N\r\n"
  u"    Pixel Format........: %%H%s%%N\r\n"
  u"    Pixels / Scan Line..: %%H%d%%N\r\n"
  u"    Pixel Info\r\n"
  u"      RedMask...........: %%H0x%08x%%N\r\n"
  u"      GreenMask.........: %%H0x%08x%%N\r\n"
  u"      BlueMask..........: %%H0x%08x%%N\r\n",
  u"  Supported Resolution List",
  u"\r\n    Resolution[%%H%d%%N]:\r\n"
  u"      Horizontal........: %%H%d%%N\r\n"
  u"      Vertical..........: %%H%d%%N",
  u"  ParentHandle..: %%H%x%%N\r\n",
  u"  Segment #.....: %%H%x%%N\r\n",
  u"  Attributes....: %%H%x%%N\r\n",
  u"  Supports......: %%H%x%%N\r\n",
  u"   BUS : ",
  u"   MEM : ",
  u"   IO  : ",
  u"   Type  Flag  Base              Limit             Gran\r\n"
  u"   ====  ====  ================  ================  ====",
  u"  Segment #.....: %02x\r\n"
  u"  Bus #.........: %02x\r\n"
  u"  Device #......: %02x\r\n"
  u"  Function #....: %02x\r\n"
  u"  ROM Size......: %lx\r\n"
  u"  ROM Location..: %08x\r\n"
  u"  Vendor ID.....: %04x\r\n"
  u"  Device ID.....: %04x\r\n"
  u"  Class Code....: %02x %02x %02x\r\n"
  u"  Configuration Header :",
  u"  Interface Number #.....: %02x\r\n"
  u"  Interface Class #......: %02x\r\n"
  u"  Interface Subclass #...: %02x\r\n"
  u"  Interface Protocol #...: %02x",
  u"  Isa = %s",
  u"  Unknown (%%H%s%%N)",
  u"  Partition Type       : Other",
  u"  Partition Type       : MBR",
  u"  Partition Type       : GPT",
  u"  EFI System Partition : Yes",
  u"  EFI System Partition : No",
  u"  EDID Discovered Size : %%H0x%08x%%N\r\n",
  u"  EDID Discovered Data :\r\n",
  u"  EDID Active Size : %%H0x%08x%%N\r\n",
  u"  EDID Active Data :\r\n",
  u"     Drv[%02x] File:%%H%s%%N",
  u"  ImageInfoSize: %%H0x%L016x%%N\r\n",
  u"  DescriptorVersion: %%H%d%%N\r\n",
  u"  DescriptorCount : %%H%d%%N\r\n",
  u"  DescriptorSize : %%H0x%Lx%%N\r\n",
  u"  PackageVersion : %%H0x%08x%%N\r\n",
  u"  PackageVersionName : %%H%s%%N\r\n",
  u"  The ImageId value for each Firmware Image is not unique.\r\n",
  u"  ImageInfo[%%H%d%%N]:\r\n"
  u"  =============\r\n"
  u"    ImageIndex                  : %%H%d%%N\r\n"
  u"    ImageTypeId                 : %%H%g%%N\r\n"
  u"    ImageId                     : %%H%L016x%%N\r\n"
  u"    ImageIdName                 : %%H%s%%N\r\n"
  u"    Version                     : %%H0x%08x%%N\r\n"
  u"    VersionName                 : %%H%s%%N\r\n"
  u"    Size                        : %%H0x%L016x%%N\r\n"
  u"    AttributesSupported         : %%H0x%L016x%%N\r\n"
  u"    AttributesSetting           : %%H%s%%N\r\n"
  u"    Compatibilities             : %%H0x%L016x%%N\r\n",
  u"    LowestSupportedImageVersion : %%H0x%08x%%N\r\n",
  u"    LastAttemptVersion          : %%H0x%08x%%N\r\n"
  u"    LastAttemptStatus           : %%H0x%08x%%N\r\n"
  u"    HardwareInstance            : %%H0x%08x%%N\r\n",
};

/// The string id of a dump text (the package numbers the names first).
EFI_STRING_ID
DumpTextId (
  IN DUMP_TEXT  Text
  );

/// The dump text in the best language, or null.
CHAR16 *
FetchDumpText (
  IN DUMP_TEXT  Text
  );

/// Appends dump text Text, formatted with the arguments, to *Result (null
/// for an empty result).  On failure *Result is freed and set to null and
/// FALSE is returned.
BOOLEAN
AppendDumpText (
  IN OUT CHAR16  **Result,
  IN     UINTN   Text,
  ...
  );

} // namespace HandleParsing

#endif // HANDLE_PARSING_PROTOCOL_DUMPS_H_
