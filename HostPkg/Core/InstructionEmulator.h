/** @file
  Carrying out a decoded privileged instruction on the registers of the
  image that executed it.
**/

#ifndef HOST_CORE_INSTRUCTION_EMULATOR_H_
#define HOST_CORE_INSTRUCTION_EMULATOR_H_

#include <Core/EmulatedHardware.h>

#include "InstructionDecoder.h"

namespace Kov::Host {

/// The registers the emulated instructions read and write.
struct TRAP_REGISTERS {
  UINT64    Rax;
  UINT64    Rcx;
  UINT64    Rdx;
  UINT64    Rsi;
  UINT64    Rdi;
  UINT64    Rip;        // at the instruction
  UINT64    Rflags;
};

enum class EMULATION_RESULT : UINT8 {
  Done,           // registers updated, Rip past the instruction
  Breakpoint,     // int3: nothing changed
  Halt,           // hlt: nothing changed
  BadMemory       // a string transfer reached memory the process cannot
                  // access; the registers show the elements done so far
};

EMULATION_RESULT
EmulatePrivilegedInstruction (
  const DECODED_INSTRUCTION  &Instruction,
  TRAP_REGISTERS             &Registers,
  EmulatedHardware           &Hardware
  );

/// Copies between an image's view of memory and the host without trusting
/// the address: false, and nothing or part copied, when the memory is not
/// accessible.
bool
ReadImageMemory (
  UINT64  Address,
  VOID    *Buffer,
  UINTN   Length
  );

bool
WriteImageMemory (
  UINT64      Address,
  const VOID  *Buffer,
  UINTN       Length
  );

} // namespace Kov::Host

#endif // HOST_CORE_INSTRUCTION_EMULATOR_H_
