/** @file
  Text to the running command's standard output, which may be redirected.
**/

#include <Library/ShellPrintLib.h>

#include <Library/BaseLib.h>
#include <Library/DebugLib.h>

#include "ShellLibInternal.h"

EFI_STATUS
WriteToStdOut (
  IN CONST CHAR16  *Text
  )
{
  UINTN  Size;

  Size = StrLen (Text) * sizeof (CHAR16);
  if (Size == 0) {
    return EFI_SUCCESS;
  }

  if ((gEfiShellProtocol != NULL) && (gEfiShellParametersProtocol != NULL)) {
    return gEfiShellProtocol->WriteFile (gEfiShellParametersProtocol->StdOut, &Size, const_cast<CHAR16 *>(Text));
  }

  if (mEfiShellInterface != NULL) {
    //
    // The older shell's console stream counts characters; its redirected
    // streams are files and count bytes.
    //
    if (mEfiShellInterface->RedirArgc == 0) {
      Size /= sizeof (CHAR16);
    }

    return mEfiShellInterface->StdOut->Write (mEfiShellInterface->StdOut, &Size, const_cast<CHAR16 *>(Text));
  }

  ASSERT (FALSE);
  return EFI_UNSUPPORTED;
}
