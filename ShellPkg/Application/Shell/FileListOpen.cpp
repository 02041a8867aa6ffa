/** @file
  Opening every file that a path or pattern names, relative to the current
  directory unless it carries a map name.
**/

#include <Library/BaseLib.h>
#include <Library/DebugLib.h>
#include <Library/MemoryAllocationLib.h>

#include "ShellFileOperations.h"
#include "ShellMappings.h"

namespace {

BOOLEAN
HasMapName (
  IN CONST CHAR16  *Path
  )
{
  for ( ; *Path != u'\0'; Path++) {
    if (*Path == u':') {
      return TRUE;
    }
  }

  return FALSE;
}

/// Path made absolute against the current directory: "\x" is taken from
/// the current volume's root, anything else from the current directory.
/// A new normalised string, or null (no current directory, or memory).
CHAR16 *
AbsolutePattern (
  IN CONST CHAR16  *Path
  )
{
  CONST CHAR16  *CurDir;
  CHAR16        *Absolute;
  UINTN         Capacity;

  if (HasMapName (Path)) {
    Absolute = (CHAR16 *)PoolAllocCopy (StrSize (Path), Path);
  } else {
    CurDir = GetCurDir (NULL);
    if (CurDir == NULL) {
      return NULL;
    }

    Capacity = StrLen (CurDir) + 1 + StrLen (Path) + 1;
    Absolute = (CHAR16 *)PoolAllocZeroed (Capacity * sizeof (CHAR16));
    if (Absolute == NULL) {
      return NULL;
    }

    StrCpyS (Absolute, Capacity, CurDir);
    StrCatS (Absolute, Capacity, u"\\");
    if (*Path == u'\\') {
      while (PathDropLastElement (Absolute)) {
      }

      Path++;
    }

    StrCatS (Absolute, Capacity, Path);
  }

  return PathNormalize (Absolute);
}

} // namespace

EFI_STATUS
EFIAPI
OpenFileList (
  IN     CHAR16               *Path,
  IN     UINT64               OpenMode,
  IN OUT EFI_SHELL_FILE_INFO  **FileList
  )
{
  EFI_STATUS           Status;
  CHAR16               *Pattern;
  LIST_LINK            *Link;
  EFI_SHELL_FILE_INFO  *Entry;
  BOOLEAN              Opened;

  if ((Path == NULL) || (FileList == NULL) || (*FileList == NULL)) {
    return EFI_INVALID_PARAMETER;
  }

  PathNormalize (Path);
  if ((Path[0] == u'.') && (Path[1] == u'\\')) {
    Path += 2;
  }

  Pattern = AbsolutePattern (Path);
  if (Pattern == NULL) {
    return (GetCurDir (NULL) == NULL) ? EFI_NOT_FOUND : EFI_OUT_OF_RESOURCES;
  }

  Status = FindFiles (Pattern, FileList);
  PoolFree (Pattern);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  Opened = FALSE;
  for (Link = GetFirstNode (&(*FileList)->Link); !ListIsHead (&(*FileList)->Link, Link);
       Link = ListNext (&(*FileList)->Link, Link))
  {
    Entry = BASE_CR (Link, EFI_SHELL_FILE_INFO, Link);
    if ((Entry->Status != EFI_SUCCESS) || (Entry->Handle != NULL)) {
      continue;
    }

    Entry->Status = OpenFileByName (Entry->FullName, &Entry->Handle, OpenMode);
    if (!EFI_ERROR (Entry->Status)) {
      Opened = TRUE;
    }
  }

  return Opened ? EFI_SUCCESS : EFI_NOT_FOUND;
}
