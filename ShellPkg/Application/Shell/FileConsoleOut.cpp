/** @file
  The text output over a file: what is printed goes to the file as UCS-2
  text, and everything that only shapes a screen (colours, cursor, clearing)
  does nothing, so the file holds the text alone.
**/

#include <Library/BaseLib.h>
#include <Library/FileHandleLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiBootServicesTableLib.h>

#include "FileConsoles.h"

namespace {

// Serves a text-output protocol from one heap object per redirected stream. CreateFileConOut fills
// the object's function table and installs the embedded protocol on a handle; callers then come in
// through that table, and the functions that need state cast This back to the whole object, which
// works only while Protocol stays its first member. Strings go to FileHandle and size queries to
// ReplacedConsole, so both must stay valid until CloseFileConOut, which frees the object but
// leaves the file open.
SHELL_FILE_CONSOLE_OUT *
ConOutFromThis (
  IN EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *This
  )
{
  return reinterpret_cast<SHELL_FILE_CONSOLE_OUT *>(This);
}

EFI_STATUS
EFIAPI
FileConOutReset (
  IN EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *This,
  IN BOOLEAN                          ExtendedVerification
  )
{
  (VOID)This;
  (VOID)ExtendedVerification;
  return EFI_SUCCESS;
}

EFI_STATUS
EFIAPI
FileConOutOutputString (
  IN EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *This,
  IN CONST CHAR16                     *String
  )
{
  UINTN  Size;

  // The size is in bytes without the terminator, so successive strings join up in the file: u"ab"
  // gives 2 * 2 = 4 bytes. String must not be null.
  Size = StrLen (String) * sizeof (CHAR16);
  return WriteFile (ConOutFromThis (This)->FileHandle, &Size, const_cast<CHAR16 *>(String));
}

/// Also serves as TestString: every text can go to a file.
EFI_STATUS
EFIAPI
FileConOutTextAccepted (
  IN EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *This,
  IN CONST CHAR16                     *String
  )
{
  (VOID)This;
  (VOID)String;
  return EFI_SUCCESS;
}

/// The screen size stays the real console's, so that what commands lay
/// out for the screen reads the same in the file.
EFI_STATUS
EFIAPI
FileConOutQueryMode (
  IN  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *This,
  IN  UINTN                            ModeNumber,
  OUT UINTN                            *Columns,
  OUT UINTN                            *Rows
  )
{
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *Replaced;

  Replaced = ConOutFromThis (This)->ReplacedConsole;
  if (Replaced == NULL) {
    return EFI_UNSUPPORTED;
  }

  // The replaced console gets its own pointer, not This, because its function expects its own
  // interface.
  return Replaced->QueryMode (Replaced, ModeNumber, Columns, Rows);
}

EFI_STATUS
EFIAPI
FileConOutSetMode (
  IN EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *This,
  IN UINTN                            ModeNumber
  )
{
  (VOID)This;
  (VOID)ModeNumber;
  // Fails instead of quietly succeeding, so no caller believes in a mode change that QueryMode and
  // ModeRecord would not show.
  return EFI_UNSUPPORTED;
}

EFI_STATUS
EFIAPI
FileConOutSetAttribute (
  IN EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *This,
  IN UINTN                            Attribute
  )
{
  (VOID)This;
  (VOID)Attribute;
  return EFI_SUCCESS;
}

EFI_STATUS
EFIAPI
FileConOutClearScreen (
  IN EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *This
  )
{
  (VOID)This;
  return EFI_SUCCESS;
}

EFI_STATUS
EFIAPI
FileConOutSetCursorPosition (
  IN EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *This,
  IN UINTN                            Column,
  IN UINTN                            Row
  )
{
  (VOID)This;
  (VOID)Column;
  (VOID)Row;
  return EFI_SUCCESS;
}

EFI_STATUS
EFIAPI
FileConOutEnableCursor (
  IN EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *This,
  IN BOOLEAN                          Visible
  )
{
  (VOID)This;
  (VOID)Visible;
  return EFI_SUCCESS;
}

} // namespace

// NewHandle must not be null; it is written only on success.
SHELL_FILE_CONSOLE_OUT *
CreateFileConOut (
  IN  SHELL_FILE_HANDLE                FileHandle,
  IN  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *ReplacedConsole,
  OUT EFI_HANDLE                       *NewHandle
  )
{
  SHELL_FILE_CONSOLE_OUT  *Object;
  EFI_STATUS              Status;

  if (FileHandle == NULL) {
    return NULL;
  }

  Object = static_cast<SHELL_FILE_CONSOLE_OUT *>(PoolAllocZeroed (sizeof (SHELL_FILE_CONSOLE_OUT)));
  if (Object == NULL) {
    return NULL;
  }

  Object->Protocol.Reset             = FileConOutReset;
  Object->Protocol.OutputString      = FileConOutOutputString;
  Object->Protocol.TestString        = FileConOutTextAccepted;
  Object->Protocol.QueryMode         = FileConOutQueryMode;
  Object->Protocol.SetMode           = FileConOutSetMode;
  Object->Protocol.SetAttribute      = FileConOutSetAttribute;
  Object->Protocol.ClearScreen       = FileConOutClearScreen;
  Object->Protocol.SetCursorPosition = FileConOutSetCursorPosition;
  Object->Protocol.EnableCursor      = FileConOutEnableCursor;
  // Mode points into the object itself, so a by-value copy of the object would still refer to the
  // first one's record.
  Object->Protocol.Mode              = &Object->ModeRecord;
  Object->FileHandle                 = FileHandle;
  Object->ReplacedConsole            = ReplacedConsole;
  // This is a snapshot, unlike QueryMode, which asks the replaced console each time. Without a
  // source the record stays zeroed.
  if ((ReplacedConsole != NULL) && (ReplacedConsole->Mode != NULL)) {
    Object->ModeRecord = *ReplacedConsole->Mode;
  }

  // Handle is still null from the zeroed allocation, which makes the boot service create a new
  // handle and store it there for the later uninstall.
  Status = gBS->InstallProtocolInterface (
                  &Object->Handle,
                  &gEfiSimpleTextOutProtocolGuid,
                  EFI_NATIVE_INTERFACE,
                  &Object->Protocol
                  );
  if (EFI_ERROR (Status)) {
    PoolFree (Object);
    return NULL;
  }

  *NewHandle = Object->Handle;
  return Object;
}

VOID
CloseFileConOut (
  IN SHELL_FILE_CONSOLE_OUT  *Object OPTIONAL
  )
{
  if (Object == NULL) {
    return;
  }

  // Uninstalling comes before the free, since the handle database refers to memory inside Object.
  gBS->UninstallProtocolInterface (Object->Handle, &gEfiSimpleTextOutProtocolGuid, &Object->Protocol);
  PoolFree (Object);
}
