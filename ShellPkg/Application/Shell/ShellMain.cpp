/** @file
  ShellMain: the start-up sequence of the shell, the start-up script or
  file, the prompt, and the teardown.  The running shell's one record,
  ShellInfoObject, lives here.
**/

#include <Library/DebugLib.h>
#include <Library/DevicePathLib.h>
#include <Library/HiiLib.h>
#include <Library/ShellCommandLib.h>
#include <Library/ShellLib.h>
#include <Library/ShellPrintLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/UnicodeCollation.h>

#include "ArgumentSplitting.h"
#include "CommandLineExecution.h"
#include "ConsoleLogger.h"
#include "FileConsoles.h"
#include "ShellCoreStrings.h"
#include "ShellProtocolMembers.h"
#include "ShellStartup.h"
#include "ShellStreams.h"
#include "ShellVariables.h"

constinit SHELL_INFO  ShellInfoObject = {};

namespace {

/// Screens of history the console logger keeps.
constexpr UINTN  kScrollbackScreens = 3;

} // namespace

/// The record's start values, the watchdog and the console
/// logger.
static EFI_STATUS
ShellStateInit (
  VOID
  )
{
  EFI_STATUS  Status;

  ShellInfoObject.PageBreakEnabled  = FALSE;
  ShellInfoObject.ShellDevicePath   = NULL;
  ShellInfoObject.ShellFilePath     = NULL;
  ShellInfoObject.InsertMode        = TRUE;
  ShellInfoObject.ScrollbackScreens = kScrollbackScreens;
  ListInit (&ShellInfoObject.PendingFreeList);
  ListInit (&ShellInfoObject.HistoryList);
  ListInit (&ShellInfoObject.SplitList);
  gBS->SetWatchdogTimer (0, 0, 0, NULL);

  Status = ScrollbackInstall (ShellInfoObject.ScrollbackScreens, &ShellInfoObject.ConsoleInfo);
  if (EFI_ERROR (Status)) {
    ShellInfoObject.ConsoleInfo = NULL;
    return Status;
  }

  gST->ConOut->EnableCursor (gST->ConOut, TRUE);
  return EFI_SUCCESS;
}

/// The shell library bound to this shell's protocols, the
/// variable cache, and a collation protocol to compare names with.
static EFI_STATUS
ShellServicesBind (
  VOID
  )
{
  EFI_STATUS  Status;

  Status = ShellLibReinitialize ();
  ASSERT_EFI_ERROR (Status);
  Status = PickCollationForLanguage ();
  ASSERT_EFI_ERROR (Status);

  //
  // A store that cannot be read leaves the cache empty; the shell runs on.
  //
  LoadShellVarList (&mShellVarCache);

  if ((LocateProtocolOrNull (&gEfiUnicodeCollation2ProtocolGuid) == NULL) &&
      (LocateProtocolOrNull (&gEfiUnicodeCollationProtocolGuid) == NULL))
  {
    return EFI_NOT_FOUND;
  }

  return EFI_SUCCESS;
}

/// The options of the command line.
static EFI_STATUS
StartupOptionsRead (
  VOID
  )
{
  EFI_SHELL_PARAMETERS_PROTOCOL  *Parameters;
  EFI_STATUS                     Status;
  CONST CHAR16                   *BadArgument;

  Parameters = ShellInfoObject.NewShellParametersProtocol;
  Status     = ParseStartupOptions (Parameters->Argv, Parameters->Argc, &ShellInfoObject.ShellInitSettings, &BadArgument);
  if (Status == EFI_INVALID_PARAMETER) {
    PrintHiiAt (SHELL_PRINT_AT_CURSOR, SHELL_PRINT_AT_CURSOR, NULL, STR_SHELL_INVALID_ARGUMENT, ShellInfoObject.HiiHandle, BadArgument);
  }

  return Status;
}

/// Copies of the device path of the shell's device and of its
/// own file path.
static VOID
ShellImagePathsRecord (
  IN EFI_HANDLE  ImageHandle
  )
{
  EFI_LOADED_IMAGE_PROTOCOL  *LoadedImage;
  EFI_DEVICE_PATH_PROTOCOL   *DevicePath;
  EFI_STATUS                 Status;

  LoadedImage = NULL;
  Status      = gBS->HandleProtocol (ImageHandle, &gEfiLoadedImageProtocolGuid, reinterpret_cast<VOID **>(&LoadedImage));
  ASSERT_EFI_ERROR (Status);
  if (EFI_ERROR (Status)) {
    return;
  }

  DevicePath = DpOfHandle (LoadedImage->DeviceHandle);
  ASSERT (DevicePath != NULL);
  if (DevicePath != NULL) {
    ShellInfoObject.ShellDevicePath = DpDuplicate (DevicePath);
  }

  if (LoadedImage->FilePath != NULL) {
    ShellInfoObject.ShellFilePath = DpDuplicate (LoadedImage->FilePath);
  }
}

/// What the shell sets up once it knows its options.
static EFI_STATUS
ShellEnvironmentPrepare (
  IN EFI_HANDLE  ImageHandle
  )
{
  EFI_STATUS  Status;
  UINT16      Options;

  Options = ShellInfoObject.ShellInitSettings.Options;

  //
  // Without any file system or block device there is nothing to map; the
  // shell runs all the same.
  //
  BuildInitialMappings ();

  Status = SetShellVariable (u"nonesting", ((Options & SHELL_OPTION_NONEST) != 0) ? u"True" : u"False", TRUE);
  ASSERT_EFI_ERROR (Status);

  ShellImagePathsRecord (ImageHandle);

  if ((Options & SHELL_OPTION_NOVERSION) == 0) {
    PrintStartupBanner ();
  }

  //
  // The mapping table is shown by the "map" command, which a shell built
  // without the file-system command set does not have.
  //
  if (((Options & SHELL_OPTION_NOMAP) == 0) && IsKnownCommand (u"map")) {
    Status = ExecuteCommandLine (u"map", NULL);
    ASSERT_EFI_ERROR (Status);
  }

  Status = DefineStartupVariables ();
  if (EFI_ERROR (Status)) {
    return Status;
  }

  return BreakKeysRegister ();
}

/// The start-up script or file and the prompt, with the
/// console input reading the NUL file under -noconsolein.
static EFI_STATUS
ShellRun (
  VOID
  )
{
  EFI_SIMPLE_TEXT_INPUT_PROTOCOL  *SavedConIn;
  EFI_HANDLE                      SavedConInHandle;
  SHELL_FILE_CONSOLE_IN           *NulConIn;
  EFI_HANDLE                      NulConInHandle;
  EFI_STATUS                      Status;

  SavedConIn       = gST->ConIn;
  SavedConInHandle = gST->ConsoleInHandle;
  NulConIn         = NULL;
  if ((ShellInfoObject.ShellInitSettings.Options & SHELL_OPTION_NOCONSOLEIN) != 0) {
    NulConInHandle = NULL;
    NulConIn       = CreateFileConIn (&ShellNulFile, &NulConInHandle);
    if (NulConIn == NULL) {
      return EFI_OUT_OF_RESOURCES;
    }

    gST->ConIn           = &NulConIn->Protocol;
    gST->ConsoleInHandle = NulConInHandle;
    RefreshSystemTableCrc (gST);
  }

  Status = RunStartupScriptOrFile ();
  if (!EFI_ERROR (Status)) {
    RunPromptLoop ();
  }

  if (NulConIn != NULL) {
    CloseFileConIn (NulConIn);
    gST->ConIn           = SavedConIn;
    gST->ConsoleInHandle = SavedConInHandle;
    RefreshSystemTableCrc (gST);
  }

  return Status;
}

EFI_STATUS
ShellMain (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
  EFI_STATUS  Status;

  Status = SystemTable->ConOut->ClearScreen (SystemTable->ConOut);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  Status = ShellStateInit ();
  if (EFI_ERROR (Status)) {
    goto Done;
  }

  ShellInfoObject.HiiHandle = HiiRegisterPackages (&gShellCorePackageListGuid, ImageHandle, gShellCoreStringsBlob, NULL);
  if (ShellInfoObject.HiiHandle == NULL) {
    Status = EFI_NOT_STARTED;
    goto Done;
  }

  Status = ShellParametersInstall (ImageHandle);
  if (EFI_ERROR (Status)) {
    goto Done;
  }

  Status = ShellProtocolInstall (ImageHandle);
  ASSERT_EFI_ERROR (Status);
  if (EFI_ERROR (Status)) {
    goto Done;
  }

  Status = ShellServicesBind ();
  if (EFI_ERROR (Status)) {
    goto Done;
  }

  Status = StartupOptionsRead ();
  if (EFI_ERROR (Status)) {
    goto Done;
  }

  Status = ShellEnvironmentPrepare (ImageHandle);
  if (EFI_ERROR (Status)) {
    goto Done;
  }

  Status = ShellRun ();

Done:
  return ShellTeardown (ImageHandle, Status);
}
