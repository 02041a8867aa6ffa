/** @file
  The "rm" command and the recursive delete that mv shares: files and
  whole directory trees, never a file-system root, the current directory
  or a directory that contains it.
**/

#include <Library/BaseLib.h>
#include <Library/FileHandleLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiLib.h>

#include "UefiShellLevel2CommandsLib.h"

namespace {

constexpr SHELL_OPTION_SPEC  kRmOptions[] = {
  { u"-q", OptionKindFlag },
  { NULL,  OptionKindEnd  }
};

BOOLEAN
RmIsDotName (
  IN CONST CHAR16  *Name
  )
{
  return (WideStrCompare (Name, u".") == 0) || (WideStrCompare (Name, u"..") == 0);
}

/// TRUE when the open directory holds nothing but "." and "..".
BOOLEAN
RmDirectoryIsEmpty (
  IN SHELL_FILE_HANDLE  Directory
  )
{
  EFI_FILE_INFO  *Buffer;
  BOOLEAN        NoFile;
  BOOLEAN        Empty;

  Empty = TRUE;
  if (EFI_ERROR (DirHandleReadFirstEntry (Directory, &Buffer))) {
    return TRUE;
  }

  for (NoFile = FALSE; !NoFile; ) {
    if (!RmIsDotName (Buffer->FileName)) {
      Empty = FALSE;
      PoolFree (Buffer);
      break;
    }

    if (EFI_ERROR (DirReadNextEntry (Directory, Buffer, &NoFile))) {
      PoolFree (Buffer);
      break;
    }
  }

  LibFileSetPosition (Directory, 0);
  return Empty;
}

/// Opens Child of the directory Parent for reading and writing; a child
/// whose name came without a map name gets the parent's.
EFI_STATUS
RmOpenChild (
  IN     CONST EFI_SHELL_FILE_INFO  *Parent,
  IN OUT EFI_SHELL_FILE_INFO        *Child
  )
{
  CHAR16  *FullName;
  UINTN   MapLength;

  Child->Status = gEfiShellProtocol->OpenFileByName (Child->FullName, &Child->Handle, EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE);
  MapLength     = Level2MapNameLength (Parent->FullName);
  if (!EFI_ERROR (Child->Status) || (Level2MapNameLength (Child->FullName) != MAX_UINTN) || (MapLength == MAX_UINTN)) {
    return Child->Status;
  }

  FullName = AppendFormatted (NULL, u"%.*s%s", MapLength + 1, Parent->FullName, Child->FullName);
  if (FullName == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }

  PoolFree (const_cast<CHAR16 *>(Child->FullName));
  Child->FullName = FullName;
  Child->Status   = gEfiShellProtocol->OpenFileByName (Child->FullName, &Child->Handle, EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE);
  return Child->Status;
}

/// Deletes every entry of the open directory Entry.
SHELL_STATUS
RmDeleteContents (
  IN EFI_SHELL_FILE_INFO  *Entry,
  IN BOOLEAN              Quiet
  )
{
  EFI_SHELL_FILE_INFO  *Children;
  LIST_LINK            *Link;
  EFI_STATUS           OpenStatus;
  SHELL_STATUS         Status;

  Children = NULL;
  if (EFI_ERROR (gEfiShellProtocol->FindFilesInDir (Entry->Handle, &Children)) || (Children == NULL)) {
    return SHELL_DEVICE_ERROR;
  }

  Status = SHELL_SUCCESS;
  for (Link = GetFirstNode (&Children->Link); !ListIsHead (&Children->Link, Link); Link = ListNext (&Children->Link, Link)) {
    EFI_SHELL_FILE_INFO  *Child = reinterpret_cast<EFI_SHELL_FILE_INFO *>(Link);

    if (RmIsDotName (Child->FileName)) {
      continue;
    }

    OpenStatus = RmOpenChild (Entry, Child);
    //
    // A read-only child does not open for writing; the delete reports it
    // as read-only.  Any other child that does not open is reported too,
    // so that a tree left partly deleted always says why.
    //
    if (EFI_ERROR (OpenStatus) &&
        !((Child->Info != NULL) && ((Child->Info->Attribute & EFI_FILE_READ_ONLY) != 0)))
    {
      LEVEL2_PRINT (STR_RM_OPEN_ERROR, OpenStatus);
      Status = static_cast<SHELL_STATUS>(OpenStatus & ~MAX_BIT);
      break;
    }

    Status = RmCascadeDelete (Child, Quiet);
    if (Status != SHELL_SUCCESS) {
      break;
    }
  }

  gEfiShellProtocol->FreeFileList (&Children);
  return Status;
}

/// TRUE when Entry may not be deleted: a file-system root, or the current
/// directory or one that contains it.
BOOLEAN
RmIsInvalidTarget (
  IN CONST EFI_SHELL_FILE_INFO  *Entry
  )
{
  CONST CHAR16  *CurrentDirectory;
  UINTN         MapLength;
  CHAR16        *Pattern;
  CHAR16        *Current;
  BOOLEAN       Invalid;

  if (Entry->FullName == NULL) {
    return TRUE;
  }

  MapLength = Level2MapNameLength (Entry->FullName);
  if ((MapLength != MAX_UINTN) && (StrLen (Entry->FullName + MapLength) <= 2)) {
    return TRUE;
  }

  CurrentDirectory = CurrentDirOfMap (NULL);
  if (CurrentDirectory == NULL) {
    return FALSE;
  }

  Pattern = AppendFormatted (
              NULL,
              u"%s%s",
              Entry->FullName,
              ((Entry->Info != NULL) && ((Entry->Info->Attribute & EFI_FILE_DIRECTORY) != 0)) ? u"\\*" : u""
              );
  Current = AppendFormatted (NULL, u"%s\\", CurrentDirectory);
  Invalid = (Pattern == NULL) || (Current == NULL) ||
            CommandLibCollation ()->MetaiMatch (CommandLibCollation (), Current, Pattern);
  if (Pattern != NULL) {
    PoolFree (Pattern);
  }

  if (Current != NULL) {
    PoolFree (Current);
  }

  return Invalid;
}

} // namespace

SHELL_STATUS
RmCascadeDelete (
  IN EFI_SHELL_FILE_INFO  *Entry,
  IN BOOLEAN              Quiet
  )
{
  SHELL_PROMPT_ANSWER  *Response;
  BOOLEAN              Yes;
  EFI_STATUS           DeleteStatus;
  SHELL_STATUS         Status;

  if ((Entry->Info != NULL) && ((Entry->Info->Attribute & EFI_FILE_READ_ONLY) != 0)) {
    LEVEL2_PRINT (STR_RM_READ_ONLY, u"rm", Entry->FullName);
    return SHELL_ACCESS_DENIED;
  }

  //
  // An entry that did not open for writing cannot be deleted; mv reaches
  // here with any entry of its list.
  //
  if (Entry->Handle == NULL) {
    LEVEL2_PRINT (STR_RM_OPEN_ERROR, EFI_ERROR (Entry->Status) ? Entry->Status : EFI_INVALID_PARAMETER);
    return SHELL_ACCESS_DENIED;
  }

  if ((Entry->Info != NULL) && ((Entry->Info->Attribute & EFI_FILE_DIRECTORY) != 0)) {
    if (!Quiet && !RmDirectoryIsEmpty (Entry->Handle)) {
      LEVEL2_PRINT (STR_RM_SUBTREE_PROMPT, Entry->FullName);
      Response = NULL;
      PromptForAnswer (ShellPromptYesNo, NULL, reinterpret_cast<VOID **>(&Response));
      Yes = (Response != NULL) && (*Response == ShellAnswerYes);
      if (Response != NULL) {
        PoolFree (Response);
      }

      if (!Yes) {
        return SHELL_ABORTED;
      }
    }

    Status = RmDeleteContents (Entry, Quiet);
    if (Status != SHELL_SUCCESS) {
      return Status;
    }
  }

  if (!Quiet) {
    LEVEL2_PRINT (STR_RM_DELETING, Entry->FullName);
  }

  //
  // The delete closes the handle; the shell drops its record of it.
  //
  DeleteStatus  = gEfiShellProtocol->DeleteFile (Entry->Handle);
  Entry->Handle = NULL;
  if (EFI_ERROR (DeleteStatus)) {
    LEVEL2_PRINT (STR_RM_DELETE_ERROR, DeleteStatus);
    return SHELL_ACCESS_DENIED;
  }

  if (!Quiet) {
    LEVEL2_PRINT (STR_RM_DELETE_OK);
  }

  return SHELL_SUCCESS;
}

SHELL_STATUS
EFIAPI
RunCommandRm (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
  LIST_LINK            *Arguments;
  EFI_SHELL_FILE_INFO  *List;
  LIST_LINK            *Link;
  CONST CHAR16         *Argument;
  UINTN                Position;
  BOOLEAN              Quiet;
  SHELL_STATUS         Status;

  CommandHandlerSetUp ();
  Status = Level2ParseArguments (kRmOptions, u"rm", &Arguments);
  if (Status != SHELL_SUCCESS) {
    return Status;
  }

  List  = NULL;
  Quiet = ParamListHasFlag (Arguments, u"-q");
  if (ParamListCountPositional (Arguments) < 2) {
    LEVEL2_PRINT (STR_LEVEL2_TOO_FEW, u"rm");
    Status = SHELL_INVALID_PARAMETER;
    goto Done;
  }

  for (Position = 1; (Argument = ParamListGetPositional (Arguments, Position)) != NULL; Position++) {
    if (!Level2AddMatches (Argument, EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE, &List)) {
      LEVEL2_PRINT (STR_LEVEL2_FILE_NOT_FOUND, u"rm", Argument);
      Status = SHELL_NOT_FOUND;
      goto Done;
    }
  }

  for (Link = GetFirstNode (&List->Link); !ListIsHead (&List->Link, Link); Link = ListNext (&List->Link, Link)) {
    EFI_SHELL_FILE_INFO  *Entry = reinterpret_cast<EFI_SHELL_FILE_INFO *>(Link);

    if (LibExecutionBreakPending ()) {
      break;
    }

    if ((Entry->FileName != NULL) && RmIsDotName (Entry->FileName)) {
      continue;
    }

    if (EFI_ERROR (Entry->Status)) {
      LEVEL2_PRINT (STR_RM_OPEN_ERROR, Entry->Status);
      Status = SHELL_ACCESS_DENIED;
      break;
    }

    if (RmIsInvalidTarget (Entry)) {
      LEVEL2_PRINT (STR_RM_INVALID_TARGET, (Entry->FullName != NULL) ? Entry->FullName : u"");
      Status = SHELL_INVALID_PARAMETER;
      break;
    }

    Status = RmCascadeDelete (Entry, Quiet);
  }

Done:
  if (List != NULL) {
    LibFreeFileList (&List);
  }

  ParamListFree (Arguments);
  return Status;
}
