/** @file
  The memory file: a growable buffer behind the file slots.  Pipes carry a
  command's output to the next command through it, and help text is
  rendered into one.  A UCS-2 memory file starts with the byte-order mark,
  which becomes part of the data with the first write.
**/

#include <Guid/FileInfo.h>
#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/MemoryAllocationLib.h>

#include "ShellStreams.h"

namespace {

constexpr CHAR16  kByteOrderMark = 0xFEFF;

/// Room added beyond what a write needs, so that a stream of small writes
/// does not reallocate for each one.
constexpr UINTN  kGrowthSlack = 1024;

/// The information record a memory file reports: no name, so the record
/// without its name padded to the record's alignment.
constexpr UINTN  kMemFileInfoSize = sizeof (EFI_FILE_INFO);
static_assert (kMemFileInfoSize == 88, "the memory file's information record");

///
/// Makes room for Length bytes at Position, growing Buffer by Length plus
/// the slack.  The old contents and counts stay as they are on failure.
///
EFI_STATUS
MemStreamReserve (
  IN OUT SHELL_MEM_FILE  *MemFile,
  IN     UINTN           Length
  )
{
  VOID    *NewBuffer;
  UINT64  NewSize;

  if (Length > MAX_UINT64 - MemFile->Position) {
    return EFI_OUT_OF_RESOURCES;
  }

  if (MemFile->Position + Length <= MemFile->BufferSize) {
    return EFI_SUCCESS;
  }

  if (Length > MAX_UINTN - kGrowthSlack - MemFile->BufferSize) {
    return EFI_OUT_OF_RESOURCES;
  }

  NewSize   = MemFile->BufferSize + Length + kGrowthSlack;
  NewBuffer = PoolRealloc ((UINTN)MemFile->BufferSize, (UINTN)NewSize, MemFile->Buffer);
  if (NewBuffer == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }

  MemFile->Buffer     = NewBuffer;
  MemFile->BufferSize = NewSize;
  return EFI_SUCCESS;
}

/// Narrows the written UCS-2 text to ASCII and stores it with a NUL behind
/// it (not counted), so the data always reads as a terminated string.
EFI_STATUS
MemStreamWriteAscii (
  IN OUT SHELL_MEM_FILE  *MemFile,
  IN     UINTN           Size,
  IN     CONST VOID      *Buffer
  )
{
  CHAR8       *Narrow;
  UINTN       Length;
  EFI_STATUS  Status;

  Narrow = static_cast<CHAR8 *>(PoolAlloc (Size / sizeof (CHAR16) + 1));
  if (Narrow == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }

  Length = StreamNarrowText (Buffer, Size / sizeof (CHAR16), Narrow);
  Status = MemStreamReserve (MemFile, Length + 1);
  if (!EFI_ERROR (Status)) {
    CopyBytes (static_cast<UINT8 *>(MemFile->Buffer) + MemFile->Position, Narrow, Length + 1);
    MemFile->Position += Length;
    MemFile->DataSize  = MemFile->Position;
  }

  PoolFree (Narrow);
  return Status;
}

} // namespace

EFI_STATUS
EFIAPI
MemStreamRead (
  IN     EFI_FILE_PROTOCOL  *This,
  IN OUT UINTN              *Size,
  OUT    VOID               *Buffer
  )
{
  SHELL_MEM_FILE  *MemFile;
  UINT64          Available;

  //
  // A new UCS-2 file stands behind its mark with no data yet; it reads as
  // empty rather than as the distance between the two.
  //
  MemFile   = reinterpret_cast<SHELL_MEM_FILE *>(This);
  Available = (MemFile->DataSize > MemFile->Position) ? MemFile->DataSize - MemFile->Position : 0;
  if (*Size > Available) {
    *Size = (UINTN)Available;
  }

  if (*Size > 0) {
    CopyBytes (Buffer, static_cast<UINT8 *>(MemFile->Buffer) + MemFile->Position, *Size);
    MemFile->Position += *Size;
  }

  return EFI_SUCCESS;
}

EFI_STATUS
EFIAPI
MemStreamWrite (
  IN     EFI_FILE_PROTOCOL  *This,
  IN OUT UINTN              *Size,
  IN     VOID               *Buffer
  )
{
  SHELL_MEM_FILE  *MemFile;
  EFI_STATUS      Status;

  MemFile = reinterpret_cast<SHELL_MEM_FILE *>(This);
  if (!MemFile->WideChars) {
    return MemStreamWriteAscii (MemFile, *Size, Buffer);
  }

  Status = MemStreamReserve (MemFile, *Size);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  if (*Size > 0) {
    CopyBytes (static_cast<UINT8 *>(MemFile->Buffer) + MemFile->Position, Buffer, *Size);
  }

  MemFile->Position += *Size;
  MemFile->DataSize  = MemFile->Position;
  return EFI_SUCCESS;
}

EFI_STATUS
EFIAPI
MemStreamGetPosition (
  IN  EFI_FILE_PROTOCOL  *This,
  OUT UINT64             *Position
  )
{
  *Position = reinterpret_cast<SHELL_MEM_FILE *>(This)->Position;
  return EFI_SUCCESS;
}

EFI_STATUS
EFIAPI
MemStreamSetPosition (
  IN EFI_FILE_PROTOCOL  *This,
  IN UINT64             Position
  )
{
  SHELL_MEM_FILE  *MemFile;

  MemFile = reinterpret_cast<SHELL_MEM_FILE *>(This);
  if (Position > MemFile->DataSize) {
    return EFI_INVALID_PARAMETER;
  }

  MemFile->Position = Position;
  return EFI_SUCCESS;
}

EFI_STATUS
EFIAPI
MemStreamGetInfo (
  IN     EFI_FILE_PROTOCOL  *This,
  IN     CONST EFI_GUID     *InformationType,
  IN OUT UINTN              *Size,
  OUT    VOID               *Buffer
  )
{
  SHELL_MEM_FILE  *MemFile;
  EFI_FILE_INFO   *Info;

  if (!CompareGuid (InformationType, &gEfiFileInfoGuid)) {
    return EFI_UNSUPPORTED;
  }

  if (*Size < kMemFileInfoSize) {
    *Size = kMemFileInfoSize;
    return EFI_BUFFER_TOO_SMALL;
  }

  if (Buffer == NULL) {
    return EFI_INVALID_PARAMETER;
  }

  MemFile = reinterpret_cast<SHELL_MEM_FILE *>(This);
  ZeroBytes (Buffer, kMemFileInfoSize);
  Info               = static_cast<EFI_FILE_INFO *>(Buffer);
  Info->Size         = kMemFileInfoSize;
  Info->FileSize     = MemFile->DataSize;
  Info->PhysicalSize = MemFile->DataSize;
  return EFI_SUCCESS;
}

EFI_STATUS
EFIAPI
MemStreamClose (
  IN EFI_FILE_PROTOCOL  *This
  )
{
  SHELL_MEM_FILE  *MemFile;

  MemFile = reinterpret_cast<SHELL_MEM_FILE *>(This);
  if (MemFile->Buffer != NULL) {
    PoolFree (MemFile->Buffer);
  }

  PoolFree (MemFile);
  return EFI_SUCCESS;
}

SHELL_MEM_FILE *
CreateMemStream (
  IN BOOLEAN  WideChars
  )
{
  SHELL_MEM_FILE  *MemFile;

  MemFile = static_cast<SHELL_MEM_FILE *>(PoolAllocZeroed (sizeof (SHELL_MEM_FILE)));
  if (MemFile == NULL) {
    return NULL;
  }

  if (WideChars) {
    MemFile->Buffer = PoolAlloc (sizeof (kByteOrderMark));
    if (MemFile->Buffer == NULL) {
      PoolFree (MemFile);
      return NULL;
    }

    StoreU16 (MemFile->Buffer, kByteOrderMark);
    MemFile->BufferSize = sizeof (kByteOrderMark);
    MemFile->Position   = sizeof (kByteOrderMark);
  }

  //
  // Deleting a file closes its handle; a memory file has nothing else to
  // remove, so its Delete is its Close.
  //
  MemFile->File.Revision    = EFI_FILE_PROTOCOL_REVISION;
  MemFile->File.Open        = StreamOpenNotFound;
  MemFile->File.Close       = MemStreamClose;
  MemFile->File.Delete      = MemStreamClose;
  MemFile->File.Read        = MemStreamRead;
  MemFile->File.Write       = MemStreamWrite;
  MemFile->File.GetPosition = MemStreamGetPosition;
  MemFile->File.SetPosition = MemStreamSetPosition;
  MemFile->File.GetInfo     = MemStreamGetInfo;
  MemFile->File.SetInfo     = StreamSetInfoUnsupported;
  MemFile->File.Flush       = StreamNothingToDo;
  MemFile->WideChars        = WideChars;
  return MemFile;
}
