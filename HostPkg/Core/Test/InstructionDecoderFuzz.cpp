/** @file
  Fuzz target of the instruction decoder and emulator: any bytes at a
  trapped instruction pointer.

  The decoder must never read past the bytes it is given and must return
  only consistent decodings; what it decodes is then emulated on registers
  that point into a buffer large enough for any transfer the input can ask
  for, against a device that answers every port.
**/

#include "InstructionEmulator.h"

#include <cstring>
#include <vector>

namespace {

constexpr size_t  kMaxInput       = 64;
constexpr UINT64  kMaxCount       = 64;
constexpr size_t  kBufferSize     = 2 * kMaxCount * 4 + 16;

bool
Consistent (
  const Kov::Host::DECODED_INSTRUCTION  &Instruction,
  size_t                           Available
  )
{
  using Kov::Host::PRIVILEGED_OPERATION;

  bool  PortIo   = Instruction.Operation <= PRIVILEGED_OPERATION::PortOutString;
  bool  String   = Instruction.Operation == PRIVILEGED_OPERATION::PortInString ||
                   Instruction.Operation == PRIVILEGED_OPERATION::PortOutString;
  bool  Widths   = PortIo ? (Instruction.Width == 1 || Instruction.Width == 2 || Instruction.Width == 4) : Instruction.Width == 0;

  return Instruction.Length >= 1 && Instruction.Length <= Available && Instruction.Length <= Kov::Host::kMaxInstructionLength &&
         Widths && (String || (!Instruction.Repeat && !Instruction.AddressSize32)) &&
         (!Instruction.ImmediatePort || (PortIo && !String));
}

} // namespace

extern "C"
int
LLVMFuzzerTestOneInput (
  const uint8_t  *Data,
  size_t         Size
  )
{
  if (Size > kMaxInput) {
    return 0;
  }

  Kov::Host::DECODED_INSTRUCTION  Instruction;
  if (!Kov::Host::DecodePrivilegedInstruction (Data, Size, Instruction)) {
    return 0;
  }

  if (!Consistent (Instruction, Size)) {
    __builtin_trap ();
  }

  //
  // The decoding depends on the instruction's own bytes only.
  //
  Kov::Host::DECODED_INSTRUCTION  Again;
  if (!Kov::Host::DecodePrivilegedInstruction (Data, Instruction.Length, Again) || std::memcmp (&Again, &Instruction, sizeof (Again)) != 0) {
    __builtin_trap ();
  }

  Kov::Host::EmulatedHardware  Hardware;
  Hardware.Ports ().Register ({ "everything", 0, 0x401, [] (UINT16 Port, UINTN) -> UINT32 { return Port * 0x01010101U; },
                                [] (UINT16, UINTN, UINT32) {} });

  std::vector<UINT8>      Buffer (kBufferSize, 0);
  UINT64                  Middle    = reinterpret_cast<UINT64> (Buffer.data () + kBufferSize / 2);
  UINT8                   Last      = Data[Size - 1];
  Kov::Host::TRAP_REGISTERS    Registers = { 0x1122334455667788, Last % (kMaxCount + 1), Last * 0x10001ULL, Middle, Middle,
                                        0x40001000, (Last & 1) != 0 ? UINT64 (BIT10) : 0 };

  //
  // With 32-bit addressing the buffer must be reachable through ESI and EDI.
  //
  if (Instruction.AddressSize32) {
    return 0;
  }

  Kov::Host::EMULATION_RESULT  Result = Kov::Host::EmulatePrivilegedInstruction (Instruction, Registers, Hardware);
  if (Result == Kov::Host::EMULATION_RESULT::Done && Registers.Rip != 0x40001000 + Instruction.Length) {
    __builtin_trap ();
  }

  return 0;
}
