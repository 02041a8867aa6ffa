/** @file
  The text input over a file: each key is the next character of the file.
  When the file is exhausted ReadKeyStroke answers EFI_END_OF_FILE (see
  FileConsoles.h), because WaitForKey never blocks and a reader waiting for
  a key that will never come would spin.
**/

#include <Library/BaseLib.h>
#include <Library/FileHandleLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/ShellLib.h>
#include <Library/UefiBootServicesTableLib.h>

#include "CommandLineExecution.h"
#include "FileConsoles.h"

namespace {

constexpr CHAR16  kByteOrderMark = 0xFEFF;

EFI_STATUS
EFIAPI
FileConInReset (
  IN EFI_SIMPLE_TEXT_INPUT_PROTOCOL  *This,
  IN BOOLEAN                         ExtendedVerification
  )
{
  (VOID)This;
  (VOID)ExtendedVerification;
  return EFI_SUCCESS;
}

///
/// The next character of the file as a key.  A byte-order mark in front of
/// the first character is passed over: in an ASCII file it is the
/// wrapper's and takes no byte of the file, in a UCS-2 file it is the
/// file's own two bytes.
///
EFI_STATUS
EFIAPI
FileConInReadKeyStroke (
  IN  EFI_SIMPLE_TEXT_INPUT_PROTOCOL  *This,
  OUT EFI_INPUT_KEY                   *Key
  )
{
  SHELL_FILE_CONSOLE_IN  *Object;
  CHAR16                 Character;
  UINTN                  Size;
  UINT64                 CharacterSize;
  BOOLEAN                IsMark;
  EFI_STATUS             Status;

  if ((This == NULL) || (Key == NULL)) {
    return EFI_INVALID_PARAMETER;
  }

  Object        = reinterpret_cast<SHELL_FILE_CONSOLE_IN *>(This);
  CharacterSize = StdInIsAscii ? 1 : sizeof (CHAR16);
  for ( ; ;) {
    if (Object->Remaining == 0) {
      return EFI_END_OF_FILE;
    }

    Character = 0;
    Size      = sizeof (Character);
    Status    = ReadFile (Object->FileHandle, &Size, &Character);
    if (EFI_ERROR (Status)) {
      return Status;
    }

    if (Size == 0) {
      Object->Remaining = 0;
      return EFI_END_OF_FILE;
    }

    IsMark = !Object->KeySeen && (Character == kByteOrderMark);
    if (!(IsMark && StdInIsAscii)) {
      Object->Remaining -= MIN (CharacterSize, Object->Remaining);
    }

    Object->KeySeen = TRUE;
    if (!IsMark) {
      break;
    }
  }

  Key->ScanCode    = SCAN_NULL;
  Key->UnicodeChar = Character;
  return EFI_SUCCESS;
}

/// A key of a file is always there (or its end is), so a wait on the
/// event returns at once.
VOID
EFIAPI
FileConInWaitNotify (
  IN EFI_EVENT  Event,
  IN VOID       *Context
  )
{
  (VOID)Context;
  gBS->SignalEvent (Event);
}

} // namespace

SHELL_FILE_CONSOLE_IN *
CreateFileConIn (
  IN  SHELL_FILE_HANDLE  FileHandle,
  OUT EFI_HANDLE         *NewHandle
  )
{
  SHELL_FILE_CONSOLE_IN  *Object;
  UINT64                 FileSize;
  UINT64                 Position;
  EFI_STATUS             Status;

  if (FileHandle == NULL) {
    return NULL;
  }

  Object = static_cast<SHELL_FILE_CONSOLE_IN *>(PoolAllocZeroed (sizeof (SHELL_FILE_CONSOLE_IN)));
  if (Object == NULL) {
    return NULL;
  }

  //
  // Streams without a size (the NUL and variable files) are read until
  // they report their end.
  //
  Object->Remaining = MAX_UINT64;
  if (!EFI_ERROR (LibFileGetSize (FileHandle, &FileSize)) &&
      !EFI_ERROR (LibFileGetPosition (FileHandle, &Position)))
  {
    Object->Remaining = (FileSize > Position) ? FileSize - Position : 0;
  }

  Object->Protocol.Reset         = FileConInReset;
  Object->Protocol.ReadKeyStroke = FileConInReadKeyStroke;
  Object->FileHandle             = FileHandle;
  Status                         = gBS->CreateEvent (
                                          EVT_NOTIFY_WAIT,
                                          TPL_NOTIFY,
                                          FileConInWaitNotify,
                                          NULL,
                                          &Object->Protocol.WaitForKey
                                          );
  if (EFI_ERROR (Status)) {
    PoolFree (Object);
    return NULL;
  }

  Status = gBS->InstallProtocolInterface (
                  &Object->Handle,
                  &gEfiSimpleTextInProtocolGuid,
                  EFI_NATIVE_INTERFACE,
                  &Object->Protocol
                  );
  if (EFI_ERROR (Status)) {
    gBS->CloseEvent (Object->Protocol.WaitForKey);
    PoolFree (Object);
    return NULL;
  }

  *NewHandle = Object->Handle;
  return Object;
}

EFI_STATUS
CloseFileConIn (
  IN SHELL_FILE_CONSOLE_IN  *Object
  )
{
  EFI_STATUS  CloseStatus;
  EFI_STATUS  Status;

  if (Object == NULL) {
    return EFI_INVALID_PARAMETER;
  }

  CloseStatus = gBS->CloseEvent (Object->Protocol.WaitForKey);
  Status      = gBS->UninstallProtocolInterface (Object->Handle, &gEfiSimpleTextInProtocolGuid, &Object->Protocol);
  PoolFree (Object);
  return EFI_ERROR (CloseStatus) ? CloseStatus : Status;
}
