/** @file
  The shell protocol's file members: shell path names (map-qualified, or
  relative to the current directory) opened, created and deleted, wildcard
  patterns expanded into EFI_SHELL_FILE_INFO lists, and the special names
  that reach the stream objects (">i", ">o", ">e", "NUL", ">v<name>").

  Every handle opened here on a real file system is entered in the open-file
  list of the command library together with its map path, so that later
  operations recover a handle's path with OpenFileListPath.  File lists
  belong to their caller, who frees them with FreeFileList.
**/

#ifndef SHELL_FILE_OPERATIONS_H_
#define SHELL_FILE_OPERATIONS_H_

#include <Uefi.h>
#include <Library/FileHandleLib.h>
#include <Protocol/DevicePath.h>
#include <Protocol/Shell.h>
#include <Protocol/UnicodeCollation.h>

//
// File-list nodes.
//

/// A zeroed node holding a copy of Info (Info's own Size bytes; none for a
/// null Info), a copy of FileName and FullName = BasePath + FileName
/// (FileName alone without BasePath), normalised.  Null when memory is
/// short; nothing is then left allocated.
EFI_SHELL_FILE_INFO *
ShellFileInfoNodeCreate (
  IN CONST CHAR16         *BasePath OPTIONAL,
  IN SHELL_FILE_HANDLE    Handle,
  IN CONST CHAR16         *FileName,
  IN CONST EFI_FILE_INFO  *Info OPTIONAL
  );

/// A new node with copies of Node's names and information and the same
/// Status and Handle.  Without Save the handle moves to the copy (Node's
/// Handle becomes null).  Null when memory is short.
EFI_SHELL_FILE_INFO *
CopyShellFileInfoNode (
  IN EFI_SHELL_FILE_INFO  *Node,
  IN BOOLEAN              Save
  );

/// Frees Node with its names and information, closing its handle first.
VOID
ReleaseFileInfoNode (
  IN EFI_SHELL_FILE_INFO  *Node
  );

/// Appends Node to *FileList, allocating the head when *FileList is null.
/// EFI_OUT_OF_RESOURCES (Node untouched) when the head cannot be made.
EFI_STATUS
FileListAppendNode (
  IN OUT EFI_SHELL_FILE_INFO  **FileList,
  IN     EFI_SHELL_FILE_INFO  *Node
  );

//
// Opening.
//

/// The open modes of the file protocol.
inline constexpr UINT64  SHELL_OPEN_MODE_CREATE_READ_WRITE =
  EFI_FILE_MODE_CREATE | EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE;

/// Opens the file that DevicePath names: the root of its volume, then one
/// media file-path node after the other (directories on the way are made
/// when OpenMode creates).  EFI_UNSUPPORTED for any other kind of node
/// after the file system.  The handle is entered in the open-file list when
/// the volume's root is known there.  The caller's path is not changed.
EFI_STATUS
OpenFileByDevicePath (
  IN  CONST EFI_DEVICE_PATH_PROTOCOL  *DevicePath,
  OUT SHELL_FILE_HANDLE               *FileHandle,
  IN  UINT64                          OpenMode,
  IN  UINT64                          Attributes
  );

/// OpenFileByDevicePath on the device path of a shell path;
/// EFI_NOT_FOUND when the path has none.
EFI_STATUS
OpenFileByShellPath (
  IN  CONST CHAR16       *FileName,
  OUT SHELL_FILE_HANDLE  *FileHandle,
  IN  UINT64             OpenMode,
  IN  UINT64             Attributes
  );

/// TRUE for a name of the form ">v<variable name>".
BOOLEAN
IsVariableFileName (
  IN CONST CHAR16  *FileName
  );

/// A new variable file over the shell variable VariableName.  A
/// non-volatile variable opened ForWrite is EFI_INVALID_PARAMETER; an
/// error reading its volatility is returned.
EFI_STATUS
OpenVariableFile (
  IN  CONST CHAR16       *VariableName,
  IN  BOOLEAN            ForWrite,
  OUT SHELL_FILE_HANDLE  *FileHandle
  );

//
// Shell protocol members.
//

EFI_STATUS
EFIAPI
OpenFileByName (
  IN  CONST CHAR16       *FileName,
  OUT SHELL_FILE_HANDLE  *FileHandle,
  IN  UINT64             OpenMode
  );

EFI_STATUS
EFIAPI
CreateFile (
  IN  CONST CHAR16       *FileName,
  IN  UINT64             FileAttribs,
  OUT SHELL_FILE_HANDLE  *FileHandle
  );

/// The shell protocol's DeleteFile: the handle leaves the open-file list,
/// as on every close, then the file's own Delete removes it.
EFI_STATUS
EFIAPI
DeleteShellFile (
  IN SHELL_FILE_HANDLE  FileHandle
  );

/// Deletes the file FileName.  A file that does not exist gives
/// EFI_NOT_FOUND and is not created.
EFI_STATUS
EFIAPI
DeleteFileByName (
  IN CONST CHAR16  *FileName
  );

EFI_STATUS
EFIAPI
CloseFile (
  IN SHELL_FILE_HANDLE  FileHandle
  );

EFI_STATUS
EFIAPI
FindFiles (
  IN  CONST CHAR16         *FilePattern,
  OUT EFI_SHELL_FILE_INFO  **FileList
  );

EFI_STATUS
EFIAPI
FindFilesInDir (
  IN  SHELL_FILE_HANDLE    FileDirHandle,
  OUT EFI_SHELL_FILE_INFO  **FileList
  );

EFI_STATUS
EFIAPI
OpenFileList (
  IN     CHAR16               *Path,
  IN     UINT64               OpenMode,
  IN OUT EFI_SHELL_FILE_INFO  **FileList
  );

EFI_STATUS
EFIAPI
FreeFileList (
  IN EFI_SHELL_FILE_INFO  **FileList
  );

EFI_STATUS
EFIAPI
RemoveDupInFileList (
  IN EFI_SHELL_FILE_INFO  **FileList
  );

//
// Pattern search.
//

/// Appends to *FileList every file below Handle that matches Pattern (the
/// part of a pattern after the map name, '\' separated, with the collation
/// protocol's wildcards in each component).  MapName is put in front of
/// every full name that lacks one.  EFI_NOT_FOUND when nothing matched.
EFI_STATUS
ShellSearchHandle (
  IN     CONST CHAR16                    *Pattern,
  IN     EFI_UNICODE_COLLATION_PROTOCOL  *Collation,
  IN     SHELL_FILE_HANDLE               Handle,
  IN OUT EFI_SHELL_FILE_INFO             **FileList,
  IN     CONST EFI_SHELL_FILE_INFO       *ParentNode OPTIONAL,
  IN     CONST CHAR16                    *MapName
  );

#endif // SHELL_FILE_OPERATIONS_H_
