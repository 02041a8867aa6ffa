/** @file
  Starting an image with a command line: the image gets the line as its
  load options and a shell-parameters protocol with the split arguments
  and the shell's current standard streams, optionally under its own set of
  shell variables.
**/

#include "ShellProtocolMembers.h"

#include "ArgumentSplitting.h"
#include "Shell.h"
#include "ShellCoreStrings.h"
#include "ShellMappings.h"
#include "ShellVariables.h"

#include <Library/BaseLib.h>
#include <Library/DebugLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/ShellPrintLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/LoadedImage.h>
#include <Protocol/ShellParameters.h>

/// A new copy of CommandLine with the caret of every "^#" removed: the
/// started image sees the '#' the user escaped.
static CHAR16 *
CopyWithHashUnescaped (
  IN CONST CHAR16  *CommandLine
  )
{
  CHAR16  *Copy = (CHAR16 *)PoolAllocCopy (StrSize (CommandLine), CommandLine);

  if (Copy == NULL) {
    return NULL;
  }

  CHAR16  *Write = Copy;

  for (CONST CHAR16 *Read = Copy; *Read != u'\0'; Read++) {
    if ((Read[0] == u'^') && (Read[1] == u'#')) {
      Read++;
    }

    *Write++ = *Read;
  }

  *Write = u'\0';
  return Copy;
}

/// Argv for the image: the split command line with Argv[0] replaced by the
/// image's shell path when one can be formed.
static EFI_STATUS
BuildImageArguments (
  IN  CONST EFI_DEVICE_PATH_PROTOCOL  *DevicePath,
  IN  CONST CHAR16                    *CommandLine,
  OUT CHAR16                          ***Argv,
  OUT UINTN                           *Argc
  )
{
  EFI_STATUS  Status = SplitCommandLineToArgv (CommandLine, TRUE, Argv, Argc);

  if (EFI_ERROR (Status)) {
    return Status;
  }

  CHAR16  *ImagePath = GetFilePathFromDevicePath (DevicePath);

  if (ImagePath == NULL) {
    return EFI_SUCCESS;
  }

  if (*Argc == 0) {
    *Argv = (CHAR16 **)PoolAllocZeroed (sizeof (CHAR16 *));
    if (*Argv == NULL) {
      PoolFree (ImagePath);
      return EFI_OUT_OF_RESOURCES;
    }

    *Argc = 1;
  } else {
    PoolFree ((*Argv)[0]);
  }

  (*Argv)[0] = ImagePath;
  return EFI_SUCCESS;
}

/// Puts the saved shell variables back and brings the cache in step with
/// the store, which the started image may have changed too.
static VOID
RestoreShellVariables (
  IN BOOLEAN    Saved,
  IN LIST_LINK  *SavedList
  )
{
  if (Saved) {
    EFI_STATUS  Status = ReplaceShellVarsFromList (SavedList);

    if (EFI_ERROR (Status)) {
      DEBUG ((DEBUG_ERROR, "shell variables not restored after a run: %r\n", Status));
    }
  }

  ReloadShellVarCache ();
}

EFI_STATUS
StartImageWithCommandLine (
  IN  EFI_HANDLE                      *ParentImageHandle,
  IN  CONST EFI_DEVICE_PATH_PROTOCOL  *DevicePath,
  IN  CONST CHAR16                    *CommandLine,
  IN  CONST CHAR16                    **Environment OPTIONAL,
  OUT EFI_STATUS                      *StartImageStatus OPTIONAL
  )
{
  EFI_HANDLE                     NewHandle    = NULL;
  EFI_LOADED_IMAGE_PROTOCOL      *LoadedImage = NULL;
  EFI_SHELL_PARAMETERS_PROTOCOL  *Parameters  = NULL;
  CHAR16                         *LineCopy    = NULL;
  BOOLEAN                        Started      = FALSE;
  BOOLEAN                        Installed    = FALSE;
  BOOLEAN                        VarsSaved    = FALSE;
  UINTN                          ExitDataSize = 0;
  CHAR16                         *ExitData    = NULL;
  LIST_LINK                      SavedVars;
  EFI_STATUS                     Status;
  EFI_STATUS                     ImageStatus;

  if ((ParentImageHandle == NULL) || (DevicePath == NULL) || (CommandLine == NULL)) {
    return EFI_INVALID_PARAMETER;
  }

  ListInit (&SavedVars);
  LineCopy = CopyWithHashUnescaped (CommandLine);
  if (LineCopy == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }

  Status = gBS->LoadImage (FALSE, *ParentImageHandle, (EFI_DEVICE_PATH_PROTOCOL *)DevicePath, NULL, 0, &NewHandle);
  if (EFI_ERROR (Status)) {
    goto Done;
  }

  Status = gBS->OpenProtocol (
                  NewHandle,
                  (EFI_GUID *)&gEfiLoadedImageProtocolGuid,
                  (VOID **)&LoadedImage,
                  gImageHandle,
                  NULL,
                  EFI_OPEN_PROTOCOL_GET_PROTOCOL
                  );
  if (EFI_ERROR (Status)) {
    goto Done;
  }

  if (LoadedImage->ImageCodeType != EfiLoaderCode) {
    //
    // A driver would stay resident behind the shell's back.  The caller
    // records the refusal in "lasterror", so it gets a status of its own.
    //
    PrintHiiAt (SHELL_PRINT_AT_CURSOR, SHELL_PRINT_AT_CURSOR, NULL, STR_SHELL_NOT_APPLICATION, ShellInfoObject.HiiHandle);
    if (StartImageStatus != NULL) {
      *StartImageStatus = EFI_UNSUPPORTED;
    }

    Status = EFI_SUCCESS;
    goto Done;
  }

  LoadedImage->LoadOptions     = LineCopy;
  LoadedImage->LoadOptionsSize = (UINT32)StrSize (LineCopy);

  if (Environment != NULL) {
    Status = LoadShellVarList (&SavedVars);
    if (!EFI_ERROR (Status)) {
      VarsSaved = TRUE;
      Status    = SetEnvironmentFromStrings (Environment);
      ReloadShellVarCache ();
    }

    if (EFI_ERROR (Status)) {
      goto Done;
    }
  }

  Parameters = (EFI_SHELL_PARAMETERS_PROTOCOL *)PoolAllocZeroed (sizeof (EFI_SHELL_PARAMETERS_PROTOCOL));
  if (Parameters == NULL) {
    Status = EFI_OUT_OF_RESOURCES;
    goto Done;
  }

  if (ShellInfoObject.NewShellParametersProtocol != NULL) {
    Parameters->StdIn  = ShellInfoObject.NewShellParametersProtocol->StdIn;
    Parameters->StdOut = ShellInfoObject.NewShellParametersProtocol->StdOut;
    Parameters->StdErr = ShellInfoObject.NewShellParametersProtocol->StdErr;
  }

  Status = BuildImageArguments (DevicePath, LineCopy, &Parameters->Argv, &Parameters->Argc);
  if (EFI_ERROR (Status)) {
    goto Done;
  }

  Status = gBS->InstallProtocolInterface (
                  &NewHandle,
                  (EFI_GUID *)&gEfiShellParametersProtocolGuid,
                  EFI_NATIVE_INTERFACE,
                  Parameters
                  );
  if (EFI_ERROR (Status)) {
    goto Done;
  }

  Installed   = TRUE;
  Started     = TRUE;
  ImageStatus = gBS->StartImage (NewHandle, &ExitDataSize, &ExitData);
  if (StartImageStatus != NULL) {
    *StartImageStatus = ImageStatus;
  }

  //
  // The exit data is the caller's to free; nobody here reads it.
  //
  if (ExitData != NULL) {
    gBS->FreePool (ExitData);
  }

Done:
  if (Installed &&
      EFI_ERROR (gBS->UninstallProtocolInterface (NewHandle, (EFI_GUID *)&gEfiShellParametersProtocolGuid, Parameters)))
  {
    //
    // Somebody still holds the protocol open: its record must outlive this
    // call rather than be freed under them.
    //
    DEBUG ((DEBUG_ERROR, "shell parameters of a started image stay installed\n"));
    Parameters = NULL;
  }

  if (Parameters != NULL) {
    FreeSplitArguments (Parameters->Argv, Parameters->Argc);
    PoolFree (Parameters);
  }

  if (!Started && (NewHandle != NULL)) {
    gBS->UnloadImage (NewHandle);
  }

  if (VarsSaved || Started) {
    RestoreShellVariables (VarsSaved, &SavedVars);
  }

  PoolFree (LineCopy);
  return Status;
}
