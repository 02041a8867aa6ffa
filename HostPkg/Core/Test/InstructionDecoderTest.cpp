/** @file
  The decoding table of privileged instructions: every emulated encoding
  with its prefixes, and the encodings that must not be taken for one.
**/

#include "InstructionDecoder.h"

#include <gtest/gtest.h>

#include <vector>

namespace Kov::Host::Test {

namespace {

using OP = PRIVILEGED_OPERATION;

struct DECODE_CASE {
  std::vector<UINT8>    Bytes;
  OP                    Operation;
  UINT8                 Length;
  UINT8                 Width;
  bool                  ImmediatePort;
  UINT8                 Port;
  bool                  Repeat;
  bool                  AddressSize32;
};

TEST (InstructionDecoderTest, DecodesEveryEmulatedForm)
{
  const DECODE_CASE  kCases[] = {
    { { 0xE4, 0x80 },             OP::PortIn,        2, 1, true,  0x80, false, false },   // in al, 0x80
    { { 0xE5, 0x71 },             OP::PortIn,        2, 4, true,  0x71, false, false },   // in eax, 0x71
    { { 0x66, 0xE5, 0x71 },       OP::PortIn,        3, 2, true,  0x71, false, false },   // in ax, 0x71
    { { 0xE6, 0xF0 },             OP::PortOut,       2, 1, true,  0xF0, false, false },
    { { 0xE7, 0x00 },             OP::PortOut,       2, 4, true,  0x00, false, false },
    { { 0x66, 0xE7, 0x92 },       OP::PortOut,       3, 2, true,  0x92, false, false },
    { { 0xEC },                   OP::PortIn,        1, 1, false, 0,    false, false },   // in al, dx
    { { 0xED },                   OP::PortIn,        1, 4, false, 0,    false, false },
    { { 0x66, 0xED },             OP::PortIn,        2, 2, false, 0,    false, false },
    { { 0xEE },                   OP::PortOut,       1, 1, false, 0,    false, false },
    { { 0xEF },                   OP::PortOut,       1, 4, false, 0,    false, false },
    { { 0x66, 0xEF },             OP::PortOut,       2, 2, false, 0,    false, false },
    { { 0x6C },                   OP::PortInString,  1, 1, false, 0,    false, false },   // insb
    { { 0xF3, 0x6C },             OP::PortInString,  2, 1, false, 0,    true,  false },   // rep insb
    { { 0xF3, 0x6D },             OP::PortInString,  2, 4, false, 0,    true,  false },   // rep insd
    { { 0x66, 0xF3, 0x6D },       OP::PortInString,  3, 2, false, 0,    true,  false },   // rep insw
    { { 0xF3, 0x66, 0x6D },       OP::PortInString,  3, 2, false, 0,    true,  false },   // prefixes in either order
    { { 0x6E },                   OP::PortOutString, 1, 1, false, 0,    false, false },
    { { 0xF3, 0x6E },             OP::PortOutString, 2, 1, false, 0,    true,  false },   // rep outsb
    { { 0x67, 0xF3, 0x6E },       OP::PortOutString, 3, 1, false, 0,    true,  true  },   // rep outsb with ecx, esi
    { { 0x66, 0x6F },             OP::PortOutString, 2, 2, false, 0,    false, false },
    { { 0xF3, 0x6F },             OP::PortOutString, 2, 4, false, 0,    true,  false },
    { { 0x0F, 0x30 },             OP::WriteMsr,      2, 0, false, 0,    false, false },
    { { 0x0F, 0x32 },             OP::ReadMsr,       2, 0, false, 0,    false, false },
    { { 0xFA },                   OP::DisableInterrupts, 1, 0, false, 0, false, false },
    { { 0xFB },                   OP::EnableInterrupts,  1, 0, false, 0, false, false },
    { { 0xF4 },                   OP::Halt,          1, 0, false, 0,    false, false },
    { { 0xCC },                   OP::Breakpoint,    1, 0, false, 0,    false, false },
    { { 0xEE, 0xEC, 0xCC },       OP::PortOut,       1, 1, false, 0,    false, false },   // only the first instruction
  };

  for (const DECODE_CASE &Case : kCases) {
    DECODED_INSTRUCTION  Decoded = {};
    SCOPED_TRACE (::testing::PrintToString (Case.Bytes));

    ASSERT_TRUE (DecodePrivilegedInstruction (Case.Bytes.data (), Case.Bytes.size (), Decoded));
    EXPECT_EQ (Decoded.Operation, Case.Operation);
    EXPECT_EQ (Decoded.Length, Case.Length);
    EXPECT_EQ (Decoded.Width, Case.Width);
    EXPECT_EQ (Decoded.ImmediatePort, Case.ImmediatePort);
    EXPECT_EQ (Decoded.Port, Case.Port);
    EXPECT_EQ (Decoded.Repeat, Case.Repeat);
    EXPECT_EQ (Decoded.AddressSize32, Case.AddressSize32);
  }
}

TEST (InstructionDecoderTest, RefusesWhatItDoesNotEmulate)
{
  const std::vector<UINT8>  kCases[] = {
    {},
    { 0x90 },                     // nop
    { 0xF3, 0x90 },               // pause
    { 0x0F, 0x31 },               // rdtsc (not privileged)
    { 0x0F, 0xA2 },               // cpuid
    { 0x0F },                     // cut short
    { 0xE4 },                     // immediate port missing
    { 0x66 },                     // a prefix alone
    { 0x66, 0xEC },               // operand size on a byte-wide form
    { 0x66, 0x6C },
    { 0xF3, 0xEC },               // rep on a single transfer
    { 0x67, 0xEE },               // address size where no address is used
    { 0xF3, 0x0F, 0x32 },
    { 0x66, 0xF4 },
    { 0x66, 0x66, 0xED },         // a prefix twice
    { 0xF3, 0xF3, 0x6E },
    { 0xF2, 0x6E },               // repne
    { 0x48, 0xED },               // a REX prefix
    { 0x2E, 0x6E },               // a segment override
    { 0xCD, 0x03 },               // int 3 in its two-byte form
    { 0x0F, 0x20, 0xC0 },         // mov rax, cr0
    { 0x66, 0xFA },
  };

  for (const std::vector<UINT8> &Bytes : kCases) {
    DECODED_INSTRUCTION  Decoded;
    EXPECT_FALSE (DecodePrivilegedInstruction (Bytes.data (), Bytes.size (), Decoded)) << ::testing::PrintToString (Bytes);
  }
}

TEST (InstructionDecoderTest, ReadsNoFurtherThanAllowed)
{
  //
  // The bytes after the limit would complete the instruction, but must not
  // be looked at.
  //
  const UINT8          kInWithImmediate[] = { 0xE4, 0x80 };
  const UINT8          kReadMsr[]         = { 0x0F, 0x32 };
  const UINT8          kManyPrefixes[]    = { 0x66, 0x67, 0xF3, 0x6F };
  DECODED_INSTRUCTION  Decoded;

  EXPECT_FALSE (DecodePrivilegedInstruction (kInWithImmediate, 1, Decoded));
  EXPECT_FALSE (DecodePrivilegedInstruction (kReadMsr, 1, Decoded));
  EXPECT_FALSE (DecodePrivilegedInstruction (kManyPrefixes, 3, Decoded));
  EXPECT_TRUE (DecodePrivilegedInstruction (kManyPrefixes, 4, Decoded));
  EXPECT_EQ (Decoded.Length, 4);
}

} // namespace

} // namespace Kov::Host::Test
