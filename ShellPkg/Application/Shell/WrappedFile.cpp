/** @file
  The ASCII file wrapper: a real file seen by the shell as UCS-2 text.
  What the shell writes is narrowed to one byte per character; what it
  reads is widened, behind a byte-order mark at the start of the file.
**/

#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/MemoryAllocationLib.h>

#include "ShellStreams.h"

namespace {

constexpr CHAR16  kByteOrderMark = 0xFEFF;

SHELL_WRAPPED_FILE *
WrapperFromThis (
  IN EFI_FILE_PROTOCOL  *This
  )
{
  return reinterpret_cast<SHELL_WRAPPED_FILE *>(This);
}

EFI_STATUS
EFIAPI
WrappedFileOpen (
  IN  EFI_FILE_PROTOCOL  *This,
  OUT EFI_FILE_PROTOCOL  **NewHandle,
  IN  CONST CHAR16       *FileName,
  IN  UINT64             OpenMode,
  IN  UINT64             Attributes
  )
{
  EFI_FILE_PROTOCOL  *Wrapped;

  Wrapped = WrapperFromThis (This)->Wrapped;
  return Wrapped->Open (Wrapped, NewHandle, FileName, OpenMode, Attributes);
}

EFI_STATUS
EFIAPI
WrappedFileGetPosition (
  IN  EFI_FILE_PROTOCOL  *This,
  OUT UINT64             *Position
  )
{
  EFI_FILE_PROTOCOL  *Wrapped;

  Wrapped = WrapperFromThis (This)->Wrapped;
  return Wrapped->GetPosition (Wrapped, Position);
}

/// A move back to the start hands out the mark again on the next read.
EFI_STATUS
EFIAPI
WrappedFileSetPosition (
  IN EFI_FILE_PROTOCOL  *This,
  IN UINT64             Position
  )
{
  SHELL_WRAPPED_FILE  *Wrapper;
  EFI_STATUS          Status;

  Wrapper = WrapperFromThis (This);
  Status  = Wrapper->Wrapped->SetPosition (Wrapper->Wrapped, Position);
  if (!EFI_ERROR (Status)) {
    Wrapper->MarkRead = FALSE;
  }

  return Status;
}

EFI_STATUS
EFIAPI
WrappedFileGetInfo (
  IN     EFI_FILE_PROTOCOL  *This,
  IN     CONST EFI_GUID     *InformationType,
  IN OUT UINTN              *Size,
  OUT    VOID               *Buffer
  )
{
  EFI_FILE_PROTOCOL  *Wrapped;

  Wrapped = WrapperFromThis (This)->Wrapped;
  return Wrapped->GetInfo (Wrapped, InformationType, Size, Buffer);
}

EFI_STATUS
EFIAPI
WrappedFileSetInfo (
  IN EFI_FILE_PROTOCOL  *This,
  IN CONST EFI_GUID     *InformationType,
  IN UINTN              Size,
  IN VOID               *Buffer
  )
{
  EFI_FILE_PROTOCOL  *Wrapped;

  Wrapped = WrapperFromThis (This)->Wrapped;
  return Wrapped->SetInfo (Wrapped, InformationType, Size, Buffer);
}

EFI_STATUS
EFIAPI
WrappedFileFlush (
  IN EFI_FILE_PROTOCOL  *This
  )
{
  EFI_FILE_PROTOCOL  *Wrapped;

  Wrapped = WrapperFromThis (This)->Wrapped;
  return Wrapped->Flush (Wrapped);
}

/// Closes or deletes the wrapped file, whose handle is gone either way,
/// and frees the wrapper.
EFI_STATUS
WrappedFileRelease (
  IN EFI_FILE_PROTOCOL  *This,
  IN BOOLEAN            Delete
  )
{
  SHELL_WRAPPED_FILE  *Wrapper;
  EFI_STATUS          Status;

  Wrapper = WrapperFromThis (This);
  if (Delete) {
    Status = Wrapper->Wrapped->Delete (Wrapper->Wrapped);
  } else {
    Status = Wrapper->Wrapped->Close (Wrapper->Wrapped);
  }

  PoolFree (Wrapper);
  return Status;
}

} // namespace

EFI_STATUS
EFIAPI
WrappedFileClose (
  IN EFI_FILE_PROTOCOL  *This
  )
{
  return WrappedFileRelease (This, FALSE);
}

EFI_STATUS
EFIAPI
WrappedFileDelete (
  IN EFI_FILE_PROTOCOL  *This
  )
{
  return WrappedFileRelease (This, TRUE);
}

/// Writes the UCS-2 text of Buffer as ASCII, without a terminator.  *Size
/// stays the caller's: all of its text was taken.
EFI_STATUS
EFIAPI
WrappedFileWrite (
  IN     EFI_FILE_PROTOCOL  *This,
  IN OUT UINTN              *Size,
  IN     VOID               *Buffer
  )
{
  SHELL_WRAPPED_FILE  *Wrapper;
  CHAR8               *Narrow;
  UINTN               Length;
  EFI_STATUS          Status;

  Wrapper = WrapperFromThis (This);
  if (Wrapper->WideChars) {
    return Wrapper->Wrapped->Write (Wrapper->Wrapped, Size, Buffer);
  }

  Narrow = static_cast<CHAR8 *>(PoolAlloc (*Size / sizeof (CHAR16) + 1));
  if (Narrow == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }

  Length = StreamNarrowText (Buffer, *Size / sizeof (CHAR16), Narrow);
  Status = Wrapper->Wrapped->Write (Wrapper->Wrapped, &Length, Narrow);
  PoolFree (Narrow);
  return Status;
}

/// Reads ASCII bytes as UCS-2 characters.  At the start of the file the
/// first read hands out the byte-order mark in front of them; a reader
/// that asked for the mark alone gets the file's first character next.
EFI_STATUS
EFIAPI
WrappedFileRead (
  IN     EFI_FILE_PROTOCOL  *This,
  IN OUT UINTN              *Size,
  OUT    VOID               *Buffer
  )
{
  SHELL_WRAPPED_FILE  *Wrapper;
  UINT64              Position;
  UINTN               Wanted;
  UINTN               Got;
  UINTN               Index;
  BOOLEAN             WithMark;
  UINT8               *Narrow;
  CHAR16              *Wide;
  EFI_STATUS          Status;

  Wrapper = WrapperFromThis (This);
  if (Wrapper->WideChars) {
    return Wrapper->Wrapped->Read (Wrapper->Wrapped, Size, Buffer);
  }

  *Size &= ~(UINTN)1;
  if (*Size == 0) {
    return EFI_SUCCESS;
  }

  Status = Wrapper->Wrapped->GetPosition (Wrapper->Wrapped, &Position);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  Wide     = static_cast<CHAR16 *>(Buffer);
  WithMark = (Position == 0) && !Wrapper->MarkRead;
  Wanted   = *Size / sizeof (CHAR16);
  if (WithMark) {
    StoreU16 (Wide, kByteOrderMark);
    Wide++;
    Wanted--;
  }

  Got = 0;
  if (Wanted > 0) {
    Narrow = static_cast<UINT8 *>(PoolAlloc (Wanted));
    if (Narrow == NULL) {
      return EFI_OUT_OF_RESOURCES;
    }

    Got    = Wanted;
    Status = Wrapper->Wrapped->Read (Wrapper->Wrapped, &Got, Narrow);
    if (!EFI_ERROR (Status)) {
      for (Index = 0; (Index < Got) && (Narrow[Index] != 0); Index++) {
        StoreU16 (&Wide[Index], Narrow[Index]);
      }

      Got = Index;
    }

    PoolFree (Narrow);
    if (EFI_ERROR (Status)) {
      return Status;
    }
  }

  if (WithMark) {
    Wrapper->MarkRead = TRUE;
  }

  *Size = (Got + (WithMark ? 1 : 0)) * sizeof (CHAR16);
  return EFI_SUCCESS;
}

SHELL_WRAPPED_FILE *
FileWrapperCreateFromTemplate (
  IN EFI_FILE_PROTOCOL  *File
  )
{
  SHELL_WRAPPED_FILE  *Wrapper;

  Wrapper = static_cast<SHELL_WRAPPED_FILE *>(PoolAllocZeroed (sizeof (SHELL_WRAPPED_FILE)));
  if (Wrapper == NULL) {
    return NULL;
  }

  //
  // The Ex members of File would receive the wrapper as their This, so the
  // wrapper offers none of them and says so by its revision.
  //
  CopyBytes (&Wrapper->File, File, OFFSET_OF (EFI_FILE_PROTOCOL, OpenEx));
  if (Wrapper->File.Revision > EFI_FILE_PROTOCOL_REVISION) {
    Wrapper->File.Revision = EFI_FILE_PROTOCOL_REVISION;
  }

  Wrapper->File.Open        = WrappedFileOpen;
  Wrapper->File.Close       = WrappedFileClose;
  Wrapper->File.Delete      = WrappedFileDelete;
  Wrapper->File.Read        = WrappedFileRead;
  Wrapper->File.Write       = WrappedFileWrite;
  Wrapper->File.GetPosition = WrappedFileGetPosition;
  Wrapper->File.SetPosition = WrappedFileSetPosition;
  Wrapper->File.GetInfo     = WrappedFileGetInfo;
  Wrapper->File.SetInfo     = WrappedFileSetInfo;
  Wrapper->File.Flush       = WrappedFileFlush;
  Wrapper->WideChars        = FALSE;
  Wrapper->Wrapped          = File;
  return Wrapper;
}
