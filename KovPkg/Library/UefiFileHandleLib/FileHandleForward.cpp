/** @file
  Null-safe forwarders to the file protocol's members.
**/

#include <Library/FileHandleLib.h>

// BufferSize goes in as the capacity and comes back as the bytes read. For a directory entry that
// does not fit, it returns the size needed, which ReadEntryGrowing uses to enlarge its buffer.
// Only the handle is checked here.
EFI_STATUS
EFIAPI
ReadFile (
  IN     SHELL_FILE_HANDLE  FileHandle,
  IN OUT UINTN              *BufferSize,
  OUT    VOID               *Buffer
  )
{
  if (FileHandle == NULL) {
    return EFI_INVALID_PARAMETER;
  }

  return FileHandle->Read (FileHandle, BufferSize, Buffer);
}

// BufferSize returns the number of bytes actually written.
EFI_STATUS
EFIAPI
WriteFile (
  IN     SHELL_FILE_HANDLE  FileHandle,
  IN OUT UINTN              *BufferSize,
  IN     VOID               *Buffer
  )
{
  if (FileHandle == NULL) {
    return EFI_INVALID_PARAMETER;
  }

  return FileHandle->Write (FileHandle, BufferSize, Buffer);
}

// The handle must not be used after this call.
EFI_STATUS
EFIAPI
FileProtocolClose (
  IN SHELL_FILE_HANDLE  FileHandle
  )
{
  if (FileHandle == NULL) {
    return EFI_INVALID_PARAMETER;
  }

  return FileHandle->Close (FileHandle);
}

// Deleting also closes the handle, even when the file could not be removed; that case returns a
// warning, which EFI_ERROR does not catch.
EFI_STATUS
EFIAPI
DeleteFile (
  IN SHELL_FILE_HANDLE  FileHandle
  )
{
  if (FileHandle == NULL) {
    return EFI_INVALID_PARAMETER;
  }

  return FileHandle->Delete (FileHandle);
}

// Position 0 on a directory restarts its listing, as DirHandleReadFirstEntry needs.
EFI_STATUS
EFIAPI
SetFilePosition (
  IN SHELL_FILE_HANDLE  FileHandle,
  IN UINT64             Position
  )
{
  if (FileHandle == NULL) {
    return EFI_INVALID_PARAMETER;
  }

  return FileHandle->SetPosition (FileHandle, Position);
}

EFI_STATUS
EFIAPI
GetFilePosition (
  IN  SHELL_FILE_HANDLE  FileHandle,
  OUT UINT64             *Position
  )
{
  if ((FileHandle == NULL) || (Position == NULL)) {
    return EFI_INVALID_PARAMETER;
  }

  return FileHandle->GetPosition (FileHandle, Position);
}

// Forces data written through the handle out to the device.
EFI_STATUS
EFIAPI
FlushFile (
  IN SHELL_FILE_HANDLE  FileHandle
  )
{
  if (FileHandle == NULL) {
    return EFI_INVALID_PARAMETER;
  }

  return FileHandle->Flush (FileHandle);
}

// FileInfo is checked here because its Size field is read before the call; Size must cover the
// whole record, including the file name.
EFI_STATUS
EFIAPI
SetFileInfo (
  IN SHELL_FILE_HANDLE    FileHandle,
  IN CONST EFI_FILE_INFO  *FileInfo
  )
{
  if ((FileHandle == NULL) || (FileInfo == NULL)) {
    return EFI_INVALID_PARAMETER;
  }

  //
  // The file protocol takes the record as a plain buffer; SetInfo only
  // reads it.
  //
  return FileHandle->SetInfo (
                       FileHandle,
                       &gEfiFileInfoGuid,
                       static_cast<UINTN>(FileInfo->Size),
                       const_cast<EFI_FILE_INFO *>(FileInfo)
                       );
}
