/** @file
  The run: the drivers, the application with its load options, and the
  ways a run ends.
**/

#include "RunnerPlatform.h"

#include <Core/TrapHandler.h>

#include <cstdio>
#include <cstring>

#include <unistd.h>

namespace Kov::Host {

// Carries a run from the first driver to the process exit code. Run calls RunImages under two ways
// out: RunUntilStop returns a trap stop, and EndRun jumps back to mEndJump while mEndArmed is set.
// A normal return goes through Finish and back to the caller. A run cut short has left host frames
// without their destructors, so it goes through FinishAbandoned, which does the same reporting but
// ends the process on the spot.
int
RunnerPlatform::Run ()
{
  int                       ExitCode = HostExitPlatformError;
  std::optional<TRAP_STOP>  Stop     = RunUntilStop ([&] {
    if (sigsetjmp (mEndJump, 0) == 0) {
      mEndArmed = true;
      ExitCode  = RunImages ();
    }

    mEndArmed = false;
  });

  // A trap stop leaves the lambda before its own reset, so the flag is cleared again here.
  // Otherwise an EndRun during the final report would jump into a frame that no longer exists.
  mEndArmed = false;
  if (Stop.has_value ()) {
    Say (DescribeTrapStop (*Stop));
    FinishAbandoned (TrapStopExitCode (*Stop));
  }

  if (mEnd != RUN_END::None) {
    Say (mEndLine);
    FinishAbandoned (mEnd == RUN_END::Reset ? HostExitReset : HostExitInputExhausted);
  }

  return Finish (ExitCode);
}

VOID
RunnerPlatform::EndRun (
  RUN_END      End,
  std::string  Line
  )
{
  // With no live jump target the run cannot unwind to Run, so it is reported and ended here.
  // FinishAbandoned does not return.
  if (!mEndArmed) {
    Say (Line);
    FinishAbandoned (End == RUN_END::Reset ? HostExitReset : HostExitInputExhausted);
  }

  // The jump carries only an integer, so the reason and its message travel in members that Run
  // reads afterwards.
  mEnd     = End;
  mEndLine = std::move (Line);
  siglongjmp (mEndJump, 1);
}

// Fails only when the image cannot be loaded, which makes RunImages give up. An error from the
// driver's own entry point is reported and still counts as success.
EFI_STATUS
RunnerPlatform::StartDriver (
  const std::string  &Path
  )
{
  EFI_HANDLE   Driver = nullptr;
  std::string  Error;
  EFI_STATUS   Status = LoadHostImage (Path, Driver, Error);

  if (EFI_ERROR (Status)) {
    Say ("--driver " + Error);
    return Status;
  }

  // Taken before the start, because a driver that fails is gone when its message is written.
  std::string  Name = mFirmware->ImageName (Driver);
  Status = mFirmware->StartImage (Driver, nullptr, nullptr);
  if (EFI_ERROR (Status)) {
    //
    // As firmware does, a driver that fails is gone and the boot goes on.
    //
    Say (Name + " returned " + StatusText (Status));
  }

  return EFI_SUCCESS;
}

int
RunnerPlatform::RunImages ()
{
  for (const std::string &Driver : mOptions.Drivers) {
    if (EFI_ERROR (StartDriver (Driver))) {
      return HostExitPlatformError;
    }
  }

  if (!mOptions.Drivers.empty ()) {
    UINTN       Count    = 0;
    EFI_HANDLE  *Handles = nullptr;
    if (!EFI_ERROR (mFirmware->BootServices ()->LocateHandleBuffer (AllHandles, nullptr, nullptr, &Count, &Handles))) {
      for (UINTN Index = 0; Index < Count; Index++) {
        mFirmware->BootServices ()->ConnectController (Handles[Index], nullptr, nullptr, TRUE);
      }

      mFirmware->BootServices ()->FreePool (Handles);
    }
  }

  EFI_HANDLE   Application = nullptr;
  std::string  Error;
  if (EFI_ERROR (LoadHostImage (mOptions.Application, Application, Error))) {
    Say (Error);
    return HostExitPlatformError;
  }

  //
  // The load options are the platform's, freed once the application is
  // gone.
  //
  std::string     Name        = mFirmware->ImageName (Application);
  std::u16string  CommandLine = BuildCommandLine (Name, mOptions.Arguments);
  // The size is in bytes and includes the terminating null: a line of 7 characters takes (7 + 1) *
  // 2 = 16.
  UINTN           Size        = (CommandLine.size () + 1) * sizeof (CHAR16);
  VOID            *Options    = nullptr;
  {
    PlatformScope  Scope (*mFirmware);
    if (EFI_ERROR (mFirmware->BootServices ()->AllocatePool (EfiBootServicesData, Size, &Options))) {
      Say ("no room for the load options of " + Name);
      return HostExitPlatformError;
    }
  }

  std::memcpy (Options, CommandLine.c_str (), Size);
  EFI_LOADED_IMAGE_PROTOCOL  *LoadedImage = mFirmware->LoadedImageOf (Application);
  LoadedImage->LoadOptions     = Options;
  LoadedImage->LoadOptionsSize = static_cast<UINT32> (Size);

  UINTN       ExitDataSize = 0;
  CHAR16      *ExitData    = nullptr;
  EFI_STATUS  Status       = mFirmware->StartImage (Application, &ExitDataSize, &ExitData);

  PlatformScope  Scope (*mFirmware);
  mFirmware->BootServices ()->FreePool (Options);
  if (ExitData != nullptr) {
    std::u16string  Text;
    // ExitDataSize counts bytes, so 10 bytes allow at most 5 characters. The text ends at a null
    // or at that bound, whichever comes first.
    for (UINTN Index = 0; Index < ExitDataSize / sizeof (CHAR16) && ExitData[Index] != u'\0'; Index++) {
      Text.push_back (ExitData[Index]);
    }

    Say (Name + " exit data: " + Utf8FromUtf16 (Text));
    mFirmware->BootServices ()->FreePool (ExitData);
  }

  if (EFI_ERROR (Status)) {
    Say (Name + " returned " + StatusText (Status));
  } else if (Status != EFI_SUCCESS) {
    //
    // A shell returns a script's exit code as such a value.
    //
    Say (Name + " returned the value " + std::to_string (Status));
  }

  return ApplicationExitCode (Status);
}

int
RunnerPlatform::Finish (
  int  ExitCode
  )
{
  RUN_REPORT  Report = CollectReport ();

  for (const std::string &Line : Report.Lines) {
    Say (Line);
  }

  mFirmware->Events ().ReportOpenEvents ();
  // The screen is saved before the console is closed below.
  if (!mOptions.ScreenFile.empty () && !mConsole->SaveScreen (mOptions.ScreenFile)) {
    Say ("--screen " + mOptions.ScreenFile + ": the file cannot be written");
  }

  mConsole->Close ();
  if (mOptions.Strict && (Report.Leftovers != 0) && IsApplicationExitCode (ExitCode)) {
    Say ("--strict: " + std::to_string (Report.Leftovers) + " leftover(s)");
    return HostExitLeftovers;
  }

  return ExitCode;
}

VOID
RunnerPlatform::FinishAbandoned (
  int  ExitCode
  )
{
  int  Code = Finish (ExitCode);

  // _exit runs no destructors or exit handlers and flushes no stdio buffers, so pending output has
  // to be written first.
  std::fflush (stdout);
  std::fflush (stderr);
  _exit (Code);
}

} // namespace Kov::Host
