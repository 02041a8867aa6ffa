/** @file
  vorl-host: runs Vorl's x86-64 images on the test platform.
**/

#include "RunnerPlatform.h"

#include <Core/TrapHandler.h>

#include <cstdio>

//
// A fault the sanitizers find in the platform ends the run with a code of
// the platform's own, never with one an application could have returned.
//
#define HOST_SANITIZER_OPTIONS  "exitcode=198"
static_assert (Kov::Host::HostExitSanitizer == 198);

extern "C" const char *
__asan_default_options ()
{
  return HOST_SANITIZER_OPTIONS;
}

extern "C" const char *
__ubsan_default_options ()
{
  return HOST_SANITIZER_OPTIONS;
}

int
main (
  int   argc,
  char  **argv
  )
{
  using namespace Kov::Host;

  std::vector<std::string>  Arguments (argv + 1, argv + argc);
  RUNNER_OPTIONS            Options;
  std::string               Error;

  if (!ParseRunnerOptions (Arguments, Options, Error)) {
    RunnerPlatform::Say (Error);
    std::fputs (RunnerUsage ().c_str (), stderr);
    return HostExitPlatformError;
  }

  if (Options.Help) {
    std::fputs (RunnerUsage ().c_str (), stdout);
    return HostExitSuccess;
  }

  std::unique_ptr<RunnerPlatform>  Platform = RunnerPlatform::Create (Options, Error);
  if (Platform == nullptr) {
    RunnerPlatform::Say (Error);
    return HostExitPlatformError;
  }

  ScopedTrapHandler  Trap (Platform->Firmware ().Hardware ());
  if (EFI_ERROR (Trap.Status ())) {
    RunnerPlatform::Say ("the trap handler cannot be installed");
    return HostExitPlatformError;
  }

  return Platform->Run ();
}
