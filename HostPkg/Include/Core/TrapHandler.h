/** @file
  Catching the privileged instructions images execute.

  The images run in user mode, where port I/O, rdmsr, wrmsr, cli, sti and
  hlt raise a general protection fault (SIGSEGV) and int3 a breakpoint trap
  (SIGTRAP).
  The trap handler, on an alternate signal stack, decodes the instruction at
  the faulting address, emulates it against the emulated hardware, moves the
  saved instruction pointer past it and lets the image go on.  It does so
  only for addresses inside a loaded image: any other fault is a real crash,
  which is handed to the handler that was there before (AddressSanitizer's
  report, or the default action).  A fault inside an image that is not an
  emulated instruction is named (image and offset) on stderr and then
  handed on the same way.

  Two things end the run instead: an assertion stop (int3, or a completed
  "ASSERT file(line): text" line on the debug port while
  StopOnAssertionLine is set) and hlt.  Inside RunUntilStop the stop is
  returned to the caller; outside it the platform prints the stop and exits
  with its exit code.

  Images run on the thread that installed the handler (the alternate signal
  stack belongs to that thread).  The port devices and MSR hooks are called
  from the handler while the image is stopped at its instruction, so they
  may use the rest of the platform freely: no host code is interrupted
  half-way.
**/

#ifndef HOST_CORE_TRAP_HANDLER_H_
#define HOST_CORE_TRAP_HANDLER_H_

#include <Core/EmulatedHardware.h>
#include <Core/ExitCodes.h>

#include <functional>
#include <optional>
#include <string>

namespace Kov::Host {

enum class TRAP_STOP_KIND : UINT8 {
  AssertionStop,
  Halt
};

struct TRAP_STOP {
  TRAP_STOP_KIND    Kind;
  std::string       ImageName;
  UINT64            Rip;            // the instruction that ended the run
  UINT64            ImageOffset;    // Rip from the image's base
  std::string       Report;         // the image's last debug-port line
};

class TrapHandler {
public:
  /// Installs the handlers for Hardware.  EFI_ALREADY_STARTED when a
  /// handler is installed already, EFI_DEVICE_ERROR when the system refuses.
  static EFI_STATUS
  Install (
    EmulatedHardware  &Hardware
    );

  /// Puts back the handlers and signal stack that were there before.
  static VOID
  Remove ();
};

/// Installs the trap handler for the lifetime of the object.
class ScopedTrapHandler {
public:
  explicit ScopedTrapHandler (
    EmulatedHardware  &Hardware
    )
  {
    mStatus = TrapHandler::Install (Hardware);
  }

  ~ScopedTrapHandler ()
  {
    if (!EFI_ERROR (mStatus)) {
      TrapHandler::Remove ();
    }
  }

  ScopedTrapHandler (const ScopedTrapHandler &)            = delete;
  ScopedTrapHandler &operator= (const ScopedTrapHandler &) = delete;

  EFI_STATUS
  Status () const
  {
    return mStatus;
  }

private:
  EFI_STATUS    mStatus;
};

/// Runs Body; when an image ends the run while it runs, returns the stop.
/// The stop leaves Body at once, wherever the image was called from, so
/// host frames between this call and the image are abandoned without their
/// destructors: keep them free of owned resources, or end the process
/// after a stop.  Nested calls leave the stop to the outermost one, since a
/// stop ends the whole run.
std::optional<TRAP_STOP>
RunUntilStop (
  const std::function<VOID ()>  &Body
  );

/// The line the platform prints for a stop.
std::string
DescribeTrapStop (
  const TRAP_STOP  &Stop
  );

HOST_EXIT_CODE
TrapStopExitCode (
  const TRAP_STOP  &Stop
  );

} // namespace Kov::Host

#endif // HOST_CORE_TRAP_HANDLER_H_
