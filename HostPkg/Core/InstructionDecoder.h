/** @file
  Decoding the privileged instructions the platform emulates for images
  running in user mode: port I/O (in, out, ins, outs), rdmsr, wrmsr, cli,
  sti, hlt and int3.

  The decoder knows exactly these encodings and the prefixes that change
  them (0x66 operand size, 0x67 address size, 0xF3 repeat on the string
  forms); anything else, including a prefix that does not apply, is not
  decoded, so the trap handler reports it as a crash instead of guessing.
**/

#ifndef HOST_CORE_INSTRUCTION_DECODER_H_
#define HOST_CORE_INSTRUCTION_DECODER_H_

#include <Base.h>

namespace Kov::Host {

/// The longest x86 instruction.
inline constexpr UINTN  kMaxInstructionLength = 15;

enum class PRIVILEGED_OPERATION : UINT8 {
  PortIn,
  PortOut,
  PortInString,
  PortOutString,
  ReadMsr,
  WriteMsr,
  DisableInterrupts,
  EnableInterrupts,
  Halt,
  Breakpoint
};

struct DECODED_INSTRUCTION {
  PRIVILEGED_OPERATION    Operation;
  UINT8                   Length;          // with prefixes and immediate
  UINT8                   Width;           // bytes per port access; 0 when not port I/O
  bool                    ImmediatePort;   // the port is Port, not DX
  UINT8                   Port;
  bool                    Repeat;          // rep: RCX elements
  bool                    AddressSize32;   // ECX, ESI, EDI instead of the 64-bit registers
};

/// Decodes the instruction at Bytes, of which Available may be read.
/// False when it is not one the platform emulates, or is cut short.
bool
DecodePrivilegedInstruction (
  const UINT8          *Bytes,
  UINTN                Available,
  DECODED_INSTRUCTION  &Instruction
  );

} // namespace Kov::Host

#endif // HOST_CORE_INSTRUCTION_DECODER_H_
