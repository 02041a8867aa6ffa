/** @file
  Files by name: opening and creating them, telling files from
  directories, and removing them.
**/

#include "ShellLibInternal.h"

#include <Library/BaseLib.h>
#include <Library/DebugLib.h>
#include <Library/DevicePathLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/DevicePath.h>
#include <Protocol/SimpleFileSystem.h>
#include <Protocol/UnicodeCollation.h>

namespace {

// Opens, creates, classifies and removes files by name. OpenNamedFile is the centre: it uses the
// shell protocol when that is bound and otherwise follows a device path from the older
// environment. The tests for plain files and directories open the name and look at its attributes,
// while NameMatchesFile expands it into a file list. The collation protocol is looked up on first
// need and kept in this pointer, which must be set before IsNulDevice runs.
EFI_UNICODE_COLLATION_PROTOCOL  *mUnicodeCollation = NULL;

EFI_STATUS
LocateCollation (
  VOID
  )
{
  VOID        *Interface;
  EFI_STATUS  Status;

  if (mUnicodeCollation != NULL) {
    return EFI_SUCCESS;
  }

  Status = gBS->LocateProtocol (&gEfiUnicodeCollation2ProtocolGuid, NULL, &Interface);
  // A failed lookup leaves the pointer null, so the next call tries again.
  if (!EFI_ERROR (Status)) {
    mUnicodeCollation = static_cast<EFI_UNICODE_COLLATION_PROTOCOL *>(Interface);
  }

  return Status;
}

/// The NUL device takes no attributes: it is no file of any volume.
BOOLEAN
IsNulDevice (
  IN CONST CHAR16  *FileName
  )
{
  return (mUnicodeCollation->StriColl (mUnicodeCollation, FileName, u"NUL") == 0) ||
         (mUnicodeCollation->StriColl (mUnicodeCollation, FileName, u"NULL") == 0);
}

/// Creates the directory that will hold FileName, when it names one; an
/// existing or uncreatable parent is left to the open that follows.
EFI_STATUS
CreateParentDirectory (
  IN CONST CHAR16  *FileName
  )
{
  CHAR16             *Parent;
  SHELL_FILE_HANDLE  Handle;

  Parent = static_cast<CHAR16 *>(PoolAllocCopy (StrSize (FileName), FileName));
  if (Parent == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }

  if ((PathNormalize (Parent) != NULL) && PathDropLastElement (Parent)) {
    if (!EFI_ERROR (MakeDirectory (Parent, &Handle))) {
      LibFileClose (&Handle);
    }
  }

  PoolFree (Parent);
  return EFI_SUCCESS;
}

// Opens first and sets the attributes afterwards, because OpenFileByName takes no attribute
// argument. *Handle belongs to the caller only on success: each failure after the open closes it
// before returning.
EFI_STATUS
OpenThroughShell (
  IN  CONST CHAR16       *FileName,
  OUT SHELL_FILE_HANDLE  *Handle,
  IN  UINT64             OpenMode,
  IN  UINT64             Attributes
  )
{
  EFI_STATUS     Status;
  EFI_FILE_INFO  *FileInfo;

  if ((OpenMode & EFI_FILE_MODE_CREATE) != 0) {
    // Directories must branch off here, since the open below has no way to learn that a directory
    // is wanted.
    if ((Attributes & EFI_FILE_DIRECTORY) != 0) {
      return MakeDirectory (FileName, Handle);
    }

    Status = CreateParentDirectory (FileName);
    if (EFI_ERROR (Status)) {
      return Status;
    }
  }

  Status = gEfiShellProtocol->OpenFileByName (FileName, Handle, OpenMode);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  Status = LocateCollation ();
  if (EFI_ERROR (Status)) {
    LibFileClose (Handle);
    return Status;
  }

  // IsNulDevice uses the collation pointer, so this test has to follow LocateCollation. Without
  // the create bit, Attributes is ignored and the file's own attributes stay.
  if (((OpenMode & EFI_FILE_MODE_CREATE) == 0) || IsNulDevice (FileName)) {
    return EFI_SUCCESS;
  }

  FileInfo = LibFileGetInfo (*Handle);
  ASSERT (FileInfo != NULL);
  if (FileInfo == NULL) {
    LibFileClose (Handle);
    return EFI_DEVICE_ERROR;
  }

  // The record is read, changed in one field and written back whole, so its other fields go back
  // as they were read. Attributes replaces the old bits rather than adding to them, also when the
  // create bit met an existing file.
  FileInfo->Attribute = Attributes;
  Status              = LibFileFunctions.SetFileInfo (*Handle, FileInfo);
  PoolFree (FileInfo);
  if (EFI_ERROR (Status)) {
    LibFileClose (Handle);
  }

  return Status;
}

/// Opens FileName through the older environment: its device path leads
/// to a volume, and each following file-path node is opened in turn.
EFI_STATUS
OpenThroughOldEnvironment (
  IN  CONST CHAR16       *FileName,
  OUT SHELL_FILE_HANDLE  *Handle,
  IN  UINT64             OpenMode,
  IN  UINT64             Attributes
  )
{
  EFI_DEVICE_PATH_PROTOCOL         *DevicePath;
  EFI_DEVICE_PATH_PROTOCOL         *Remaining;
  EFI_HANDLE                       DeviceHandle;
  EFI_SIMPLE_FILE_SYSTEM_PROTOCOL  *FileSystem;
  EFI_FILE_PROTOCOL                *Current;
  EFI_FILE_PROTOCOL                *Next;
  FILEPATH_DEVICE_PATH             *Node;
  VOID                             *Interface;
  EFI_STATUS                       Status;

  DevicePath = mEfiShellEnvironment2->NameToPath (FileName);
  if (DevicePath == NULL) {
    return EFI_DEVICE_ERROR;
  }

  // LocateDevicePath moves Remaining past the part that leads to the volume, which leaves the
  // file-path nodes for the loop below.
  Remaining = DevicePath;
  Status    = gBS->LocateDevicePath (&gEfiSimpleFileSystemProtocolGuid, &Remaining, &DeviceHandle);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  Status = gBS->OpenProtocol (DeviceHandle, &gEfiSimpleFileSystemProtocolGuid, &Interface, gImageHandle, NULL, EFI_OPEN_PROTOCOL_GET_PROTOCOL);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  FileSystem = static_cast<EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *>(Interface);
  Status     = FileSystem->OpenVolume (FileSystem, &Current);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  // Current is the one handle held between rounds: the volume's root at first, then the node
  // opened last. A path without file-path nodes therefore yields the root directory itself.
  for ( ; !IsDevicePathEnd (Remaining); Remaining = DpNodeNext (Remaining)) {
    if ((DevicePathType (Remaining) != MEDIA_DEVICE_PATH) || (DevicePathSubType (Remaining) != MEDIA_FILEPATH_DP)) {
      Current->Close (Current);
      return EFI_INVALID_PARAMETER;
    }

    //
    // Nodes lie at any byte address; the name is read from an aligned copy.
    //
    Node = static_cast<FILEPATH_DEVICE_PATH *>(PoolAllocCopy (DpNodeLength (Remaining), Remaining));
    if (Node == NULL) {
      Current->Close (Current);
      return EFI_OUT_OF_RESOURCES;
    }

    Status = Current->Open (Current, &Next, Node->PathName, OpenMode, Attributes);
    PoolFree (Node);
    // The parent is closed before the status is looked at, so it does not stay open on either
    // outcome. The child's handle remains usable without it.
    Current->Close (Current);
    if (EFI_ERROR (Status)) {
      return Status;
    }

    Current = Next;
  }

  *Handle = Current;
  return EFI_SUCCESS;
}

} // namespace

EFI_STATUS
OpenNamedFile (
  IN  CONST CHAR16       *FileName,
  OUT SHELL_FILE_HANDLE  *Handle,
  IN  UINT64             OpenMode,
  IN  UINT64             Attributes
  )
{
  ASSERT (FileName != NULL);
  if ((FileName == NULL) || (Handle == NULL)) {
    return EFI_INVALID_PARAMETER;
  }

  if (gEfiShellProtocol != NULL) {
    return OpenThroughShell (FileName, Handle, OpenMode, Attributes);
  }

  ASSERT (mEfiShellEnvironment2 != NULL);
  if (mEfiShellEnvironment2 == NULL) {
    return EFI_UNSUPPORTED;
  }

  return OpenThroughOldEnvironment (FileName, Handle, OpenMode, Attributes);
}

EFI_STATUS
MakeDirectory (
  IN  CONST CHAR16       *DirectoryName,
  OUT SHELL_FILE_HANDLE  *Handle
  )
{
  if (gEfiShellProtocol != NULL) {
    return gEfiShellProtocol->CreateFile (DirectoryName, EFI_FILE_DIRECTORY, Handle);
  }

  // Without the shell protocol OpenNamedFile takes the older route, which does not call back here,
  // so the two functions cannot loop. UEFI accepts the create bit only together with read and
  // write.
  return OpenNamedFile (
           DirectoryName,
           Handle,
           EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE | EFI_FILE_MODE_CREATE,
           EFI_FILE_DIRECTORY
           );
}

VOID
RemoveNamedFile (
  IN CONST CHAR16  *Name
  )
{
  SHELL_FILE_HANDLE  Handle;

  // The open below carries the create bit and would make a missing file, so existence has to be
  // settled first.
  if (EFI_ERROR (NameMatchesFile (Name))) {
    return;
  }

  if (!EFI_ERROR (OpenNamedFile (Name, &Handle, EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE | EFI_FILE_MODE_CREATE, 0))) {
    LibFileDelete (&Handle);
  }
}

// Opens the name for reading and tests the directory bit. EFI_NOT_FOUND can therefore mean that
// the name exists but is a directory. A file whose info cannot be read counts as plain here, while
// NameIsDirectory answers EFI_NOT_FOUND for it.
EFI_STATUS
NameIsPlainFile (
  IN CONST CHAR16  *Name
  )
{
  SHELL_FILE_HANDLE  Handle;
  EFI_FILE_INFO      *Info;
  EFI_STATUS         Status;

  ASSERT (Name != NULL);
  if (Name == NULL) {
    return EFI_INVALID_PARAMETER;
  }

  Status = OpenNamedFile (Name, &Handle, EFI_FILE_MODE_READ, 0);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  Info = LibFileGetInfo (Handle);
  // Info is a pool buffer of its own, so the handle can be closed before the attributes are
  // examined.
  LibFileClose (&Handle);
  Status = EFI_SUCCESS;
  if (Info != NULL) {
    if ((Info->Attribute & EFI_FILE_DIRECTORY) != 0) {
      Status = EFI_NOT_FOUND;
    }

    PoolFree (Info);
  }

  return Status;
}

EFI_STATUS
NameIsDirectory (
  IN CONST CHAR16  *DirName
  )
{
  SHELL_FILE_HANDLE  Handle;
  EFI_FILE_INFO      *Info;
  EFI_STATUS         Status;
  CHAR16             *MapName;
  CHAR16             *Walker;
  BOOLEAN            IsMapRoot;

  ASSERT (DirName != NULL);
  if (DirName == NULL) {
    return EFI_INVALID_PARAMETER;
  }

  Status = OpenNamedFile (DirName, &Handle, EFI_FILE_MODE_READ, 0);
  if (!EFI_ERROR (Status)) {
    Info = LibFileGetInfo (Handle);
    LibFileClose (&Handle);
    Status = ((Info != NULL) && ((Info->Attribute & EFI_FILE_DIRECTORY) != 0)) ? EFI_SUCCESS : EFI_NOT_FOUND;
    if (Info != NULL) {
      PoolFree (Info);
    }

    return Status;
  }

  //
  // A map's root ("fs0:\") need not open as a file, yet it is a
  // directory when the shell knows the map.
  //
  if (gEfiShellProtocol != NULL) {
    // The name is cut in place below, so the work is done on a copy and the caller's string stays
    // intact.
    MapName = static_cast<CHAR16 *>(PoolAllocCopy (StrSize (DirName), DirName));
    if (MapName == NULL) {
      return EFI_OUT_OF_RESOURCES;
    }

    for (Walker = MapName; (*Walker != u'\0') && (*Walker != u':'); Walker++) {
    }

    IsMapRoot = FALSE;
    // In "fs0:\" the scan stops at the colon, with one character and the terminator behind it;
    // cutting after the colon leaves "fs0:" to look up. Walker[2] is read only when Walker[1] is
    // not the terminator, which keeps the reads inside the string.
    if ((Walker[0] == u':') && (Walker[1] != u'\0') && (Walker[2] == u'\0')) {
      Walker[1] = u'\0';
      IsMapRoot = gEfiShellProtocol->GetDevicePathFromMap (MapName) != NULL;
    }

    PoolFree (MapName);
    return IsMapRoot ? EFI_SUCCESS : Status;
  }

  // No map is consulted on this route. A name whose first backslash is also its last character
  // counts as a root, as in "fs0:\"; in "fs0:\efi" an e follows the backslash, so the status of
  // the failed open is returned.
  for (Walker = const_cast<CHAR16 *>(DirName); (*Walker != u'\0') && (*Walker != u'\\'); Walker++) {
  }

  if ((Walker[0] == u'\\') && (Walker[1] == u'\0')) {
    return EFI_SUCCESS;
  }

  return Status;
}

// The name is expanded as a pattern, so wildcards are allowed and one match is enough. A match may
// be a file or a directory; the list serves only as evidence and is freed at once.
EFI_STATUS
NameMatchesFile (
  IN CONST CHAR16  *Name
  )
{
  EFI_SHELL_FILE_INFO  *List;
  EFI_STATUS           Status;

  ASSERT (Name != NULL);
  if (Name == NULL) {
    return EFI_INVALID_PARAMETER;
  }

  List   = NULL;
  Status = LibOpenFileList (Name, EFI_FILE_MODE_READ, &List);
  if (!EFI_ERROR (Status) && (List != NULL)) {
    LibFreeFileList (&List);
  }

  return Status;
}
