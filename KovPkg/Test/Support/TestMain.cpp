/** @file
  main() of every host unit-test program: one fake machine for the run,
  reset before each test.
**/

#include "FakeMachine.h"

namespace Kov::Test {

namespace {

FakeMachine  *mMachine;

class ResetMachineListener : public ::testing::EmptyTestEventListener {
  void
  OnTestStart (
    const ::testing::TestInfo &
    ) override
  {
    mMachine->Reset ();
  }
};

} // namespace

FakeMachine &
Machine ()
{
  return *mMachine;
}

} // namespace Kov::Test

int
main (
  int   argc,
  char  **argv
  )
{
  ::testing::InitGoogleTest (&argc, argv);
  Kov::Test::FakeMachine  Machine;

  Kov::Test::mMachine = &Machine;
  ::testing::UnitTest::GetInstance ()->listeners ().Append (new Kov::Test::ResetMachineListener);
  return RUN_ALL_TESTS ();
}
