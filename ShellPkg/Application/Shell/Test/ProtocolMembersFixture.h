/** @file
  The fixture of the shell-protocol member tests: the shell-variable store
  of ShellVarsTest, a collation protocol (names of aliases and the
  "nonesting" value compare without regard to case), and the shell's list
  of handed-out strings, freed after each test as after a command line.

  Header-only on purpose: it reaches the shell's global record, which only
  the programs that test the members link.
**/

#ifndef PROTOCOL_MEMBERS_FIXTURE_H_
#define PROTOCOL_MEMBERS_FIXTURE_H_

#include "ShellVarsFixture.h"

#include <HostUnicodeCollation.h>

#include <Library/BaseLib.h>
#include <Library/ShellCommandLib.h>
#include <Protocol/UnicodeCollation.h>

#include "../Shell.h"
#include "../ShellProtocolMembers.h"

namespace Kov::Test {

class ProtocolMembersTest : public ShellVarsTest {
protected:
  ProtocolMembersTest ()
  {
    Fake.InstallProtocol (Fake.CreateHandle (), gEfiUnicodeCollation2ProtocolGuid, &mCollation.Version2);
    ShellInfoObject = {};
    ListInit (&ShellInfoObject.PendingFreeList);
    ListInit (&ShellInfoObject.OldShellList);
    ListInit (&ShellInfoObject.SplitList);
    ListInit (&ShellInfoObject.HistoryList);
  }

  ~ProtocolMembersTest () override
  {
    FreeTrackedBuffers (&ShellInfoObject.PendingFreeList);
    FreeCommandLibState ();
    ShellInfoObject = {};
  }

  /// Text as a std::u16string ("(null)" for null), for comparisons.
  static std::u16string
  TextOf (
    const CHAR16  *Text
    )
  {
    return (Text == nullptr) ? std::u16string (u"(null)") : std::u16string (Text);
  }

  /// Starts the shell as if with -nonest (or without it).
  static void
  SetNoNest (
    bool  NoNest
    )
  {
    if (NoNest) {
      ShellInfoObject.ShellInitSettings.Options |= SHELL_OPTION_NONEST;
    } else {
      ShellInfoObject.ShellInitSettings.Options &= (UINT16)~SHELL_OPTION_NONEST;
    }
  }

private:
  Host::UnicodeCollation    mCollation;
};

} // namespace Kov::Test

#endif // PROTOCOL_MEMBERS_FIXTURE_H_
