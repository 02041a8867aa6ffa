/** @file
  The emulation of privileged instructions.
**/

#include "InstructionEmulator.h"

#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace Kov::Host {

namespace {

constexpr UINT64  kDirectionFlag = BIT10;

//
// String transfers move at most this many bytes per step, so that a huge
// count needs no huge buffer and stops where the memory ends.
//
constexpr UINTN  kTransferStep = 4096;

enum class COPY_DIRECTION {
  FromImage,
  ToImage
};

/// process_vm_readv and process_vm_writev on the process itself report an
/// inaccessible address as EFAULT instead of faulting, which inside the
/// trap handler would end the process without a report.
bool
CopyImageMemory (
  UINT64          Address,
  VOID            *Buffer,
  UINTN           Length,
  COPY_DIRECTION  Direction
  )
{
  struct iovec  Local  = { Buffer, Length };
  struct iovec  Remote = { reinterpret_cast<VOID *> (static_cast<UINTN> (Address)), Length };
  ssize_t       Copied = (Direction == COPY_DIRECTION::FromImage) ? process_vm_readv (getpid (), &Local, 1, &Remote, 1, 0)
                                                                 : process_vm_writev (getpid (), &Local, 1, &Remote, 1, 0);

  if (Copied < 0 && (errno == ENOSYS || errno == EPERM)) {
    //
    // Without the system calls (a restrictive sandbox) the copy is direct:
    // a bad address then crashes as it would on hardware.
    //
    if (Direction == COPY_DIRECTION::FromImage) {
      std::memcpy (Buffer, Remote.iov_base, Length);
    } else {
      std::memcpy (Remote.iov_base, Buffer, Length);
    }

    return true;
  }

  return Copied >= 0 && static_cast<UINTN> (Copied) == Length;
}

UINT64
MergeIntoAccumulator (
  UINT64  Rax,
  UINT32  Value,
  UINTN   Width
  )
{
  //
  // A 32-bit result zero-extends into RAX; 8- and 16-bit results leave
  // the rest of the register alone, as on the processor.
  //
  if (Width == 4) {
    return Value;
  }

  UINT64  Mask = PortWidthMask (Width);
  return (Rax & ~Mask) | (Value & Mask);
}

UINT16
PortOf (
  const DECODED_INSTRUCTION  &Instruction,
  const TRAP_REGISTERS       &Registers
  )
{
  return Instruction.ImmediatePort ? Instruction.Port : static_cast<UINT16> (Registers.Rdx);
}

/// ins and outs, with or without rep.  Elements move one step of memory at
/// a time; in the descending direction (DF set) the step's elements lie
/// below the pointer, and are taken from the top.
EMULATION_RESULT
EmulateStringTransfer (
  const DECODED_INSTRUCTION  &Instruction,
  TRAP_REGISTERS             &Registers,
  const PortDeviceTable      &Ports
  )
{
  bool    In          = Instruction.Operation == PRIVILEGED_OPERATION::PortInString;
  UINT64  &Pointer    = In ? Registers.Rdi : Registers.Rsi;
  UINT64  AddressMask = Instruction.AddressSize32 ? MAX_UINT32 : MAX_UINT64;
  UINT64  Remaining   = Instruction.Repeat ? (Registers.Rcx & AddressMask) : 1;
  bool    Descending  = (Registers.Rflags & kDirectionFlag) != 0;
  UINTN   Width       = Instruction.Width;
  UINT16  Port        = static_cast<UINT16> (Registers.Rdx);
  UINT8   Buffer[kTransferStep];

  //
  // 32-bit address registers are written back zero-extended.
  //
  Pointer &= AddressMask;
  if (Instruction.Repeat) {
    Registers.Rcx &= AddressMask;
  }

  while (Remaining != 0) {
    UINT64  Count  = std::min<UINT64> (Remaining, kTransferStep / Width);
    UINT64  Length = Count * Width;
    UINT64  Start  = Descending ? Pointer - (Length - Width) : Pointer;

    if (In) {
      for (UINT64 Index = 0; Index < Count; Index++) {
        UINT32  Value  = Ports.Read (Port, Width);
        UINT64  Offset = Descending ? Length - Width - Index * Width : Index * Width;
        std::memcpy (Buffer + Offset, &Value, Width);
      }

      if (!WriteImageMemory (Start & AddressMask, Buffer, Length)) {
        return EMULATION_RESULT::BadMemory;
      }
    } else {
      if (!ReadImageMemory (Start & AddressMask, Buffer, Length)) {
        return EMULATION_RESULT::BadMemory;
      }

      for (UINT64 Index = 0; Index < Count; Index++) {
        UINT32  Value  = 0;
        UINT64  Offset = Descending ? Length - Width - Index * Width : Index * Width;
        std::memcpy (&Value, Buffer + Offset, Width);
        Ports.Write (Port, Width, Value);
      }
    }

    Pointer    = (Descending ? Pointer - Length : Pointer + Length) & AddressMask;
    Remaining -= Count;
    if (Instruction.Repeat) {
      Registers.Rcx = Remaining;
    }
  }

  Registers.Rip += Instruction.Length;
  return EMULATION_RESULT::Done;
}

} // namespace

bool
ReadImageMemory (
  UINT64  Address,
  VOID    *Buffer,
  UINTN   Length
  )
{
  return CopyImageMemory (Address, Buffer, Length, COPY_DIRECTION::FromImage);
}

bool
WriteImageMemory (
  UINT64      Address,
  const VOID  *Buffer,
  UINTN       Length
  )
{
  return CopyImageMemory (Address, const_cast<VOID *> (Buffer), Length, COPY_DIRECTION::ToImage);
}

EMULATION_RESULT
EmulatePrivilegedInstruction (
  const DECODED_INSTRUCTION  &Instruction,
  TRAP_REGISTERS             &Registers,
  EmulatedHardware           &Hardware
  )
{
  switch (Instruction.Operation) {
    case PRIVILEGED_OPERATION::PortIn:
      Registers.Rax = MergeIntoAccumulator (Registers.Rax, Hardware.Ports ().Read (PortOf (Instruction, Registers),
                                                                                  Instruction.Width),
                                            Instruction.Width);
      break;

    case PRIVILEGED_OPERATION::PortOut:
      Hardware.Ports ().Write (PortOf (Instruction, Registers), Instruction.Width, static_cast<UINT32> (Registers.Rax));
      break;

    case PRIVILEGED_OPERATION::PortInString:
    case PRIVILEGED_OPERATION::PortOutString:
      return EmulateStringTransfer (Instruction, Registers, Hardware.Ports ());

    case PRIVILEGED_OPERATION::ReadMsr: {
      UINT64  Value = Hardware.Msrs ().Read (static_cast<UINT32> (Registers.Rcx));
      Registers.Rax = Value & MAX_UINT32;
      Registers.Rdx = Value >> 32;
      break;
    }

    case PRIVILEGED_OPERATION::WriteMsr:
      Hardware.Msrs ().Write (static_cast<UINT32> (Registers.Rcx), (Registers.Rdx << 32) | (Registers.Rax & MAX_UINT32));
      break;

    //
    // Nothing interrupts an image on the test platform, so the interrupt
    // flag guards nothing and cli and sti have nothing to do.  (pushf, which
    // user mode executes unhindered, always shows interrupts enabled; an
    // image that saves and restores the flag around a cli gets an sti back.)
    //
    case PRIVILEGED_OPERATION::DisableInterrupts:
    case PRIVILEGED_OPERATION::EnableInterrupts:
      break;

    case PRIVILEGED_OPERATION::Halt:
      return EMULATION_RESULT::Halt;

    case PRIVILEGED_OPERATION::Breakpoint:
      return EMULATION_RESULT::Breakpoint;
  }

  Registers.Rip += Instruction.Length;
  return EMULATION_RESULT::Done;
}

} // namespace Kov::Host
