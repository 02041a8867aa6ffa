/** @file
  The banner that start-up prints unless -noversion is given.
**/

#include <Library/ShellPrintLib.h>
#include <Library/UefiBootServicesTableLib.h>

#include "ShellCoreStrings.h"
#include "ShellStartup.h"

// Prints three HII strings in order, the first from column 0 of the cursor's row and the others
// where the cursor then stands; ShellInfoObject must already hold the shell protocol and HII
// handle.
VOID
PrintStartupBanner (
  VOID
  )
{
  EFI_SHELL_PROTOCOL  *Shell;
  EFI_HII_HANDLE      HiiHandle;

  Shell     = ShellInfoObject.NewEfiShellProtocol;
  HiiHandle = ShellInfoObject.HiiHandle;
  PrintHiiAt (
    0,
    gST->ConOut->Mode->CursorRow,
    NULL,
    STR_SHELL_BANNER_VERSION,
    HiiHandle,
    u"Interactive",
    Shell->MajorVersion,
    Shell->MinorVersion
    );
  PrintHiiAt (SHELL_PRINT_AT_CURSOR, SHELL_PRINT_AT_CURSOR, NULL, STR_SHELL_BANNER_SUPPLIER, HiiHandle, u"VORL");
  // The revision packs major over minor, 16 bits each: 0x00020046 is passed as 2 and 70.
  PrintHiiAt (
    SHELL_PRINT_AT_CURSOR,
    SHELL_PRINT_AT_CURSOR,
    NULL,
    STR_SHELL_BANNER_FIRMWARE,
    HiiHandle,
    gST->Hdr.Revision >> 16,
    gST->Hdr.Revision & 0xFFFF,
    gST->FirmwareVendor,
    gST->FirmwareRevision
    );
}
