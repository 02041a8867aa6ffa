/** @file
  Emulating decoded instructions on saved registers: accumulator merging,
  MSR halves, string transfers in both directions, address size, and
  memory that cannot be reached.
**/

#include "InstructionEmulator.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cstring>
#include <vector>

namespace Kov::Host::Test {

namespace {

// Runs short machine-code sequences through the decoder and the emulator, then checks the saved
// registers, the device accesses and the log. The fixture puts a recording device on its own
// emulated hardware, and Run decodes the bytes and applies them to the registers a test passes in.
// The register initialisers are positional: Rax, Rcx, Rdx, Rsi, Rdi, Rip, then the flags.
// Registers and recorded accesses carry over from one Run to the next inside a test, so Rip and
// Writes keep growing until a test sets them again.
constexpr UINT16  kTestPort    = 0x80;
constexpr UINT64  kStartRip    = 0x40001000;
// The direction flag in RFLAGS; when it is set, string instructions step downwards through memory.
constexpr UINT64  kDirection   = BIT10;

/// A device at kTestPort that answers a counting sequence and keeps what
/// is written to it.
class EmulatorTest : public ::testing::Test {
protected:
  // Registers the device on ports 0x80 to 0x83. The handlers capture the fixture, so a test can
  // set NextValue before a Run and read Reads and Writes after it.
  void
  SetUp () override
  {
    Hardware.Ports ().Register ({
      "test",
      kTestPort,
      kTestPort + 3,
      [this] (UINT16 Port, UINTN Width) -> UINT32 { Reads.push_back ({ Port, Width }); return NextValue++; },
      [this] (UINT16 Port, UINTN Width, UINT32 Value) { Writes.push_back ({ Port, Width, Value }); }
    });
  }

  // The bytes live only in a local vector. The emulator works from the decoded instruction, so Rip
  // can be a made-up address that is only compared. The decoder check is an EXPECT because ASSERT
  // cannot be used in a function that returns a value.
  EMULATION_RESULT
  Run (
    std::initializer_list<UINT8>  Bytes,
    TRAP_REGISTERS                &Registers
    )
  {
    std::vector<UINT8>   Code (Bytes);
    DECODED_INSTRUCTION  Instruction;

    EXPECT_TRUE (DecodePrivilegedInstruction (Code.data (), Code.size (), Instruction));
    return EmulatePrivilegedInstruction (Instruction, Registers, Hardware);
  }

  // Value defaults to 0 so that a read can be recorded with port and width alone. The defaulted
  // comparison lets whole vectors be compared in order.
  struct ACCESS {
    UINT16    Port;
    UINTN     Width;
    UINT32    Value = 0;

    bool
    operator== (
      const ACCESS  &
      ) const = default;
  };

  EmulatedHardware       Hardware;
  // Four different bytes, so a result shows which of them were merged: 0x44 for one byte, 0x3344
  // for two.
  UINT32                 NextValue = 0x11223344;
  std::vector<ACCESS>    Reads;
  std::vector<ACCESS>    Writes;
};

TEST_F (EmulatorTest, InMergesIntoTheAccumulatorByWidth)
{
  struct {
    std::initializer_list<UINT8>    Bytes;
    UINT64                          Rdx;
    UINT64                          Rax;
    UINT8                           Length;
  } const  kCases[] = {
    { { 0xE4, kTestPort },       0,         0xFFFFFFFFFFFF0044, 2 },   // al only
    { { 0x66, 0xE5, kTestPort }, 0,         0xFFFFFFFFFFFF3344, 3 },   // ax only
    { { 0xE5, kTestPort },       0,         0x0000000011223344, 2 },   // eax, zero-extended
    { { 0xEC },                  kTestPort, 0xFFFFFFFFFFFF0044, 1 },
    { { 0x66, 0xED },            kTestPort, 0xFFFFFFFFFFFF3344, 2 },
    { { 0xED },                  0xABCD0000 | kTestPort, 0x0000000011223344, 1 },   // the port is DX alone
  };

  for (const auto &Case : kCases) {
    // The upper 48 bits start as ones and the low 16 as zeros, so both kept and overwritten bits
    // show. Only the four-byte form clears the upper half.
    TRAP_REGISTERS  Registers = { 0xFFFFFFFFFFFF0000, 0, Case.Rdx, 0, 0, kStartRip, 0 };
    // Each read advances the value, so it is set back for every row.
    NextValue = 0x11223344;

    EXPECT_EQ (Run (Case.Bytes, Registers), EMULATION_RESULT::Done);
    EXPECT_EQ (Registers.Rax, Case.Rax);
    EXPECT_EQ (Registers.Rip, kStartRip + Case.Length);
    EXPECT_EQ (Registers.Rdx, Case.Rdx);
  }
}

TEST_F (EmulatorTest, OutSendsTheLowBytesAndUnknownPortsFloat)
{
  // The three writes below send 0x0D, 0xF00D and 0xCAFEF00D from this one RAX, to ports 0x80, 0x82
  // and 0x81.
  TRAP_REGISTERS  Registers = { 0xDEADBEEFCAFEF00D, 0, kTestPort + 2, 0, 0, kStartRip, 0 };

  EXPECT_EQ (Run ({ 0xE6, kTestPort }, Registers), EMULATION_RESULT::Done);
  EXPECT_EQ (Run ({ 0x66, 0xEF }, Registers), EMULATION_RESULT::Done);
  EXPECT_EQ (Run ({ 0xE7, kTestPort + 1 }, Registers), EMULATION_RESULT::Done);
  std::vector<ACCESS>  Expected = {
    { kTestPort, 1, 0x0D }, { kTestPort + 2, 2, 0xF00D }, { kTestPort + 1, 4, 0xCAFEF00D }
  };
  EXPECT_EQ (Writes, Expected);

  //
  // Nothing answers port 0x70: all ones of the access width, and writes go
  // nowhere.
  //
  Registers = { 0x1234567812345678, 0, 0x70, 0, 0, kStartRip, 0 };
  EXPECT_EQ (Run ({ 0xEC }, Registers), EMULATION_RESULT::Done);
  EXPECT_EQ (Registers.Rax, 0x12345678123456FFU);
  EXPECT_EQ (Run ({ 0xED }, Registers), EMULATION_RESULT::Done);
  EXPECT_EQ (Registers.Rax, 0xFFFFFFFFU);
  EXPECT_EQ (Run ({ 0xEE }, Registers), EMULATION_RESULT::Done);
  // Still the three writes from before, as the one to port 0x70 reached no device.
  EXPECT_EQ (Writes.size (), 3U);
}

TEST_F (EmulatorTest, MsrsTravelInEdxAndEax)
{
  // The upper halves are all ones to show that they are ignored: EDX 0x01234567 and EAX 0x89ABCDEF
  // join into one 64-bit value.
  TRAP_REGISTERS  Registers = { 0xFFFFFFFF89ABCDEF, 0xFFFFFFFF0000001B, 0xFFFFFFFF01234567, 0, 0, kStartRip, 0 };

  EXPECT_EQ (Run ({ 0x0F, 0x30 }, Registers), EMULATION_RESULT::Done);      // only ECX, EDX and EAX count
  EXPECT_EQ (Hardware.Msrs ().Stored (0x1B), 0x0123456789ABCDEFULL);

  // RAX and RDX start as all ones, so the checks also prove that the read clears their upper
  // halves.
  Registers = { 0xFFFFFFFFFFFFFFFF, 0x1B, 0xFFFFFFFFFFFFFFFF, 0, 0, kStartRip, 0 };
  EXPECT_EQ (Run ({ 0x0F, 0x32 }, Registers), EMULATION_RESULT::Done);
  EXPECT_EQ (Registers.Rax, 0x89ABCDEFU);
  EXPECT_EQ (Registers.Rdx, 0x01234567U);
  EXPECT_EQ (Registers.Rip, kStartRip + 2);

  Registers.Rcx = 0xC0000080;
  EXPECT_EQ (Run ({ 0x0F, 0x32 }, Registers), EMULATION_RESULT::Done);      // never written: zero
  EXPECT_EQ (Registers.Rax | Registers.Rdx, 0U);

  UINT64  Hooked = 0;
  // The hook takes the place of the stored value: the write arrives as 9 in the high half and 7 in
  // the low, nothing is stored, and the read returns 5 in both halves.
  Hardware.Msrs ().SetHook (0x3A, { [] (UINT32) -> UINT64 { return 0x500000005ULL; },
                                    [&Hooked] (UINT32, UINT64 Value) { Hooked = Value; } });
  Registers = { 7, 0x3A, 9, 0, 0, kStartRip, 0 };
  EXPECT_EQ (Run ({ 0x0F, 0x30 }, Registers), EMULATION_RESULT::Done);
  EXPECT_EQ (Hooked, 0x900000007ULL);
  EXPECT_FALSE (Hardware.Msrs ().Stored (0x3A).has_value ());
  EXPECT_EQ (Run ({ 0x0F, 0x32 }, Registers), EMULATION_RESULT::Done);
  EXPECT_EQ (Registers.Rax, 5U);
  EXPECT_EQ (Registers.Rdx, 5U);
}

TEST_F (EmulatorTest, RepOutsbWritesTheDebugLog)
{
  const char      kText[]   = "ASSERT x.c(1): y\n";
  // The count leaves out the terminating zero. The newline is sent, which completes the assertion
  // line taken below.
  TRAP_REGISTERS  Registers = { 0, sizeof (kText) - 1, kDebugPort, reinterpret_cast<UINT64> (kText), 0, kStartRip, 0 };

  EXPECT_EQ (Run ({ 0xF3, 0x6E }, Registers), EMULATION_RESULT::Done);
  EXPECT_EQ (Hardware.Log ().Text (), kText);
  EXPECT_EQ (Registers.Rcx, 0U);
  EXPECT_EQ (Registers.Rsi, reinterpret_cast<UINT64> (kText) + sizeof (kText) - 1);
  EXPECT_EQ (Registers.Rip, kStartRip + 2);
  EXPECT_EQ (Hardware.Log ().TakeAssertionLine (), "ASSERT x.c(1): y");
}

TEST_F (EmulatorTest, StringTransfersFollowTheDirectionFlag)
{
  //
  // rep insw upwards, then downwards: the first element lands at RDI either
  // way, and RDI moves on by the elements done.
  //
  UINT16          Buffer[6] = {};
  TRAP_REGISTERS  Registers = { 0, 3, kTestPort, 0, reinterpret_cast<UINT64> (&Buffer[0]), kStartRip, 0 };

  NextValue = 1;
  EXPECT_EQ (Run ({ 0x66, 0xF3, 0x6D }, Registers), EMULATION_RESULT::Done);
  EXPECT_EQ (Registers.Rdi, reinterpret_cast<UINT64> (&Buffer[3]));

  Registers = { 0, 3, kTestPort, 0, reinterpret_cast<UINT64> (&Buffer[5]), kStartRip, kDirection };
  EXPECT_EQ (Run ({ 0x66, 0xF3, 0x6D }, Registers), EMULATION_RESULT::Done);
  EXPECT_EQ (Registers.Rdi, reinterpret_cast<UINT64> (&Buffer[2]));

  // The upward run puts 1, 2, 3 in elements 0 to 2. The downward run puts 4 in element 5, 5 in
  // element 4 and 6 in element 3, and leaves RDI at element 2.
  const UINT16  kExpected[6] = { 1, 2, 3, 6, 5, 4 };
  EXPECT_EQ (std::memcmp (Buffer, kExpected, sizeof (Buffer)), 0);
  EXPECT_EQ (Reads.size (), 6U);
  EXPECT_EQ (Reads[0].Width, 2U);

  //
  // outsd downwards sends the elements from the top.
  //
  const UINT32  kSource[3] = { 0xA, 0xB, 0xC };
  // RSI points at the last element itself, not past it, so 0xC goes out first.
  Registers = { 0, 3, kTestPort, reinterpret_cast<UINT64> (&kSource[2]), 0, kStartRip, kDirection };
  EXPECT_EQ (Run ({ 0xF3, 0x6F }, Registers), EMULATION_RESULT::Done);
  std::vector<ACCESS>  Expected = { { kTestPort, 4, 0xC }, { kTestPort, 4, 0xB }, { kTestPort, 4, 0xA } };
  EXPECT_EQ (Writes, Expected);
}

TEST_F (EmulatorTest, CountsAndAddressSizes)
{
  //
  // Without rep one element moves and RCX stays; rep with RCX 0 moves none;
  // the address-size prefix counts in ECX and addresses with ESI, and writes
  // them back zero-extended.
  //
  UINT8           Byte      = 0x5A;
  TRAP_REGISTERS  Registers = { 0, 77, kTestPort, reinterpret_cast<UINT64> (&Byte), 0, kStartRip, 0 };

  EXPECT_EQ (Run ({ 0x6E }, Registers), EMULATION_RESULT::Done);
  EXPECT_EQ (Registers.Rcx, 77U);
  EXPECT_EQ (Registers.Rsi, reinterpret_cast<UINT64> (&Byte) + 1);
  ASSERT_EQ (Writes.size (), 1U);
  EXPECT_EQ (Writes[0].Value, 0x5AU);

  Registers.Rcx = 0;
  EXPECT_EQ (Run ({ 0xF3, 0x6E }, Registers), EMULATION_RESULT::Done);
  EXPECT_EQ (Writes.size (), 1U);
  // Rip was not reset between the two runs: one byte for outsb, then two for the rep form, which
  // moves on even with a count of zero.
  EXPECT_EQ (Registers.Rip, kStartRip + 1 + 2);

  //
  // 32-bit addressing needs memory below 4 GiB.
  //
  VOID  *Low = mmap (reinterpret_cast<VOID *> (0x50000000), EFI_PAGE_SIZE, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
  // Compares with the exact address because a kernel that does not know MAP_FIXED_NOREPLACE may
  // treat the address as a hint and map elsewhere.
  ASSERT_EQ (Low, reinterpret_cast<VOID *> (0x50000000));
  std::memset (Low, 0x77, 4);

  // The set upper halves must be ignored: the count is 2, not 0xFFFFFFFF00000002, and the source
  // is 0x50000000.
  Registers = { 0, 0xFFFFFFFF00000002, kTestPort, 0xABCD000050000000, 0, kStartRip, 0 };
  EXPECT_EQ (Run ({ 0x67, 0xF3, 0x6E }, Registers), EMULATION_RESULT::Done);
  EXPECT_EQ (Registers.Rcx, 0U);
  EXPECT_EQ (Registers.Rsi, 0x50000002U);
  EXPECT_EQ (Writes.size (), 3U);
  munmap (Low, EFI_PAGE_SIZE);
}

TEST_F (EmulatorTest, LongTransfersCrossSteps)
{
  std::vector<UINT8>  Text (10000);
  for (UINTN Index = 0; Index < Text.size (); Index++) {
    // The pattern repeats every 26 bytes, which divides no power of two, so losing or repeating a
    // block of such a size would change the text.
    Text[Index] = static_cast<UINT8> ('a' + Index % 26);
  }

  TRAP_REGISTERS  Registers = { 0, Text.size (), kDebugPort, reinterpret_cast<UINT64> (Text.data ()), 0, kStartRip, 0 };
  EXPECT_EQ (Run ({ 0xF3, 0x6E }, Registers), EMULATION_RESULT::Done);
  EXPECT_EQ (Hardware.Log ().Text (), std::string (Text.begin (), Text.end ()));
}

TEST_F (EmulatorTest, UnreachableMemoryStopsTheTransfer)
{
  //
  // Two pages, the second inaccessible: a transfer that runs into it stops
  // there, with RCX and RSI showing how far it got.
  //
  auto  *Pages = static_cast<UINT8 *> (mmap (nullptr, 2 * EFI_PAGE_SIZE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                                             -1, 0));
  ASSERT_NE (Pages, MAP_FAILED);
  ASSERT_EQ (mprotect (Pages + EFI_PAGE_SIZE, EFI_PAGE_SIZE, PROT_NONE), 0);
  std::memset (Pages, 'x', EFI_PAGE_SIZE);

  // Only 100 bytes can be read before the inaccessible page, far fewer than the 5000 asked for.
  UINT64          Start     = reinterpret_cast<UINT64> (Pages + EFI_PAGE_SIZE - 100);
  TRAP_REGISTERS  Registers = { 0, 5000, kDebugPort, Start, 0, kStartRip, 0 };

  EXPECT_EQ (Run ({ 0xF3, 0x6E }, Registers), EMULATION_RESULT::BadMemory);
  EXPECT_EQ (Registers.Rip, kStartRip);
  // Each byte sent takes one from RCX and adds one to RSI, so the sum stays 5000; after 100 bytes
  // RCX would be 4900. The checks also accept an earlier stop, as long as the log holds just the
  // bytes counted.
  EXPECT_EQ (Registers.Rcx + (Registers.Rsi - Start), 5000U);
  EXPECT_LE (Registers.Rsi, reinterpret_cast<UINT64> (Pages + EFI_PAGE_SIZE));
  EXPECT_EQ (Hardware.Log ().Text ().size (), Registers.Rsi - Start);

  // Here the very first element has nowhere to go, so the count must stay at 1.
  Registers = { 0, 1, kTestPort, 0, reinterpret_cast<UINT64> (Pages + EFI_PAGE_SIZE), kStartRip, 0 };
  EXPECT_EQ (Run ({ 0xF3, 0x6C }, Registers), EMULATION_RESULT::BadMemory);
  EXPECT_EQ (Registers.Rcx, 1U);
  munmap (Pages, 2 * EFI_PAGE_SIZE);
}

TEST_F (EmulatorTest, ControlInstructionsChangeNoRegister)
{
  TRAP_REGISTERS  Registers = { 1, 2, 3, 4, 5, kStartRip, 0 };

  EXPECT_EQ (Run ({ 0xF4 }, Registers), EMULATION_RESULT::Halt);
  EXPECT_EQ (Run ({ 0xCC }, Registers), EMULATION_RESULT::Breakpoint);
  // Halt and breakpoint are reported to the caller with Rip still at the instruction.
  EXPECT_EQ (Registers.Rip, kStartRip);

  //
  // cli and sti only move on.
  //
  EXPECT_EQ (Run ({ 0xFA }, Registers), EMULATION_RESULT::Done);
  EXPECT_EQ (Run ({ 0xFB }, Registers), EMULATION_RESULT::Done);
  EXPECT_EQ (Registers.Rip, kStartRip + 2);
  // The five registers began as 1 to 5, which add up to 15.
  EXPECT_EQ (Registers.Rax + Registers.Rcx + Registers.Rdx + Registers.Rsi + Registers.Rdi, 15U);
}

} // namespace

} // namespace Kov::Host::Test
