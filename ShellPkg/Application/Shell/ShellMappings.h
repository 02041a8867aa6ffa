/** @file
  The shell protocol members that connect the shell's name space to the
  firmware's handles: mapping names (FS0:, BLK1:) and their device paths,
  each mapping's current directory and the current mapping, shell paths and
  file device paths translated into each other, volume roots and display
  names of devices.

  The mapping list itself, the current mapping and the open-file list
  belong to the command library.  Strings returned as CONST stay the
  shell's (they are freed after the command line); the other results are
  the caller's.
**/

#ifndef SHELL_MAPPINGS_H_
#define SHELL_MAPPINGS_H_

#include <Uefi.h>

#include <Library/FileHandleLib.h>
#include <Protocol/DevicePath.h>
#include <Protocol/Shell.h>

/// The device path of the mapping named Mapping (with or without its ':'),
/// or null.  The path is the mapping's own; the caller must not free it.
CONST EFI_DEVICE_PATH_PROTOCOL *
EFIAPI
GetDevicePathFromMap (
  IN CONST CHAR16  *Mapping
  );

/// The names of every mapping whose device path reads as *DevicePath,
/// joined by ';' in list order, or null.  When a name is found, *DevicePath
/// is advanced to its first end node (the caller's nodes are not written).
CONST CHAR16 *
EFIAPI
GetMapFromDevicePath (
  IN OUT EFI_DEVICE_PATH_PROTOCOL  **DevicePath
  );

/// The device path of a shell path (map-qualified, or relative to the
/// current directory), as a new path the caller frees, or null.
EFI_DEVICE_PATH_PROTOCOL *
EFIAPI
GetDevicePathFromFilePath (
  IN CONST CHAR16  *Path
  );

/// The shell path (such as FS0:\dir\file.txt) of a file device path, as a
/// new string the caller frees, or null.
CHAR16 *
EFIAPI
GetFilePathFromDevicePath (
  IN CONST EFI_DEVICE_PATH_PROTOCOL  *Path
  );

/// Adds or replaces the mapping Mapping (which ends in ':') for
/// DevicePath, or deletes it when DevicePath is null.
EFI_STATUS
EFIAPI
SetMap (
  IN CONST EFI_DEVICE_PATH_PROTOCOL  *DevicePath OPTIONAL,
  IN CONST CHAR16                    *Mapping
  );

/// The current directory of FileSystemMapping, or the shell's ("cwd")
/// when it is null; null when unknown.  The shell keeps the string.
CONST CHAR16 *
EFIAPI
GetCurDir (
  IN CONST CHAR16  *FileSystemMapping OPTIONAL
  );

/// Changes the current mapping and/or its directory (FileSystem null), or
/// another mapping's directory.
EFI_STATUS
EFIAPI
SetCurDir (
  IN CONST CHAR16  *FileSystem OPTIONAL,
  IN CONST CHAR16  *Dir
  );

/// Opens the root directory of the volume that DevicePath leads to.
EFI_STATUS
EFIAPI
OpenRoot (
  IN  EFI_DEVICE_PATH_PROTOCOL  *DevicePath,
  OUT SHELL_FILE_HANDLE         *FileHandle
  );

/// Opens the root directory of the volume on DeviceHandle.
EFI_STATUS
EFIAPI
OpenRootByHandle (
  IN  EFI_HANDLE         DeviceHandle,
  OUT SHELL_FILE_HANDLE  *FileHandle
  );

/// A display name for DeviceHandle from its drivers' component names
/// and/or its device path, as a new string the caller frees.
EFI_STATUS
EFIAPI
GetDeviceName (
  IN  EFI_HANDLE                   DeviceHandle,
  IN  EFI_SHELL_DEVICE_NAME_FLAGS  Flags,
  IN  CHAR8                        *Language,
  OUT CHAR16                       **BestDeviceName
  );

#endif // SHELL_MAPPINGS_H_
