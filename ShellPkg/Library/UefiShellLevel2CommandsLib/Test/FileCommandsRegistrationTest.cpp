/** @file
  The registration of the files and mappings command set: its commands with
  their manual pages and "lasterror" rule, and the built-in aliases that
  stand for them.
**/

#include <Library/ShellLevel2CommandsLib.h>

#include "CommandsTestFixture.h"

namespace Kov::Test {
namespace {

// Compares what the registration leaves behind with the expected command names and aliases. The
// fixture's constructor hands the register and unregister functions to the base class, so the
// tests just query the result.
class FileCommandsRegistrationTest : public ShellCommandTest {
protected:
  FileCommandsRegistrationTest () : ShellCommandTest (ShellLevel2CommandsRegister, ShellLevel2CommandsUnregister) {}
};

TEST_F (FileCommandsRegistrationTest, RegistersEveryCommandWithItsPage) {
  for (const char16_t *Name : { u"attrib", u"cd", u"cp", u"ls", u"mkdir", u"mv", u"rm", u"vol" }) {
    ExpectRegistered (Name, true);
  }
}

TEST_F (FileCommandsRegistrationTest, RegistersTheAliasesOfItsCommands) {
  const std::map<std::u16string, std::u16string>  Expected = {
    { u"cd..", u"cd .." }, { u"cd\\", u"cd \\" }, { u"copy", u"cp" }, { u"del", u"rm" },
    { u"dir", u"ls" }, { u"md", u"mkdir" }, { u"move", u"mv" }, { u"ren", u"mv" },
  };
  std::map<std::u16string, std::u16string>        Registered;
  const LIST_LINK                                 *Head = BuiltInAliasList ();

  // The list is circular and its head carries no record, so the walk starts behind the head and
  // ends on reaching it again.
  for (const LIST_LINK *Link = Head->ForwardLink; Link != Head; Link = Link->ForwardLink) {
    const SHELL_ALIAS_RECORD  *Alias   = reinterpret_cast<const SHELL_ALIAS_RECORD *>(Link);
    std::u16string            Command  = Alias->CommandString;

    Registered[Alias->Alias] = Command;
    // Cuts the command at the first blank: cd .. gives cd, while cp has no blank and stays whole.
    EXPECT_TRUE (IsKnownCommand (Command.substr (0, Command.find (u' ')).c_str ()))
      << "an alias only for a command of the set that is there";
  }

  for (const auto &[Alias, Command] : Expected) {
    // Indexing adds an empty string for an alias that was not registered, so a missing one shows
    // up as a mismatch.
    EXPECT_EQ (Registered[Alias], Command);
  }

  EXPECT_TRUE (IsBuiltInAlias (u"DIR"));
}

} // namespace
} // namespace Kov::Test
