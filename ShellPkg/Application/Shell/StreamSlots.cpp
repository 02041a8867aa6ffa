/** @file
  The file-protocol slots that the shell's stream kinds share, and the
  narrowing of UCS-2 text to ASCII that the ASCII streams write.
**/

#include <Library/BaseLib.h>

#include "ShellStreams.h"

EFI_STATUS
EFIAPI
StreamOpenNotFound (
  IN  EFI_FILE_PROTOCOL  *This,
  OUT EFI_FILE_PROTOCOL  **NewHandle,
  IN  CONST CHAR16       *FileName,
  IN  UINT64             OpenMode,
  IN  UINT64             Attributes
  )
{
  (VOID)This;
  (VOID)NewHandle;
  (VOID)FileName;
  (VOID)OpenMode;
  (VOID)Attributes;
  return EFI_NOT_FOUND;
}

EFI_STATUS
EFIAPI
StreamNothingToDo (
  IN EFI_FILE_PROTOCOL  *This
  )
{
  (VOID)This;
  return EFI_SUCCESS;
}

EFI_STATUS
EFIAPI
StreamReadWriteUnsupported (
  IN     EFI_FILE_PROTOCOL  *This,
  IN OUT UINTN              *Size,
  IN OUT VOID               *Buffer
  )
{
  (VOID)This;
  (VOID)Size;
  (VOID)Buffer;
  return EFI_UNSUPPORTED;
}

EFI_STATUS
EFIAPI
StreamGetPositionUnsupported (
  IN  EFI_FILE_PROTOCOL  *This,
  OUT UINT64             *Position
  )
{
  (VOID)This;
  (VOID)Position;
  return EFI_UNSUPPORTED;
}

EFI_STATUS
EFIAPI
StreamSetPositionUnsupported (
  IN EFI_FILE_PROTOCOL  *This,
  IN UINT64             Position
  )
{
  (VOID)This;
  (VOID)Position;
  return EFI_UNSUPPORTED;
}

EFI_STATUS
EFIAPI
StreamGetInfoUnsupported (
  IN     EFI_FILE_PROTOCOL  *This,
  IN     CONST EFI_GUID     *InformationType,
  IN OUT UINTN              *Size,
  OUT    VOID               *Buffer
  )
{
  (VOID)This;
  (VOID)InformationType;
  (VOID)Size;
  (VOID)Buffer;
  return EFI_UNSUPPORTED;
}

EFI_STATUS
EFIAPI
StreamSetInfoUnsupported (
  IN EFI_FILE_PROTOCOL  *This,
  IN CONST EFI_GUID     *InformationType,
  IN UINTN              Size,
  IN VOID               *Buffer
  )
{
  (VOID)This;
  (VOID)InformationType;
  (VOID)Size;
  (VOID)Buffer;
  return EFI_UNSUPPORTED;
}

UINTN
StreamNarrowText (
  IN  CONST VOID  *Source,
  IN  UINTN       MaxChars,
  OUT CHAR8       *Destination
  )
{
  CONST UINT8  *Next;
  UINTN        Count;
  UINT16       Character;

  //
  // A writer's buffer is a byte count, not a string: the text may lack a
  // terminator and may start at an odd address.
  //
  Next = static_cast<CONST UINT8 *>(Source);
  for (Count = 0; Count < MaxChars; Count++) {
    Character = LoadU16 (Next + Count * sizeof (CHAR16));
    if (Character == 0) {
      break;
    }

    Destination[Count] = (CHAR8)(Character & 0xFF);
  }

  Destination[Count] = '\0';
  return Count;
}
