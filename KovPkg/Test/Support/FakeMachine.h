/** @file
  The machine that host unit tests run on.

  Every test program links KovTestSupport, whose main() installs one
  FakeMachine for the whole run: the debug port is present and its bytes are
  collected, memory encryption is off, and the breakpoint that ends a failed
  assertion throws AssertionTrap, so a test can check which assertion fired
  instead of losing the test program.  Each test starts from that state
  (the machine is reset before every test).
**/

#ifndef KOV_TEST_FAKE_MACHINE_H_
#define KOV_TEST_FAKE_MACHINE_H_

#include <Library/MachineModel.h>

#include <map>
#include <string>

#include <gtest/gtest.h>

namespace Kov::Test {

/// Thrown by the breakpoint, a dead loop and the pause of a spin loop of the
/// fake machine.
struct AssertionTrap {
  std::string    Report;     // the assertion line written to the debug port
};

class FakeMachine {
public:
  FakeMachine ();
  ~FakeMachine ();
  FakeMachine (const FakeMachine &)            = delete;
  FakeMachine &operator= (const FakeMachine &) = delete;

  /// Back to the default machine; forgets cached probes of the libraries.
  void
  Reset ();

  /// Whether a read of port 0x402 answers 0xE9.
  void
  SetDebugPortPresent (
    bool  Present
    );

  /// Memory encryption active without encrypted register state (the case
  /// in which string I/O must be unrolled), or no encryption at all.
  void
  SetMemoryEncryption (
    bool  Active
    );

  /// Everything written to the debug port since the last reset.
  const std::string &
  DebugLog () const
  {
    return mDebugLog;
  }

  void
  ClearDebugLog ()
  {
    mDebugLog.clear ();
  }

  // Counters of port traffic since the last reset.
  unsigned    DebugPortReads      = 0;
  unsigned    SinglePortWrites    = 0;
  unsigned    StringPortWrites    = 0;

  /// MSR values a test can set; unknown MSRs read as 0.
  std::map<UINT32, UINT64>    Msrs;

private:
  static UINT32
  PortRead (
    VOID    *Context,
    UINT16  Port,
    UINTN   Width
    );

  static VOID
  PortWrite (
    VOID    *Context,
    UINT16  Port,
    UINTN   Width,
    UINT32  Value
    );

  static VOID
  PortWriteString (
    VOID        *Context,
    UINT16      Port,
    UINTN       Width,
    UINTN       Count,
    CONST VOID  *Buffer
    );

  static VOID
  Cpuid (
    VOID                     *Context,
    UINT32                   Leaf,
    UINT32                   SubLeaf,
    MACHINE_CPUID_REGISTERS  *Registers
    );

  static UINT64
  ReadMsr (
    VOID    *Context,
    UINT32  Index
    );

  static VOID
  WriteMsr (
    VOID    *Context,
    UINT32  Index,
    UINT64  Value
    );

  [[noreturn]] static VOID
  Trap (
    VOID  *Context
    );

  MACHINE_MODEL          mModel;
  const MACHINE_MODEL    *mPrevious;
  std::string            mDebugLog;
  bool                   mDebugPortPresent;
  bool                   mEncryption;
};

/// The machine of this test program.
FakeMachine &
Machine ();

/// The expression text of the last assertion reported on the debug port
/// ("" when none): the part after "ASSERT file(line): ".
std::string
LastAssertionText ();

} // namespace Kov::Test

//
// Runs Statement and expects it to fail an assertion whose expression text
// is ExpressionText exactly.
//
#define EXPECT_ASSERTION(Statement, ExpressionText)                          \
  do {                                                                       \
    bool  KovAsserted = false;                                               \
    try {                                                                    \
      Statement;                                                             \
    } catch (const ::Kov::Test::AssertionTrap &) {                           \
      KovAsserted = true;                                                    \
    }                                                                        \
    EXPECT_TRUE (KovAsserted) << "no assertion from: " #Statement;          \
    if (KovAsserted) {                                                       \
      EXPECT_EQ (::Kov::Test::LastAssertionText (), (ExpressionText));       \
    }                                                                        \
  } while (0)

#endif // KOV_TEST_FAKE_MACHINE_H_
