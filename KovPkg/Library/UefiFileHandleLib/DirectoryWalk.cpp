/** @file
  Walking a directory entry by entry.
**/

#include <Library/FileHandleLib.h>
#include <Library/MemoryAllocationLib.h>

namespace {

//
// Reads one entry into *Buffer (of *BufferSize bytes).  An entry larger
// than the buffer makes the file protocol report the size it needs without
// moving on; the buffer is then replaced by one of that size and the entry
// read again.  *BufferSize receives the size of the buffer, *ReadSize that
// of the entry (0 at the end of the directory).
//
EFI_STATUS
ReadEntryGrowing (
  IN     SHELL_FILE_HANDLE  DirHandle,
  IN OUT EFI_FILE_INFO      **Buffer,
  IN OUT UINTN              *BufferSize,
  OUT    UINTN              *ReadSize
  )
{
  EFI_STATUS     Status;
  EFI_FILE_INFO  *Larger;

  *ReadSize = *BufferSize;
  Status    = ReadFile (DirHandle, ReadSize, *Buffer);
  if ((Status != EFI_BUFFER_TOO_SMALL) || (*ReadSize <= *BufferSize)) {
    return Status;
  }

  Larger = static_cast<EFI_FILE_INFO *>(PoolAllocZeroed (*ReadSize));
  if (Larger == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }

  PoolFree (*Buffer);
  *Buffer     = Larger;
  *BufferSize = *ReadSize;
  return ReadFile (DirHandle, ReadSize, *Buffer);
}

} // namespace

EFI_STATUS
DirHandleReadFirstEntry (
  IN  SHELL_FILE_HANDLE  DirHandle,
  OUT EFI_FILE_INFO      **Buffer
  )
{
  EFI_STATUS  Status;
  UINTN       BufferSize;
  UINTN       ReadSize;

  if ((DirHandle == NULL) || (Buffer == NULL)) {
    return EFI_INVALID_PARAMETER;
  }

  *Buffer = NULL;
  Status  = FileIsDirectoryCheck (DirHandle);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  BufferSize = FIND_ENTRY_BUFFER_SIZE;
  *Buffer    = static_cast<EFI_FILE_INFO *>(PoolAllocZeroed (BufferSize));
  if (*Buffer == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }

  Status = SetFilePosition (DirHandle, 0);
  if (EFI_ERROR (Status)) {
    goto Failed;
  }

  Status = ReadEntryGrowing (DirHandle, Buffer, &BufferSize, &ReadSize);
  if (EFI_ERROR (Status)) {
    goto Failed;
  }

  if (ReadSize != 0) {
    return EFI_SUCCESS;
  }

  Status = EFI_NOT_FOUND;

Failed:
  PoolFree (*Buffer);
  *Buffer = NULL;
  return Status;
}

EFI_STATUS
DirReadNextEntry (
  IN  SHELL_FILE_HANDLE  DirHandle,
  IN  EFI_FILE_INFO      *Buffer,
  OUT BOOLEAN            *NoFile
  )
{
  EFI_STATUS  Status;
  UINTN       ReadSize;

  if ((DirHandle == NULL) || (Buffer == NULL) || (NoFile == NULL)) {
    return EFI_INVALID_PARAMETER;
  }

  //
  // The buffer comes by value and may be the first entry's grown one, but
  // only FIND_ENTRY_BUFFER_SIZE bytes are certain.  A larger entry cannot
  // be read into it, and the caller's pointer cannot be replaced, so that
  // is an error and the buffer stays the caller's.
  //
  *NoFile  = FALSE;
  ReadSize = FIND_ENTRY_BUFFER_SIZE;
  Status   = ReadFile (DirHandle, &ReadSize, Buffer);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  if (ReadSize == 0) {
    PoolFree (Buffer);
    *NoFile = TRUE;
  }

  return EFI_SUCCESS;
}
