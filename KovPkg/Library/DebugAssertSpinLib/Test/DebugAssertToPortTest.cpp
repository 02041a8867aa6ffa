/** @file
  The spinning assertion: the report on the debug port, then the spin.
**/

#include <Library/DebugLib.h>

#include <FakeMachine.h>

namespace {

using Kov::Test::AssertionTrap;
using Kov::Test::Machine;

// Runs DebugAssertToPort on the fake machine, with and without a debug port. The spin has no end
// of its own, so each test regains control through an AssertionTrap thrown out of the call and
// then inspects the port traffic.
TEST (DebugAssertToPortTest, ReportsTheAssertionThenSpins) {
  bool  Spun = false;

  try {
    DebugAssertToPort ("KovPkg/Library/Example/Example.cpp", 0xFFFFFFFF, "Pointer != ((void *) 0)");
  } catch (const AssertionTrap &) {
    Spun = true;
  }

  EXPECT_TRUE (Spun);
  // The largest 32-bit line number must print as unsigned, not as -1.
  EXPECT_EQ (Machine ().DebugLog (), "ASSERT KovPkg/Library/Example/Example.cpp(4294967295): Pointer != ((void *) 0)\r\n");
  EXPECT_EQ (Machine ().DebugPortReads, 1u);
}

TEST (DebugAssertToPortTest, SpinsWithoutADebugPort) {
  bool  Spun = false;

  Machine ().SetDebugPortPresent (false);
  try {
    DebugAssertToPort ("File.cpp", 7, "FALSE");
  } catch (const AssertionTrap &) {
    Spun = true;
  }

  EXPECT_TRUE (Spun);
  EXPECT_EQ (Machine ().DebugLog (), "");
  // Summing both counters proves that no write of either kind was tried.
  EXPECT_EQ (Machine ().StringPortWrites + Machine ().SinglePortWrites, 0u);
}

} // namespace
