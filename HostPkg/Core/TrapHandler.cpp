/** @file
  The signal handlers that emulate privileged instructions, and the ending
  of a run by an image.

  The handler allocates and formats text although it runs in a signal
  handler: the signals it emulates are synchronous faults of image code,
  which holds none of the host's locks, so nothing it calls can find host
  state half-changed.
**/

#include <Core/LoadedImageTable.h>
#include <Core/TrapHandler.h>

#include "InstructionEmulator.h"
#include "StringFormat.h"

#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>


namespace Kov::Host {

namespace {

constexpr int    kTrapSignals[]    = { SIGSEGV, SIGTRAP, SIGILL, SIGFPE, SIGBUS };
constexpr UINTN  kSignalStackSize  = SIZE_1MB;
constexpr UINTN  kSignalStackGuard = EFI_PAGE_SIZE;

//
// What Install replaced, to be put back by Remove or when a crash is handed
// on.
//
struct TRAP_STATE {
  EmulatedHardware    *Hardware;
  struct sigaction    Previous[ARRAY_SIZE (kTrapSignals)];
  stack_t             PreviousStack;
  VOID                *Stack;
};

TRAP_STATE  mState;

//
// The jump back into the outermost RunUntilStop.  Kept outside any stack
// frame, so that nothing read after the jump lives in a frame that
// sigsetjmp returned into twice.
//
struct STOP_GUARD {
  bool         Active = false;
  sigjmp_buf   Jump;
  TRAP_STOP    Stop;
};

thread_local STOP_GUARD  mGuard;

VOID
WriteToStandardError (
  const std::string  &Text
  )
{
  UINTN  Written = 0;

  while (Written < Text.size ()) {
    ssize_t  Count = write (STDERR_FILENO, Text.data () + Written, Text.size () - Written);
    if (Count <= 0) {
      return;
    }

    Written += static_cast<UINTN> (Count);
  }
}

TRAP_REGISTERS
ReadRegisters (
  const ucontext_t  &Context
  )
{
  const greg_t  *Registers = Context.uc_mcontext.gregs;

  return {
    static_cast<UINT64> (Registers[REG_RAX]), static_cast<UINT64> (Registers[REG_RCX]),
    static_cast<UINT64> (Registers[REG_RDX]), static_cast<UINT64> (Registers[REG_RSI]),
    static_cast<UINT64> (Registers[REG_RDI]), static_cast<UINT64> (Registers[REG_RIP]),
    static_cast<UINT64> (Registers[REG_EFL])
  };
}

VOID
WriteRegisters (
  ucontext_t            &Context,
  const TRAP_REGISTERS  &Registers
  )
{
  greg_t  *Saved = Context.uc_mcontext.gregs;

  Saved[REG_RAX] = static_cast<greg_t> (Registers.Rax);
  Saved[REG_RCX] = static_cast<greg_t> (Registers.Rcx);
  Saved[REG_RDX] = static_cast<greg_t> (Registers.Rdx);
  Saved[REG_RSI] = static_cast<greg_t> (Registers.Rsi);
  Saved[REG_RDI] = static_cast<greg_t> (Registers.Rdi);
  Saved[REG_RIP] = static_cast<greg_t> (Registers.Rip);
}

[[noreturn]] VOID
EndRun (
  TRAP_STOP_KIND      Kind,
  const LoadedImage   &Image,
  UINT64              Rip,
  std::string         Report
  )
{
  TRAP_STOP  Stop = { Kind, Image.Name (), Rip, Rip - Image.ImageBase (), std::move (Report) };

  if (mGuard.Active) {
    mGuard.Stop = std::move (Stop);
    siglongjmp (mGuard.Jump, 1);
  }

  WriteToStandardError ("vorl-host: " + DescribeTrapStop (Stop) + "\n");
  _exit (TrapStopExitCode (Stop));
}

/// Gives the signal to whoever handled it before us.  A fault is simply
/// taken again when the handler returns; a trap has already moved past its
/// instruction, so it is raised anew and delivered once the handler returns.
VOID
HandOn (
  int  Signal
  )
{
  for (UINTN Index = 0; Index < ARRAY_SIZE (kTrapSignals); Index++) {
    if (kTrapSignals[Index] == Signal) {
      sigaction (Signal, &mState.Previous[Index], nullptr);
    }
  }

  if (Signal == SIGTRAP) {
    raise (Signal);
  }
}

VOID
ReportImageCrash (
  const LoadedImage  &Image,
  int                Signal,
  UINT64             Rip,
  const char         *What
  )
{
  const UINT8  *Bytes    = static_cast<const UINT8 *> (ArenaPointer (Rip));
  UINTN        Count     = std::min<UINT64> (8, Image.ImageBase () + Image.ImageSize () - Rip);
  std::string  Dump;

  for (UINTN Index = 0; Index < Count; Index++) {
    Dump += " " + HexDigits (Bytes[Index], 2);
  }

  WriteToStandardError ("vorl-host: " + Image.Name () + " at +" + Hex (Rip - Image.ImageBase ()) + " (address " + Hex (Rip) +
                        ", signal " + std::to_string (Signal) + "): " + What + "; bytes" + Dump + "\n");
}

VOID
TrapSignalHandler (
  int        Signal,
  siginfo_t  *Information,
  VOID       *RawContext
  )
{
  ucontext_t  &Context = *static_cast<ucontext_t *> (RawContext);
  bool        Trap     = Signal == SIGTRAP;

  //
  // int3 reports the address after itself; every fault the address of the
  // instruction.
  //
  UINT64             Rip   = static_cast<UINT64> (Context.uc_mcontext.gregs[REG_RIP]) - (Trap ? 1 : 0);
  const LoadedImage  *Image = LoadedImageTableFind (Rip);

  if (Image == nullptr || mState.Hardware == nullptr) {
    HandOn (Signal);
    return;
  }

  //
  // Privileged instructions fault as "sent by the kernel" (a general
  // protection fault, or the breakpoint); page faults and the like carry
  // their own codes and are real crashes even at a port instruction.
  //
  DECODED_INSTRUCTION  Instruction;
  bool                 Emulable = (Signal == SIGSEGV || Trap) && Information->si_code == SI_KERNEL &&
                                  DecodePrivilegedInstruction (static_cast<const UINT8 *> (ArenaPointer (Rip)),
                                                               Image->ImageBase () + Image->ImageSize () - Rip,
                                                               Instruction) &&
                                  Trap == (Instruction.Operation == PRIVILEGED_OPERATION::Breakpoint);

  if (!Emulable) {
    ReportImageCrash (*Image, Signal, Rip, "crash");
    HandOn (Signal);
    return;
  }

  EmulatedHardware  &Hardware  = *mState.Hardware;
  TRAP_REGISTERS    Registers  = ReadRegisters (Context);

  Registers.Rip = Rip;
  switch (EmulatePrivilegedInstruction (Instruction, Registers, Hardware)) {
    case EMULATION_RESULT::Done:
      break;

    case EMULATION_RESULT::Breakpoint:
      EndRun (TRAP_STOP_KIND::AssertionStop, *Image, Rip, Hardware.Log ().LastLine ());

    case EMULATION_RESULT::Halt:
      EndRun (TRAP_STOP_KIND::Halt, *Image, Rip, Hardware.Log ().LastLine ());

    case EMULATION_RESULT::BadMemory:
      WriteRegisters (Context, Registers);
      ReportImageCrash (*Image, Signal, Rip, "string port I/O reached memory that is not accessible");
      HandOn (Signal);
      return;
  }

  std::optional<std::string>  Assertion = Hardware.Log ().TakeAssertionLine ();
  if (Assertion.has_value () && Hardware.StopOnAssertionLine) {
    EndRun (TRAP_STOP_KIND::AssertionStop, *Image, Rip, std::move (*Assertion));
  }

  WriteRegisters (Context, Registers);
}

} // namespace

EFI_STATUS
TrapHandler::Install (
  EmulatedHardware  &Hardware
  )
{
  if (mState.Hardware != nullptr) {
    return EFI_ALREADY_STARTED;
  }

  //
  // The signal stack has a guard page below it, so that a handler that
  // overflows it crashes instead of writing over whatever lies below.
  //
  VOID  *Stack = mmap (nullptr, kSignalStackSize + kSignalStackGuard, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (Stack == MAP_FAILED) {
    return EFI_DEVICE_ERROR;
  }

  mprotect (Stack, kSignalStackGuard, PROT_NONE);

  stack_t  SignalStack = {};
  SignalStack.ss_sp    = static_cast<UINT8 *> (Stack) + kSignalStackGuard;
  SignalStack.ss_size  = kSignalStackSize;
  if (sigaltstack (&SignalStack, &mState.PreviousStack) != 0) {
    munmap (Stack, kSignalStackSize + kSignalStackGuard);
    return EFI_DEVICE_ERROR;
  }

  //
  // SA_NODEFER: a fault inside the handler itself then reaches the handler
  // again, which hands it on to the previous handler for a proper report,
  // instead of the kernel killing the process silently.
  //
  struct sigaction  Action = {};
  Action.sa_sigaction = TrapSignalHandler;
  Action.sa_flags     = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
  sigemptyset (&Action.sa_mask);

  mState.Stack    = Stack;
  mState.Hardware = &Hardware;
  for (UINTN Index = 0; Index < ARRAY_SIZE (kTrapSignals); Index++) {
    sigaction (kTrapSignals[Index], &Action, &mState.Previous[Index]);
  }

  return EFI_SUCCESS;
}

VOID
TrapHandler::Remove ()
{
  if (mState.Hardware == nullptr) {
    return;
  }

  for (UINTN Index = 0; Index < ARRAY_SIZE (kTrapSignals); Index++) {
    sigaction (kTrapSignals[Index], &mState.Previous[Index], nullptr);
  }

  sigaltstack (&mState.PreviousStack, nullptr);
  munmap (mState.Stack, kSignalStackSize + kSignalStackGuard);
  mState.Stack    = nullptr;
  mState.Hardware = nullptr;
}

std::optional<TRAP_STOP>
RunUntilStop (
  const std::function<VOID ()>  &Body
  )
{
  if (mGuard.Active) {
    Body ();
    return std::nullopt;
  }

  //
  // The guard is dropped however Body is left: by returning, by an
  // exception of the host code, or by the jump back from a stop (which
  // lands in this frame, so its objects are still alive).
  //
  struct GUARD_RELEASE {
    ~GUARD_RELEASE ()
    {
      mGuard.Active = false;
    }
  } Release;

  mGuard.Active = true;
  if (sigsetjmp (mGuard.Jump, 1) == 0) {
    Body ();
    return std::nullopt;
  }

  return std::move (mGuard.Stop);
}

std::string
DescribeTrapStop (
  const TRAP_STOP  &Stop
  )
{
  std::string  What = (Stop.Kind == TRAP_STOP_KIND::AssertionStop) ? "assertion stop" : "halt";
  std::string  Line = Stop.ImageName + ": " + What + " at +" + Hex (Stop.ImageOffset);

  return Stop.Report.empty () ? Line : Line + ": " + Stop.Report;
}

HOST_EXIT_CODE
TrapStopExitCode (
  const TRAP_STOP  &Stop
  )
{
  return (Stop.Kind == TRAP_STOP_KIND::AssertionStop) ? HostExitAssertionStop : HostExitHalt;
}

} // namespace Kov::Host
