/** @file
  The "ver" command: prints the versions of the shell and of the firmware.
**/

#include <Library/UefiBootServicesTableLib.h>

#include "UefiShellLevel3CommandsLib.h"

namespace {

// Prints the shell's version and, in the full form, its supplier and the firmware's versions. The
// handler rejects extra arguments first, then takes either the short form (-s) or the full one,
// which -t or -terse cuts to its first line. The address width is added last, and only if nothing
// failed.
constexpr SHELL_OPTION_SPEC  kVerOptions[] = {
  { u"-s",     OptionKindFlag },
  { u"-terse", OptionKindFlag },
  { u"-t",     OptionKindFlag },
  { u"-_pa",   OptionKindFlag },
  { NULL,      OptionKindEnd  }
};

/// Who made this shell.
constexpr CONST CHAR16  kVerSupplier[] = u"VORL";

/// What "-_pa" reports: the width of addresses.
constexpr UINT32  kVerAddressBits = 64;

} // namespace

SHELL_STATUS
EFIAPI
RunCommandVer (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
  LIST_LINK     *Arguments;
  SHELL_STATUS  Status;
  BOOLEAN       Terse;
  INT32         Row;

  CommandHandlerSetUp ();
  Status = Level3ParseArguments (kVerOptions, FALSE, u"ver", &Arguments);
  if (Status != SHELL_SUCCESS) {
    return Status;
  }

  Terse = (BOOLEAN)(ParamListHasFlag (Arguments, u"-terse") || ParamListHasFlag (Arguments, u"-t"));
  // The first version line is placed at column 0 of the current row, wherever the cursor stands in
  // it; the lines after it follow the cursor.
  Row   = gST->ConOut->Mode->CursorRow;
  // The count includes the command's own name, so any further word is too many.
  if (ParamListCountPositional (Arguments) > 1) {
    LEVEL3_PRINT (STR_LEVEL3_TOO_MANY, u"ver");
    Status = SHELL_INVALID_PARAMETER;
  } else if (ParamListHasFlag (Arguments, u"-s")) {
    // The short form has nothing left to shorten, so the combination is refused.
    if (Terse) {
      LEVEL3_PRINT (STR_LEVEL3_FLAGS_CONFLICT, u"ver", u"-t or -terse", u"-s");
      Status = SHELL_INVALID_PARAMETER;
    } else {
      PrintHiiAt (0, Row, NULL, STR_LEVEL3_VER_SHORT, gShellLevel3HiiHandle, gEfiShellProtocol->MajorVersion,
                  gEfiShellProtocol->MinorVersion);
    }
  } else {
    PrintHiiAt (0, Row, NULL, STR_LEVEL3_VER_SHELL, gShellLevel3HiiHandle, u"Interactive",
                gEfiShellProtocol->MajorVersion, gEfiShellProtocol->MinorVersion);
    if (!Terse) {
      LEVEL3_PRINT (STR_LEVEL3_VER_SUPPLIER, kVerSupplier);
      // The revision packs the major number in the upper 16 bits and the minor in the lower:
      // 0x00020046 gives 2 and 70.
      LEVEL3_PRINT (STR_LEVEL3_VER_UEFI, gST->Hdr.Revision >> 16, gST->Hdr.Revision & 0xFFFF, gST->FirmwareVendor,
                    gST->FirmwareRevision);
    }
  }

  // This follows the short form as well as the full one.
  if ((Status == SHELL_SUCCESS) && ParamListHasFlag (Arguments, u"-_pa")) {
    LEVEL3_PRINT (STR_LEVEL3_VER_PA, kVerAddressBits);
  }

  ParamListFree (Arguments);
  return Status;
}
