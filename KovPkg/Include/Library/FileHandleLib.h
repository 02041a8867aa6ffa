/** @file
  File-handle library: null-safe wrappers around the file protocol, the
  file-information record, and a directory walk entry by entry.

  The forwarders, GetFileInfo and GetFileSize have the prototypes of the
  shell protocol's file members of the same names, which are these routines
  themselves, so they are EFIAPI.  Every buffer returned is pool memory that
  the caller frees with PoolFree, except where a routine says it frees it.
**/

#ifndef KOV_FILE_HANDLE_LIB_H_
#define KOV_FILE_HANDLE_LIB_H_

#include <Uefi.h>

#include <Guid/FileInfo.h>
#include <Protocol/SimpleFileSystem.h>

/// An open file or directory.
typedef EFI_FILE_PROTOCOL  *SHELL_FILE_HANDLE;

//
// Forwarders: EFI_INVALID_PARAMETER for a null handle (or a null out
// argument), otherwise the file protocol member's result.
//

EFI_STATUS
EFIAPI
ReadFile (
  IN     SHELL_FILE_HANDLE  FileHandle,
  IN OUT UINTN              *BufferSize,
  OUT    VOID               *Buffer
  );

EFI_STATUS
EFIAPI
WriteFile (
  IN     SHELL_FILE_HANDLE  FileHandle,
  IN OUT UINTN              *BufferSize,
  IN     VOID               *Buffer
  );

EFI_STATUS
EFIAPI
FileProtocolClose (
  IN SHELL_FILE_HANDLE  FileHandle
  );

/// The handle is closed whatever the result (file protocol Delete).
EFI_STATUS
EFIAPI
DeleteFile (
  IN SHELL_FILE_HANDLE  FileHandle
  );

EFI_STATUS
EFIAPI
SetFilePosition (
  IN SHELL_FILE_HANDLE  FileHandle,
  IN UINT64             Position
  );

EFI_STATUS
EFIAPI
GetFilePosition (
  IN  SHELL_FILE_HANDLE  FileHandle,
  OUT UINT64             *Position
  );

EFI_STATUS
EFIAPI
FlushFile (
  IN SHELL_FILE_HANDLE  FileHandle
  );

/// SetInfo with the file-information GUID and the record's own Size.
EFI_STATUS
EFIAPI
SetFileInfo (
  IN SHELL_FILE_HANDLE    FileHandle,
  IN CONST EFI_FILE_INFO  *FileInfo
  );

//
// Information.
//

/// The file's information record, or null (null handle, or the record
/// cannot be read).
EFI_FILE_INFO *
EFIAPI
GetFileInfo (
  IN SHELL_FILE_HANDLE  FileHandle
  );

/// EFI_INVALID_PARAMETER for a null argument, EFI_DEVICE_ERROR when the
/// information cannot be read, else the file's size and EFI_SUCCESS.
EFI_STATUS
EFIAPI
GetFileSize (
  IN  SHELL_FILE_HANDLE  FileHandle,
  OUT UINT64             *Size
  );

/// EFI_SUCCESS for a directory, EFI_NOT_FOUND for any other file,
/// EFI_INVALID_PARAMETER for a null handle or unreadable information.
EFI_STATUS
FileIsDirectoryCheck (
  IN SHELL_FILE_HANDLE  DirHandle
  );

//
// Directory walk.  Entries are EFI_FILE_INFO records read into one buffer
// of at least FIND_ENTRY_BUFFER_SIZE bytes:
//
//   for (Status = DirHandleReadFirstEntry (Dir, &Entry);
//        !EFI_ERROR (Status) && !NoFile;
//        Status = DirReadNextEntry (Dir, Entry, &NoFile)) { ... }
//
// The walk frees the buffer itself when the directory ends (NoFile TRUE)
// and when the first entry cannot be read.  When DirReadNextEntry fails the
// buffer is still the caller's, who frees it.
//

/// An 80-byte information record and a 261-character name.
#define FIND_ENTRY_BUFFER_SIZE  (SIZE_OF_EFI_FILE_INFO + 522)

/// Reads the directory's first entry into a new buffer (*Buffer).  The
/// buffer is FIND_ENTRY_BUFFER_SIZE bytes, or larger when the first entry
/// needs more.  EFI_NOT_FOUND for an empty directory; on every failure
/// *Buffer is null.
EFI_STATUS
DirHandleReadFirstEntry (
  IN  SHELL_FILE_HANDLE  DirHandle,
  OUT EFI_FILE_INFO      **Buffer
  );

/// Reads the next entry into Buffer.  At the end of the directory Buffer
/// is freed, *NoFile is TRUE and the result is EFI_SUCCESS.  An entry that
/// does not fit FIND_ENTRY_BUFFER_SIZE bytes gives EFI_BUFFER_TOO_SMALL;
/// this and every other error leave Buffer allocated.
EFI_STATUS
DirReadNextEntry (
  IN  SHELL_FILE_HANDLE  DirHandle,
  IN  EFI_FILE_INFO      *Buffer,
  OUT BOOLEAN            *NoFile
  );

//
// Strings.
//

/// Puts the whole of Source in front of the pool string *Destination
/// (which may be null), whose buffer is *CurrentSize bytes.  The buffer is
/// reallocated, growing by twice Source's size until both fit, and
/// *CurrentSize follows.  Returns the new *Destination, or null when memory
/// is short (the old string is then left as it was).
CHAR16 *
GrowAndPrependString (
  IN OUT CHAR16        **Destination,
  IN OUT UINTN         *CurrentSize,
  IN     CONST CHAR16  *Source
  );

#endif // KOV_FILE_HANDLE_LIB_H_
