/** @file
  Line reading from ASCII and UCS-2 text files.
**/

#include "ShellLibInternal.h"

#include <Library/DebugLib.h>
#include <Library/MemoryAllocationLib.h>

namespace {

// Reads one line at a time from the current file position into UCS-2 text, from files of one-byte
// or two-byte characters. A read at position 0 picks the width by the byte order mark and leaves
// it in *Ascii, which the caller must pass back unchanged for later lines. ReadLineAlloc runs the
// reader twice: the first pass only measures and puts the position back, the second fills a buffer
// of that size.
constexpr CHAR16  kByteOrderMark = 0xFEFF;

} // namespace

EFI_STATUS
ShellFileHandleReadLine (
  IN     SHELL_FILE_HANDLE  Handle,
  OUT    CHAR16             *Buffer OPTIONAL,
  IN OUT UINTN              *Size,
  IN     BOOLEAN            Truncate,
  IN OUT BOOLEAN            *Ascii
  )
{
  EFI_STATUS  Status;
  UINT64      LineStart;
  UINTN       Capacity;
  UINTN       Count;
  UINTN       CharSize;
  CHAR16      Character;

  if ((Handle == NULL) || (Size == NULL) || (Ascii == NULL)) {
    return EFI_INVALID_PARAMETER;
  }

  //
  // Capacity counts whole characters, so an odd size never lets the
  // terminator run past the buffer.
  //
  if (Buffer == NULL) {
    ASSERT (*Size == 0);
    Capacity = 0;
  } else {
    Capacity  = *Size / sizeof (CHAR16);
    if (Capacity > 0) {
      Buffer[0] = u'\0';
    }
  }

  Status = LibFileGetPosition (Handle, &LineStart);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  if (LineStart == 0) {
    Character = 0;
    CharSize  = sizeof (CHAR16);
    Status    = LibFileRead (Handle, &CharSize, &Character);
    if (!EFI_ERROR (Status) && (CharSize == sizeof (CHAR16)) && (Character == kByteOrderMark)) {
      *Ascii    = FALSE;
      LineStart = sizeof (CHAR16);
    } else {
      ASSERT_EFI_ERROR (Status);
      *Ascii = TRUE;
      // Without a mark the bytes just read belong to the first line, so they must be read again.
      Status = LibFileSetPosition (Handle, 0);
      if (EFI_ERROR (Status)) {
        return Status;
      }
    }
  }

  for (Count = 0; ; Count++) {
    // A one-byte read fills only the low half, so the high half has to be zero beforehand.
    Character = 0;
    CharSize  = *Ascii ? sizeof (CHAR8) : sizeof (CHAR16);
    Status    = LibFileRead (Handle, &CharSize, &Character);
    if (EFI_ERROR (Status)) {
      break;
    }

    if (CharSize == 0) {
      Status = EFI_END_OF_FILE;
      break;
    }

    if (Character == u'\n') {
      break;
    }

    // Count keeps rising after the buffer is full, so the loop also learns the size the whole line
    // needs.
    if (Count + 1 < Capacity) {
      Buffer[Count]     = Character;
      Buffer[Count + 1] = u'\0';
    }
  }

  // For "abc" Count ends at 3 and 8 bytes are needed; with *Size 6 the buffer holds "ab" and *Size
  // becomes 8.
  if ((Count + 1) * sizeof (CHAR16) > *Size) {
    *Size = (Count + 1) * sizeof (CHAR16);
    if (!Truncate) {
      LibFileSetPosition (Handle, LineStart);
    } else {
      DEBUG ((DEBUG_WARN, "The line was truncated in ShellFileHandleReadLine"));
    }

    return EFI_BUFFER_TOO_SMALL;
  }

  while ((Buffer != NULL) && (Count > 0) && (Buffer[Count - 1] == u'\r')) {
    Buffer[--Count] = u'\0';
  }

  return Status;
}

CHAR16 *
ReadLineAlloc (
  IN     SHELL_FILE_HANDLE  Handle,
  IN OUT BOOLEAN            *Ascii
  )
{
  EFI_STATUS  Status;
  UINTN       Size;
  CHAR16      *Line;

  Size   = 0;
  Status = ShellFileHandleReadLine (Handle, NULL, &Size, FALSE, Ascii);
  if (Status != EFI_BUFFER_TOO_SMALL) {
    return NULL;
  }

  Line = static_cast<CHAR16 *>(PoolAllocZeroed (Size));
  if (Line == NULL) {
    return NULL;
  }

  Status = ShellFileHandleReadLine (Handle, Line, &Size, FALSE, Ascii);
  // A last line without a newline ends in end of file but still holds text; an empty one there
  // gives null.
  if ((Status == EFI_END_OF_FILE) && (Line[0] != u'\0')) {
    Status = EFI_SUCCESS;
  }

  if (EFI_ERROR (Status)) {
    PoolFree (Line);
    return NULL;
  }

  return Line;
}
