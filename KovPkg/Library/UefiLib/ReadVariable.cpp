/** @file
  Variables read into pool buffers, and variables read as strings.
**/

#include <Library/BaseLib.h>
#include <Library/DebugLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>

EFI_STATUS
ReadVariableAlloc (
  IN  CONST CHAR16    *Name,
  IN  CONST EFI_GUID  *Guid,
  OUT VOID            **Value,
  OUT UINTN           *Size OPTIONAL
  )
{
  EFI_STATUS  Status;
  UINTN       DataSize;

  ASSERT (Name != NULL && Guid != NULL && Value != NULL);

  *Value = NULL;
  if (Size != NULL) {
    *Size = 0;
  }

  DataSize = 0;
  Status   = gRT->GetVariable (Name, Guid, NULL, &DataSize, NULL);
  if (Status != EFI_BUFFER_TOO_SMALL) {
    return Status;
  }

  *Value = PoolAlloc (DataSize);
  ASSERT (*Value != NULL);
  if (*Value == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }

  //
  // The variable may have changed between the two reads; a failed second
  // read leaves the caller with nothing rather than with a buffer whose
  // contents and size do not agree.
  //
  Status = gRT->GetVariable (Name, Guid, NULL, &DataSize, *Value);
  if (EFI_ERROR (Status)) {
    PoolFree (*Value);
    *Value = NULL;
    return Status;
  }

  if (Size != NULL) {
    *Size = DataSize;
  }

  return Status;
}

BOOLEAN
IsTerminatedAsciiValue (
  IN CONST VOID  *Value,
  IN UINTN       Size
  )
{
  if (Value == NULL) {
    return FALSE;
  }

  return (BOOLEAN)(AsciiStrnLenS (static_cast<CONST CHAR8 *>(Value), Size) < Size);
}

BOOLEAN
IsTerminatedWideValue (
  IN CONST VOID  *Value,
  IN UINTN       Size
  )
{
  UINTN  Characters;

  if (Value == NULL) {
    return FALSE;
  }

  Characters = Size / sizeof (CHAR16);
  return (BOOLEAN)(StrnLenS (static_cast<CONST CHAR16 *>(Value), Characters) < Characters);
}

namespace {

//
// A variable's value comes from outside the image and need not be
// terminated; reading it as a string without this check would run past the
// buffer.  An unterminated value reads as the empty string.
//
EFI_STATUS
ReadVariableAsString (
  IN  CONST CHAR16    *Name,
  IN  CONST EFI_GUID  *Guid,
  IN  UINTN           CharacterSize,
  OUT VOID            **Value
  )
{
  EFI_STATUS  Status;
  VOID        *Data;
  UINTN       DataSize;
  BOOLEAN     Terminated;

  *Value = NULL;
  Status = ReadVariableAlloc (Name, Guid, &Data, &DataSize);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  Terminated = (CharacterSize == sizeof (CHAR8)) ? IsTerminatedAsciiValue (Data, DataSize)
                                                 : IsTerminatedWideValue (Data, DataSize);
  if (!Terminated) {
    if (Data != NULL) {
      PoolFree (Data);
    }

    Data = PoolAllocZeroed (CharacterSize);
    if (Data == NULL) {
      return EFI_OUT_OF_RESOURCES;
    }
  }

  *Value = Data;
  return EFI_SUCCESS;
}

} // namespace

EFI_STATUS
ReadVariableAsciiString (
  IN  CONST CHAR16    *Name,
  IN  CONST EFI_GUID  *Guid,
  OUT CHAR8           **Value
  )
{
  return ReadVariableAsString (Name, Guid, sizeof (CHAR8), reinterpret_cast<VOID **>(Value));
}

EFI_STATUS
ReadVariableWideString (
  IN  CONST CHAR16    *Name,
  IN  CONST EFI_GUID  *Guid,
  OUT CHAR16          **Value
  )
{
  return ReadVariableAsString (Name, Guid, sizeof (CHAR16), reinterpret_cast<VOID **>(Value));
}
