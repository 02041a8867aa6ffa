/** @file
  The variable file: a file whose content is one shell variable.  Writes
  append to the variable in the firmware store; reading yields the value
  behind a byte-order mark.  Every access goes to the store, and the
  shell's variable cache follows each change the store accepted.
**/

#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>

#include "ShellStreams.h"
#include "ShellVariables.h"

namespace {

constexpr CHAR16  kByteOrderMark = 0xFEFF;

/// Bytes of the CR LF pair that closing the file strips from the value.
constexpr UINTN  kLineEndSize = 2 * sizeof (CHAR16);

SHELL_VAR_FILE *
VarFileFromThis (
  IN EFI_FILE_PROTOCOL  *This
  )
{
  return reinterpret_cast<SHELL_VAR_FILE *>(This);
}

///
/// Reads the variable Name into a new zeroed buffer with Room spare bytes
/// behind the value; *ValueSize is the value's size.  An absent variable
/// gives a buffer of Room bytes and a size of 0 when AbsentIsEmpty is set,
/// EFI_NOT_FOUND otherwise.
///
EFI_STATUS
VarStreamReadValue (
  IN  CONST CHAR16  *Name,
  IN  UINTN         Room,
  IN  BOOLEAN       AbsentIsEmpty,
  OUT UINT8         **Value,
  OUT UINTN         *ValueSize
  )
{
  UINTN       Size;
  UINT8       *Buffer;
  EFI_STATUS  Status;

  *Value     = NULL;
  *ValueSize = 0;
  Size       = 0;
  Status     = gRT->GetVariable (Name, &SHELL_ENV_VENDOR_GUID, NULL, &Size, NULL);
  if ((Status == EFI_NOT_FOUND) && AbsentIsEmpty) {
    Size = 0;
  } else if (Status != EFI_BUFFER_TOO_SMALL) {
    return EFI_ERROR (Status) ? Status : EFI_NOT_FOUND;
  }

  if (Room > MAX_UINTN - Size) {
    return EFI_OUT_OF_RESOURCES;
  }

  Buffer = static_cast<UINT8 *>(PoolAllocZeroed (Size + Room));
  if (Buffer == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }

  if (Size > 0) {
    Status = gRT->GetVariable (Name, &SHELL_ENV_VENDOR_GUID, NULL, &Size, Buffer);
    if (EFI_ERROR (Status)) {
      PoolFree (Buffer);
      return Status;
    }
  }

  *Value     = Buffer;
  *ValueSize = Size;
  return EFI_SUCCESS;
}

/// Brings the cache in step with a value the store accepted.  A value the
/// cache cannot take is dropped from it, so the next read asks the store.
VOID
VarStreamCacheValue (
  IN CONST CHAR16  *Name,
  IN CONST UINT8   *TerminatedValue,
  IN UINTN         ValueSize,
  IN UINT32        Attributes
  )
{
  EFI_STATUS  Status;

  if (ValueSize == 0) {
    UncacheShellVar (Name);
    return;
  }

  Status = CacheShellVar (
             Name,
             reinterpret_cast<CONST CHAR16 *>(TerminatedValue),
             ALIGN_VALUE (ValueSize, sizeof (CHAR16)) + sizeof (CHAR16),
             Attributes
             );
  if (EFI_ERROR (Status)) {
    UncacheShellVar (Name);
  }
}

///
/// Appends the Size bytes of Buffer to the variable.  The cache changes
/// only once the store took the new value, so a refused write leaves both
/// as they were.
///
EFI_STATUS
VarStreamAppend (
  IN SHELL_VAR_FILE  *VarFile,
  IN UINTN           Size,
  IN CONST VOID      *Buffer,
  IN UINT32          Attributes
  )
{
  UINT8       *Value;
  UINTN       OldSize;
  EFI_STATUS  Status;

  //
  // Appending nothing changes nothing; written through, an absent
  // variable's empty value would be a delete that fails.
  //
  if (Size == 0) {
    return EFI_SUCCESS;
  }

  if (Size > MAX_UINTN - 2 * sizeof (CHAR16)) {
    return EFI_OUT_OF_RESOURCES;
  }

  //
  // Room for the appended bytes, one byte to align an odd total and the
  // terminator the cache's copy needs.
  //
  Status = VarStreamReadValue (VarFile->VariableName, Size + 1 + sizeof (CHAR16), TRUE, &Value, &OldSize);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  if (Size > 0) {
    CopyBytes (Value + OldSize, Buffer, Size);
  }

  Status = gRT->SetVariable (VarFile->VariableName, &SHELL_ENV_VENDOR_GUID, Attributes, OldSize + Size, Value);
  if (!EFI_ERROR (Status)) {
    VarStreamCacheValue (VarFile->VariableName, Value, OldSize + Size, Attributes);
  }

  PoolFree (Value);
  return Status;
}

} // namespace

EFI_STATUS
EFIAPI
VarStreamAppendVolatile (
  IN     EFI_FILE_PROTOCOL  *This,
  IN OUT UINTN              *Size,
  IN     VOID               *Buffer
  )
{
  return VarStreamAppend (VarFileFromThis (This), *Size, Buffer, SHELL_VAR_VOLATILE_ATTRIBUTES);
}

EFI_STATUS
EFIAPI
VarStreamAppendNonVolatile (
  IN     EFI_FILE_PROTOCOL  *This,
  IN OUT UINTN              *Size,
  IN     VOID               *Buffer
  )
{
  return VarStreamAppend (VarFileFromThis (This), *Size, Buffer, SHELL_VAR_NONVOLATILE_ATTRIBUTES);
}

EFI_STATUS
EFIAPI
VarStreamRead (
  IN     EFI_FILE_PROTOCOL  *This,
  IN OUT UINTN              *Size,
  OUT    VOID               *Buffer
  )
{
  SHELL_VAR_FILE  *VarFile;
  UINTN           ValueSize;
  EFI_STATUS      Status;

  //
  // The file has no position, but as standard input it must end: the
  // value is handed out whole once, and the file is at its end after it.
  //
  VarFile = VarFileFromThis (This);
  if (VarFile->ValueRead) {
    *Size = 0;
    return EFI_SUCCESS;
  }

  ValueSize = 0;
  if (*Size >= sizeof (CHAR16)) {
    StoreU16 (Buffer, kByteOrderMark);
    ValueSize = (*Size & ~(UINTN)1) - sizeof (CHAR16);
    Status    = gRT->GetVariable (
                       VarFile->VariableName,
                       &SHELL_ENV_VENDOR_GUID,
                       NULL,
                       &ValueSize,
                       static_cast<UINT8 *>(Buffer) + sizeof (CHAR16)
                       );
  } else {
    Status = gRT->GetVariable (VarFile->VariableName, &SHELL_ENV_VENDOR_GUID, NULL, &ValueSize, NULL);
  }

  if ((Status == EFI_SUCCESS) || (Status == EFI_BUFFER_TOO_SMALL)) {
    *Size = ValueSize + sizeof (CHAR16);
  }

  if (Status == EFI_SUCCESS) {
    VarFile->ValueRead = TRUE;
  }

  return Status;
}

EFI_STATUS
EFIAPI
VarStreamClose (
  IN EFI_FILE_PROTOCOL  *This
  )
{
  SHELL_VAR_FILE  *VarFile;
  BOOLEAN         Volatile;
  UINT32          Attributes;
  UINT8           *Value;
  UINTN           ValueSize;
  EFI_STATUS      Status;

  //
  // A redirected command's output ends with the line end of its last
  // line; the variable keeps the text without it.
  //
  VarFile = VarFileFromThis (This);
  Value   = NULL;
  Status  = IsShellVarVolatile (VarFile->VariableName, &Volatile);
  if (!EFI_ERROR (Status)) {
    Status = VarStreamReadValue (VarFile->VariableName, 1 + sizeof (CHAR16), FALSE, &Value, &ValueSize);
  }

  if (!EFI_ERROR (Status)) {
    if ((ValueSize >= kLineEndSize) &&
        (LoadU16 (Value + ValueSize - kLineEndSize) == CHAR_CARRIAGE_RETURN) &&
        (LoadU16 (Value + ValueSize - sizeof (CHAR16)) == CHAR_LINEFEED))
    {
      ValueSize           -= kLineEndSize;
      Value[ValueSize]     = 0;
      Value[ValueSize + 1] = 0;
    }

    Attributes = Volatile ? SHELL_VAR_VOLATILE_ATTRIBUTES : SHELL_VAR_NONVOLATILE_ATTRIBUTES;
    Status     = gRT->SetVariable (VarFile->VariableName, &SHELL_ENV_VENDOR_GUID, Attributes, ValueSize, Value);
    if (!EFI_ERROR (Status)) {
      VarStreamCacheValue (VarFile->VariableName, Value, ValueSize, Attributes);
    }
  }

  if (Value != NULL) {
    PoolFree (Value);
  }

  PoolFree (VarFile);
  return Status;
}

EFI_STATUS
EFIAPI
VarStreamDelete (
  IN EFI_FILE_PROTOCOL  *This
  )
{
  SHELL_VAR_FILE  *VarFile;
  EFI_STATUS      Status;

  //
  // Closing after the delete finds no variable; the delete's own result
  // is what the caller asked about.
  //
  VarFile = VarFileFromThis (This);
  Status  = gRT->SetVariable (VarFile->VariableName, &SHELL_ENV_VENDOR_GUID, 0, 0, NULL);
  if (!EFI_ERROR (Status)) {
    UncacheShellVar (VarFile->VariableName);
  }

  VarStreamClose (This);
  return Status;
}

SHELL_VAR_FILE *
CreateVarStream (
  IN CONST CHAR16  *Name
  )
{
  SHELL_VAR_FILE  *VarFile;
  BOOLEAN         Volatile;
  UINTN           NameSize;

  if (Name == NULL) {
    return NULL;
  }

  if (EFI_ERROR (IsShellVarVolatile (Name, &Volatile))) {
    return NULL;
  }

  NameSize = StrSize (Name);
  VarFile  = static_cast<SHELL_VAR_FILE *>(PoolAllocZeroed (sizeof (SHELL_VAR_FILE) + NameSize));
  if (VarFile == NULL) {
    return NULL;
  }

  CopyBytes (VarFile->VariableName, Name, NameSize);
  VarFile->File.Revision    = EFI_FILE_PROTOCOL_REVISION;
  VarFile->File.Open        = StreamOpenNotFound;
  VarFile->File.Close       = VarStreamClose;
  VarFile->File.Delete      = VarStreamDelete;
  VarFile->File.Read        = VarStreamRead;
  VarFile->File.Write       = Volatile ? VarStreamAppendVolatile : VarStreamAppendNonVolatile;
  VarFile->File.GetPosition = StreamGetPositionUnsupported;
  VarFile->File.SetPosition = StreamSetPositionUnsupported;
  VarFile->File.GetInfo     = StreamGetInfoUnsupported;
  VarFile->File.SetInfo     = StreamSetInfoUnsupported;
  VarFile->File.Flush       = StreamNothingToDo;
  return VarFile;
}
