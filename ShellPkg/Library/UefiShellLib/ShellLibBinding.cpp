/** @file
  Binding of the shell library to the running shell's interfaces, and the
  shell-state queries that go through whichever interface is bound.
**/

#include "ShellLibInternal.h"

#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiBootServicesTableLib.h>

// Finds the interfaces of the running shell, keeps them in these globals and routes file calls and
// state queries to them. ShellLibBind prefers the shell protocol and looks for the older
// environment and interface only without it, then points LibFileFunctions at the matching
// routines. The queries test the globals in the same order of preference. ShellLibRelease closes
// what was opened, and ShellLibReinitialize does a release followed by a bind.
EFI_SHELL_PROTOCOL             *gEfiShellProtocol           = NULL;
EFI_SHELL_PARAMETERS_PROTOCOL  *gEfiShellParametersProtocol = NULL;
EFI_SHELL_ENVIRONMENT2         *mEfiShellEnvironment2       = NULL;
EFI_HANDLE                     mEfiShellEnvironment2Handle  = NULL;
EFI_SHELL_INTERFACE            *mEfiShellInterface          = NULL;

namespace {

/// The plain file-handle routines, used while no shell protocol is bound.
constexpr SHELL_LIB_FILE_FUNCTIONS  kFileHandleFunctions = {
  GetFileInfo,     SetFileInfo,     ReadFile,        WriteFile, FileProtocolClose,
  DeleteFile,      GetFilePosition, SetFilePosition, FlushFile, GetFileSize
};

// The type of Interface selects the GUID through kProtocolGuid, so pointer and protocol can't be
// mismatched. On failure *Interface becomes null, overwriting any earlier value.
template <typename PROTOCOL>
EFI_STATUS
OpenOnHandle (
  IN  EFI_HANDLE  Handle,
  IN  EFI_HANDLE  ImageHandle,
  OUT PROTOCOL    **Interface
  )
{
  VOID        *Found;
  EFI_STATUS  Status;

  Found  = NULL;
  Status = gBS->OpenProtocol (Handle, &kProtocolGuid<PROTOCOL>, &Found, ImageHandle, NULL, EFI_OPEN_PROTOCOL_GET_PROTOCOL);
  *Interface = EFI_ERROR (Status) ? NULL : static_cast<PROTOCOL *>(Found);
  return Status;
}

// Handle and ImageHandle must be the pair used for the open, since CloseProtocol looks the open up
// by them. The pointer is cleared only when the close succeeds; otherwise it stays set, and a
// later bind keeps using it.
template <typename PROTOCOL>
VOID
CloseOnHandle (
  IN     EFI_HANDLE  Handle,
  IN     EFI_HANDLE  ImageHandle,
  IN OUT PROTOCOL    **Interface
  )
{
  if (*Interface == NULL) {
    return;
  }

  if (!EFI_ERROR (gBS->CloseProtocol (Handle, &kProtocolGuid<PROTOCOL>, ImageHandle, NULL))) {
    *Interface = NULL;
  }
}

// The GUID inside the structure is what tells the second version apart; finding the protocol on a
// handle is not enough.
BOOLEAN
IsSecondEnvironment (
  IN CONST EFI_SHELL_ENVIRONMENT2  *Environment
  )
{
  return (Environment != NULL) &&
         CompareGuid (&Environment->SESGuid, &gEfiShellEnvironment2ExtGuid);
}

/// Binds the older shell environment: on the image, or else on the first
/// handle whose instance is of the second version.
VOID
BindOldEnvironment (
  IN EFI_HANDLE  ImageHandle
  )
{
  EFI_STATUS  Status;
  EFI_HANDLE  *Handles;
  UINTN       HandleCount;
  UINTN       Index;

  Status = OpenOnHandle (ImageHandle, ImageHandle, &mEfiShellEnvironment2);
  if (!EFI_ERROR (Status) && IsSecondEnvironment (mEfiShellEnvironment2)) {
    mEfiShellEnvironment2Handle = ImageHandle;
    return;
  }

  // The open may have succeeded on an instance of the wrong version, so the pointer is dropped
  // before the search.
  mEfiShellEnvironment2 = NULL;
  Handles               = NULL;
  HandleCount           = 0;
  Status                = gBS->LocateHandleBuffer (ByProtocol, &gEfiShellEnvironment2Guid, NULL, &HandleCount, &Handles);
  if (!EFI_ERROR (Status)) {
    // Having handles is not yet a match; only an accepted instance turns this back into success.
    Status = EFI_NOT_FOUND;
    for (Index = 0; Index < HandleCount; Index++) {
      if (!EFI_ERROR (OpenOnHandle (Handles[Index], ImageHandle, &mEfiShellEnvironment2)) &&
          IsSecondEnvironment (mEfiShellEnvironment2))
      {
        // Remembered because the close in ShellLibRelease must name this handle rather than the
        // image's.
        mEfiShellEnvironment2Handle = Handles[Index];
        Status                      = EFI_SUCCESS;
        break;
      }

      // A rejected instance must not stay behind, as callers take a non-null pointer as bound.
      mEfiShellEnvironment2 = NULL;
    }

    // LocateHandleBuffer allocates the array and leaves freeing it to the caller.
    PoolFree (Handles);
  }

  if (EFI_ERROR (Status)) {
    DEBUG ((DEBUG_ERROR, "Status: 0x%08x\r\n", Status));
    mEfiShellEnvironment2       = NULL;
    mEfiShellEnvironment2Handle = NULL;
  }
}

} // namespace

// Starts with the plain routines, so the table has no null members even before ShellLibBind runs.
SHELL_LIB_FILE_FUNCTIONS  LibFileFunctions = kFileHandleFunctions;

// Only null globals are looked up, so a second call keeps existing bindings. Success needs the
// shell protocol, or else both older interfaces; the parameters protocol may be missing without
// changing the result.
EFI_STATUS
ShellLibBind (
  IN EFI_HANDLE  ImageHandle
  )
{
  VOID  *Found;

  if (gEfiShellProtocol == NULL) {
    if (EFI_ERROR (OpenOnHandle (ImageHandle, ImageHandle, &gEfiShellProtocol))) {
      Found = NULL;
      // The image's own handle may not carry the protocol, so any instance in the system will do.
      if (EFI_ERROR (gBS->LocateProtocol (&gEfiShellProtocolGuid, NULL, &Found))) {
        Found = NULL;
      }

      gEfiShellProtocol = static_cast<EFI_SHELL_PROTOCOL *>(Found);
    }
  }

  if (gEfiShellParametersProtocol == NULL) {
    OpenOnHandle (ImageHandle, ImageHandle, &gEfiShellParametersProtocol);
  }

  if (gEfiShellProtocol == NULL) {
    if (mEfiShellEnvironment2 == NULL) {
      BindOldEnvironment (ImageHandle);
    }

    if (mEfiShellInterface == NULL) {
      OpenOnHandle (ImageHandle, ImageHandle, &mEfiShellInterface);
    }
  }

  if (gEfiShellProtocol != NULL) {
    LibFileFunctions = {
      gEfiShellProtocol->GetFileInfo,     gEfiShellProtocol->SetFileInfo,
      gEfiShellProtocol->ReadFile,        gEfiShellProtocol->WriteFile,
      gEfiShellProtocol->CloseFile,       gEfiShellProtocol->DeleteFile,
      gEfiShellProtocol->GetFilePosition, gEfiShellProtocol->SetFilePosition,
      gEfiShellProtocol->FlushFile,       gEfiShellProtocol->GetFileSize
    };
    return EFI_SUCCESS;
  }

  LibFileFunctions = kFileHandleFunctions;
  if ((mEfiShellEnvironment2 != NULL) && (mEfiShellInterface != NULL)) {
    return EFI_SUCCESS;
  }

  return EFI_NOT_FOUND;
}

EFI_STATUS
ShellLibRelease (
  IN EFI_HANDLE  ImageHandle
  )
{
  CloseOnHandle (ImageHandle, ImageHandle, &gEfiShellProtocol);
  CloseOnHandle (ImageHandle, ImageHandle, &gEfiShellParametersProtocol);
  // The environment may have been opened on another handle than the image.
  CloseOnHandle (
    (mEfiShellEnvironment2Handle != NULL) ? mEfiShellEnvironment2Handle : ImageHandle,
    ImageHandle,
    &mEfiShellEnvironment2
    );
  // The handle is forgotten only after a successful close, so a further release can still name it.
  if (mEfiShellEnvironment2 == NULL) {
    mEfiShellEnvironment2Handle = NULL;
  }

  CloseOnHandle (ImageHandle, ImageHandle, &mEfiShellInterface);
  // The table must not keep pointing at members of a protocol that has been released.
  if (gEfiShellProtocol == NULL) {
    LibFileFunctions = kFileHandleFunctions;
  }

  return EFI_SUCCESS;
}

// Needed for picking up a changed shell, because ShellLibBind alone leaves non-null pointers
// untouched.
EFI_STATUS
ShellLibReinitialize (
  VOID
  )
{
  EFI_STATUS  Status;

  Status = ShellLibRelease (gImageHandle);
  ASSERT_EFI_ERROR (Status);
  return ShellLibBind (gImageHandle);
}

BOOLEAN
LibExecutionBreakPending (
  VOID
  )
{
  if (gEfiShellProtocol != NULL) {
    // CheckEvent clears a signalled event, so one break is reported as TRUE once and a caller must
    // act on that answer.
    return gBS->CheckEvent (gEfiShellProtocol->ExecutionBreak) == EFI_SUCCESS;
  }

  if (mEfiShellEnvironment2 != NULL) {
    return mEfiShellEnvironment2->GetExecutionBreak ();
  }

  return FALSE;
}

// Null also stands for no shell bound, so LibFindInPath and PathMakeAbsolute treat that like an
// unset variable.
CONST CHAR16 *
LibGetVariable (
  IN CONST CHAR16  *Name
  )
{
  if (gEfiShellProtocol != NULL) {
    return gEfiShellProtocol->GetEnv (Name);
  }

  if (mEfiShellEnvironment2 != NULL) {
    return mEfiShellEnvironment2->GetEnv (Name);
  }

  return NULL;
}

// PathMakeAbsolute passes the map name without its colon and returns its input as a copy when this
// gives null.
CONST CHAR16 *
CurrentDirOfMap (
  IN CONST CHAR16  *MapName OPTIONAL
  )
{
  if (gEfiShellProtocol != NULL) {
    return gEfiShellProtocol->GetCurDir (MapName);
  }

  if (mEfiShellEnvironment2 != NULL) {
    return mEfiShellEnvironment2->CurDir (MapName);
  }

  return NULL;
}
