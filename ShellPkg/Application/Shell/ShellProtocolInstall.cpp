/** @file
  Publishing the shell protocol.  A nested shell takes over every handle on
  which another shell's protocol is installed, so that whatever asks for
  the shell protocol while it runs reaches the innermost shell; at exit the
  old instances are put back.
**/

#include <Library/DebugLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiBootServicesTableLib.h>

#include "ShellProtocolMembers.h"
#include "ShellStartup.h"

/// Puts every replaced instance back on its handle and frees the nodes;
/// with none, removes this shell's instance from ImageHandle.
static VOID
RestoreOldShellProtocols (
  IN EFI_HANDLE  ImageHandle
  )
{
  SHELL_OLD_PROTOCOL_NODE  *Node;
  LIST_LINK                *Link;

  if (IsListEmpty (&ShellInfoObject.OldShellList)) {
    gBS->UninstallProtocolInterface (ImageHandle, &gEfiShellProtocolGuid, &gShellProtocolInstance);
    return;
  }

  while (!IsListEmpty (&ShellInfoObject.OldShellList)) {
    Link = GetFirstNode (&ShellInfoObject.OldShellList);
    Node = BASE_CR (Link, SHELL_OLD_PROTOCOL_NODE, Link);
    gBS->ReinstallProtocolInterface (Node->Handle, &gEfiShellProtocolGuid, &gShellProtocolInstance, Node->Interface);
    ListUnlink (Link);
    PoolFree (Node);
  }
}

/// Replaces the shell protocol of every handle in Handles by this shell's,
/// remembering each replaced one.
static EFI_STATUS
ReplaceShellProtocols (
  IN EFI_HANDLE  ImageHandle,
  IN EFI_HANDLE  *Handles,
  IN UINTN       Count
  )
{
  SHELL_OLD_PROTOCOL_NODE  *Node;
  EFI_SHELL_PROTOCOL       *Old;

  for (UINTN Index = 0; Index < Count; Index++) {
    Old = NULL;
    if (EFI_ERROR (
          gBS->OpenProtocol (
                 Handles[Index],
                 &gEfiShellProtocolGuid,
                 reinterpret_cast<VOID **>(&Old),
                 ImageHandle,
                 NULL,
                 EFI_OPEN_PROTOCOL_GET_PROTOCOL
                 )
          ))
    {
      continue;
    }

    if (EFI_ERROR (gBS->ReinstallProtocolInterface (Handles[Index], &gEfiShellProtocolGuid, Old, &gShellProtocolInstance))) {
      continue;
    }

    Node = static_cast<SHELL_OLD_PROTOCOL_NODE *>(PoolAllocZeroed (sizeof (SHELL_OLD_PROTOCOL_NODE)));
    if (Node == NULL) {
      gBS->ReinstallProtocolInterface (Handles[Index], &gEfiShellProtocolGuid, &gShellProtocolInstance, Old);
      return EFI_OUT_OF_RESOURCES;
    }

    Node->Interface = Old;
    Node->Handle    = Handles[Index];
    ListPushBack (&ShellInfoObject.OldShellList, &Node->Link);
  }

  return EFI_SUCCESS;
}

EFI_STATUS
ShellProtocolInstall (
  IN EFI_HANDLE  ImageHandle
  )
{
  EFI_STATUS  Status;
  EFI_HANDLE  *Handles;
  UINTN       Count;

  ListInit (&ShellInfoObject.OldShellList);
  Status = gBS->CreateEvent (0, 0, NULL, NULL, &gShellProtocolInstance.ExecutionBreak);
  if (EFI_ERROR (Status)) {
    gShellProtocolInstance.ExecutionBreak = NULL;
    return Status;
  }

  Handles = NULL;
  Count   = 0;
  Status  = gBS->LocateHandleBuffer (ByProtocol, &gEfiShellProtocolGuid, NULL, &Count, &Handles);
  if (!EFI_ERROR (Status) && (Count != 0)) {
    Status = ReplaceShellProtocols (ImageHandle, Handles, Count);
  } else {
    Status = EFI_SUCCESS;
  }

  if (Handles != NULL) {
    PoolFree (Handles);
  }

  if (EFI_ERROR (Status)) {
    RestoreOldShellProtocols (ImageHandle);
    return Status;
  }

  //
  // When no other instance could be taken over, this shell offers its own
  // on its image handle, which is what the teardown then removes.
  //
  if (IsListEmpty (&ShellInfoObject.OldShellList)) {
    Status = gBS->InstallProtocolInterface (&ImageHandle, &gEfiShellProtocolGuid, EFI_NATIVE_INTERFACE, &gShellProtocolInstance);
    if (EFI_ERROR (Status)) {
      return Status;
    }
  }

  ShellInfoObject.NewEfiShellProtocol = &gShellProtocolInstance;
  return EFI_SUCCESS;
}

VOID
ShellProtocolUninstall (
  IN EFI_HANDLE  ImageHandle
  )
{
  if (ShellInfoObject.NewEfiShellProtocol != NULL) {
    if (ShellInfoObject.NewEfiShellProtocol->IsRootShell ()) {
      SetShellVariable (u"cwd", NULL, TRUE);
    }

    RestoreOldShellProtocols (ImageHandle);
    ShellInfoObject.NewEfiShellProtocol = NULL;
  }

  if (gShellProtocolInstance.ExecutionBreak != NULL) {
    gBS->CloseEvent (gShellProtocolInstance.ExecutionBreak);
    gShellProtocolInstance.ExecutionBreak = NULL;
  }
}
