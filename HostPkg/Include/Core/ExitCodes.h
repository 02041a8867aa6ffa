/** @file
  The exit codes of the test platform, so that scripts and tests can tell
  how a run ended.  One rule covers them:

    0-127    the application returned a status that is no error, and this
             is its value: 0 is EFI_SUCCESS, and a shell returns a script's
             "exit 5" as 5 (a larger value that is no error gives 127)
    128-191  the application returned an error status: 128 + its code, the
             status without the error bit (EFI_NOT_FOUND gives 142; a code
             of 63 or more gives 191)
    192-199  the platform's own ends, below

  A crash ends the process by its signal, as usual.
**/

#ifndef HOST_CORE_EXIT_CODES_H_
#define HOST_CORE_EXIT_CODES_H_

#include <Uefi.h>

namespace Kov::Host {

enum HOST_EXIT_CODE : int {
  HostExitSuccess          = 0,
  HostExitLargestValue     = 127,   // the application's value, or a larger one that is no error
  HostExitImageError       = 128,   // + the code of the application's error status
  HostExitLargestError     = 191,
  HostExitPlatformError    = 192,   // bad arguments, an image that cannot be loaded, ...
  HostExitAssertionStop    = 193,   // an image failed an assertion (int3, or its assertion line)
  HostExitHalt             = 194,   // an image executed hlt
  HostExitReset            = 195,   // an image called ResetSystem
  HostExitInputExhausted   = 196,   // an image waits for a key, and no more keys will come
  HostExitLeftovers        = 197,   // the application returned, but an image left something behind (--strict)
  HostExitSanitizer        = 198    // a sanitizer found a fault in the platform itself (host builds)
};

/// The exit code of a run whose application returned Status.
constexpr int
ApplicationExitCode (
  EFI_STATUS  Status
  )
{
  constexpr EFI_STATUS  kLargestValue = HostExitLargestValue;
  constexpr EFI_STATUS  kLargestCode  = HostExitLargestError - HostExitImageError;

  if (!EFI_ERROR (Status)) {
    return static_cast<int> ((Status < kLargestValue) ? Status : kLargestValue);
  }

  EFI_STATUS  Code = Status & ~MAX_BIT;
  return HostExitImageError + static_cast<int> ((Code < kLargestCode) ? Code : kLargestCode);
}

/// TRUE when Code says that the application returned (whatever its status).
constexpr bool
IsApplicationExitCode (
  int  Code
  )
{
  return (Code >= HostExitSuccess) && (Code <= HostExitLargestError);
}

} // namespace Kov::Host

#endif // HOST_CORE_EXIT_CODES_H_
