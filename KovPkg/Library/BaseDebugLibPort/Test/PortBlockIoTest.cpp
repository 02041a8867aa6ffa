/** @file
  Unit tests of the block port I/O routines and of the decision to unroll
  string I/O under memory encryption.
**/

#include <Library/DebugLib.h>
#include <Library/IoLib.h>
#include <Library/MachineModel.h>

#include <FakeMachine.h>

#include <cstring>
#include <string>
#include <vector>

#include "../../BaseIoLibIntrinsic/IoLibInternal.h"

namespace {

// The one index for which the ReadMsr hook below returns SevStatus; it answers 0 for others.
constexpr UINT32  kSevStatusMsr = 0xC0010131;
constexpr UINT16  kTestPort     = 0x510;

//
// A machine of the test's own making, installed in place of the shared fake
// machine for one test: configurable CPUID and MSR answers, port reads that
// return 0x10, 0x11, ... in turn, and counters of every access.
//
class ScopedMachine {
public:
  // These defaults describe a machine on which string I/O must be unrolled. A test changes single
  // fields to move away from that state, and must do so before the first call that makes the
  // decision.
  bool      Hypervisor      = true;
  UINT32    MaxExtendedLeaf = 0x8000001F;
  bool      EncryptionBit   = true;
  UINT64    SevStatus       = 0x1;

  unsigned                CpuidCalls   = 0;
  unsigned                MsrReads     = 0;
  unsigned                SingleReads  = 0;
  unsigned                StringReads  = 0;
  // Width in bytes of each single read, in the order the reads were made.
  std::vector<unsigned>   ReadWidths;

  // Hooks not assigned here stay zero from the value-initialization. The decision is forgotten
  // only after the new model is installed, so that the next block transfer or query decides from
  // this machine's answers and not from those of an earlier one.
  ScopedMachine ()
    : mModel{}
  {
    mModel.Cpuid          = &ScopedMachine::Cpuid;
    mModel.ReadMsr        = &ScopedMachine::ReadMsr;
    mModel.PortRead       = &ScopedMachine::PortRead;
    mModel.PortReadString = &ScopedMachine::PortReadString;
    mModel.Context        = this;
    mPrevious             = MachineModelInstall (&mModel);
    IoLibForgetUnrollingDecision ();
  }

  // Puts back the model that was installed before and drops the decision made from this one, so
  // later tests do not inherit it. Nested instances must end in reverse order of creation, as
  // local variables do.
  ~ScopedMachine ()
  {
    MachineModelInstall (mPrevious);
    IoLibForgetUnrollingDecision ();
  }

  // The installed model and its Context point into this very object. A copy would carry a Context
  // that refers to the original, and its destructor would restore the previous model a second
  // time.
  ScopedMachine (const ScopedMachine &)            = delete;
  ScopedMachine &operator= (const ScopedMachine &) = delete;

private:
  // Context is the this pointer stored by the constructor; the static hooks use it to reach the
  // instance.
  static ScopedMachine *
  Self (
    VOID  *Context
    )
  {
    return static_cast<ScopedMachine *>(Context);
  }

  static VOID
  Cpuid (
    VOID                     *Context,
    UINT32                   Leaf,
    UINT32                   SubLeaf,
    MACHINE_CPUID_REGISTERS  *Registers
    )
  {
    ScopedMachine  *Machine = Self (Context);

    // Every query counts, even for a leaf that gets no answer. Only the register that matters for
    // a leaf is written, and the others are left as the caller set them.
    Machine->CpuidCalls++;
    if (Leaf == 0x00000001) {
      Registers->Ecx = Machine->Hypervisor ? BIT31 : 0;
    } else if (Leaf == 0x80000000) {
      Registers->Eax = Machine->MaxExtendedLeaf;
    } else if ((Leaf == 0x8000001F) && (Machine->MaxExtendedLeaf >= 0x8000001F)) {
      // Answered only if the maximum leaf reaches this far. With 0x8000001E the registers stay
      // untouched, even if EncryptionBit is true.
      Registers->Eax = Machine->EncryptionBit ? BIT1 : 0;
    }
  }

  static UINT64
  ReadMsr (
    VOID    *Context,
    UINT32  Index
    )
  {
    Self (Context)->MsrReads++;
    return (Index == kSevStatusMsr) ? Self (Context)->SevStatus : 0;
  }

  static UINT32
  PortRead (
    VOID    *Context,
    UINT16  Port,
    UINTN   Width
    )
  {
    ScopedMachine  *Machine = Self (Context);

    Machine->ReadWidths.push_back ((unsigned)Width);
    // One counter serves as both tally and data source, so values run on across calls and widths:
    // the first read gives 0x10, the fourth 0x13.
    return 0x10 + Machine->SingleReads++;
  }

  static VOID
  PortReadString (
    VOID    *Context,
    UINT16  Port,
    UINTN   Width,
    UINTN   Count,
    VOID    *Buffer
    )
  {
    Self (Context)->StringReads++;
    // A fill of 0xEE cannot be confused with the values of the first single reads, which start at
    // 0x10.
    std::memset (Buffer, 0xEE, Width * Count);
  }

  MACHINE_MODEL          mModel;
  const MACHINE_MODEL    *mPrevious;
};

// One machine configuration and the decision it should lead to. Name appears in the failure trace.
struct UNROLL_CASE {
  const char    *Name;
  bool          Hypervisor;
  UINT32        MaxExtendedLeaf;
  bool          EncryptionBit;
  UINT64        SevStatus;
  BOOLEAN       Expected;
};

// Each FALSE row breaks the conditions in its own way. Of the status value only bits 1:0 count,
// and they must be exactly 01: 0x5 gives 1 and unrolls, while 0x3 gives 3 and 0x2 gives 2, which
// do not.
TEST (PortBlockIoTest, UnrollsOnlyUnderEncryptionWithoutEncryptedState) {
  const UNROLL_CASE  Cases[] = {
    { "encryption active",                 true,  0x8000001F, true,  0x1, TRUE  },
    { "higher extended leaves",            true,  0x80000021, true,  0x1, TRUE  },
    { "bits above 1:0 do not matter",      true,  0x8000001F, true,  0x5, TRUE  },
    { "encrypted register state as well",  true,  0x8000001F, true,  0x3, FALSE },
    { "encryption not active",             true,  0x8000001F, true,  0x0, FALSE },
    { "register state bit alone",          true,  0x8000001F, true,  0x2, FALSE },
    { "no hypervisor",                     false, 0x8000001F, true,  0x1, FALSE },
    { "no encryption leaf",                true,  0x8000001E, true,  0x1, FALSE },
    { "encryption not supported",          true,  0x8000001F, false, 0x1, FALSE },
  };

  for (const UNROLL_CASE &Case : Cases) {
    SCOPED_TRACE (Case.Name);
    // A new machine per row makes each row decide afresh. The fields can still be set after
    // construction because nothing is queried until StringIoNeedsUnrolling runs.
    ScopedMachine  Machine;

    Machine.Hypervisor      = Case.Hypervisor;
    Machine.MaxExtendedLeaf = Case.MaxExtendedLeaf;
    Machine.EncryptionBit   = Case.EncryptionBit;
    Machine.SevStatus       = Case.SevStatus;
    EXPECT_EQ (StringIoNeedsUnrolling (), Case.Expected);

    //
    // The status MSR exists only where the processor reports encryption;
    // reading it anywhere else faults.
    //
    bool  MsrExists = Case.Hypervisor && (Case.MaxExtendedLeaf >= 0x8000001F) && Case.EncryptionBit;
    EXPECT_EQ (Machine.MsrReads, MsrExists ? 1u : 0u);
  }
}

TEST (PortBlockIoTest, DecisionIsMadeOnce) {
  ScopedMachine  Machine;

  EXPECT_TRUE (StringIoNeedsUnrolling ());
  unsigned  CpuidCalls = Machine.CpuidCalls;

  // The status now says that encryption is off, so a repeated decision would return FALSE. TRUE,
  // together with unchanged CPUID and MSR counts, proves that the stored answer is used, also by
  // PortReadBlock8.
  Machine.SevStatus = 0;
  EXPECT_TRUE (StringIoNeedsUnrolling ());
  UINT8  Buffer[4];
  PortReadBlock8 (kTestPort, sizeof (Buffer), Buffer);
  EXPECT_EQ (Machine.CpuidCalls, CpuidCalls);
  EXPECT_EQ (Machine.MsrReads, 1u);
}

// The machine's defaults call for unrolling, so nine elements mean nine single reads. The values
// continue over the three calls, 0x10 to 0x18, which shows that each element is stored once, in
// order, and at the right stride for its width.
TEST (PortBlockIoTest, UnrolledReadsFillEveryElement) {
  ScopedMachine  Machine;
  UINT8          Bytes[3];
  UINT16         Halves[3];
  UINT32         Words[3];

  PortReadBlock8 (kTestPort, 3, Bytes);
  PortReadBlock16 (kTestPort, 3, Halves);
  PortReadBlock32 (kTestPort, 3, Words);

  EXPECT_EQ (Machine.StringReads, 0u);
  EXPECT_EQ (Machine.ReadWidths, (std::vector<unsigned>{ 1, 1, 1, 2, 2, 2, 4, 4, 4 }));
  EXPECT_EQ (std::vector<UINT8> (Bytes, Bytes + 3), (std::vector<UINT8>{ 0x10, 0x11, 0x12 }));
  EXPECT_EQ (std::vector<UINT16> (Halves, Halves + 3), (std::vector<UINT16>{ 0x13, 0x14, 0x15 }));
  EXPECT_EQ (std::vector<UINT32> (Words, Words + 3), (std::vector<UINT32>{ 0x16, 0x17, 0x18 }));
}

TEST (PortBlockIoTest, ReadsUseOneStringTransferWithoutEncryption) {
  ScopedMachine  Machine;
  UINT16         Halves[5];

  // Must precede the first transfer, since that is when the decision is made and kept.
  Machine.SevStatus = 0;
  PortReadBlock16 (kTestPort, 5, Halves);
  EXPECT_EQ (Machine.StringReads, 1u);
  EXPECT_EQ (Machine.SingleReads, 0u);
  // The last element shows that the transfer covered all 5 * 2 = 10 bytes.
  EXPECT_EQ (Halves[4], 0xEEEE);
}

//
// Writes go to the shared fake machine, whose debug port collects what it
// receives: the whole block from a string transfer, the low byte of each
// element from single writes.
//
struct WRITE_CASE {
  const char    *Name;
  bool          Encryption;
  UINTN         Width;
};

// Sends three elements of each width with and without encryption and compares both the number of
// port accesses and the bytes received.
TEST (PortBlockIoTest, WritesUnrollIntoOneWritePerElementUnderEncryption) {
  const UINT32      Words[3]  = { 0x44332211, 0x88776655, 0xCCBBAA99 };
  const UINT16      Halves[3] = { 0x2211, 0x4433, 0x6655 };
  const UINT8       Bytes[3]  = { 0x11, 0x22, 0x33 };
  const WRITE_CASE  Cases[]   = {
    { "bytes, encrypted",      true,  1 },
    { "halves, encrypted",     true,  2 },
    { "words, encrypted",      true,  4 },
    { "bytes, plain",          false, 1 },
    { "halves, plain",         false, 2 },
    { "words, plain",          false, 4 },
  };

  for (const WRITE_CASE &Case : Cases) {
    SCOPED_TRACE (Case.Name);
    Kov::Test::FakeMachine  &Machine = Kov::Test::Machine ();
    // Reset has to come before SetMemoryEncryption, because it switches encryption off.
    Machine.Reset ();
    Machine.SetMemoryEncryption (Case.Encryption);

    // Points at the same array that the switch below sends, so the expected bytes can be taken
    // from it for each width.
    const void  *Data = (Case.Width == 1) ? (const void *)Bytes : (Case.Width == 2) ? (const void *)Halves : (const void *)Words;
    switch (Case.Width) {
      case 1:
        PortWriteBlock8 (DEBUG_PORT, 3, Bytes);
        break;
      case 2:
        PortWriteBlock16 (DEBUG_PORT, 3, Halves);
        break;
      default:
        PortWriteBlock32 (DEBUG_PORT, 3, Words);
        break;
    }

    if (Case.Encryption) {
      EXPECT_EQ (Machine.SinglePortWrites, 3u);
      EXPECT_EQ (Machine.StringPortWrites, 0u);
      std::string  LowBytes;
      for (size_t Index = 0; Index < 3; Index++) {
        // Both processors are little-endian, so the first byte of an element is its low byte. For
        // the words that gives 0x11, 0x55 and 0x99; for the halves 0x11, 0x33 and 0x55.
        LowBytes.push_back (static_cast<const char *>(Data)[Index * Case.Width]);
      }

      EXPECT_EQ (Machine.DebugLog (), LowBytes);
    } else {
      EXPECT_EQ (Machine.SinglePortWrites, 0u);
      EXPECT_EQ (Machine.StringPortWrites, 1u);
      // A string transfer delivers the complete block: 3, 6 or 12 bytes depending on the width.
      EXPECT_EQ (Machine.DebugLog (), std::string (static_cast<const char *>(Data), 3 * Case.Width));
    }
  }
}

TEST (PortBlockIoTest, LongBlockUnderEncryptionIsOneWritePerByte) {
  Kov::Test::FakeMachine  &Machine = Kov::Test::Machine ();
  std::string             Message (300, '\0');

  for (size_t Index = 0; Index < Message.size (); Index++) {
    // The repeating alphabet makes a lost, doubled or swapped byte visible in the comparison. The
    // last byte, index 299, is 'n', since 299 % 26 is 13.
    Message[Index] = (char)('a' + Index % 26);
  }

  Machine.SetMemoryEncryption (true);
  PortWriteBlock8 (DEBUG_PORT, Message.size (), reinterpret_cast<const UINT8 *>(Message.data ()));
  EXPECT_EQ (Machine.SinglePortWrites, 300u);
  EXPECT_EQ (Machine.StringPortWrites, 0u);
  EXPECT_EQ (Machine.DebugLog (), Message);

  // An empty block must not reach the port, so the count of single writes stays at 300.
  PortWriteBlock8 (DEBUG_PORT, 0, reinterpret_cast<const UINT8 *>(Message.data ()));
  EXPECT_EQ (Machine.SinglePortWrites, 300u);
}

} // namespace
