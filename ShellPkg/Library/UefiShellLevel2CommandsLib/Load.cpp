/** @file
  The "load" command: loads driver images from files, starts them and,
  unless -nc, connects every controller afterwards so that the new drivers
  bind to their devices.
**/

#include <Library/MemoryAllocationLib.h>
#include <Protocol/LoadedImage.h>

#include "UefiShellLevel2CommandsLib.h"

namespace {

constexpr SHELL_OPTION_SPEC  kLoadOptions[] = {
  { u"-nc", OptionKindFlag },
  { NULL,   OptionKindEnd  }
};

/// Connects every controller of the platform, recursively; drivers that
/// find nothing to manage are not an error.
VOID
LoadConnectAll (
  VOID
  )
{
  EFI_HANDLE  *Handles;
  UINTN       Count;
  UINTN       Index;

  Handles = NULL;
  if (EFI_ERROR (gBS->LocateHandleBuffer (AllHandles, NULL, NULL, &Count, &Handles))) {
    return;
  }

  for (Index = 0; Index < Count; Index++) {
    gBS->ConnectController (Handles[Index], NULL, NULL, TRUE);
  }

  PoolFree (Handles);
}

/// TRUE when the image behind Image runs as a driver: its code stays in
/// boot-services or runtime-services memory after it starts.
BOOLEAN
LoadIsDriverImage (
  IN EFI_HANDLE  Image
  )
{
  EFI_LOADED_IMAGE_PROTOCOL  *LoadedImage;

  if (EFI_ERROR (gBS->HandleProtocol (Image, &gEfiLoadedImageProtocolGuid, reinterpret_cast<VOID **>(&LoadedImage)))) {
    return FALSE;
  }

  return (LoadedImage->ImageCodeType == EfiBootServicesCode) || (LoadedImage->ImageCodeType == EfiRuntimeServicesCode);
}

/// Loads FileName as a driver and starts it; with Connect every controller
/// is connected afterwards.  Each outcome is reported on the console.
EFI_STATUS
LoadDriverFile (
  IN CONST CHAR16  *FileName,
  IN BOOLEAN       Connect
  )
{
  EFI_DEVICE_PATH_PROTOCOL   *FilePath;
  EFI_HANDLE                 Image;
  EFI_LOADED_IMAGE_PROTOCOL  *LoadedImage;
  EFI_STATUS                 Status;

  FilePath = gEfiShellProtocol->GetDevicePathFromFilePath (FileName);
  Image    = NULL;
  Status   = gBS->LoadImage (FALSE, gImageHandle, FilePath, NULL, 0, &Image);
  if (EFI_ERROR (Status)) {
    //
    // A refused signature still leaves a loaded image behind.
    //
    if ((Status == EFI_SECURITY_VIOLATION) && (Image != NULL)) {
      gBS->UnloadImage (Image);
    }

    LEVEL2_PRINT (STR_LOAD_NOT_AN_IMAGE, FileName);
    goto Done;
  }

  //
  // The image never started, so it has nothing to exit from: unloading it
  // is what frees it.
  //
  if (!LoadIsDriverImage (Image)) {
    LEVEL2_PRINT (STR_LOAD_NOT_A_DRIVER, FileName);
    gBS->UnloadImage (Image);
    Status = EFI_INVALID_PARAMETER;
    goto Done;
  }

  gBS->HandleProtocol (Image, &gEfiLoadedImageProtocolGuid, reinterpret_cast<VOID **>(&LoadedImage));
  Status = gBS->StartImage (Image, NULL, NULL);
  if (EFI_ERROR (Status)) {
    LEVEL2_PRINT (STR_LOAD_START_ERROR, FileName, Status);
    goto Done;
  }

  LEVEL2_PRINT (STR_LOAD_LOADED, FileName, (UINT32)(UINTN)LoadedImage->ImageBase, Status);
  if (Connect) {
    LoadConnectAll ();
  }

Done:
  if (FilePath != NULL) {
    PoolFree (FilePath);
  }

  return Status;
}

} // namespace

SHELL_STATUS
EFIAPI
RunCommandLoad (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
  LIST_LINK            *Arguments;
  LIST_LINK            *Link;
  EFI_SHELL_FILE_INFO  *Files;
  CONST CHAR16         *Pattern;
  UINTN                Position;
  BOOLEAN              Connect;
  BOOLEAN              Missing;
  EFI_STATUS           Running;
  EFI_STATUS           Loaded;
  SHELL_STATUS         Status;

  CommandHandlerSetUp ();
  Arguments = NULL;
  Status    = Level2ParseArguments (kLoadOptions, u"load", &Arguments);
  if (Status != SHELL_SUCCESS) {
    goto Done;
  }

  if (ParamListGetPositional (Arguments, 1) == NULL) {
    LEVEL2_PRINT (STR_LEVEL2_TOO_FEW, u"load");
    Status = SHELL_INVALID_PARAMETER;
    goto Done;
  }

  Connect = !ParamListHasFlag (Arguments, u"-nc");
  Missing = FALSE;
  Running = EFI_SUCCESS;
  for (Position = 1; (Pattern = ParamListGetPositional (Arguments, Position)) != NULL; Position++) {
    Files   = NULL;
    Running = LibOpenFileList (Pattern, EFI_FILE_MODE_READ, &Files);
    if (EFI_ERROR (Running) || (Files == NULL)) {
      LEVEL2_PRINT (STR_LEVEL2_FILE_NOT_FOUND, u"load", Pattern);
      Missing = TRUE;
      continue;
    }

    //
    // Every file of the pattern is loaded; the first failure is kept.
    //
    for (Link = GetFirstNode (&Files->Link); !ListIsHead (&Files->Link, Link); Link = ListNext (&Files->Link, Link)) {
      Loaded = LoadDriverFile (reinterpret_cast<EFI_SHELL_FILE_INFO *>(Link)->FullName, Connect);
      if (!EFI_ERROR (Running)) {
        Running = Loaded;
      }
    }

    LibFreeFileList (&Files);
  }

  if (Missing) {
    Status = SHELL_NOT_FOUND;
  } else if (EFI_ERROR (Running)) {
    Status = SHELL_DEVICE_ERROR;
  }

Done:
  ParamListFree (Arguments);
  return Status;
}
