/** @file
  A file's information record, its size, and whether it is a directory.
**/

#include <Library/FileHandleLib.h>
#include <Library/MemoryAllocationLib.h>

// Fetches a file's information record in two GetInfo calls: a size probe without a buffer, then a
// read into a zeroed pool buffer of that size, which the caller must free with PoolFree.
// GetFileSize and FileIsDirectoryCheck both go through GetFileInfo, take the one field they need
// and free the record before they return.
EFI_FILE_INFO *
EFIAPI
GetFileInfo (
  IN SHELL_FILE_HANDLE  FileHandle
  )
{
  EFI_STATUS     Status;
  EFI_FILE_INFO  *FileInfo;
  UINTN          FileInfoSize;

  if (FileHandle == NULL) {
    return NULL;
  }

  FileInfoSize = 0;
  Status       = FileHandle->GetInfo (FileHandle, &gEfiFileInfoGuid, &FileInfoSize, NULL);
  // Even a success is refused here, because only this status means that FileInfoSize now holds the
  // size to allocate.
  if (Status != EFI_BUFFER_TOO_SMALL) {
    return NULL;
  }

  FileInfo = static_cast<EFI_FILE_INFO *>(PoolAllocZeroed (FileInfoSize));
  if (FileInfo == NULL) {
    return NULL;
  }

  Status = FileHandle->GetInfo (FileHandle, &gEfiFileInfoGuid, &FileInfoSize, FileInfo);
  if (EFI_ERROR (Status)) {
    PoolFree (FileInfo);
    return NULL;
  }

  return FileInfo;
}

EFI_STATUS
EFIAPI
GetFileSize (
  IN  SHELL_FILE_HANDLE  FileHandle,
  OUT UINT64             *Size
  )
{
  EFI_FILE_INFO  *FileInfo;

  if ((FileHandle == NULL) || (Size == NULL)) {
    return EFI_INVALID_PARAMETER;
  }

  FileInfo = GetFileInfo (FileHandle);
  if (FileInfo == NULL) {
    // NULL carries no status, so a failed probe, allocation or read all end up as this one error.
    return EFI_DEVICE_ERROR;
  }

  *Size = FileInfo->FileSize;
  PoolFree (FileInfo);
  return EFI_SUCCESS;
}

EFI_STATUS
FileIsDirectoryCheck (
  IN SHELL_FILE_HANDLE  DirHandle
  )
{
  EFI_FILE_INFO  *DirInfo;
  BOOLEAN        IsDirectory;

  if (DirHandle == NULL) {
    return EFI_INVALID_PARAMETER;
  }

  DirInfo = GetFileInfo (DirHandle);
  if (DirInfo == NULL) {
    return EFI_INVALID_PARAMETER;
  }

  IsDirectory = (BOOLEAN)((DirInfo->Attribute & EFI_FILE_DIRECTORY) != 0);
  PoolFree (DirInfo);
  return IsDirectory ? EFI_SUCCESS : EFI_NOT_FOUND;
}
