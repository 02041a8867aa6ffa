/** @file
  The script stack with the freeing of its records, and the exit and echo
  state.
**/

#include "CommandLibFixture.h"

#include <Library/BaseLib.h>

namespace Kov::Test {
namespace {

CHAR16 *
PoolString (
  const std::u16string  &Text
  )
{
  return static_cast<CHAR16 *>(PoolAllocCopy ((Text.size () + 1) * sizeof (CHAR16), Text.c_str ()));
}

/// A record as the script runner builds it: Argv[0] the name, only the
/// first ten arguments filled, two lines (one with state) and a loop
/// variable.
SHELL_SCRIPT_RECORD *
MakeScript (
  const std::u16string  &Name,
  UINTN                 Argc
  )
{
  SHELL_SCRIPT_RECORD  *Script;

  Script             = static_cast<SHELL_SCRIPT_RECORD *>(PoolAllocZeroed (sizeof (SHELL_SCRIPT_RECORD)));
  Script->ScriptName = PoolString (Name);
  Script->Argc       = Argc;
  if (Argc != 0) {
    Script->Argv = static_cast<CHAR16 **>(PoolAllocZeroed (Argc * sizeof (CHAR16 *)));
    for (UINTN Index = 0; Index < Argc && Index < 10; Index++) {
      Script->Argv[Index] = PoolString ((Index == 0) ? Name : u"arg");
    }
  }

  ListInit (&Script->Lines);
  ListInit (&Script->LoopVariables);
  for (int Line = 1; Line <= 2; Line++) {
    auto  *Node = static_cast<SHELL_SCRIPT_LINE *>(PoolAllocZeroed (sizeof (SHELL_SCRIPT_LINE)));
    Node->LineNumber = Line;
    Node->Text       = PoolString (u"echo hi");
    Node->State      = (Line == 2) ? PoolAllocZeroed (16) : nullptr;
    ListPushBack (&Script->Lines, &Node->Link);
  }

  auto  *Variable = static_cast<SHELL_ALIAS_RECORD *>(PoolAllocZeroed (sizeof (SHELL_ALIAS_RECORD)));
  Variable->Alias         = PoolString (u"%a");
  Variable->CommandString = PoolString (u"value");
  ListPushBack (&Script->LoopVariables, &Variable->Link);
  Script->CurrentLine = BASE_CR (Script->Lines.ForwardLink, SHELL_SCRIPT_LINE, Link);
  return Script;
}

class ScriptStackTest : public CommandLibTest {};

TEST_F (ScriptStackTest, NewestScriptIsCurrentAndPoppingFreesIt) {
  SHELL_SCRIPT_RECORD  *Outer = MakeScript (u"outer.nsh", 1);
  SHELL_SCRIPT_RECORD  *Inner = MakeScript (u"inner.nsh", 3);

  EXPECT_EQ (CurrentScript (), nullptr);
  EXPECT_EQ (PushOrPopScript (Outer), Outer);
  EXPECT_EQ (PushOrPopScript (Inner), Inner);
  EXPECT_EQ (CurrentScript (), Inner);
  EXPECT_EQ (PushOrPopScript (nullptr), Outer);
  EXPECT_FALSE (Fake.IsLiveAllocation (Inner));
  EXPECT_EQ (PushOrPopScript (nullptr), nullptr);
  EXPECT_EQ (PushOrPopScript (nullptr), nullptr) << "popping an empty stack does nothing";
  EXPECT_EQ (Fake.LiveAllocations (), 0u);
}

TEST_F (ScriptStackTest, RecordsOfEveryArgumentCountAreFreedCompletely) {
  // Ten or more arguments leave the entries from index 10 on null.
  for (UINTN Argc : { 0u, 1u, 9u, 10u, 11u, 15u }) {
    FreeScriptRecord (MakeScript (u"s.nsh", Argc));
    EXPECT_EQ (Fake.LiveAllocations (), 0u) << Argc;
  }

  FreeScriptRecord (nullptr);
}

TEST_F (ScriptStackTest, PushFailsCleanlyWhenMemoryIsShort) {
  SHELL_SCRIPT_RECORD  *Script = MakeScript (u"s.nsh", 12);

  Fake.FailAllocationsAfter (0);
  EXPECT_EQ (PushOrPopScript (Script), nullptr);
  Fake.AllowAllAllocations ();
  EXPECT_EQ (CurrentScript (), nullptr);
  FreeScriptRecord (Script);
}

TEST_F (ScriptStackTest, LibraryStateFreesScriptsStillRunning) {
  PushOrPopScript (MakeScript (u"a.nsh", 11));
  PushOrPopScript (MakeScript (u"b.nsh", 2));
  FreeCommandLibState ();
  EXPECT_EQ (CurrentScript (), nullptr);
  EXPECT_EQ (Fake.LiveAllocations (), 0u);
}

class ExitStateTest : public CommandLibTest {};

TEST_F (ExitStateTest, RequestsToggleAndOnlyAFirstRequestCanBeScriptOnly) {
  const struct {
    BOOLEAN    ScriptOnly;
    UINT64     Code;
    bool       PendingAfter;
    bool       ScriptOnlyAfter;
  } Steps[] = {
    { TRUE,  3, true,  true  },   // exit /b 3
    { FALSE, 0, false, false },   // the runner clears it
    { FALSE, 7, true,  false },   // exit 7
    { TRUE,  9, false, false },   // a second request cancels, never script-only
    { TRUE,  1, true,  true  },
  };

  EXPECT_FALSE (IsExitPending ());
  for (const auto &Step : Steps) {
    RequestExit (Step.ScriptOnly, Step.Code);
    EXPECT_EQ (IsExitPending () != FALSE, Step.PendingAfter) << Step.Code;
    EXPECT_EQ (IsExitScriptOnly () != FALSE, Step.ScriptOnlyAfter) << Step.Code;
    EXPECT_EQ (GetExitCode (), Step.Code);
  }
}

TEST_F (ExitStateTest, StartUpExitDoesNotCancelTheExitOfAScript) {
  // "-exit" with a start-up script that ran "exit 5": the status the
  // script reports is its exit code, and start-up asks before requesting
  // an exit of its own.
  RequestExit (FALSE, 5);
  EXPECT_EQ (ScriptCommandStatus (), 5u);
  if (!IsExitPending ()) {
    RequestExit (FALSE, ScriptCommandStatus ());
  }

  EXPECT_TRUE (IsExitPending ());
  EXPECT_EQ (GetExitCode (), 5u);
}

TEST_F (ExitStateTest, ScriptReportsTheCodeOfItsOwnExitB) {
  auto  NewScript = [] () {
                      auto  *Script = static_cast<SHELL_SCRIPT_RECORD *>(PoolAllocZeroed (sizeof (SHELL_SCRIPT_RECORD)));

                      ListInit (&Script->Lines);
                      ListInit (&Script->LoopVariables);
                      return Script;
                    };

  // A script runs a second one, which ends with "exit /b 4"; the first
  // then runs to its end.
  EXPECT_EQ (ScriptCommandStatus (), 0u);
  ASSERT_NE (PushOrPopScript (NewScript ()), nullptr);
  ASSERT_NE (PushOrPopScript (NewScript ()), nullptr);
  RequestExit (TRUE, 4);
  EndScriptOnlyExit ();
  EXPECT_FALSE (IsExitPending ());
  PushOrPopScript (NULL);
  EXPECT_EQ (ScriptCommandStatus (), 4u) << "the inner script reports its exit /b code";
  PushOrPopScript (NULL);
  EXPECT_EQ (ScriptCommandStatus (), 0u) << "the outer script ran to its end";
}

TEST_F (ExitStateTest, EchoStartsOnAndKeepsWhatIsSet) {
  EXPECT_TRUE (IsEchoOn ());
  SetEchoOn (FALSE);
  EXPECT_FALSE (IsEchoOn ());
  SetEchoOn (TRUE);
  EXPECT_TRUE (IsEchoOn ());
}

} // namespace
} // namespace Kov::Test
