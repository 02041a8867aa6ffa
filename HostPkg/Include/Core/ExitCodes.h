/** @file
  The exit codes of the test platform, so that scripts and tests can tell
  how a run ended.  A crash ends the process by its signal, as usual.
**/

#ifndef HOST_CORE_EXIT_CODES_H_
#define HOST_CORE_EXIT_CODES_H_

namespace Kov::Host {

enum HOST_EXIT_CODE : int {
  HostExitSuccess        = 0,
  HostExitPlatformError  = 1,   // bad arguments, an image that cannot be loaded, ...
  HostExitImageError     = 2,   // an image's entry point returned an error status
  HostExitAssertionStop  = 3,   // an image failed an assertion (int3, or its assertion line)
  HostExitHalt           = 4,   // an image executed hlt
  HostExitReset          = 5,   // an image called ResetSystem
  HostExitInputExhausted = 6,   // an image waits for a key, and no more keys will come
  HostExitLeftovers      = 7    // the run went well, but an image left something behind (--strict)
};

} // namespace Kov::Host

#endif // HOST_CORE_EXIT_CODES_H_
