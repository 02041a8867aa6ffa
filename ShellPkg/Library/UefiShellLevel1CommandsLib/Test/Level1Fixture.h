/** @file
  The script command set registered on the commands' test fixture.
**/

#ifndef SHELL_LEVEL1_TEST_FIXTURE_H_
#define SHELL_LEVEL1_TEST_FIXTURE_H_

#include <Library/ShellLevel1CommandsLib.h>

#include "CommandsTestFixture.h"

namespace Kov::Test {

class Level1Test : public ShellCommandTest {
protected:
  Level1Test () : ShellCommandTest (ShellLevel1CommandsRegister, ShellLevel1CommandsUnregister) {}
};

} // namespace Kov::Test

#endif // SHELL_LEVEL1_TEST_FIXTURE_H_
