/** @file
  The dump routines of the GUID-name table and the texts they format.
**/

#ifndef HANDLE_PARSING_PROTOCOL_DUMPS_H_
#define HANDLE_PARSING_PROTOCOL_DUMPS_H_

#include <Protocol/AdapterInformation.h>
#include <Protocol/BlockIo.h>
#include <Protocol/DevicePath.h>
#include <Protocol/GraphicsOutput.h>
#include <Protocol/LoadedImage.h>
#include <Protocol/SimpleTextOut.h>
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

CHAR16 *
DumpDevicePath (
  IN CONST EFI_HANDLE  TheHandle,
  IN CONST BOOLEAN     Verbose
  );

CHAR16 *
DumpImageDevicePath (
  IN CONST EFI_HANDLE  TheHandle,
  IN CONST BOOLEAN     Verbose
  );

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

struct DUMP_ROUTINE {
  EFI_GUID              Guid;
  DUMP_PROTOCOL_INFO    Routine;
};

inline constexpr DUMP_ROUTINE  kDumpRoutines[] = {
  { gEfiDevicePathProtocolGuid,             DumpDevicePath      },
  { gEfiLoadedImageDevicePathProtocolGuid,  DumpImageDevicePath },
  { gEfiBlockIoProtocolGuid,                DumpBlockIo         },
  { gEfiSimpleTextOutProtocolGuid,          DumpSimpleTextOut   },
  { gEfiAdapterInformationProtocolGuid,     DumpAdapterInfo     },
  { gEfiLoadedImageProtocolGuid,            DumpLoadedImage     },
  { gEfiGraphicsOutputProtocolGuid,         DumpGraphicsOutput  },
};

/// The texts of the dumps, which follow the protocol names in the string
/// package.  Colour codes are written "%%H" because each text is a format
/// of its own and formatting leaves "%H" for the final print.
enum DUMP_TEXT : UINTN {
  DumpTextBlockIo,
  DumpTextTextOutHeader,
  DumpTextTextOutMode,
  DumpTextAdapterUnableTypes,
  DumpTextAdapterHeading,
  DumpTextAdapterGuid,
  DumpTextAdapterName,
  DumpTextAdapterUnableInfo,
  DumpTextAdapterMediaState,
  DumpTextAdapterNetworkBoot,
  DumpTextAdapterSanMac,
  DumpTextAdapterUndiIpv6,
  DumpTextAdapterUnknownType,
  DumpTextImageName,
  DumpTextLoadedImage,
  DumpTextGraphicsMode,
  DumpTextGraphicsListHeading,
  DumpTextGraphicsResolution,
  DumpTextCount
};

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
