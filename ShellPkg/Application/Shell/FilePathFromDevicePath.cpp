/** @file
  GetFilePathFromDevicePath: the shell path (FS0:\dir\file.txt) of a file's
  device path, a volume followed by media file-path nodes.
**/

#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DevicePathLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/ShellLib.h>
#include <Protocol/SimpleFileSystem.h>

#include "MappingsInternal.h"
#include "ShellMappings.h"

namespace {

/// The name of the first mapping whose device path leads to FileSystem.
CONST CHAR16 *
MapNameOfFileSystem (
  IN EFI_HANDLE  FileSystem
  )
{
  LIST_LINK       *Head;
  LIST_LINK       *Link;
  SHELL_MAP_NODE  *Node;

  Head = MapListHead ();
  for (Link = GetFirstNode (Head); !ListIsHead (Head, Link); Link = ListNext (Head, Link)) {
    Node = MapNodeOfLink (Link);
    if (HandleOnDevicePath (&gEfiSimpleFileSystemProtocolGuid, Node->TargetPath, NULL) == FileSystem) {
      return Node->Name;
    }
  }

  return NULL;
}

/// Appends the text of one media file-path node to *Path, with a '\'
/// between when neither side brings one.  FALSE for a malformed node or
/// when memory is short.
BOOLEAN
AppendFileNodeText (
  IN OUT CHAR16                          **Path,
  IN OUT UINTN                           *PathSize,
  IN     CONST EFI_DEVICE_PATH_PROTOCOL  *Node
  )
{
  UINTN   TextBytes;
  CHAR16  *Text;
  UINTN   Length;
  BOOLEAN Appended;

  //
  // A node lies at any byte address and its name need not be terminated,
  // so the name is copied into an aligned, terminated buffer first.
  //
  if (DpNodeLength (Node) < SIZE_OF_FILEPATH_DEVICE_PATH) {
    return FALSE;
  }

  TextBytes = DpNodeLength (Node) - SIZE_OF_FILEPATH_DEVICE_PATH;
  Text      = (CHAR16 *)PoolAllocZeroed (TextBytes + sizeof (CHAR16));
  if (Text == NULL) {
    return FALSE;
  }

  CopyBytes (Text, (CONST UINT8 *)Node + SIZE_OF_FILEPATH_DEVICE_PATH, TextBytes);
  Appended = TRUE;
  if (Text[0] != u'\0') {
    Length = StrLen (*Path);
    if ((Length > 0) && ((*Path)[Length - 1] != u'\\') && (Text[0] != u'\\')) {
      Appended = (BOOLEAN)(GrowAppend (Path, PathSize, u"\\", 0) != NULL);
    }

    Appended = (BOOLEAN)(Appended && (GrowAppend (Path, PathSize, Text, 0) != NULL));
  }

  PoolFree (Text);
  return Appended;
}

} // namespace

CHAR16 *
EFIAPI
GetFilePathFromDevicePath (
  IN CONST EFI_DEVICE_PATH_PROTOCOL  *Path
  )
{
  CONST EFI_DEVICE_PATH_PROTOCOL  *Rest;
  CONST CHAR16                    *MapName;
  EFI_HANDLE                      FileSystem;
  CHAR16                          *Result;
  UINTN                           ResultSize;

  FileSystem = HandleOnDevicePath (&gEfiSimpleFileSystemProtocolGuid, Path, &Rest);
  if (FileSystem == NULL) {
    return NULL;
  }

  MapName = MapNameOfFileSystem (FileSystem);
  if (MapName == NULL) {
    return NULL;
  }

  Result     = NULL;
  ResultSize = 0;
  if (GrowAppend (&Result, &ResultSize, MapName, 0) == NULL) {
    return NULL;
  }

  for ( ; !DpNodeIsEndType (Rest); Rest = DpNodeNext (Rest)) {
    if ((DevicePathType (Rest) != MEDIA_DEVICE_PATH) ||
        (DevicePathSubType (Rest) != MEDIA_FILEPATH_DP) ||
        !AppendFileNodeText (&Result, &ResultSize, Rest))
    {
      PoolFree (Result);
      return NULL;
    }
  }

  return Result;
}
