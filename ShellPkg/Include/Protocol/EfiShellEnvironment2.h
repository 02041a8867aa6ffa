/** @file
  The older shell environment protocol, as far as the shell library uses
  it when it runs under a shell that does not publish the shell protocol.

  Members the library never calls keep their slots as plain pointers so
  the offsets of the ones it does call stay right.  A shell publishing
  this protocol proves it is the second version by the signature GUID in
  SESGuid.
**/

#ifndef SHELL_PROTOCOL_EFI_SHELL_ENVIRONMENT2_H_
#define SHELL_PROTOCOL_EFI_SHELL_ENVIRONMENT2_H_

#include <Uefi.h>

#include <Guid/FileInfo.h>
#include <Protocol/DevicePath.h>
#include <Protocol/SimpleFileSystem.h>

typedef struct _EFI_SHELL_ENVIRONMENT2 EFI_SHELL_ENVIRONMENT2;

inline constexpr EFI_GUID  gEfiShellEnvironment2Guid = {
  0x47C7B221, 0xC42A, 0x11D2, { 0x8E, 0x57, 0x00, 0xA0, 0xC9, 0x69, 0x72, 0x3B }
};

template <>
inline constexpr EFI_GUID  kProtocolGuid<EFI_SHELL_ENVIRONMENT2> = gEfiShellEnvironment2Guid;

/// The value of SESGuid in a second-version environment.
inline constexpr EFI_GUID  gEfiShellEnvironment2ExtGuid = {
  0xD2C18636, 0x40E5, 0x4EB5, { 0xA3, 0x1B, 0x36, 0x69, 0x5F, 0xD4, 0x2C, 0x87 }
};

/// A file found by the environment's file-argument expansion.
#define SHELL_FILE_ARG_SIGNATURE  SIGNATURE_32 ('f', 'a', 'r', 'g')

typedef struct {
  UINT32                      Signature;
  LIST_LINK                   Link;
  EFI_STATUS                  Status;
  EFI_FILE_PROTOCOL           *Parent;
  UINT64                      OpenMode;
  CHAR16                      *ParentName;
  EFI_DEVICE_PATH_PROTOCOL    *ParentDevicePath;
  CHAR16                      *FullName;
  CHAR16                      *FileName;
  EFI_FILE_PROTOCOL           *Handle;
  EFI_FILE_INFO               *Info;
} SHELL_FILE_ARG;

typedef
CHAR16 *
(EFIAPI *SHELLENV_GET_ENV)(
  IN CONST CHAR16  *Name
  );

typedef
CHAR16 *
(EFIAPI *SHELLENV_CUR_DIR)(
  IN CONST CHAR16  *DeviceName OPTIONAL
  );

typedef
EFI_STATUS
(EFIAPI *SHELLENV_FILE_META_ARG)(
  IN     CONST CHAR16  *Arg,
  IN OUT LIST_LINK     *ListHead
  );

typedef
EFI_STATUS
(EFIAPI *SHELLENV_FREE_FILE_LIST)(
  IN OUT LIST_LINK  *ListHead
  );

typedef
BOOLEAN
(EFIAPI *SHELLENV_GET_EXECUTION_BREAK)(
  VOID
  );

typedef
VOID
(EFIAPI *SHELLENV_ENABLE_PAGE_BREAK)(
  IN INT32    StartRow,
  IN BOOLEAN  AutoWrap
  );

typedef
EFI_DEVICE_PATH_PROTOCOL *
(EFIAPI *SHELLENV_NAME_TO_PATH)(
  IN CONST CHAR16  *Path
  );

struct _EFI_SHELL_ENVIRONMENT2 {
  VOID                            *Execute;
  SHELLENV_GET_ENV                GetEnv;
  VOID                            *GetMap;
  VOID                            *AddCmd;
  VOID                            *AddProt;
  VOID                            *GetProt;
  SHELLENV_CUR_DIR                CurDir;
  SHELLENV_FILE_META_ARG          FileMetaArg;
  SHELLENV_FREE_FILE_LIST         FreeFileList;
  VOID                            *NewShell;
  VOID                            *BatchIsActive;
  VOID                            *FreeResources;
  EFI_GUID                        SESGuid;
  UINT32                          MajorVersion;
  UINT32                          MinorVersion;
  SHELLENV_ENABLE_PAGE_BREAK      EnablePageBreak;
  VOID                            *DisablePageBreak;
  VOID                            *GetPageBreak;
  VOID                            *SetKeyFilter;
  VOID                            *GetKeyFilter;
  SHELLENV_GET_EXECUTION_BREAK    GetExecutionBreak;
  VOID                            *IncrementShellNestingLevel;
  VOID                            *DecrementShellNestingLevel;
  VOID                            *IsRootShell;
  VOID                            *CloseConsoleProxy;
  /// The handle enumerator's six members.
  VOID                            *HandleEnumerator[6];
  /// The protocol-information enumerator's four members.
  VOID                            *ProtocolInfoEnumerator[4];
  VOID                            *GetDeviceName;
  VOID                            *GetShellMode;
  SHELLENV_NAME_TO_PATH           NameToPath;
  VOID                            *GetFsName;
  VOID                            *FileMetaArgNoWildCard;
  VOID                            *DelDupFileArg;
  VOID                            *GetFsDevicePath;
};

static_assert (OFFSET_OF (EFI_SHELL_ENVIRONMENT2, SESGuid) == 12 * sizeof (VOID *), "EFI_SHELL_ENVIRONMENT2 layout");
static_assert (OFFSET_OF (EFI_SHELL_ENVIRONMENT2, EnablePageBreak) == 12 * sizeof (VOID *) + 24, "EFI_SHELL_ENVIRONMENT2 layout");

#endif // SHELL_PROTOCOL_EFI_SHELL_ENVIRONMENT2_H_
