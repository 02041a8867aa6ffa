/** @file
  The dump routines of the GUID-name table and the texts they format.
**/

#ifndef HANDLE_PARSING_PROTOCOL_DUMPS_H_
#define HANDLE_PARSING_PROTOCOL_DUMPS_H_

#include <Protocol/BlockIo.h>
#include <Protocol/DevicePath.h>
#include <Protocol/LoadedImage.h>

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

struct DUMP_ROUTINE {
  EFI_GUID              Guid;
  DUMP_PROTOCOL_INFO    Routine;
};

inline constexpr DUMP_ROUTINE  kDumpRoutines[] = {
  { gEfiDevicePathProtocolGuid,             DumpDevicePath      },
  { gEfiLoadedImageDevicePathProtocolGuid,  DumpImageDevicePath },
  { gEfiBlockIoProtocolGuid,                DumpBlockIo         },
};

/// The texts of the dumps, which follow the protocol names in the string
/// package.  Colour codes are written "%%H" because each text is a format
/// of its own and formatting leaves "%H" for the final print.
enum DUMP_TEXT : UINTN {
  DumpTextBlockIo,
  DumpTextCount
};

inline constexpr CONST CHAR16  *kDumpTexts[DumpTextCount] = {
  u"  %s%sMId:%%H%x%%N bsize %%H%x%%N, lblock %lx (%,ld), %s %s %s",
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

} // namespace HandleParsing

#endif // HANDLE_PARSING_PROTOCOL_DUMPS_H_
