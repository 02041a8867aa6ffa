/** @file
  The platform that vorl-host runs: the firmware core, the outside
  protocols every image may look for (HII database, strings and
  configuration routing, Unicode collation, the device-path protocols), the consoles, the storage of the
  command line, and the run of the drivers and the application with the
  end-of-run report.

  A run ends in one of these ways, each with its exit code (ExitCodes.h):
  the application returns; an image stops at an assertion or hlt (the trap
  handler's stop); an image calls ResetSystem; an image waits for a key on
  the virtual clock when no key will ever come and no timer of an image is
  armed.  The last two leave the image's frames behind as a stop does: the
  platform then reports and ends the process without unwinding them.
**/

#ifndef KOV_HOST_RUNNER_PLATFORM_H_
#define KOV_HOST_RUNNER_PLATFORM_H_

#include "HostBootServices.h"
#include "HostConsole.h"
#include "HostDevicePath.h"
#include "HostHiiConfigRouting.h"
#include "HostHiiDatabase.h"
#include "HostStorage.h"
#include "HostUnicodeCollation.h"
#include "RunnerOptions.h"

#include <Core/ExitCodes.h>

#include <csetjmp>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Kov::Host {

/// Every line of the platform's own log starts with this.
inline constexpr char  kRunnerLogPrefix[] = "vorl-host: ";

/// How often the platform lets keys arrive while images run (100 ns units).
inline constexpr UINT64  kConsolePollPeriod = 10 * kTimerTick;

/// What the end-of-run report found.
struct RUN_REPORT {
  std::vector<std::string>    Lines;        // without the prefix
  size_t                      Leftovers = 0;  // what --strict fails on
};

class RunnerPlatform {
public:
  static std::unique_ptr<RunnerPlatform>
  Create (
    const RUNNER_OPTIONS  &Options,
    std::string           &Error
    );

  ~RunnerPlatform ();
  RunnerPlatform (const RunnerPlatform &)            = delete;
  RunnerPlatform &operator= (const RunnerPlatform &) = delete;

  /// Starts the drivers and the application and reports; the exit code.
  /// Returns only when the run ended by the application's return; other
  /// ends report and end the process.
  int
  Run ();

  HostFirmware &
  Firmware ()
  {
    return *mFirmware;
  }

  HostConsole &
  Console ()
  {
    return *mConsole;
  }

  /// Loads an image from a host file: through the volume when the file
  /// lies in one of the --fs folders, else from a buffer on the launch
  /// device (a vendor device with only a device path).
  EFI_STATUS
  LoadHostImage (
    const std::string  &Path,
    EFI_HANDLE         &Image,
    std::string        &Error
    );

  /// What images left behind, as the end of the run lists it: pool, pages,
  /// protocols and events of the images that are gone, HII package lists
  /// of no image that is still loaded, key notifications, pool overruns,
  /// and a system table whose consoles are not the platform's again (or
  /// whose CRC is wrong).
  RUN_REPORT
  CollectReport ();

  /// Writes a line of the platform's log to standard error.
  static VOID
  Say (
    std::string_view  Line
    );

private:
  enum class RUN_END : UINT8 {
    None,
    Reset,
    InputExhausted
  };

  struct VOLUME {
    std::filesystem::path             Folder;       // canonical
    std::unique_ptr<FolderVolume>     Volume;
  };

  explicit RunnerPlatform (
    const RUNNER_OPTIONS  &Options
    ) : mOptions (Options)
  {
  }

  EFI_STATUS
  Initialize (
    std::string  &Error
    );

  EFI_STATUS
  InstallServices ();

  EFI_STATUS
  InstallStorage (
    std::string  &Error
    );

  EFI_STATUS
  InstallConsole (
    std::string  &Error
    );

  VOID
  SetLanguageVariables ();

  EFI_STATUS
  InstallOnNewHandle (
    EFI_HANDLE                           &Handle,
    std::initializer_list<ProtocolPair>  Pairs
    );

  /// The exit code of the application's run (drivers, then the
  /// application).
  int
  RunImages ();

  EFI_STATUS
  StartDriver (
    const std::string  &Path
    );

  /// Ends the run from inside an image's call (reset, input used up).
  [[noreturn]] VOID
  EndRun (
    RUN_END      End,
    std::string  Line
    );

  /// TRUE when the virtual clock could wait for ever: no key will come and
  /// no image has a timer armed.
  bool
  WaitCanNeverEnd ();

  /// Adds the consoles of the system table that are not the platform's,
  /// and a wrong CRC of the table.
  VOID
  ReportConsoles (
    RUN_REPORT  &Report
    );

  /// Reports, saves the screen, gives the terminal back; then the exit
  /// code with --strict applied.
  int
  Finish (
    int  ExitCode
    );

  /// Finish, then ends the process without unwinding.
  [[noreturn]] VOID
  FinishAbandoned (
    int  ExitCode
    );

  RUNNER_OPTIONS                                     mOptions;
  std::unique_ptr<HostFirmware>                      mFirmware;
  std::unique_ptr<HiiDatabase>                       mHii;
  std::unique_ptr<HiiConfigRouting>                  mConfigRouting;
  std::unique_ptr<UnicodeCollation>                  mCollation;
  std::unique_ptr<DevicePathServices>                mDevicePaths;
  std::vector<VOLUME>                                mVolumes;
  std::vector<std::unique_ptr<BlockImage>>           mBlockImages;
  std::unique_ptr<HostConsole>                       mConsole;
  HOST_CONSOLE_FIELDS                                mConsoles     = {};   // what the system table starts with
  EFI_EVENT                                          mPollTimer    = nullptr;
  EFI_HANDLE                                         mLaunchDevice = nullptr;
  std::vector<UINT8>                                 mLaunchPath;

  //
  // The way out of an image's call for the ends of a run that are not a
  // return.
  //
  sigjmp_buf                                         mEndJump;
  bool                                               mEndArmed = false;
  RUN_END                                            mEnd      = RUN_END::None;
  std::string                                        mEndLine;
};

} // namespace Kov::Host

#endif // KOV_HOST_RUNNER_PLATFORM_H_
