/** @file
  Shell protocol: the services of the running shell that its commands, the
  shell library and every application it starts reach it through.

  Every member sits in its slot in the order of the shell protocol's
  version 2.2 table, so images built elsewhere find each service where
  they expect it.  Strings returned as CONST stay the shell's; the caller
  never frees them.
**/

#ifndef SHELL_PROTOCOL_SHELL_H_
#define SHELL_PROTOCOL_SHELL_H_

#include <Uefi.h>

#include <Guid/FileInfo.h>
#include <Library/FileHandleLib.h>
#include <Protocol/DevicePath.h>

typedef struct _EFI_SHELL_PROTOCOL EFI_SHELL_PROTOCOL;

inline constexpr EFI_GUID  gEfiShellProtocolGuid = {
  0x6302D008, 0x7F9B, 0x4F30, { 0x87, 0xAC, 0x60, 0xC9, 0xFE, 0xF5, 0xDA, 0x4E }
};

template <>
inline constexpr EFI_GUID  kProtocolGuid<EFI_SHELL_PROTOCOL> = gEfiShellProtocolGuid;

#define EFI_SHELL_MAJOR_VERSION  2
#define EFI_SHELL_MINOR_VERSION  2

/// One file of a file list.  The list's head is a record of the same type
/// whose own fields are unused.
typedef struct {
  LIST_LINK            Link;
  EFI_STATUS           Status;
  CONST CHAR16         *FullName;
  CONST CHAR16         *FileName;
  SHELL_FILE_HANDLE    Handle;
  EFI_FILE_INFO        *Info;
} EFI_SHELL_FILE_INFO;

static_assert (sizeof (EFI_SHELL_FILE_INFO) == 7 * sizeof (VOID *), "EFI_SHELL_FILE_INFO layout");

/// How GetDeviceName may find a name.
typedef UINT32 EFI_SHELL_DEVICE_NAME_FLAGS;
#define EFI_DEVICE_NAME_USE_COMPONENT_NAME  0x00000001
#define EFI_DEVICE_NAME_USE_DEVICE_PATH     0x00000002

typedef
EFI_STATUS
(EFIAPI *EFI_SHELL_EXECUTE)(
  IN  EFI_HANDLE  *ParentImageHandle,
  IN  CHAR16      *CommandLine OPTIONAL,
  IN  CHAR16      **Environment OPTIONAL,
  OUT EFI_STATUS  *StatusCode OPTIONAL
  );

typedef
CONST CHAR16 *
(EFIAPI *EFI_SHELL_GET_ENV)(
  IN CONST CHAR16  *Name
  );

typedef
EFI_STATUS
(EFIAPI *EFI_SHELL_SET_ENV)(
  IN CONST CHAR16  *Name,
  IN CONST CHAR16  *Value,
  IN BOOLEAN       Volatile
  );

typedef
CONST CHAR16 *
(EFIAPI *EFI_SHELL_GET_ALIAS)(
  IN  CONST CHAR16  *Alias,
  OUT BOOLEAN       *Volatile OPTIONAL
  );

typedef
EFI_STATUS
(EFIAPI *EFI_SHELL_SET_ALIAS)(
  IN CONST CHAR16  *Command,
  IN CONST CHAR16  *Alias,
  IN BOOLEAN       Replace,
  IN BOOLEAN       Volatile
  );

typedef
EFI_STATUS
(EFIAPI *EFI_SHELL_GET_HELP_TEXT)(
  IN  CONST CHAR16  *Command,
  IN  CONST CHAR16  *Sections OPTIONAL,
  OUT CHAR16        **HelpText
  );

typedef
CONST EFI_DEVICE_PATH_PROTOCOL *
(EFIAPI *EFI_SHELL_GET_DEVICE_PATH_FROM_MAP)(
  IN CONST CHAR16  *Mapping
  );

typedef
CONST CHAR16 *
(EFIAPI *EFI_SHELL_GET_MAP_FROM_DEVICE_PATH)(
  IN OUT EFI_DEVICE_PATH_PROTOCOL  **DevicePath
  );

typedef
EFI_DEVICE_PATH_PROTOCOL *
(EFIAPI *EFI_SHELL_GET_DEVICE_PATH_FROM_FILE_PATH)(
  IN CONST CHAR16  *Path
  );

typedef
CHAR16 *
(EFIAPI *EFI_SHELL_GET_FILE_PATH_FROM_DEVICE_PATH)(
  IN CONST EFI_DEVICE_PATH_PROTOCOL  *Path
  );

typedef
EFI_STATUS
(EFIAPI *EFI_SHELL_SET_MAP)(
  IN CONST EFI_DEVICE_PATH_PROTOCOL  *DevicePath,
  IN CONST CHAR16                    *Mapping
  );

typedef
CONST CHAR16 *
(EFIAPI *EFI_SHELL_GET_CUR_DIR)(
  IN CONST CHAR16  *FileSystemMapping OPTIONAL
  );

typedef
EFI_STATUS
(EFIAPI *EFI_SHELL_SET_CUR_DIR)(
  IN CONST CHAR16  *FileSystem OPTIONAL,
  IN CONST CHAR16  *Dir
  );

typedef
EFI_STATUS
(EFIAPI *EFI_SHELL_OPEN_FILE_LIST)(
  IN     CHAR16               *Path,
  IN     UINT64               OpenMode,
  IN OUT EFI_SHELL_FILE_INFO  **FileList
  );

typedef
EFI_STATUS
(EFIAPI *EFI_SHELL_FREE_FILE_LIST)(
  IN EFI_SHELL_FILE_INFO  **FileList
  );

typedef
EFI_STATUS
(EFIAPI *EFI_SHELL_REMOVE_DUP_IN_FILE_LIST)(
  IN EFI_SHELL_FILE_INFO  **FileList
  );

typedef
BOOLEAN
(EFIAPI *EFI_SHELL_BATCH_IS_ACTIVE)(
  VOID
  );

typedef
BOOLEAN
(EFIAPI *EFI_SHELL_IS_ROOT_SHELL)(
  VOID
  );

typedef
VOID
(EFIAPI *EFI_SHELL_ENABLE_PAGE_BREAK)(
  VOID
  );

typedef
VOID
(EFIAPI *EFI_SHELL_DISABLE_PAGE_BREAK)(
  VOID
  );

typedef
BOOLEAN
(EFIAPI *EFI_SHELL_GET_PAGE_BREAK)(
  VOID
  );

typedef
EFI_STATUS
(EFIAPI *EFI_SHELL_GET_DEVICE_NAME)(
  IN  EFI_HANDLE                   DeviceHandle,
  IN  EFI_SHELL_DEVICE_NAME_FLAGS  Flags,
  IN  CHAR8                        *Language,
  OUT CHAR16                       **BestDeviceName
  );

typedef
EFI_FILE_INFO *
(EFIAPI *EFI_SHELL_GET_FILE_INFO)(
  IN SHELL_FILE_HANDLE  FileHandle
  );

typedef
EFI_STATUS
(EFIAPI *EFI_SHELL_SET_FILE_INFO)(
  IN SHELL_FILE_HANDLE    FileHandle,
  IN CONST EFI_FILE_INFO  *FileInfo
  );

typedef
EFI_STATUS
(EFIAPI *EFI_SHELL_OPEN_FILE_BY_NAME)(
  IN  CONST CHAR16       *FileName,
  OUT SHELL_FILE_HANDLE  *FileHandle,
  IN  UINT64             OpenMode
  );

typedef
EFI_STATUS
(EFIAPI *EFI_SHELL_CLOSE_FILE)(
  IN SHELL_FILE_HANDLE  FileHandle
  );

typedef
EFI_STATUS
(EFIAPI *EFI_SHELL_CREATE_FILE)(
  IN  CONST CHAR16       *FileName,
  IN  UINT64             FileAttribs,
  OUT SHELL_FILE_HANDLE  *FileHandle
  );

typedef
EFI_STATUS
(EFIAPI *EFI_SHELL_READ_FILE)(
  IN     SHELL_FILE_HANDLE  FileHandle,
  IN OUT UINTN              *ReadSize,
  IN OUT VOID               *Buffer
  );

typedef
EFI_STATUS
(EFIAPI *EFI_SHELL_WRITE_FILE)(
  IN     SHELL_FILE_HANDLE  FileHandle,
  IN OUT UINTN              *BufferSize,
  IN     VOID               *Buffer
  );

typedef
EFI_STATUS
(EFIAPI *EFI_SHELL_DELETE_FILE)(
  IN SHELL_FILE_HANDLE  FileHandle
  );

typedef
EFI_STATUS
(EFIAPI *EFI_SHELL_DELETE_FILE_BY_NAME)(
  IN CONST CHAR16  *FileName
  );

typedef
EFI_STATUS
(EFIAPI *EFI_SHELL_GET_FILE_POSITION)(
  IN  SHELL_FILE_HANDLE  FileHandle,
  OUT UINT64             *Position
  );

typedef
EFI_STATUS
(EFIAPI *EFI_SHELL_SET_FILE_POSITION)(
  IN SHELL_FILE_HANDLE  FileHandle,
  IN UINT64             Position
  );

typedef
EFI_STATUS
(EFIAPI *EFI_SHELL_FLUSH_FILE)(
  IN SHELL_FILE_HANDLE  FileHandle
  );

typedef
EFI_STATUS
(EFIAPI *EFI_SHELL_FIND_FILES)(
  IN  CONST CHAR16         *FilePattern,
  OUT EFI_SHELL_FILE_INFO  **FileList
  );

typedef
EFI_STATUS
(EFIAPI *EFI_SHELL_FIND_FILES_IN_DIR)(
  IN  SHELL_FILE_HANDLE    FileDirHandle,
  OUT EFI_SHELL_FILE_INFO  **FileList
  );

typedef
EFI_STATUS
(EFIAPI *EFI_SHELL_GET_FILE_SIZE)(
  IN  SHELL_FILE_HANDLE  FileHandle,
  OUT UINT64             *Size
  );

typedef
EFI_STATUS
(EFIAPI *EFI_SHELL_OPEN_ROOT)(
  IN  EFI_DEVICE_PATH_PROTOCOL  *DevicePath,
  OUT SHELL_FILE_HANDLE         *FileHandle
  );

typedef
EFI_STATUS
(EFIAPI *EFI_SHELL_OPEN_ROOT_BY_HANDLE)(
  IN  EFI_HANDLE         DeviceHandle,
  OUT SHELL_FILE_HANDLE  *FileHandle
  );

typedef
EFI_STATUS
(EFIAPI *EFI_SHELL_REGISTER_GUID_NAME)(
  IN CONST EFI_GUID  *Guid,
  IN CONST CHAR16    *GuidName
  );

typedef
EFI_STATUS
(EFIAPI *EFI_SHELL_GET_GUID_NAME)(
  IN  CONST EFI_GUID  *Guid,
  OUT CONST CHAR16    **GuidName
  );

typedef
EFI_STATUS
(EFIAPI *EFI_SHELL_GET_GUID_FROM_NAME)(
  IN  CONST CHAR16  *GuidName,
  OUT EFI_GUID      *Guid
  );

typedef
CONST CHAR16 *
(EFIAPI *EFI_SHELL_GET_ENV_EX)(
  IN  CONST CHAR16  *Name,
  OUT UINT32        *Attributes OPTIONAL
  );

struct _EFI_SHELL_PROTOCOL {
  EFI_SHELL_EXECUTE                           Execute;
  EFI_SHELL_GET_ENV                           GetEnv;
  EFI_SHELL_SET_ENV                           SetEnv;
  EFI_SHELL_GET_ALIAS                         GetAlias;
  EFI_SHELL_SET_ALIAS                         SetAlias;
  EFI_SHELL_GET_HELP_TEXT                     GetHelpText;
  EFI_SHELL_GET_DEVICE_PATH_FROM_MAP          GetDevicePathFromMap;
  EFI_SHELL_GET_MAP_FROM_DEVICE_PATH          GetMapFromDevicePath;
  EFI_SHELL_GET_DEVICE_PATH_FROM_FILE_PATH    GetDevicePathFromFilePath;
  EFI_SHELL_GET_FILE_PATH_FROM_DEVICE_PATH    GetFilePathFromDevicePath;
  EFI_SHELL_SET_MAP                           SetMap;
  EFI_SHELL_GET_CUR_DIR                       GetCurDir;
  EFI_SHELL_SET_CUR_DIR                       SetCurDir;
  EFI_SHELL_OPEN_FILE_LIST                    OpenFileList;
  EFI_SHELL_FREE_FILE_LIST                    FreeFileList;
  EFI_SHELL_REMOVE_DUP_IN_FILE_LIST           RemoveDupInFileList;
  EFI_SHELL_BATCH_IS_ACTIVE                   BatchIsActive;
  EFI_SHELL_IS_ROOT_SHELL                     IsRootShell;
  EFI_SHELL_ENABLE_PAGE_BREAK                 EnablePageBreak;
  EFI_SHELL_DISABLE_PAGE_BREAK                DisablePageBreak;
  EFI_SHELL_GET_PAGE_BREAK                    GetPageBreak;
  EFI_SHELL_GET_DEVICE_NAME                   GetDeviceName;
  EFI_SHELL_GET_FILE_INFO                     GetFileInfo;
  EFI_SHELL_SET_FILE_INFO                     SetFileInfo;
  EFI_SHELL_OPEN_FILE_BY_NAME                 OpenFileByName;
  EFI_SHELL_CLOSE_FILE                        CloseFile;
  EFI_SHELL_CREATE_FILE                       CreateFile;
  EFI_SHELL_READ_FILE                         ReadFile;
  EFI_SHELL_WRITE_FILE                        WriteFile;
  EFI_SHELL_DELETE_FILE                       DeleteFile;
  EFI_SHELL_DELETE_FILE_BY_NAME               DeleteFileByName;
  EFI_SHELL_GET_FILE_POSITION                 GetFilePosition;
  EFI_SHELL_SET_FILE_POSITION                 SetFilePosition;
  EFI_SHELL_FLUSH_FILE                        FlushFile;
  EFI_SHELL_FIND_FILES                        FindFiles;
  EFI_SHELL_FIND_FILES_IN_DIR                 FindFilesInDir;
  EFI_SHELL_GET_FILE_SIZE                     GetFileSize;
  EFI_SHELL_OPEN_ROOT                         OpenRoot;
  EFI_SHELL_OPEN_ROOT_BY_HANDLE               OpenRootByHandle;
  EFI_EVENT                                   ExecutionBreak;
  UINT32                                      MajorVersion;
  UINT32                                      MinorVersion;
  EFI_SHELL_REGISTER_GUID_NAME                RegisterGuidName;
  EFI_SHELL_GET_GUID_NAME                     GetGuidName;
  EFI_SHELL_GET_GUID_FROM_NAME                GetGuidFromName;
  EFI_SHELL_GET_ENV_EX                        GetEnvEx;
};

// Forty pointer slots, the two version words, then four more slots; the
// version words fill one slot on x86-64 and two on IA-32 without padding.
static_assert (sizeof (EFI_SHELL_PROTOCOL) == 44 * sizeof (VOID *) + 2 * sizeof (UINT32), "EFI_SHELL_PROTOCOL layout");
static_assert (OFFSET_OF (EFI_SHELL_PROTOCOL, ExecutionBreak) == 39 * sizeof (VOID *), "EFI_SHELL_PROTOCOL layout");
static_assert (OFFSET_OF (EFI_SHELL_PROTOCOL, RegisterGuidName) == 40 * sizeof (VOID *) + 2 * sizeof (UINT32), "EFI_SHELL_PROTOCOL layout");

#endif // SHELL_PROTOCOL_SHELL_H_
