/** @file
  Path and volume routines that several file commands share: a bounded
  case-insensitive compare, joining paths, the root of the current file
  system and the volume information record.
**/

#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiLib.h>

#include "UefiShellLevel2CommandsLib.h"

namespace {

/// A new string holding the first min (length, N) characters of Text.
CHAR16 *
CopyPrefix (
  IN CONST CHAR16  *Text,
  IN UINTN         N
  )
{
  UINTN   Length;
  CHAR16  *Copy;

  Length = StrLen (Text);
  if (Length > N) {
    Length = N;
  }

  Copy = static_cast<CHAR16 *>(PoolAlloc ((Length + 1) * sizeof (CHAR16)));
  if (Copy != NULL) {
    CopyBytes (Copy, Text, Length * sizeof (CHAR16));
    Copy[Length] = u'\0';
  }

  return Copy;
}

} // namespace

INTN
StrnCompareNoCase (
  IN CONST CHAR16  *First,
  IN CONST CHAR16  *Second,
  IN UINTN         N
  )
{
  CHAR16  *FirstCopy;
  CHAR16  *SecondCopy;
  INTN    Result;

  FirstCopy  = CopyPrefix (First, N);
  SecondCopy = CopyPrefix (Second, N);
  Result     = -1;
  if ((FirstCopy != NULL) && (SecondCopy != NULL)) {
    Result = CommandLibNameCompare (FirstCopy, SecondCopy);
  }

  if (FirstCopy != NULL) {
    PoolFree (FirstCopy);
  }

  if (SecondCopy != NULL) {
    PoolFree (SecondCopy);
  }

  return Result;
}

CHAR16 *
Level2JoinPath (
  IN CONST CHAR16  *Left,
  IN CONST CHAR16  *Right
  )
{
  UINTN   LeftLength;
  CHAR16  *Joined;

  LeftLength = StrLen (Left);
  while ((LeftLength > 0) && (Left[LeftLength - 1] == u'\\')) {
    LeftLength--;
  }

  while (*Right == u'\\') {
    Right++;
  }

  Joined = AppendFormatted (NULL, u"%.*s\\%s", LeftLength, Left, Right);
  return Joined;
}

CHAR16 *
Level2CurrentRoot (
  VOID
  )
{
  CONST CHAR16  *CurrentDirectory;
  CHAR16        *Root;

  CurrentDirectory = CurrentDirOfMap (NULL);
  if (CurrentDirectory == NULL) {
    return NULL;
  }

  Root = AppendFormatted (NULL, u"%s\\", CurrentDirectory);
  if (Root != NULL) {
    while (PathDropLastElement (Root)) {
    }
  }

  return Root;
}

UINTN
Level2MapNameLength (
  IN CONST CHAR16  *Path
  )
{
  UINTN  Index;

  for (Index = 0; Path[Index] != u'\0'; Index++) {
    if (Path[Index] == u':') {
      return Index;
    }
  }

  return MAX_UINTN;
}

EFI_FILE_SYSTEM_INFO *
Level2ReadFileSystemInfo (
  IN SHELL_FILE_HANDLE  Handle
  )
{
  EFI_FILE_PROTOCOL     *File;
  EFI_FILE_SYSTEM_INFO  *Info;
  UINTN                 Size;
  EFI_STATUS            Status;

  File = Handle;
  Size = 0;
  Status = File->GetInfo (File, &gEfiFileSystemInfoGuid, &Size, NULL);
  if (Status != EFI_BUFFER_TOO_SMALL) {
    return NULL;
  }

  Info = static_cast<EFI_FILE_SYSTEM_INFO *>(PoolAllocZeroed (Size));
  if (Info == NULL) {
    return NULL;
  }

  Status = File->GetInfo (File, &gEfiFileSystemInfoGuid, &Size, Info);
  if (EFI_ERROR (Status)) {
    PoolFree (Info);
    return NULL;
  }

  return Info;
}

UINTN
Level2ListLength (
  IN EFI_SHELL_FILE_INFO  *List OPTIONAL
  )
{
  LIST_LINK  *Link;
  UINTN      Count;

  Count = 0;
  if (List != NULL) {
    for (Link = GetFirstNode (&List->Link); !ListIsHead (&List->Link, Link); Link = ListNext (&List->Link, Link)) {
      Count++;
    }
  }

  return Count;
}

BOOLEAN
Level2AddMatches (
  IN     CONST CHAR16         *Argument,
  IN     UINT64               OpenMode,
  IN OUT EFI_SHELL_FILE_INFO  **List
  )
{
  UINTN  Before;

  //
  // The list's own status only says whether some entry opened; an entry
  // that matched but did not open still counts, carrying its status.
  //
  Before = Level2ListLength (*List);
  LibOpenFileList (Argument, OpenMode, List);
  return Level2ListLength (*List) > Before;
}

BOOLEAN
Level2NameExists (
  IN CONST CHAR16  *Name
  )
{
  SHELL_FILE_HANDLE  Handle;

  //
  // A plain open: matching the name as a pattern would read its whole
  // directory, once for every file a copy or a move writes.
  //
  if (EFI_ERROR (OpenNamedFile (Name, &Handle, EFI_FILE_MODE_READ, 0))) {
    return FALSE;
  }

  LibFileClose (&Handle);
  return TRUE;
}
