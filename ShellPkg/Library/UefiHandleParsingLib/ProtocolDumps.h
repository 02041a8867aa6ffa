/** @file
  The dump routines of the GUID-name table and the texts they format.
**/

#ifndef HANDLE_PARSING_PROTOCOL_DUMPS_H_
#define HANDLE_PARSING_PROTOCOL_DUMPS_H_

#include <Protocol/AdapterInformation.h>
#include <Protocol/BlockIo.h>
#include <Protocol/DevicePath.h>
#include <Protocol/LoadedImage.h>
#include <Protocol/SimpleTextOut.h>

#include "HandleParsingInternal.h"

namespace HandleParsing {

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
