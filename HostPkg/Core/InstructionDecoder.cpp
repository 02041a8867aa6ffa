/** @file
  The table-driven decoder of privileged instructions.
**/

#include "InstructionDecoder.h"

namespace Kov::Host {

namespace {

// Recognises a small set of x86 instructions by table lookup. The decoder first gathers the
// leading prefix bytes into a bit set, then compares the bytes that follow with the opcode table.
// The matching row decides which prefixes are acceptable, how wide the port access is and whether
// a port number follows. The result is filled in only on success, so a caller must not use it
// after false.
enum PREFIX_FLAG : UINT8 {
  PrefixOperandSize = BIT0,
  PrefixAddressSize = BIT1,
  PrefixRepeat      = BIT2
};

struct PREFIX_ENTRY {
  UINT8    Byte;
  UINT8    Flag;
};

constexpr PREFIX_ENTRY  kPrefixes[] = {
  { 0x66, PrefixOperandSize },
  { 0x67, PrefixAddressSize },
  { 0xF3, PrefixRepeat      },
};

/// How the width of the port access is chosen.
enum class WIDTH_RULE : UINT8 {
  None,           // not port I/O
  Byte,           // always one byte
  OperandSize     // four bytes, two with the operand-size prefix
};

struct OPCODE_ENTRY {
  // Zero also tells the decoder that the opcode is a single byte, so it selects both the length
  // and the comparison.
  UINT8                   Escape;       // 0x0F for two-byte opcodes, else 0
  UINT8                   Opcode;
  PRIVILEGED_OPERATION    Operation;
  WIDTH_RULE              Width;
  bool                    Immediate;    // an 8-bit port number follows
  // A prefix seen but not listed here makes the whole instruction undecodable, so a new row must
  // name each one it accepts.
  UINT8                   Prefixes;     // the prefixes that apply
};

constexpr UINT8  kStringPrefixes = PrefixOperandSize | PrefixAddressSize | PrefixRepeat;

constexpr OPCODE_ENTRY  kOpcodes[] = {
  { 0,    0xE4, PRIVILEGED_OPERATION::PortIn,        WIDTH_RULE::Byte,        true,  0                 },
  { 0,    0xE5, PRIVILEGED_OPERATION::PortIn,        WIDTH_RULE::OperandSize, true,  PrefixOperandSize },
  { 0,    0xE6, PRIVILEGED_OPERATION::PortOut,       WIDTH_RULE::Byte,        true,  0                 },
  { 0,    0xE7, PRIVILEGED_OPERATION::PortOut,       WIDTH_RULE::OperandSize, true,  PrefixOperandSize },
  { 0,    0xEC, PRIVILEGED_OPERATION::PortIn,        WIDTH_RULE::Byte,        false, 0                 },
  { 0,    0xED, PRIVILEGED_OPERATION::PortIn,        WIDTH_RULE::OperandSize, false, PrefixOperandSize },
  { 0,    0xEE, PRIVILEGED_OPERATION::PortOut,       WIDTH_RULE::Byte,        false, 0                 },
  { 0,    0xEF, PRIVILEGED_OPERATION::PortOut,       WIDTH_RULE::OperandSize, false, PrefixOperandSize },
  { 0,    0x6C, PRIVILEGED_OPERATION::PortInString,  WIDTH_RULE::Byte,        false, PrefixAddressSize | PrefixRepeat },
  { 0,    0x6D, PRIVILEGED_OPERATION::PortInString,  WIDTH_RULE::OperandSize, false, kStringPrefixes   },
  { 0,    0x6E, PRIVILEGED_OPERATION::PortOutString, WIDTH_RULE::Byte,        false, PrefixAddressSize | PrefixRepeat },
  { 0,    0x6F, PRIVILEGED_OPERATION::PortOutString, WIDTH_RULE::OperandSize, false, kStringPrefixes   },
  { 0x0F, 0x30, PRIVILEGED_OPERATION::WriteMsr,      WIDTH_RULE::None,        false, 0                 },
  { 0x0F, 0x32, PRIVILEGED_OPERATION::ReadMsr,       WIDTH_RULE::None,        false, 0                 },
  { 0,    0xFA, PRIVILEGED_OPERATION::DisableInterrupts, WIDTH_RULE::None,    false, 0                 },
  { 0,    0xFB, PRIVILEGED_OPERATION::EnableInterrupts,  WIDTH_RULE::None,    false, 0                 },
  { 0,    0xF4, PRIVILEGED_OPERATION::Halt,          WIDTH_RULE::None,        false, 0                 },
  { 0,    0xCC, PRIVILEGED_OPERATION::Breakpoint,    WIDTH_RULE::None,        false, 0                 },
};

// Null means that Byte is no prefix, which ends the prefix run and marks where the opcode starts.
const PREFIX_ENTRY *
FindPrefix (
  UINT8  Byte
  )
{
  for (const PREFIX_ENTRY &Entry : kPrefixes) {
    if (Entry.Byte == Byte) {
      return &Entry;
    }
  }

  return nullptr;
}

} // namespace

bool
DecodePrivilegedInstruction (
  const UINT8          *Bytes,
  UINTN                Available,
  DECODED_INSTRUCTION  &Instruction
  )
{
  UINTN  Limit    = (Available < kMaxInstructionLength) ? Available : kMaxInstructionLength;
  UINTN  Position = 0;
  UINT8  Prefixes = 0;

  //
  // Each prefix at most once: a repeated one is legal x86 but nothing our
  // toolchain emits, and refusing it keeps the decoding exact.
  //
  for ( ; Position < Limit; Position++) {
    const PREFIX_ENTRY  *Prefix = FindPrefix (Bytes[Position]);
    if (Prefix == nullptr) {
      break;
    }

    if ((Prefixes & Prefix->Flag) != 0) {
      return false;
    }

    Prefixes |= Prefix->Flag;
  }

  for (const OPCODE_ENTRY &Entry : kOpcodes) {
    UINTN  OpcodeLength = (Entry.Escape != 0) ? 2 : 1;
    // For 66 E5 10, Position is 1 after the prefix, so Length is 1 + 1 + 1 = 3, Width becomes 2
    // and Port 0x10.
    UINTN  Length       = Position + OpcodeLength + (Entry.Immediate ? 1 : 0);

    // This must come before the comparison, which would otherwise read past Limit, for instance
    // when the input is empty or holds nothing but prefixes. The search goes on because a shorter
    // row may still fit.
    if (Length > Limit) {
      continue;
    }

    bool  Matches = (Entry.Escape != 0) ? (Bytes[Position] == Entry.Escape && Bytes[Position + 1] == Entry.Opcode)
                                        : (Bytes[Position] == Entry.Opcode);
    if (!Matches) {
      continue;
    }

    // No later row can match, since each opcode is listed once. F3 EC ends here: the row for EC
    // accepts no prefix, while F3 6C passes.
    if ((Prefixes & ~Entry.Prefixes) != 0) {
      return false;
    }

    UINT8  Width = 0;
    if (Entry.Width == WIDTH_RULE::Byte) {
      Width = 1;
    } else if (Entry.Width == WIDTH_RULE::OperandSize) {
      // Without the prefix, ED reads four bytes; 66 ED reads two.
      Width = ((Prefixes & PrefixOperandSize) != 0) ? 2 : 4;
    }

    Instruction = {
      Entry.Operation,
      static_cast<UINT8> (Length),
      Width,
      Entry.Immediate,
      static_cast<UINT8> (Entry.Immediate ? Bytes[Position + OpcodeLength] : 0),
      (Prefixes & PrefixRepeat) != 0,
      (Prefixes & PrefixAddressSize) != 0
    };
    return true;
  }

  return false;
}

} // namespace Kov::Host
