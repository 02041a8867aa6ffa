/** @file
  GetDevicePathFromFilePath: a shell path (FS0:\dir\file, \dir\file or
  file) as the device path of the file: the volume's path followed by one
  media file-path node.
**/

#include <Library/BaseLib.h>
#include <Library/DevicePathLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiLib.h>
#include <Protocol/SimpleFileSystem.h>

#include "MappingsInternal.h"
#include "ShellMappings.h"

namespace {

/// The first ':' of Path, or its terminator.
CONST CHAR16 *
FirstColon (
  IN CONST CHAR16  *Path
  )
{
  while ((*Path != u'\0') && (*Path != u':')) {
    Path++;
  }

  return Path;
}

/// Path relative to the current directory made into a map-qualified path:
/// "\x" starts at the current volume's root, anything else in the current
/// directory.  Null without a current directory or memory.
CHAR16 *
QualifyWithCurrentDirectory (
  IN CONST CHAR16  *Path
  )
{
  CONST CHAR16  *Cwd;
  CHAR16        *Base;
  CHAR16        *Full;

  Cwd = GetCurDir (NULL);
  if (Cwd == NULL) {
    return NULL;
  }

  Base = AppendFormatted (NULL, u"%s\\", Cwd);
  if (Base == NULL) {
    return NULL;
  }

  if ((Path[0] == u'\\') || (Path[0] == u'/')) {
    while (PathDropLastElement (Base)) {
    }

    Path++;
  }

  Full = AppendFormatted (Base, u"%s", Path);
  PoolFree (Base);
  return Full;
}

/// The device path of a map-qualified Path whose map name ends at Colon.
EFI_DEVICE_PATH_PROTOCOL *
DevicePathOfQualifiedPath (
  IN CONST CHAR16  *Path,
  IN CONST CHAR16  *Colon
  )
{
  CHAR16                          *MapName;
  CONST EFI_DEVICE_PATH_PROTOCOL  *MapPath;
  CONST CHAR16                    *Rest;
  CHAR16                          *FileName;
  EFI_HANDLE                      FileSystem;
  EFI_DEVICE_PATH_PROTOCOL        *Result;

  MapName = (CHAR16 *)PoolAllocZeroed ((UINTN)(Colon - Path + 2) * sizeof (CHAR16));
  if (MapName == NULL) {
    return NULL;
  }

  StrnCpyS (MapName, (UINTN)(Colon - Path + 2), Path, (UINTN)(Colon - Path + 1));
  MapPath = GetDevicePathFromMap (MapName);
  PoolFree (MapName);
  FileSystem = HandleOnDevicePath (&gEfiSimpleFileSystemProtocolGuid, MapPath, NULL);
  if (FileSystem == NULL) {
    return NULL;
  }

  //
  // File systems expect '\' in a file-path node, so "FS0:/" names the root
  // as "FS0:\" does.
  //
  Rest     = Colon + 1;
  FileName = (CHAR16 *)PoolAllocCopy (StrSize (Rest), Rest);
  if (FileName == NULL) {
    return NULL;
  }

  for (CHAR16 *Walker = FileName; *Walker != u'\0'; Walker++) {
    if (*Walker == u'/') {
      *Walker = u'\\';
    }
  }

  Result = DpAppendFileName (FileSystem, FileName);
  PoolFree (FileName);
  return Result;
}

} // namespace

EFI_DEVICE_PATH_PROTOCOL *
EFIAPI
GetDevicePathFromFilePath (
  IN CONST CHAR16  *Path
  )
{
  CONST CHAR16              *Colon;
  CHAR16                    *Qualified;
  EFI_DEVICE_PATH_PROTOCOL  *Result;

  if (Path == NULL) {
    return NULL;
  }

  Colon = FirstColon (Path);
  if (*Colon == u':') {
    return DevicePathOfQualifiedPath (Path, Colon);
  }

  Qualified = QualifyWithCurrentDirectory (Path);
  if (Qualified == NULL) {
    return NULL;
  }

  Colon  = FirstColon (Qualified);
  Result = (*Colon == u':') ? DevicePathOfQualifiedPath (Qualified, Colon) : NULL;

  PoolFree (Qualified);
  return Result;
}
