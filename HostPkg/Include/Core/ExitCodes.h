/** @file
  The exit codes of the test platform, so that scripts and tests can tell
  how a run ended.  A crash ends the process by its signal, as usual.
**/

#ifndef HOST_CORE_EXIT_CODES_H_
#define HOST_CORE_EXIT_CODES_H_

namespace Host {

enum HOST_EXIT_CODE : int {
  HostExitSuccess        = 0,
  HostExitPlatformError  = 1,   // bad arguments, an image that cannot be loaded, ...
  HostExitImageError     = 2,   // an image's entry point returned an error status
  HostExitAssertionStop  = 3,   // an image failed an assertion (int3, or its assertion line)
  HostExitHalt           = 4    // an image executed hlt
};

} // namespace Host

#endif // HOST_CORE_EXIT_CODES_H_
