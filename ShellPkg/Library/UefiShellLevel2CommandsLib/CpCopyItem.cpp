/** @file
  Copying one item for cp and mv: a file, or a directory with its
  contents, asking before an existing destination is overwritten.

  A file copy opens the source and checks the destination volume's free
  space before it touches the old destination, so that a copy that cannot
  happen leaves the old file as it was.
**/

#include <Library/BaseLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiLib.h>

#include "UefiShellLevel2CommandsLib.h"

namespace {

/// The copy buffer: a read of exactly this many bytes means more follows.
constexpr UINTN  kCpBufferSize = 0x20000;

/// A failure of the file protocol as the shell status of the same code.
SHELL_STATUS
CpShellStatusOf (
  IN EFI_STATUS  Status
  )
{
  return static_cast<SHELL_STATUS>(Status & ~MAX_BIT);
}

/// Whether an existing Destination may be overwritten: SHELL_SUCCESS to go
/// on, SHELL_NOT_READY to skip it (a No), SHELL_ABORTED to stop.
SHELL_STATUS
CpAskOverwrite (
  IN OUT SHELL_PROMPT_ANSWER  **Answer,
  IN     BOOLEAN              SilentMode
  )
{
  SHELL_PROMPT_ANSWER  *Response;
  SHELL_STATUS         Status;

  if (SilentMode) {
    return SHELL_SUCCESS;
  }

  if (*Answer != NULL) {
    return (**Answer == ShellAnswerAll) ? SHELL_SUCCESS : SHELL_ABORTED;
  }

  Response = NULL;
  PromptForAnswerHii (ShellPromptYesNoAllCancel, STR_LEVEL2_OVERWRITE_PROMPT, gShellLevel2HiiHandle, reinterpret_cast<VOID **>(&Response));
  if (Response == NULL) {
    return SHELL_ABORTED;
  }

  switch (*Response) {
    case ShellAnswerYes:
      Status = SHELL_SUCCESS;
      break;
    case ShellAnswerNo:
      Status = SHELL_NOT_READY;
      break;
    case ShellAnswerAll:
      *Answer = Response;
      return SHELL_SUCCESS;
    case ShellAnswerCancel:
      *Answer = Response;
      return SHELL_ABORTED;
    default:
      Status = SHELL_ABORTED;
      break;
  }

  PoolFree (Response);
  return Status;
}

/// The size of the file Name, 0 when it does not open.
UINT64
CpExistingFileSize (
  IN CONST CHAR16  *Name
  )
{
  SHELL_FILE_HANDLE  Handle;
  UINT64             Size;

  Size = 0;
  if (!EFI_ERROR (OpenNamedFile (Name, &Handle, EFI_FILE_MODE_READ, 0))) {
    if (EFI_ERROR (LibFileGetSize (Handle, &Size))) {
      Size = 0;
    }

    LibFileClose (&Handle);
  }

  return Size;
}

/// FALSE when the volume of Destination reports less free space than
/// Needed bytes; TRUE when it has room or cannot tell.
BOOLEAN
CpVolumeHasRoom (
  IN CONST CHAR16  *Destination,
  IN UINT64        Needed
  )
{
  UINTN                 MapLength;
  CHAR16                *Root;
  SHELL_FILE_HANDLE     Handle;
  EFI_FILE_SYSTEM_INFO  *Info;
  BOOLEAN               HasRoom;

  HasRoom   = TRUE;
  MapLength = Level2MapNameLength (Destination);
  Root      = AppendFormatted (NULL, u"%.*s\\", (MapLength == MAX_UINTN) ? 0 : MapLength + 1, Destination);
  if ((Root != NULL) && !EFI_ERROR (OpenNamedFile (Root, &Handle, EFI_FILE_MODE_READ, 0))) {
    Info = Level2ReadFileSystemInfo (Handle);
    if (Info != NULL) {
      HasRoom = Info->FreeSpace >= Needed;
      PoolFree (Info);
    }

    LibFileClose (&Handle);
  }

  if (Root != NULL) {
    PoolFree (Root);
  }

  return HasRoom;
}

/// Copies the bytes of the open Source to the open Target.
SHELL_STATUS
CpCopyBytes (
  IN SHELL_FILE_HANDLE  SourceHandle,
  IN SHELL_FILE_HANDLE  TargetHandle,
  IN CONST CHAR16       *Source,
  IN CONST CHAR16       *Destination,
  IN CONST CHAR16       *CommandName
  )
{
  VOID        *Buffer;
  UINTN       Size;
  EFI_STATUS  Status;

  Buffer = PoolAllocZeroed (kCpBufferSize);
  if (Buffer == NULL) {
    LEVEL2_PRINT (STR_LEVEL2_NO_MEMORY, CommandName);
    return SHELL_OUT_OF_RESOURCES;
  }

  do {
    Size   = kCpBufferSize;
    Status = LibFileRead (SourceHandle, &Size, Buffer);
    if (EFI_ERROR (Status)) {
      LEVEL2_PRINT (STR_CP_READ_ERROR, CommandName, Source);
      break;
    }

    Status = LibFileWrite (TargetHandle, &Size, Buffer);
    if (EFI_ERROR (Status)) {
      LEVEL2_PRINT (STR_CP_WRITE_ERROR, CommandName, Destination);
      break;
    }
  } while (Size == kCpBufferSize);

  PoolFree (Buffer);
  return EFI_ERROR (Status) ? CpShellStatusOf (Status) : SHELL_SUCCESS;
}

/// Copies the file Source over Destination (which exists when
/// DestinationExists).
SHELL_STATUS
CpCopyFile (
  IN CONST CHAR16  *Source,
  IN CONST CHAR16  *Destination,
  IN CONST CHAR16  *CommandName,
  IN BOOLEAN       DestinationExists
  )
{
  SHELL_FILE_HANDLE  SourceHandle;
  SHELL_FILE_HANDLE  TargetHandle;
  UINT64             SourceSize;
  UINT64             TargetSize;
  SHELL_STATUS       Status;

  if (EFI_ERROR (OpenNamedFile (Source, &SourceHandle, EFI_FILE_MODE_READ, 0))) {
    LEVEL2_PRINT (STR_CP_SOURCE_OPEN_FAILED, CommandName, Source);
    return SHELL_ACCESS_DENIED;
  }

  if (EFI_ERROR (LibFileGetSize (SourceHandle, &SourceSize))) {
    SourceSize = 0;
  }

  TargetSize = DestinationExists ? CpExistingFileSize (Destination) : 0;
  if (!CpVolumeHasRoom (Destination, (SourceSize > TargetSize) ? SourceSize - TargetSize : 0)) {
    LEVEL2_PRINT (STR_CP_VOLUME_FULL, CommandName);
    LibFileClose (&SourceHandle);
    return SHELL_VOLUME_FULL;
  }

  if (DestinationExists) {
    gEfiShellProtocol->DeleteFileByName (Destination);
  }

  if (EFI_ERROR (OpenNamedFile (Destination, &TargetHandle, EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE | EFI_FILE_MODE_CREATE, 0))) {
    LEVEL2_PRINT (STR_CP_DESTINATION_CREATE_FAILED, CommandName, Destination);
    LibFileClose (&SourceHandle);
    return SHELL_ACCESS_DENIED;
  }

  Status = CpCopyBytes (SourceHandle, TargetHandle, Source, Destination, CommandName);
  LibFileClose (&SourceHandle);
  LibFileClose (&TargetHandle);
  return Status;
}

/// Creates the directory Destination and copies the contents of Source
/// into it.
SHELL_STATUS
CpCopyDirectory (
  IN     CONST CHAR16         *Source,
  IN     CONST CHAR16         *Destination,
  IN OUT SHELL_PROMPT_ANSWER  **Answer,
  IN     CONST CHAR16         *CommandName,
  IN     BOOLEAN              SilentMode
  )
{
  SHELL_FILE_HANDLE    DirectoryHandle;
  EFI_SHELL_FILE_INFO  *List;
  CHAR16               *Pattern;
  CHAR16               *Inside;
  SHELL_STATUS         Status;

  if (EFI_ERROR (MakeDirectory (Destination, &DirectoryHandle))) {
    LEVEL2_PRINT (STR_CP_DIRECTORY_CREATE_FAILED, CommandName, Destination);
    return SHELL_ACCESS_DENIED;
  }

  Status  = SHELL_OUT_OF_RESOURCES;
  List    = NULL;
  Pattern = Level2JoinPath (Source, u"*");
  Inside  = AppendFormatted (NULL, u"%s\\", Destination);
  if ((Pattern != NULL) && (Inside != NULL)) {
    Status = SHELL_SUCCESS;
    if (Level2AddMatches (Pattern, EFI_FILE_MODE_READ, &List)) {
      Status = CpCopyFileList (List, Inside, SilentMode, TRUE, Answer);
    }
  }

  if (List != NULL) {
    LibFreeFileList (&List);
  }

  if (Pattern != NULL) {
    PoolFree (Pattern);
  }

  if (Inside != NULL) {
    PoolFree (Inside);
  }

  LibFileClose (&DirectoryHandle);
  return Status;
}

} // namespace

SHELL_STATUS
CpCopyOneItem (
  IN     CONST CHAR16         *Source,
  IN     CONST CHAR16         *Destination,
  IN OUT SHELL_PROMPT_ANSWER  **Answer,
  IN     CONST CHAR16         *CommandName,
  IN     BOOLEAN              SilentMode
  )
{
  BOOLEAN       DestinationExists;
  SHELL_STATUS  Status;

  if (WideStrCompare (Source, Destination) == 0) {
    return SHELL_SUCCESS;
  }

  DestinationExists = Level2NameExists (Destination);
  if (DestinationExists) {
    Status = CpAskOverwrite (Answer, SilentMode);
    if (Status != SHELL_SUCCESS) {
      return (Status == SHELL_NOT_READY) ? SHELL_SUCCESS : Status;
    }
  }

  if (!EFI_ERROR (NameIsDirectory (Source))) {
    return CpCopyDirectory (Source, Destination, Answer, CommandName, SilentMode);
  }

  return CpCopyFile (Source, Destination, CommandName, DestinationExists);
}

EFI_STATUS
CpCheckAncestorsExist (
  IN CONST CHAR16  *Path
  )
{
  CHAR16             *Parent;
  UINTN              Length;
  SHELL_FILE_HANDLE  Handle;
  EFI_STATUS         Status;

  for (Length = StrLen (Path); (Length > 0) && (Path[Length - 1] != u'\\'); Length--) {
  }

  if (Length <= 1) {
    return EFI_SUCCESS;
  }

  Parent = AppendFormatted (NULL, u"%.*s", Length - 1, Path);
  if (Parent == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }

  Status = CpCheckAncestorsExist (Parent);
  if (!EFI_ERROR (Status) && (Parent[Length - 2] != u':')) {
    Status = OpenNamedFile (Parent, &Handle, EFI_FILE_MODE_READ, 0);
    if (!EFI_ERROR (Status)) {
      LibFileClose (&Handle);
    }
  }

  PoolFree (Parent);
  return Status;
}
