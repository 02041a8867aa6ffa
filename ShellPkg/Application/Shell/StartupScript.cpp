/** @file
  What start-up runs before the prompt: the file named on the command line,
  or the start-up script "startup.nsh" after a countdown that ESC cuts
  short to skip it.
**/

#include <Library/BaseLib.h>
#include <Library/DevicePathLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/ShellCommandLib.h>
#include <Library/ShellLib.h>
#include <Library/ShellPrintLib.h>
#include <Library/UefiBootServicesTableLib.h>

#include "CommandLineExecution.h"
#include "ScriptRunner.h"
#include "ShellCoreStrings.h"
#include "ShellProtocolMembers.h"
#include "ShellStartup.h"

namespace {

constexpr CONST CHAR16  *kStartupScriptName = u"startup.nsh";
constexpr UINTN         kMicrosecondsPerSecond = 1000000;

} // namespace

/// Runs the file named on the command line with its options; under -exit
/// the shell then ends with the command's status.
static EFI_STATUS
RunStartupFile (
  VOID
  )
{
  SHELL_INIT_SETTINGS  *Settings;
  EFI_STATUS           Status;
  CHAR16               *Line;
  UINTN                Size;
  UINT64               CommandStatus;

  Settings = &ShellInfoObject.ShellInitSettings;
  Line     = NULL;
  Size     = 0;
  if ((GrowAppend (&Line, &Size, Settings->FileName, 0) == NULL) ||
      ((Settings->FileOptions != NULL) &&
       ((GrowAppend (&Line, &Size, u" ", 0) == NULL) || (GrowAppend (&Line, &Size, Settings->FileOptions, 0) == NULL))))
  {
    if (Line != NULL) {
      PoolFree (Line);
    }

    return EFI_OUT_OF_RESOURCES;
  }

  //
  // A line that never reaches a command (an empty expansion, say) reports
  // no status; it counts as success.
  //
  CommandStatus = 0;
  Status        = ExecuteCommandLine (Line, &CommandStatus);

  //
  // A line that fails before its command runs (an unclosed quote in the
  // file's arguments, say) must not end the shell with success.
  //
  if (EFI_ERROR (Status) && (CommandStatus == 0)) {
    CommandStatus = Status;
  }

  //
  // An exit the file asked for itself (an "exit 5" in a script) already
  // carries its code; a second request would cancel it.
  //
  if (((Settings->Options & SHELL_OPTION_EXIT) != 0) && !IsExitPending ()) {
    RequestExit (ShellInfoObject.NewEfiShellProtocol->BatchIsActive (), CommandStatus);
  }

  PoolFree (Line);
  return Status;
}

/// Counts Delay seconds down; TRUE when ESC was pressed to skip the script.
static BOOLEAN
StartupCountdownSkipped (
  VOID
  )
{
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *ConOut;
  EFI_INPUT_KEY                    Key;
  BOOLEAN                          KeyRead;
  UINTN                            Count;

  ConOut  = gST->ConOut;
  KeyRead = FALSE;
  Key     = {};
  ConOut->EnableCursor (ConOut, FALSE);
  for (Count = ShellInfoObject.ShellInitSettings.Delay; (Count != 0) && !KeyRead; Count--) {
    PrintHiiAt (0, ConOut->Mode->CursorRow, NULL, STR_SHELL_STARTUP_COUNTDOWN, ShellInfoObject.HiiHandle, (UINT32)Count);
    gBS->Stall (kMicrosecondsPerSecond);
    if ((ShellInfoObject.ShellInitSettings.Options & SHELL_OPTION_NOCONSOLEIN) == 0) {
      KeyRead = (BOOLEAN) !EFI_ERROR (gST->ConIn->ReadKeyStroke (gST->ConIn, &Key));
    }
  }

  PrintHiiAt (SHELL_PRINT_AT_CURSOR, SHELL_PRINT_AT_CURSOR, NULL, STR_SHELL_CRLF, ShellInfoObject.HiiHandle);
  ConOut->EnableCursor (ConOut, TRUE);
  return (BOOLEAN)(KeyRead && (Key.UnicodeChar == CHAR_NULL) && (Key.ScanCode == SCAN_ESC));
}

/// "startup.nsh" beside the shell image on its file system, as a new
/// string; null when the image's device has no mapping.  Sets
/// "homefilesystem" to that mapping.
static CHAR16 *
StartupScriptBesideImage (
  VOID
  )
{
  EFI_DEVICE_PATH_PROTOCOL  *DevicePath;
  CONST CHAR16              *MapNames;
  CONST CHAR16              *ImagePath;
  CONST CHAR16              *LastSeparator;
  CHAR16                    *Name;
  UINTN                     Size;
  UINTN                     Length;
  UINTN                     PathChars;

  DevicePath = ShellInfoObject.ShellDevicePath;
  MapNames   = (DevicePath == NULL) ? NULL : ShellInfoObject.NewEfiShellProtocol->GetMapFromDevicePath (&DevicePath);
  if (MapNames == NULL) {
    return NULL;
  }

  for (Length = 0; (MapNames[Length] != u'\0') && (MapNames[Length] != u';'); Length++) {
  }

  Name = NULL;
  Size = 0;
  if (GrowAppend (&Name, &Size, MapNames, Length) == NULL) {
    return NULL;
  }

  SetShellVariable (u"homefilesystem", Name, TRUE);

  //
  // The image's own file path (its first node) names the folder that holds
  // the script: everything up to and including its last backslash.
  //
  ImagePath = NULL;
  PathChars = 0;
  if ((ShellInfoObject.ShellFilePath != NULL) &&
      (DevicePathType (ShellInfoObject.ShellFilePath) == MEDIA_DEVICE_PATH) &&
      (DevicePathSubType (ShellInfoObject.ShellFilePath) == MEDIA_FILEPATH_DP) &&
      (DpNodeLength (ShellInfoObject.ShellFilePath) > SIZE_OF_FILEPATH_DEVICE_PATH))
  {
    ImagePath = reinterpret_cast<FILEPATH_DEVICE_PATH *>(ShellInfoObject.ShellFilePath)->PathName;
    PathChars = (DpNodeLength (ShellInfoObject.ShellFilePath) - SIZE_OF_FILEPATH_DEVICE_PATH) / sizeof (CHAR16);
  }

  //
  // The node's length bounds the name even when it lacks its terminator.
  //
  LastSeparator = NULL;
  for (Length = 0; (Length < PathChars) && (ImagePath[Length] != u'\0'); Length++) {
    if (ImagePath[Length] == u'\\') {
      LastSeparator = &ImagePath[Length];
    }
  }

  if (((LastSeparator != NULL) && (GrowAppend (&Name, &Size, ImagePath, (UINTN)(LastSeparator - ImagePath) + 1) == NULL)) ||
      (GrowAppend (&Name, &Size, kStartupScriptName, 0) == NULL))
  {
    PoolFree (Name);
    return NULL;
  }

  return Name;
}

/// Runs "startup.nsh": the one beside the image, else the first in the
/// current directory or along "path".
static EFI_STATUS
RunStartupScript (
  VOID
  )
{
  EFI_STATUS  Status;
  CHAR16      *Found;
  CHAR16      *Absolute;
  CHAR16      *Script;

  if (StartupCountdownSkipped ()) {
    return EFI_SUCCESS;
  }

  //
  // A shell started from a device without a file system (a firmware
  // volume, say) has no folder of its own, but the script may still lie
  // in the current directory or along "path".
  //
  Found = StartupScriptBesideImage ();
  if ((Found != NULL) && EFI_ERROR (NameIsPlainFile (Found))) {
    PoolFree (Found);
    Found = NULL;
  }

  if (Found == NULL) {
    Found = LibFindInPath (kStartupScriptName);
    if (Found == NULL) {
      return EFI_SUCCESS;
    }
  }

  Absolute = PathMakeAbsolute (Found);
  Script   = (Absolute != NULL) ? Absolute : Found;
  Status   = ScriptExecuteFromHandle (Script, Script, ShellInfoObject.NewShellParametersProtocol);
  if (Absolute != NULL) {
    PoolFree (Absolute);
  }

  PoolFree (Found);
  return Status;
}

EFI_STATUS
RunStartupScriptOrFile (
  VOID
  )
{
  SHELL_INIT_SETTINGS  *Settings;

  Settings = &ShellInfoObject.ShellInitSettings;
  if (((Settings->Options & SHELL_OPTION_STARTUP) == 0) && (Settings->FileName != NULL)) {
    return RunStartupFile ();
  }

  if ((Settings->Options & (SHELL_OPTION_STARTUP | SHELL_OPTION_NOSTARTUP)) == SHELL_OPTION_NOSTARTUP) {
    return EFI_SUCCESS;
  }

  return RunStartupScript ();
}
